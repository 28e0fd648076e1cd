#pragma once

#include "core/String.h"

#include <compare>
#include <cstdint>

// An error of the media-control layer: 0 for success, one of the numbers in MciErr, or a
// failure reported by a library (numbered kMciDriverErrorBase), which carries the library's
// own explanation with it so that it reaches the user.
class MciError {
public:
    MciError(std::uint32_t code = 0)
        : code_(code)
    {
    }
    std::uint32_t Code() const { return code_; }
    explicit operator bool() const { return code_ != 0; }
    // Errors compare by number alone. There is no conversion back to a number, so that a
    // number and an error mix in one expression by turning the number into an error.
    friend bool operator==(const MciError& a, const MciError& b) { return a.code_ == b.code_; }
    friend std::strong_ordering operator<=>(const MciError& a, const MciError& b) { return a.code_ <=> b.code_; }

private:
    friend MciError MciRegisterDriverError(const String& text);
    friend bool MciGetErrorString(const MciError& error, String& text);

    std::uint32_t code_;
    String text_;
};

namespace MciErr {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t InvalidDeviceId = 1;
constexpr std::uint32_t UnrecognizedCommand = 2;
constexpr std::uint32_t InvalidFlag = 3;
constexpr std::uint32_t MissingParameter = 4;
constexpr std::uint32_t FileNotFound = 5;
constexpr std::uint32_t FileAccessDenied = 6;
constexpr std::uint32_t NotAFile = 7;
constexpr std::uint32_t FileTooLarge = 8;
constexpr std::uint32_t CannotPlayFile = 9;
constexpr std::uint32_t FileReadError = 10;
constexpr std::uint32_t UnsupportedDeviceType = 11;
constexpr std::uint32_t OutputUnavailable = 12;
constexpr std::uint32_t OutsideRange = 13;
constexpr std::uint32_t UnsupportedFunction = 14;
constexpr std::uint32_t OutOfMemory = 15;
constexpr std::uint32_t BadTimeFormat = 16;
constexpr std::uint32_t MissingFileName = 17;
constexpr std::uint32_t EmptyFile = 18;
} // namespace MciErr

constexpr std::uint32_t kMciDriverErrorBase = 512;

// Fills `text` with the explanation of `error` and returns true; returns false and leaves
// `text` alone for an error that has no text.
bool MciGetErrorString(const MciError& error, String& text);

// A driver error whose explanation is `text`.
MciError MciRegisterDriverError(const String& text);
