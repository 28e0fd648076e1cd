#pragma once

#include "forms/TForm.h"

#include <stdexcept>

// The main window of a test build of the tuner: creating it fails with an error from outside
// the platform's error family, as a library beneath a form might raise one.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner)
        : TForm(Owner)
    {
        throw std::runtime_error("an error from outside the platform's family");
    }
};

inline TForm1* Form1 = nullptr;
