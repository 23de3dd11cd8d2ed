#pragma once
// AesHelper: AES-CBC encryption and decryption of whole byte arrays with
// PKCS#7 padding and the system's one key and initialisation vector, taken
// from AesSettings. The ciphertext is the bare CBC output (no header, salt or
// IV). The resource updater decrypts its downloaded configuration tables with
// it. Errors are logged ("Encrypt err " / "Decrypt err " + the reason, never
// the key or IV) and give nullopt.
//
// Threading: Encrypt and Decrypt may run on any thread at the same time;
// SetSettings is meant for start-up but is safe against them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace QXGameFramework::Core {

// The key and IV as texts whose UTF-8 bytes are used. The key's length picks
// the cipher: 32 bytes AES-256 (the built-in default), 24 AES-192, 16 AES-128;
// the IV is one 16-byte block. Every producer of the encrypted tables uses the
// same pair, so the defaults must only change together with them.
struct AesSettings {
    std::string key = "QXGameFramework-Default-Key-0032";
    std::string iv = "QXGF-Default-IV1";
};

class AesHelper {
  public:
    static std::optional<std::vector<std::uint8_t>> Encrypt(
        std::span<const std::uint8_t> plainBytes);
    static std::optional<std::vector<std::uint8_t>> Decrypt(
        std::span<const std::uint8_t> cipherBytes);

    // Replaces the key and IV; raises std::invalid_argument (the reason, not
    // the values) when their lengths do not fit AES.
    static void SetSettings(AesSettings settings);
    static AesSettings Settings();
};

}  // namespace QXGameFramework::Core
