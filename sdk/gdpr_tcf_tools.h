#pragma once
// GDPRTcfTools: reports once which consent button the player pressed. It reads
// the IAB TCF consent string through the SDK's helper class
// `com.tolvane.GDPRTcf.GDPRTcfTools`, turns the string's core segment into a
// bit text, judges the button from a few bits (the low bits of the consent
// screen number, the first special-feature opt-in, the consents of purposes 1
// to 10 and one bit of the highest vendor id) and sends the analytics event
// "kvt_GDPR_TCF" with the property "button" to three services. The preference
// "GDPR_TCF_HAVE_SEND" (1 once sent) keeps it from being sent again.
//
// Every read of the bit text is bounds-checked: a bit text too short for a
// position raises std::out_of_range before anything is sent. A consent string
// that is not valid Base64 raises FormatError from String2Unicode;
// HandleGDPRAbout logs it and drops the string (the flag stays unset).
//
// Threading: main thread (the preferences of the running player).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/java_helper_handle.h"

class GDPRTcfTools {
  public:
    static constexpr const char* kJavaClass = "com.tolvane.GDPRTcf.GDPRTcfTools";
    static constexpr const char* kHaveSendKey = "GDPR_TCF_HAVE_SEND";
    static constexpr const char* kEventName = "kvt_GDPR_TCF";
    static constexpr const char* kButtonKey = "button";
    static constexpr const char* kContinue = "Continue";
    static constexpr const char* kConfirmChoice = "Confirm choice";
    static constexpr const char* kAcceptAll = "Accept All";

    // A consent string that is not valid Base64.
    class FormatError : public std::invalid_argument {
      public:
        using std::invalid_argument::invalid_argument;
    };

    // The single instance, made on first use.
    static GDPRTcfTools* GetInstance();

    // Sends the consent event unless the preference says it was sent; an
    // empty consent string sends nothing (a later call tries again).
    void HandleGDPRAbout();
    // "getTcfString" on the helper class: the stored consent string.
    std::string GetTcfString();
    // The bit text ("0"/"1", most significant bit first, eight per byte) of
    // the consent string's core segment (the text before the first "."),
    // decoded as URL-safe Base64 with the padding restored.
    static std::string String2Unicode(std::string_view source);
    // Judges the button from the bit text, sends the event, then sets the flag.
    void SendPrivacyEvent(const std::string& str);
    // Sends one event to the analytics services ("TGE", then "fiEV", then
    // "AoDE") with a JSON object of text members built from parallel arrays
    // (pairs up to the shorter array; the empty text when either is absent).
    void MyTGAEvent(const std::string& eventStr,
                    const std::optional<std::vector<std::string>>& keyProperty,
                    const std::optional<std::vector<std::string>>& valueProperty);

    // The button text a bit text stands for (the judgement of SendPrivacyEvent).
    static std::string ButtonFor(std::string_view bits);
    // The property text MyTGAEvent sends.
    static std::string PropertyText(const std::optional<std::vector<std::string>>& keyProperty,
                                    const std::optional<std::vector<std::string>>& valueProperty);

  private:
    GDPRTcfTools();

    // The helper class handle, fetched when the instance is made.
    TOLVANE::Tools::Wrapper::JavaHelperHandle javaClass_;
};
