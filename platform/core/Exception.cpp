/*
 * Builds errors that hold their text as String and UTF-8, and walks the chain of wrapped errors.
 */
#include "core/Exception.h"

Exception::Exception(String message)
    : message_(std::move(message))
    , utf8_(message_.ToUtf8())
{
}

// The wrapped error is copied as a plain Exception: its message and own chain survive, its derived
// type does not.
Exception::Exception(String message, const Exception& inner)
    : message_(std::move(message))
    , utf8_(message_.ToUtf8())
    , inner_(std::make_shared<const Exception>(inner))
{
}

const Exception& Exception::BaseException() const
{
    const Exception* e = this;
    while (e->inner_)
        e = e->inner_.get();
    return *e;
}
