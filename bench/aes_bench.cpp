// AES-CBC throughput of AesHelper (OpenSSL EVP underneath), in MB/s.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/aes_helper.h"

namespace {

using QXGameFramework::Core::AesHelper;

std::vector<std::uint8_t> Plain(size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // A fixed pattern gives every run the same input; the cast wraps at 256, so the bytes start
    // 17, 148, 23.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 17);
    return bytes;
}

void BM_AesEncrypt(benchmark::State& state) {
    const std::vector<std::uint8_t> plain = Plain(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto cipher = AesHelper::Encrypt(plain);
        benchmark::DoNotOptimize(cipher);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

void BM_AesDecrypt(benchmark::State& state) {
    // Encrypted once outside the loop, so only decryption is timed; the dereference relies on that
    // encryption having produced a result.
    const std::vector<std::uint8_t> cipher =
        *AesHelper::Encrypt(Plain(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        auto plain = AesHelper::Decrypt(cipher);
        benchmark::DoNotOptimize(plain);
    }
    // Throughput is counted in ciphertext bytes here, in plaintext bytes for encryption.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}

}  // namespace

// Sizes are 4 KiB, 64 KiB and 4 MiB, so the cost per call shows beside the bulk speed.
BENCHMARK(BM_AesEncrypt)->Arg(4 << 10)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_AesDecrypt)->Arg(4 << 10)->Arg(64 << 10)->Arg(4 << 20);

BENCHMARK_MAIN();
