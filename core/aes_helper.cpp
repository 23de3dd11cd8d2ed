#include "core/aes_helper.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "platform/engine/log.h"

namespace QXGameFramework::Core {

namespace {

constexpr size_t kBlockSize = 16;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

AesSettings& CurrentSettings() {
    static AesSettings settings;
    return settings;
}

// The length problem of a key/IV pair, or nullptr when both fit.
const char* CheckLengths(const AesSettings& settings) {
    const size_t keySize = settings.key.size();
    if (keySize != 16 && keySize != 24 && keySize != 32)
        return "AES key must be 16, 24 or 32 bytes";
    if (settings.iv.size() != kBlockSize) return "AES IV must be 16 bytes";
    return nullptr;
}

const EVP_CIPHER* CipherFor(size_t keySize) {
    switch (keySize) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        default:
            return EVP_aes_256_cbc();
    }
}

// The reason of the latest OpenSSL failure, or the fallback text.
std::string OpenSslReason(std::string_view fallback) {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return std::string(fallback);
    const char* reason = ERR_reason_error_string(code);
    return reason ? std::string(reason) : std::string(fallback);
}

class CipherError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> Run(std::span<const std::uint8_t> input, bool encrypt) {
    AesSettings settings = AesHelper::Settings();
    if (const char* problem = CheckLengths(settings)) throw CipherError(problem);
    if (!encrypt && input.size() % kBlockSize != 0) {
        throw CipherError("the input data is not a complete block");
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) throw CipherError(OpenSslReason("cannot create a cipher context"));
    const auto* key = reinterpret_cast<const unsigned char*>(settings.key.data());
    const auto* iv = reinterpret_cast<const unsigned char*>(settings.iv.data());
    if (EVP_CipherInit_ex(context.get(), CipherFor(settings.key.size()), nullptr, key, iv,
                          encrypt ? 1 : 0) != 1) {
        throw CipherError(OpenSslReason("cannot set up the cipher"));
    }
    std::vector<std::uint8_t> output(input.size() + kBlockSize);
    int written = 0;
    // EVP takes int lengths; feed large inputs in pieces.
    size_t done = 0;
    size_t total = 0;
    constexpr size_t kChunk = size_t{1} << 30;
    while (done < input.size()) {
        size_t piece = std::min(kChunk, input.size() - done);
        if (EVP_CipherUpdate(context.get(), output.data() + total, &written, input.data() + done,
                             static_cast<int>(piece)) != 1) {
            throw CipherError(OpenSslReason("cipher update failed"));
        }
        done += piece;
        total += static_cast<size_t>(written);
    }
    if (EVP_CipherFinal_ex(context.get(), output.data() + total, &written) != 1) {
        throw CipherError(OpenSslReason(encrypt ? "cipher final failed" : "bad padding"));
    }
    total += static_cast<size_t>(written);
    output.resize(total);
    return output;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AesHelper::Encrypt(
    std::span<const std::uint8_t> plainBytes) {
    try {
        return Run(plainBytes, true);
    } catch (const std::exception& error) {
        platform::Log::Error(std::string("Encrypt err ") + error.what());
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> AesHelper::Decrypt(
    std::span<const std::uint8_t> cipherBytes) {
    try {
        return Run(cipherBytes, false);
    } catch (const std::exception& error) {
        platform::Log::Error(std::string("Decrypt err ") + error.what());
        return std::nullopt;
    }
}

void AesHelper::SetSettings(AesSettings settings) {
    if (const char* problem = CheckLengths(settings)) throw std::invalid_argument(problem);
    std::lock_guard lock(SettingsMutex());
    CurrentSettings() = std::move(settings);
}

AesSettings AesHelper::Settings() {
    std::lock_guard lock(SettingsMutex());
    return CurrentSettings();
}

}  // namespace QXGameFramework::Core
