#pragma once
// CryptoRf: opens the SDK's reward tokens - RC4 with a 256-entry state table
// under a shared key, the cipher text written as standard Base64 or as
// hexadecimal digits. Encrypt and Decrypt of bytes are the same operation
// (RC4 is its own inverse); each call starts from a fresh key schedule.
// Decrypt of a text raises std::invalid_argument when the text is not valid
// Base64 (or, in hexadecimal mode, yields no bytes). Invalid UTF-8 in the
// opened bytes becomes U+FFFD.
//
// Threading: a plain object with no state between calls beyond its three
// properties; one instance per thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TOLVANE::QXSDKFramework {

class CryptoRf {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // How the cipher text is written as text.
    enum class EncoderMode : int { Base64Encoder = 0, HexEncoder = 1 };
    // The text encoding of keys and opened texts (the platform's default).
    enum class TextEncoding { UTF8 };

    // Key from SdkSettings::rewardTokenKey, UTF-8, Base64.
    CryptoRf();

    std::string Key;
    TextEncoding encoding = TextEncoding::UTF8;
    EncoderMode encoderMode = EncoderMode::Base64Encoder;

    // Decrypt(data, Key, encoderMode).
    std::string Decrypt(const std::optional<std::string>& data) const;
    // The empty text for absent or empty data; an absent or empty key is
    // replaced by Key. The text becomes bytes (Base64 or HexToByte), goes
    // through RC4 with the key, and the result is read as UTF-8. An empty
    // effective key opens nothing: the empty text.
    std::string Decrypt(const std::optional<std::string>& data,
                        const std::optional<std::string>& key, EncoderMode em) const;
    // The inverse of Decrypt(data): the text's bytes through RC4 with Key,
    // written as encoderMode says.
    std::string Encrypt(std::string_view text) const;

    // RC4 of data under the key's bytes; the result has data's length. Absent
    // when data or key is absent, or when the key is empty (RC4 needs one byte).
    std::optional<Bytes> Encrypt(const std::optional<Bytes>& data,
                                 const std::optional<std::string>& key) const;
    std::optional<Bytes> Decrypt(const std::optional<Bytes>& data,
                                 const std::optional<std::string>& key) const;

    // Pairs of digits, high half first; a character maps to c - 48 up to '@'
    // and c - 55 above, and must give 0..15 (so ":;<=>?" are 10..15 and lower
    // case is refused). Absent for an empty or odd-length text or a bad digit.
    static std::optional<Bytes> HexToByte(std::string_view hex);
    // The RC4 key schedule of pass over a table of kLen entries; empty when
    // kLen is 0 or less; absent when pass is empty.
    static std::optional<Bytes> GetKey(const Bytes& pass, int kLen);

    // Standard Base64 (with padding); Base64Decode skips white space and
    // returns absent for anything else that is not Base64.
    static std::string Base64Encode(const Bytes& data);
    static std::optional<Bytes> Base64Decode(std::string_view text);
};

}  // namespace TOLVANE::QXSDKFramework
