/*
 * Converts between bytes and the UTF-16 text that String holds. FromBytes decodes one well-formed
 * sequence at a time and keeps every other byte as a lone low surrogate. Encode goes the other way
 * and either restores those bytes or shows them as U+FFFD. Both directions must agree on the range
 * U+DC80 to U+DCFF, or paths that are not valid UTF-8 would change on the way.
 */
#include "core/String.h"

#include <cstdint>

// A null pointer gives empty text, as a string_view must not be built from null.
String::String(const char* utf8)
    : String(std::string_view(utf8 ? utf8 : ""))
{
}

namespace {

// Returns the length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are not well formed).
std::size_t WellFormedLength(std::string_view s, std::size_t i, char32_t& cp)
{
    // The caller must pass i below s.size(). cp may hold a partial value when the result is 0, so
    // look at the length first.
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    std::size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest value that needs this length. C3 A9 gives (3 << 6) | 0x29 = 0xE9 and
        // passes; C1 81 gives 0x41, below 0x80, and is refused as overlong.
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - i < len)
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Expects no surrogates; Encode replaces them beforehand. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

String String::FromBytes(std::string_view bytes)
{
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t len = WellFormedLength(bytes, i, cp);
        if (len == 0) {
            // ASCII is always well formed, so a stray byte is 0x80 or above and lands in U+DC80 to
            // U+DCFF. Only one byte is skipped, so decoding resumes at the next: E2 82 41 gives
            // U+DCE2, U+DC82 and "A".
            out += static_cast<char16_t>(0xDC00 | static_cast<std::uint8_t>(bytes[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return String(std::move(out));
}

std::string String::Encode(bool keepStrayBytes) const
{
    std::string out;
    out.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const char16_t u = text_[i];
        // Pairs must be tested before stray bytes: U+1F480 is D83D DC80, and its second half alone
        // would look like the stray byte 0x80.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text_[i + 1] - 0xDC00));
            ++i;
        } else if (keepStrayBytes && u >= 0xDC80 && u <= 0xDCFF) {
            // A stray byte that came in through FromBytes goes back out unchanged.
            out += static_cast<char>(u & 0xFF);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// Line feeds are not trimmed. The result points into the caller's characters and must not outlive
// them.
std::string_view TrimSpaces(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}
