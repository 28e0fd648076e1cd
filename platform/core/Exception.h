#pragma once

#include "core/String.h"

#include <exception>
#include <memory>
#include <string>

// The root of the platform's error family. Carries a text message and, optionally, the
// error it wraps; the top level reports the innermost wrapped error's message.
class Exception : public std::exception {
public:
    explicit Exception(String message);
    Exception(String message, const Exception& inner);

    const String& Message() const { return message_; }
    // The innermost error of the chain, or this error when it wraps none.
    const Exception& BaseException() const;

    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    String message_;
    std::string utf8_;
    std::shared_ptr<const Exception> inner_;
};

// Silent error: unwinds out of an operation without any report.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

// A resource that the program expected to carry was not found in it.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// A declarative layout description that cannot be read.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A picture that cannot be decoded.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The windowing or audio library failed; the message carries the library's own text.
class EPlatformError : public Exception {
public:
    using Exception::Exception;
};
