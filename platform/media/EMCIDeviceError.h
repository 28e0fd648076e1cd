#pragma once

#include "core/Exception.h"

// A media device could not carry out what the program asked of it. The message is the
// media-control layer's text for the error, so the user sees why.
class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};
