/*
 * Turns script text into timed messages and reactions, and hooks the reactions into a desktop
 * host. Load passes a file's bytes to Parse, which takes words off each line, has Target check the
 * names and keeps the remainder as the message text. The first bad line throws, so no partial
 * script is returned. Install registers the reactions alone; the timed entries are left to whoever
 * holds the script.
 */
#include "platform/java/sdk_callback_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/java/desktop_java_host.h"
#include "platform/java/java_bridge.h"

namespace platform {
namespace {

// A script larger than this is refused (it is typed by hand).
constexpr std::size_t kMaxScriptBytes = 1 << 20;

// A slash is not accepted, so in "A/B/C", which Target splits at the first slash, the method "B/C"
// is refused.
bool IsName(std::string_view s) {
    if (s.empty()) return false;
    // The unsigned type matters: std::isalnum is undefined for the negative values a plain char
    // can give for non-ASCII bytes.
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '-')) return false;
    return true;
}

// The next blank-separated word of `line`, removed from it.
std::string_view Word(std::string_view& line) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    std::size_t end = line.find_first_of(" \t");
    std::string_view word = line.substr(0, end);
    // The blank that ended the word stays in `line`, for the next Word to skip or Rest to drop.
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
}

// What follows the single blank after the last word.
std::string Rest(std::string_view line) {
    // Just one blank goes, so further ones belong to the text: "10 Done  a" sends " a".
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return std::string(line);
}

SdkCallbackScript::Message Target(std::string_view word, std::size_t number) {
    SdkCallbackScript::Message m;
    auto slash = word.find('/');
    // "Shop/Paid" addresses the object Shop, and "Paid" alone the default receiver. "/Paid" gives
    // an empty object name, which is refused below.
    m.object = slash == std::string_view::npos ? SdkCallbackScript::kReceiver
                                               : std::string(word.substr(0, slash));
    m.method = std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
    if (!IsName(m.object) || !IsName(m.method))
        throw SdkCallbackScript::Error("line " + std::to_string(number) +
                                       ": not a method name: " + std::string(word));
    return m;
}

}  // namespace

SdkCallbackScript SdkCallbackScript::Parse(std::string_view text) {
    if (text.size() > kMaxScriptBytes) throw Error("line 1: the script is too large");
    SdkCallbackScript script;
    std::size_t number = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so that errors give the line's real
        // position in the file.
        ++number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts CRLF files; a carriage return left in place would end up in the text or spoil a
        // method name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view probe = line;
        std::string_view first = Word(probe);
        if (first.empty() || first.front() == '#') continue;

        std::string_view rest = probe;
        if (first == "on") {
            std::string_view java = Word(rest);
            std::string_view method = Word(rest);
            if (!IsName(java) || method.empty())
                throw Error("line " + std::to_string(number) +
                            ": expected 'on JAVAMETHOD METHOD [TEXT]'");
            script.reactions.push_back({std::string(java), Target(method, number)});
            script.reactions.back().message.text = Rest(rest);
            continue;
        }
        long long frame = -1;
        auto [ptr, ec] = std::from_chars(first.data(), first.data() + first.size(), frame);
        // All of the word must be a number: "12a" stops early at the 'a', "-1" parses but is
        // negative, and a value too large for long long is reported through ec.
        if (ec != std::errc() || ptr != first.data() + first.size() || frame < 0)
            throw Error("line " + std::to_string(number) + ": expected a frame number, got " +
                        std::string(first));
        std::string_view method = Word(rest);
        if (method.empty())
            throw Error("line " + std::to_string(number) + ": expected 'FRAME METHOD [TEXT]'");
        script.timed.push_back({frame, Target(method, number)});
        script.timed.back().message.text = Rest(rest);
    }
    // The sort must be stable, or messages of the same frame could change places.
    std::stable_sort(script.timed.begin(), script.timed.end(),
                     [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    return script;
}

SdkCallbackScript SdkCallbackScript::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("line 0: cannot read " + file);
    std::string text;
    // One byte above the limit is requested, so Parse can tell an oversized file from one of
    // exactly the largest size without reading it whole.
    text.resize(kMaxScriptBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return Parse(text);
}

void SdkCallbackScript::Install(DesktopJavaHost& host) const {
    std::map<std::string, std::vector<Message>> byMethod;
    // Several reactions may name the same Java method; grouping them lets one provider send all
    // their messages in script order.
    for (const auto& r : reactions) byMethod[r.javaMethod].push_back(r.message);
    for (auto& [java, messages] : byMethod) {
        // The lambda holds its own copy of the messages, so the script need not outlive the host.
        host.SetProvider(DesktopJavaHost::kSdkClass, java,
                         [messages](const std::vector<JavaArg>&) -> JavaResult {
                             for (const auto& m : messages)
                                 JavaBridge::SendMessage(m.object, m.method, m.text);
                             return std::monostate{};
                         });
    }
}

}  // namespace platform
