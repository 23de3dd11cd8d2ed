/*
 * Turns the stored consent string into one button name and reports it once. HandleGDPRAbout drives
 * the path: it checks the preference, fetches the string through the Java class, expands it to
 * bits and hands them to SendPrivacyEvent, which picks the button, sends the event and sets the
 * preference. The preference is written last, so a call that raises on the way leaves it unset and
 * a later call starts over.
 */
#include "sdk/gdpr_tcf_tools.h"

#include <algorithm>
#include <cstdint>

#include "core/json_parsing_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "sdk/crypto_rf.h"
#include "sdk/qxsdk.h"

namespace {

using TOLVANE::Tools::Wrapper::QXSDK;

// The bit at `position` of the bit text; a position past its end raises.
char BitAt(std::string_view bits, std::size_t position) {
    if (position >= bits.size()) {
        throw std::out_of_range("consent bit " + std::to_string(position) +
                                " is past the end of the bit text (" + std::to_string(bits.size()) +
                                " bits)");
    }
    return bits[position];
}

}  // namespace

GDPRTcfTools::GDPRTcfTools() : javaClass_(kJavaClass) {}

GDPRTcfTools* GDPRTcfTools::GetInstance() {
    static GDPRTcfTools instance;
    return &instance;
}

void GDPRTcfTools::HandleGDPRAbout() {
    auto& prefs = platform::Player::Current().prefs();
    if (prefs.GetInt(kHaveSendKey, 0) == 1) return;
    const std::string consent = GetTcfString();
    if (consent.empty()) return;
    std::string bits;
    try {
        bits = String2Unicode(consent);
    } catch (const FormatError& e) {
        // A damaged string cannot say which button was pressed; the flag stays
        // unset so that a repaired string is reported later.
        platform::Log::Warning(std::string("GDPRTcfTools: consent string dropped (") +
                               std::to_string(consent.size()) + " characters): " + e.what());
        return;
    }
    // Only FormatError is caught above; a bit text too short for ButtonFor raises through this
    // call to the caller.
    SendPrivacyEvent(bits);
}

std::string GDPRTcfTools::GetTcfString() {
    return javaClass_.Class().CallStatic<std::string>("getTcfString");
}

std::string GDPRTcfTools::String2Unicode(std::string_view source) {
    // Without a dot find gives npos, and substr then takes the whole string.
    std::string text(source.substr(0, source.find('.')));
    for (char& c : text) {
        if (c == '_')
            c = '/';
        else if (c == '-')
            c = '+';
    }
    while (text.size() % 4 != 0) text += '=';
    // The same Base64 reader as the reward token's (white space is skipped).
    const auto bytes = TOLVANE::QXSDKFramework::CryptoRf::Base64Decode(text);
    if (!bytes) throw FormatError("the consent string is not valid Base64");
    std::string bits;
    bits.reserve(bytes->size() * 8);
    for (std::uint8_t byte : *bytes) {
        // The highest bit comes first, so byte 0xA0 becomes 10100000 and text position 8 * n + k
        // is bit k of byte n.
        for (int bit = 7; bit >= 0; --bit) bits += ((byte >> bit) & 1) ? '1' : '0';
    }
    return bits;
}

std::string GDPRTcfTools::ButtonFor(std::string_view bits) {
    // Positions count from 0 and the screen number ends at 107. Screen 1 (000001) ends in 01 and
    // gives Continue; screen 3 (000011) ends in 11 and goes on to the choices below.
    if (BitAt(bits, 107) == '1' && BitAt(bits, 106) != '1') return kContinue;
    bool refused = BitAt(bits, 140) == '0';
    // The loop ends at the first 0, so positions after a refusal are not read.
    for (std::size_t p = 152; !refused && p <= 161; ++p) refused = BitAt(bits, p) == '0';
    if (refused) return kConfirmChoice;
    // The length is tested here instead of through BitAt: a text ending before position 218 gives
    // Accept All and does not raise.
    if (bits.size() < 219 || bits[218] != '0') return kAcceptAll;
    return kConfirmChoice;
}

void GDPRTcfTools::SendPrivacyEvent(const std::string& str) {
    const std::string button = ButtonFor(str);
    MyTGAEvent(kEventName, std::vector<std::string>{kButtonKey}, std::vector<std::string>{button});
    platform::Player::Current().prefs().SetInt(kHaveSendKey, 1);
}

std::string GDPRTcfTools::PropertyText(
    const std::optional<std::vector<std::string>>& keyProperty,
    const std::optional<std::vector<std::string>>& valueProperty) {
    if (!keyProperty || !valueProperty) return {};
    Json::JsonObject properties;
    // Three keys with two values give two members; the third key is dropped.
    const std::size_t pairs = std::min(keyProperty->size(), valueProperty->size());
    for (std::size_t i = 0; i < pairs; ++i) properties.Set((*keyProperty)[i], (*valueProperty)[i]);
    return properties.ToString();
}

void GDPRTcfTools::MyTGAEvent(const std::string& eventStr,
                              const std::optional<std::vector<std::string>>& keyProperty,
                              const std::optional<std::vector<std::string>>& valueProperty) {
    const std::string text = PropertyText(keyProperty, valueProperty);
    QXSDK::TGAEvent(eventStr, text);
    QXSDK::firebaseEvent(eventStr, text);
    QXSDK::AmazonKDSEvent(eventStr, text);
}
