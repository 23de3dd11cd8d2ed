// AesHelper: round trips at the block edges, known answers computed with
// `openssl enc`, bad ciphertexts and the key/IV settings.

#include "core/aes_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/log.h"
#include "support/log_capture.h"

namespace {

using QXGameFramework::Core::AesHelper;
using QXGameFramework::Core::AesSettings;

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Reads two digits per byte, so "d4d3" gives 0xd4, 0xd3. The bound i + 1 < size drops a lone last
// digit instead of reading past the end.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

class AesHelperTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    void TearDown() override {
        // The settings are static and outlive a test. Without this reset, the 16-byte key set in
        // one test would break the known answers of the default key in another.
        AesHelper::SetSettings(AesSettings{});
        platform::Log::SetConsole(true);
    }
};

TEST_F(AesHelperTest, RoundTripsAtTheBlockEdges) {
    struct Case {
        size_t size;
        size_t cipherSize;
    };
    // Padding adds 1 to 16 bytes, so the cipher size is (size / 16 + 1) * 16: 15 bytes fit into
    // 16, but a full block of 16 needs a second one and gives 32.
    const Case cases[] = {{0, 16}, {15, 16}, {16, 32}, {17, 32}, {1 << 20, (1 << 20) + 16}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> plain(c.size);
        // The cast wraps: i = 9 gives 286, stored as 30. The pattern repeats only after 256 bytes,
        // so neighbouring blocks differ and a mixed-up block order would show.
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 7);
        std::optional<std::vector<std::uint8_t>> cipher = AesHelper::Encrypt(plain);
        ASSERT_TRUE(cipher.has_value()) << c.size;
        EXPECT_EQ(cipher->size(), c.cipherSize);
        std::optional<std::vector<std::uint8_t>> back = AesHelper::Decrypt(*cipher);
        ASSERT_TRUE(back.has_value()) << c.size;
        EXPECT_EQ(*back, plain);
    }
}

TEST_F(AesHelperTest, KnownAnswersWithTheDefaultKey) {
    // openssl enc -aes-256-cbc -K <hex of the default key> -iv <hex of the default IV>
    struct Case {
        std::string_view plain;
        std::string_view cipherHex;
    };
    const Case cases[] = {
        {"", "d4d354129aba556504e008574e442a46"},
        {"hello, world!!!", "eb5c9c1c4ef9dadc5e44416d6ca8b5b2"},
        {"0123456789abcdef", "1a5d7064d6a49cc9ad8fca6c5a5b652512ff28963215eb81088e63adf9626326"},
    };
    for (const Case& c : cases) {
        // An empty optional compares unequal to a vector, so a failed call fails the check without
        // a separate has_value test.
        EXPECT_EQ(AesHelper::Encrypt(Bytes(c.plain)), FromHex(c.cipherHex)) << c.plain;
        EXPECT_EQ(AesHelper::Decrypt(FromHex(c.cipherHex)), Bytes(c.plain)) << c.plain;
    }
}

TEST_F(AesHelperTest, KeySizeFollowsTheConfiguredKey) {
    // RFC 3602 case 1 (AES-128-CBC): its first block, then our padding block.
    AesSettings settings;
    const std::vector<std::uint8_t> key = FromHex("06a9214036b8a15b512e03d534120006");
    const std::vector<std::uint8_t> iv = FromHex("3dafba429d9eb430b422da802c9fac41");
    // Copied as a range because the key contains a zero byte at position 14; going through a C
    // string would cut it to 14 bytes.
    settings.key.assign(key.begin(), key.end());
    settings.iv.assign(iv.begin(), iv.end());
    AesHelper::SetSettings(settings);
    std::optional<std::vector<std::uint8_t>> cipher = AesHelper::Encrypt(Bytes("Single block msg"));
    ASSERT_TRUE(cipher.has_value());
    ASSERT_EQ(cipher->size(), 32u);
    EXPECT_EQ(std::vector<std::uint8_t>(cipher->begin(), cipher->begin() + 16),
              FromHex("e353779c1079aeb82708942dbe77181a"));
}

TEST_F(AesHelperTest, BadCiphertextsAreLoggedAndGiveNothing) {
    qxtest::LogCapture log;
    // The three inputs fail for different reasons: 10 bytes are not a multiple of 16, the flipped
    // bit garbles the block so that its padding no longer fits, and empty input lacks even the
    // padding block.
    EXPECT_FALSE(AesHelper::Decrypt(std::vector<std::uint8_t>(10, 0x41)).has_value());
    std::vector<std::uint8_t> tampered = FromHex("d4d354129aba556504e008574e442a46");
    tampered.back() ^= 0x01;
    EXPECT_FALSE(AesHelper::Decrypt(tampered).has_value());
    EXPECT_FALSE(AesHelper::Decrypt({}).has_value());

    std::vector<qxtest::LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, platform::LogLevel::Error);
        EXPECT_TRUE(line.text.starts_with("Decrypt err ")) << line.text;
        // Some reason has to follow the prefix, and the next check makes sure that it does not
        // give the key away.
        EXPECT_GT(line.text.size(), std::string_view("Decrypt err ").size());
        EXPECT_EQ(line.text.find(AesSettings{}.key), std::string::npos);
    }
}

TEST_F(AesHelperTest, SettingsWithWrongLengthsAreRefusedWithoutShowingThem) {
    AesSettings shortKey;
    shortKey.key = "secret-but-31-bytes-long-......";
    ASSERT_EQ(shortKey.key.size(), 31u);
    try {
        AesHelper::SetSettings(shortKey);
        // FAIL returns from the test, so a key that was accepted does not go on to the IV checks.
        FAIL() << "a 31-byte key must be refused";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()).find(shortKey.key), std::string::npos);
    }
    AesSettings longIv;
    longIv.iv = "seventeen-bytes!!";
    EXPECT_THROW(AesHelper::SetSettings(longIv), std::invalid_argument);
    // The defaults stay in force.
    EXPECT_EQ(AesHelper::Settings().key, AesSettings{}.key);
    // The same answer as in the default-key test, so neither refused setting was applied in part.
    EXPECT_EQ(AesHelper::Encrypt({}), FromHex("d4d354129aba556504e008574e442a46"));
}

}  // namespace
