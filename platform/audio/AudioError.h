#pragma once

#include "core/String.h"

// Why the audio engine could not load a sound or open its output; false when nothing failed.
// The control above turns it into the message the user would read.
class AudioError {
public:
    // Each has its sentence in AudioError.cpp, in this order.
    enum class Kind { None, NoSuchFile, Unreadable, NotWave, CannotPlay, OutOfMemory, NoOutput };

    AudioError() = default;
    // `reason` says more where the engine knows more, such as which limit a file exceeds.
    AudioError(Kind kind, String reason = {});
    // A failure a library or the system reported, with its own words for it.
    static AudioError FromLibrary(Kind kind, const char* what, const char* reason);

    Kind GetKind() const { return kind_; }
    explicit operator bool() const { return kind_ != Kind::None; }
    // The sentence for the kind, followed by the reason when there is one.
    String Text() const;

private:
    Kind kind_ = Kind::None;
    String reason_;
};
