#pragma once

#include "core/String.h"

#include <cstdint>

// Error numbers of the media-control layer. 0 means success. Numbers from
// kMciDriverErrorBase up are handed out at run time for failures whose text comes from the
// audio library, so that the library's own explanation reaches the user.
using MciError = std::uint32_t;

namespace MciErr {
constexpr MciError None = 0;
constexpr MciError InvalidDeviceId = 1;
constexpr MciError UnrecognizedCommand = 2;
constexpr MciError InvalidFlag = 3;
constexpr MciError MissingParameter = 4;
constexpr MciError FileNotFound = 5;
constexpr MciError FileAccessDenied = 6;
constexpr MciError NotAFile = 7;
constexpr MciError FileTooLarge = 8;
constexpr MciError CannotPlayFile = 9;
constexpr MciError FileReadError = 10;
constexpr MciError UnsupportedDeviceType = 11;
constexpr MciError OutputUnavailable = 12;
constexpr MciError OutsideRange = 13;
constexpr MciError UnsupportedFunction = 14;
constexpr MciError OutOfMemory = 15;
constexpr MciError BadTimeFormat = 16;
constexpr MciError MissingFileName = 17;
constexpr MciError EmptyFile = 18;
} // namespace MciErr

constexpr MciError kMciDriverErrorBase = 512;

// Fills `text` with the explanation of `code` and returns true; returns false and leaves
// `text` alone for a number that has no text (never used, or a driver error that has since
// been forgotten).
bool MciGetErrorString(MciError code, String& text);

// Hands out a new driver error number whose text is `text`. Only the most recent few are
// remembered.
MciError MciRegisterDriverError(const String& text);
