#include "sdk/gdpr_tcf_tools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/java/desktop_java_host.h"
#include "platform/java/java_exception.h"
#include "sdk_test_util.h"
#include "support/temp_dir.h"

using platform::JavaArg;
using platform::RecordingJavaHost;
using sdktest::kSdk;

namespace {

constexpr const char* kTcf = "com.tolvane.GDPRTcf.GDPRTcfTools";

// Writes a TCF v2 core segment field by field (most significant bit first)
// and encodes it as the consent string does: URL-safe Base64 without padding.
class CoreString {
  public:
    CoreString& Field(std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) bits_ += ((value >> i) & 1) ? '1' : '0';
        return *this;
    }
    CoreString& Bits(const std::string& bits) {
        bits_ += bits;
        return *this;
    }
    const std::string& BitText() const { return bits_; }

    std::string Encode() const {
        static constexpr char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string padded = bits_;
        while (padded.size() % 8 != 0) padded += '0';  // whole bytes
        while (padded.size() % 6 != 0) padded += '0';  // whole digits
        std::string out;
        for (std::size_t i = 0; i < padded.size(); i += 6)
            out += kDigits[std::stoi(padded.substr(i, 6), nullptr, 2)];
        // Drop the digits that only carry filler bits of a partial group.
        const std::size_t bytes = (bits_.size() + 7) / 8;
        out.resize((bytes * 8 + 5) / 6);
        return out;
    }

  private:
    std::string bits_;
};

struct Consent {
    int consentScreen = 2;
    std::string specialFeatures = "100000000000";       // 12 opt-ins
    std::string purposes = "111111111100000000000000";  // 24 consents
    std::uint64_t maxVendorId = 1100;  // 0000010001001100: bit 218 (the 6th) is "1"
};

// A complete core segment: header fields, purposes, publisher country and a
// bit-field vendor consent section.
CoreString MakeCore(const Consent& c) {
    CoreString s;
    s.Field(2, 6)                                   // Version
        .Field(16500000000ULL, 36)                  // Created (deciseconds)
        .Field(16500000123ULL, 36)                  // LastUpdated
        .Field(7, 12)                               // CmpId
        .Field(3, 12)                               // CmpVersion
        .Field(c.consentScreen, 6)                  // ConsentScreen: bits 102-107
        .Field(('E' - 'A') << 6 | ('N' - 'A'), 12)  // ConsentLanguage "EN"
        .Field(150, 12)                             // VendorListVersion
        .Field(4, 6)                                // TcfPolicyVersion
        .Field(1, 1)                                // IsServiceSpecific
        .Field(0, 1)                                // UseNonStandardTexts
        .Bits(c.specialFeatures)                    // 140-151
        .Bits(c.purposes)                           // 152-175
        .Bits(std::string(24, '0'))                 // PurposesLITransparency
        .Field(0, 1)                                // PurposeOneTreatment
        .Field(('D' - 'A') << 6 | ('E' - 'A'), 12)  // PublisherCC "DE"
        .Field(c.maxVendorId, 16)                   // MaxVendorId: bits 213-228
        .Field(0, 1);                               // IsRangeEncoding: bit field follows
    std::string vendors(c.maxVendorId, '0');
    for (std::size_t i = 0; i < vendors.size(); i += 3) vendors[i] = '1';
    s.Bits(vendors);
    return s;
}

// A bit text of `size` characters, all "1" except the listed "0" positions.
std::string BitsWithZeros(std::size_t size, std::vector<std::size_t> zeros) {
    std::string bits(size, '1');
    for (auto p : zeros) bits[p] = '0';
    return bits;
}

class GDPRTcfToolsTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        player.prefs().DeleteAll();
    }
    // (method, event name, property text) of the analytics calls, in order.
    std::vector<std::vector<std::string>> EventCalls() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& call : host->Calls()) {
            if (call.kind != RecordingJavaHost::CallKind::Static || call.className != kSdk)
                continue;
            std::vector<std::string> row{call.method};
            for (const auto& arg : call.args) row.push_back(std::get<std::string>(arg));
            out.push_back(row);
        }
        return out;
    }
    int Flag() { return player.prefs().GetInt(GDPRTcfTools::kHaveSendKey, 0); }
};

}  // namespace

TEST(GDPRTcfToolsDecision, ButtonFollowsTheConsentBits) {
    struct Row {
        const char* name;
        std::string bits;
        const char* button;
    };
    const std::vector<Row> rows = {
        {"screen bits 01: Continue whatever else", BitsWithZeros(230, {106, 140, 155, 218}),
         "Continue"},
        {"screen bits 11 with all consents", BitsWithZeros(230, {}), "Accept All"},
        {"screen bits 00, first special feature off", BitsWithZeros(230, {106, 107, 140}),
         "Confirm choice"},
        {"purpose 1 refused", BitsWithZeros(230, {107, 152}), "Confirm choice"},
        {"purpose 10 refused", BitsWithZeros(230, {107, 161}), "Confirm choice"},
        {"purpose 11 refused does not count", BitsWithZeros(230, {107, 162}), "Accept All"},
        {"218 bits: no vendor bit to read", BitsWithZeros(218, {107}), "Accept All"},
        {"219 bits with 0 at 218", BitsWithZeros(219, {107, 218}), "Confirm choice"},
        {"219 bits with 1 at 218", BitsWithZeros(219, {107}), "Accept All"},
        {"162 bits, all consents", BitsWithZeros(162, {107}), "Accept All"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GDPRTcfTools::ButtonFor(row.bits), row.button);
    }
}

TEST(GDPRTcfToolsDecision, BitReadsPastTheEndRaiseOutOfRange) {
    // Short texts: position 107 missing, 140 missing, purpose 10 missing.
    for (std::size_t size : {0u, 100u, 107u, 140u, 161u}) {
        SCOPED_TRACE(size);
        EXPECT_THROW(GDPRTcfTools::ButtonFor(std::string(size, '1')), std::out_of_range);
    }
    // A short text whose decision is reached before the missing bits is fine.
    EXPECT_EQ(GDPRTcfTools::ButtonFor(BitsWithZeros(108, {106})), "Continue");
    EXPECT_EQ(GDPRTcfTools::ButtonFor(BitsWithZeros(141, {107, 140})), "Confirm choice");
}

TEST(GDPRTcfToolsDecision, RealCoreStringsDecodeToTheirButtons) {
    struct Row {
        const char* name;
        Consent consent;
        const char* button;
    };
    Consent accept;  // screen 2 (bits ...10), all consents, bit 218 = 1
    accept.purposes = std::string(24, '1');
    Consent refused = accept;
    refused.purposes[4] = '0';  // purpose 5
    Consent continued = accept;
    continued.consentScreen = 5;  // ...0101: bit 106 "0", bit 107 "1"
    Consent noFeature = accept;
    noFeature.specialFeatures = std::string(12, '0');
    Consent vendorBit = accept;
    vendorBit.maxVendorId = 755;  // 0000001011110011: bit 218 (the 6th) is "0"
    const std::vector<Row> rows = {
        {"accept all", accept, "Accept All"},
        {"purpose 5 refused", refused, "Confirm choice"},
        {"continue screen", continued, "Continue"},
        {"special feature refused", noFeature, "Confirm choice"},
        {"vendor id bit 218 clear", vendorBit, "Confirm choice"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CoreString core = MakeCore(row.consent);
        // A publisher segment after the "." is not part of the bit text.
        const std::string consent = core.Encode() + ".YAAAAAAAAAAA";
        const std::string bits = GDPRTcfTools::String2Unicode(consent);
        ASSERT_GE(bits.size(), core.BitText().size());
        EXPECT_EQ(bits.substr(0, core.BitText().size()), core.BitText());
        EXPECT_EQ(bits.size() % 8, 0u);
        EXPECT_EQ(GDPRTcfTools::ButtonFor(bits), row.button);
    }
}

TEST(GDPRTcfToolsDecoding, String2UnicodeRestoresStandardBase64) {
    struct Row {
        const char* source;
        std::string bits;
    };
    const std::vector<Row> rows = {
        {"_-8", "1111111111101111"},  // "/+8=": 0xff 0xef
        {"AQ", "00000001"},           // padded to "AQ=="
        {"AQI", "0000000100000010"},  // "AQI="
        {"AQID.xyz.abc", "000000010000001000000011"},
        {"", ""},
        {".AQID", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(GDPRTcfTools::String2Unicode(row.source), row.bits);
    }
}

TEST(GDPRTcfToolsDecoding, InvalidBase64RaisesAFormatError) {
    for (const char* bad : {"A", "AQ$D", "AQ=D", "AQ==AQ==", "é", "AQ ID", "AAAAA"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(GDPRTcfTools::String2Unicode(bad), GDPRTcfTools::FormatError);
    }
}

TEST_F(GDPRTcfToolsTest, SendsTheEventOnceToThreeServicesThenSetsTheFlag) {
    Consent accept;
    accept.purposes = std::string(24, '1');
    host->SetAnswer(kTcf, "getTcfString", MakeCore(accept).Encode());

    GDPRTcfTools::GetInstance()->HandleGDPRAbout();

    const std::string props = R"({"button": "Accept All"})";
    const std::vector<std::vector<std::string>> expected = {
        {"TGE", "kvt_GDPR_TCF", props},
        {"fiEV", "kvt_GDPR_TCF", props},
        {"AoDE", "kvt_GDPR_TCF", props},
    };
    EXPECT_EQ(EventCalls(), expected);
    EXPECT_EQ(Flag(), 1);

    host->Clear();
    GDPRTcfTools::GetInstance()->HandleGDPRAbout();
    EXPECT_TRUE(host->Calls().empty()) << "with the flag at 1 no Java call is made";
}

TEST_F(GDPRTcfToolsTest, NothingIsSentAndTheFlagStaysUnsetOnEveryFailure) {
    struct Row {
        const char* name;
        std::string consent;
        bool raises;      // reaches the caller
        bool eventFails;  // the first analytics call fails on the Java side
    };
    Consent accept;
    accept.purposes = std::string(24, '1');
    const std::vector<Row> rows = {
        {"no consent string yet", "", false, false},
        {"not Base64: logged and dropped", "CP$bad.string", false, false},
        {"too short for the consent bits", "AAAAAAAA", true, false},
        {"event call fails", MakeCore(accept).Encode(), true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host->Clear();
        log.Clear();
        host->SetAnswer(kTcf, "getTcfString", row.consent);
        if (row.eventFails) host->SetException(kSdk, "TGE", "java.lang.IllegalStateException");
        if (row.raises) {
            EXPECT_ANY_THROW(GDPRTcfTools::GetInstance()->HandleGDPRAbout());
        } else {
            EXPECT_NO_THROW(GDPRTcfTools::GetInstance()->HandleGDPRAbout());
        }
        EXPECT_EQ(Flag(), 0);
        if (!row.eventFails) {
            EXPECT_TRUE(EventCalls().empty());
        }
        EXPECT_EQ(host->CallsTo("getTcfString").size(), 1u);
    }
}

TEST_F(GDPRTcfToolsTest, InvalidConsentStringIsLoggedWithoutItsText) {
    host->SetAnswer(kTcf, "getTcfString", std::string("CPsecret$$"));
    GDPRTcfTools::GetInstance()->HandleGDPRAbout();
    EXPECT_TRUE(log.Contains("GDPRTcfTools: consent string dropped"));
    EXPECT_FALSE(log.Contains("CPsecret"));
}

TEST_F(GDPRTcfToolsTest, MyTGAEventBuildsTextMembersFromParallelArrays) {
    using V = std::vector<std::string>;
    struct Row {
        const char* name;
        std::optional<V> keys, values;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"keys absent", std::nullopt, V{"x"}, ""},
        {"values absent", V{"x"}, std::nullopt, ""},
        {"shorter values bound the pairs", V{"a", "b", "c"}, V{"1", "0.1"},
         R"({"a": "1","b": "0.1"})"},
        {"repeated key keeps the last value", V{"k", "k"}, V{"first", "zweite-ü"},
         R"({"k": "zweite-ü"})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host->Clear();
        GDPRTcfTools::GetInstance()->MyTGAEvent("kvt_x", row.keys, row.values);
        const std::vector<std::vector<std::string>> expected = {
            {"TGE", "kvt_x", row.text}, {"fiEV", "kvt_x", row.text}, {"AoDE", "kvt_x", row.text}};
        EXPECT_EQ(EventCalls(), expected);
    }
}

TEST_F(GDPRTcfToolsTest, TheDesktopConsentIsReportedAsAcceptAll) {
    qxtest::TempDir dir;
    auto desktop = std::make_shared<platform::DesktopJavaHost>(dir.path(), dir.path(),
                                                               dir.path() / "events.jsonl", false);
    platform::JavaBridge::InstallHost(desktop);
    GDPRTcfTools::GetInstance()->HandleGDPRAbout();
    EXPECT_EQ(Flag(), 1);
    std::ifstream in(dir.path() / "events.jsonl");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);  // "TGE" and "AoDE" are written; "fiEV" has no desktop answer
    for (const auto& line : lines) {
        EXPECT_EQ(line["event"], "kvt_GDPR_TCF");
        EXPECT_EQ(line["params"]["button"], "Accept All");
    }
}
