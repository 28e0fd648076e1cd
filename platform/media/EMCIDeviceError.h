#pragma once

#include "core/Exception.h"

// The media player could not do what the program asked of it. The message says why, in the
// system's or the library's own words where they gave any, so the user sees why.
class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};
