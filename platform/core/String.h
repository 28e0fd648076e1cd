#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

// The platform's text type: UTF-16 code units, as the form framework uses throughout.
// Conversions to and from bytes are lossless: a byte sequence that is not valid UTF-8
// (a Linux path may be any bytes) maps each stray byte to a lone surrogate U+DC80..U+DCFF
// and maps back to the very same byte.
class String {
public:
    String() = default;
    String(const char* utf8);
    String(std::string_view utf8)
        : text_(FromBytes(utf8).text_)
    {
    }
    String(const char16_t* text)
        : text_(text)
    {
    }
    String(std::u16string text)
        : text_(std::move(text))
    {
    }

    static String FromBytes(std::string_view bytes);
    // The exact bytes this text came from; for paths and other byte strings.
    std::string ToBytes() const { return Encode(true); }
    // Valid UTF-8 for display; stray bytes show as U+FFFD.
    std::string ToUtf8() const { return Encode(false); }

    const std::u16string& u16() const { return text_; }
    const char16_t* c_str() const { return text_.c_str(); }
    std::size_t Length() const { return text_.size(); }
    bool IsEmpty() const { return text_.empty(); }
    char16_t operator[](std::size_t i) const { return text_[i]; }

    String SubString(std::size_t pos, std::size_t count = std::u16string::npos) const
    {
        return String(text_.substr(pos, count));
    }

    String& operator+=(const String& other)
    {
        text_ += other.text_;
        return *this;
    }
    friend String operator+(String a, const String& b) { return a += b; }
    friend String operator+(String a, const char* b) { return a += String(b); }
    friend bool operator==(const String&, const String&) = default;
    friend std::strong_ordering operator<=>(const String&, const String&) = default;

private:
    std::string Encode(bool keepStrayBytes) const;

    std::u16string text_;
};

// The text without the spaces, tabs and carriage returns around it.
std::string_view TrimSpaces(std::string_view text);
