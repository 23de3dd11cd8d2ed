#include "sdk/crypto_rf.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/sdk_settings.h"

using TOLVANE::QXSDKFramework::CryptoRf;
using TOLVANE::QXSDKFramework::SdkSettings;
using Bytes = CryptoRf::Bytes;

namespace {

std::string Hex(const Bytes& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace

TEST(CryptoRfTest, Rc4MatchesKnownVectorsAndIsItsOwnInverse) {
    CryptoRf rf;
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    for (const Vector& v :
         {Vector{"Key", "Plaintext", "BBF316E8D940AF0AD3"}, Vector{"Wiki", "pedia", "1021BF0420"},
          Vector{"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"}}) {
        SCOPED_TRACE(v.key);
        auto sealed = rf.Encrypt(BytesOf(v.plain), std::string(v.key));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(Hex(*sealed), v.cipher);
        // Each call starts from a fresh schedule, so twice gives the plain text.
        auto opened = rf.Decrypt(sealed, std::string(v.key));
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, BytesOf(v.plain));
        // The text form in hexadecimal mode.
        EXPECT_EQ(rf.Decrypt(std::string(v.cipher), std::string(v.key),
                             CryptoRf::EncoderMode::HexEncoder),
                  v.plain);
    }
    EXPECT_FALSE(rf.Encrypt(std::nullopt, std::string("Key")));
    EXPECT_FALSE(rf.Encrypt(BytesOf("x"), std::nullopt));
    EXPECT_EQ(rf.Encrypt(Bytes{}, std::string("Key")), Bytes{});
}

TEST(CryptoRfTest, AnEmptyKeyOpensNothingInsteadOfDividingByZero) {
    CryptoRf rf;
    EXPECT_FALSE(rf.Encrypt(BytesOf("data"), std::string()));
    EXPECT_FALSE(CryptoRf::GetKey(Bytes{}, 256));
    // As text, an empty key falls back to Key; an empty Key opens nothing.
    const std::string sealed = rf.Encrypt("1_2_3");
    EXPECT_EQ(rf.Decrypt(sealed, std::string(), CryptoRf::EncoderMode::Base64Encoder), "1_2_3");
    rf.Key.clear();
    EXPECT_EQ(rf.Decrypt(sealed), "");
}

TEST(CryptoRfTest, TextsOpenUnderTheConfiguredKeyAsUtf8) {
    CryptoRf rf;
    EXPECT_EQ(rf.Key, SdkSettings::rewardTokenKey);
    EXPECT_EQ(rf.Key.size(), 15u);
    const std::string text = "rv_1767139200_größe_日本";
    const std::string sealed = rf.Encrypt(text);
    EXPECT_NE(sealed, text);
    EXPECT_EQ(rf.Decrypt(sealed), text);
    EXPECT_NE(rf.Decrypt(sealed, std::string("another key 15c"), rf.encoderMode), text);
    EXPECT_EQ(rf.Decrypt(std::optional<std::string>()), "");
    EXPECT_EQ(rf.Decrypt(std::string()), "");

    // Bytes that are not UTF-8 become U+FFFD and never raise.
    auto sealedBad = rf.Encrypt(Bytes{'a', 0xC3, 'b', 0xFF}, rf.Key);
    EXPECT_EQ(rf.Decrypt(CryptoRf::Base64Encode(*sealedBad)),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

TEST(CryptoRfTest, TextThatIsNotBase64OrHexRaises) {
    CryptoRf rf;
    for (const char* bad : {"abc", "ab=c", "a===", "%%%%", "QUJD*A=="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(rf.Decrypt(std::string(bad)), std::invalid_argument);
    }
    EXPECT_THROW(rf.Decrypt(std::string("0g"), std::nullopt, CryptoRf::EncoderMode::HexEncoder),
                 std::invalid_argument);
    EXPECT_EQ(CryptoRf::Base64Decode("QUJD\nRA=="), BytesOf("ABCD"));
    EXPECT_EQ(CryptoRf::Base64Encode(BytesOf("ABCDE")), "QUJDREU=");
}

TEST(CryptoRfTest, HexToByteReadsUpperCaseAndTheSixSignsAfterNine) {
    struct Case {
        const char* hex;
        std::optional<Bytes> bytes;
    };
    const std::vector<Case> table = {
        {"0AFF", Bytes{10, 255}},
        {"00", Bytes{0}},
        {":;<=>?", Bytes{0xAB, 0xCD, 0xEF}},  // ':' to '?' count as 10 to 15
        {"9:", Bytes{0x9A}},
        {"0aff", std::nullopt},
        {"ABC", std::nullopt},
        {"", std::nullopt},
        {"0G", std::nullopt},
        {"@0", std::nullopt},  // '@' is 16
        {"/0", std::nullopt},  // below '0'
        {"0 ", std::nullopt},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(CryptoRf::HexToByte(c.hex), c.bytes);
    }
}

TEST(CryptoRfTest, GetKeyIsTheRc4ScheduleOrEmptyForNoTable) {
    EXPECT_EQ(CryptoRf::GetKey(BytesOf("Key"), 0), Bytes{});
    EXPECT_EQ(CryptoRf::GetKey(BytesOf("Key"), -3), Bytes{});
    auto table = CryptoRf::GetKey(BytesOf("Key"), 256);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 256u);
    // A permutation of 0..255.
    std::vector<int> seen(256, 0);
    for (auto b : *table) ++seen[b];
    for (int n : seen) EXPECT_EQ(n, 1);
    // A small table: j runs mod 4 (key bytes 1,2: [0,1,2,3] -> [1,0,2,3] -> ...).
    auto small = CryptoRf::GetKey(Bytes{1, 2}, 4);
    // i=0: j=(0+0+1)%4=1 swap0,1 -> 1,0,2,3; i=1: j=(1+0+2)%4=3 -> 1,3,2,0;
    // i=2: j=(3+2+1)%4=2 -> same; i=3: j=(2+0+2)%4=0 -> 0,3,2,1.
    EXPECT_EQ(small, (Bytes{0, 3, 2, 1}));
}
