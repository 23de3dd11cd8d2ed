#pragma once
// Small text codecs shared by the framework's text readers (number parsing,
// JSON strings, the JSON-style unescaper): hexadecimal digits, UTF-8
// encoding of a code point and UTF-8 well-formedness. Any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace QXGameFramework::Core {

// The value of a hexadecimal digit, or -1.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends cp (at most U+10FFFF) to out as UTF-8.
inline void AppendUtf8(std::string& out, char32_t cp) {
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

// One UTF-8 sequence at text[pos]: its length in bytes and whether it is
// well formed (no overlong form, no surrogate, at most U+10FFFF). An ill-formed
// sequence's length is its maximal subpart: the bytes that could still begin a
// well-formed sequence, at least one, so each such run stands for one
// replacement character.
struct Utf8Sequence {
    size_t length;
    bool valid;
};

inline Utf8Sequence ScanUtf8(std::string_view text, size_t pos) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {1, true};
    size_t length = 0;
    unsigned char low = 0x80;  // range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    for (size_t k = 1; k < length; ++k) {
        if (pos + k >= text.size()) return {k, false};
        const unsigned char next = byte(pos + k);
        if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return {k, false};
    }
    return {length, true};
}

}  // namespace QXGameFramework::Core
