#pragma once
// SdkCallbackScript: a script of SDK callbacks for the desktop player, so a
// user can see the phone's side reach the game (a rewarded video finishing, a
// purchase going through). One entry a line:
//
//   FRAME METHOD [TEXT]            at frame FRAME, send METHOD(TEXT)
//   on JAVAMETHOD METHOD [TEXT]    each time the game calls JAVAMETHOD on the
//                                  SDK class, send METHOD(TEXT) back
//
// METHOD is a message method of the callback receiver (the scene object
// kReceiver unless written OBJECT/METHOD); TEXT is the rest of the line
// (may be empty, may hold blanks and '#'). Blank lines and lines starting
// with '#' are ignored. A malformed line is refused with its line number.
//
// Threading: a parsed script is a plain value; Install's answers run on the
// thread that calls the SDK.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DesktopJavaHost;

class SdkCallbackScript {
  public:
    static constexpr const char* kReceiver = "QXSDKCallBackHelper";

    struct Message {
        std::string object;
        std::string method;
        std::string text;
        bool operator==(const Message&) const = default;
    };
    struct Timed {
        long long frame = 0;
        Message message;
        bool operator==(const Timed&) const = default;
    };
    struct Reaction {
        std::string javaMethod;
        Message message;
        bool operator==(const Reaction&) const = default;
    };

    // A line that cannot be read: "line N: why".
    class Error : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // Parses a script; throws Error naming the first bad line.
    static SdkCallbackScript Parse(std::string_view text);
    static SdkCallbackScript Load(const std::string& file);

    // Timed messages, ordered by frame (lines of one frame keep their order).
    std::vector<Timed> timed;
    std::vector<Reaction> reactions;

    // Makes the host answer each reaction's Java method by sending its message.
    void Install(DesktopJavaHost& host) const;
};

}  // namespace platform
