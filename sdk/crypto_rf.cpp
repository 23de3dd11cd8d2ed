#include "sdk/crypto_rf.h"

#include <stdexcept>
#include <utility>

#include "core/text_codec.h"
#include "sdk/sdk_settings.h"

namespace TOLVANE::QXSDKFramework {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBase64Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length of a well-formed UTF-8 sequence starting at text[i], or 0. For a
// malformed one, `bad` is the length of its maximal valid prefix (at least 1),
// which one U+FFFD replaces.
std::size_t Utf8Sequence(const CryptoRf::Bytes& text, std::size_t i, std::size_t& bad) {
    const std::uint8_t b = text[i];
    bad = 1;
    if (b < 0x80) return 1;
    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= text.size()) return 0;
        const std::uint8_t c = text[i + k];
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
        bad = k + 1;
    }
    return need + 1;
}

// The bytes read as UTF-8, each malformed sequence replaced by U+FFFD.
std::string DecodeUtf8(const CryptoRf::Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t bad = 1;
        std::size_t n = Utf8Sequence(bytes, i, bad);
        if (n == 0) {
            QXGameFramework::Core::AppendUtf8(out, U'\uFFFD');
            i += bad;
        } else {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
            i += n;
        }
    }
    return out;
}

CryptoRf::Bytes BytesOf(std::string_view text) {
    return CryptoRf::Bytes(text.begin(), text.end());
}

}  // namespace

CryptoRf::CryptoRf() : Key(SdkSettings::rewardTokenKey) {}

std::string CryptoRf::Decrypt(const std::optional<std::string>& data) const {
    return Decrypt(data, Key, encoderMode);
}

std::string CryptoRf::Decrypt(const std::optional<std::string>& data,
                              const std::optional<std::string>& key, EncoderMode em) const {
    if (!data || data->empty()) return {};
    const std::string& useKey = key && !key->empty() ? *key : Key;
    std::optional<Bytes> bytes =
        em == EncoderMode::Base64Encoder ? Base64Decode(*data) : HexToByte(*data);
    if (!bytes) {
        throw std::invalid_argument(em == EncoderMode::Base64Encoder
                                        ? "the input is not a valid Base-64 string"
                                        : "the input is not a valid hexadecimal string");
    }
    auto opened = Encrypt(bytes, useKey);
    if (!opened) return {};
    return DecodeUtf8(*opened);
}

std::string CryptoRf::Encrypt(std::string_view text) const {
    auto sealed = Encrypt(BytesOf(text), Key);
    if (!sealed) return {};
    if (encoderMode == EncoderMode::Base64Encoder) return Base64Encode(*sealed);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (auto b : *sealed) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

std::optional<CryptoRf::Bytes> CryptoRf::Encrypt(const std::optional<Bytes>& data,
                                                 const std::optional<std::string>& key) const {
    if (!data || !key) return std::nullopt;
    auto table = GetKey(BytesOf(*key), 256);
    if (!table) return std::nullopt;
    auto& box = *table;
    Bytes out(data->size());
    unsigned i = 0, j = 0;
    for (std::size_t n = 0; n < data->size(); ++n) {
        i = (i + 1) & 255;
        j = (j + box[i]) & 255;
        std::swap(box[i], box[j]);
        out[n] = (*data)[n] ^ box[(box[i] + box[j]) & 255];
    }
    return out;
}

std::optional<CryptoRf::Bytes> CryptoRf::Decrypt(const std::optional<Bytes>& data,
                                                 const std::optional<std::string>& key) const {
    return Encrypt(data, key);
}

std::optional<CryptoRf::Bytes> CryptoRf::HexToByte(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) { return c <= 64 ? c - 48 : c - 55; };
    Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || high > 15 || low < 0 || low > 15) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(16 * high + low));
    }
    return out;
}

std::optional<CryptoRf::Bytes> CryptoRf::GetKey(const Bytes& pass, int kLen) {
    if (kLen <= 0) return Bytes{};
    // The schedule steps through the key bytes; with none it has nothing to mix.
    if (pass.empty()) return std::nullopt;
    Bytes box(static_cast<std::size_t>(kLen));
    for (int i = 0; i < kLen; ++i) box[i] = static_cast<std::uint8_t>(i);
    long long j = 0;
    for (int i = 0; i < kLen; ++i) {
        j = (j + box[i] + pass[static_cast<std::size_t>(i) % pass.size()]) % kLen;
        std::swap(box[i], box[static_cast<std::size_t>(j)]);
    }
    return box;
}

std::string CryptoRf::Base64Encode(const Bytes& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) n |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) n |= data[i + 2];
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < data.size() ? kBase64[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kBase64[n & 63] : '=';
    }
    return out;
}

std::optional<CryptoRf::Bytes> CryptoRf::Base64Decode(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (!IsBase64Space(c)) digits += c;
    if (digits.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    while (pad < 2 && pad < digits.size() && digits[digits.size() - 1 - pad] == '=') ++pad;
    Bytes out;
    out.reserve(digits.size() / 4 * 3);
    std::uint32_t n = 0;
    const std::size_t end = digits.size() - pad;
    for (std::size_t i = 0; i < end; ++i) {
        int v = Base64Value(digits[i]);
        if (v < 0) return std::nullopt;  // a stray '=' or any other character
        n = (n << 6) | static_cast<std::uint32_t>(v);
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(n >> 16));
            out.push_back(static_cast<std::uint8_t>(n >> 8));
            out.push_back(static_cast<std::uint8_t>(n));
            n = 0;
        }
    }
    if (pad == 1) {
        out.push_back(static_cast<std::uint8_t>(n >> 10));
        out.push_back(static_cast<std::uint8_t>(n >> 2));
    } else if (pad == 2) {
        out.push_back(static_cast<std::uint8_t>(n >> 4));
    }
    return out;
}

}  // namespace TOLVANE::QXSDKFramework
