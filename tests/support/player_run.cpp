/*
 * Runs the player once through the shell, then answers each question by searching the captured
 * text.
 */
#include "support/player_run.h"

#include <filesystem>
#include <regex>

#include "support/shell.h"

namespace qxtest {

bool PlayerRun::Says(const std::string& text) const {
    return output.find(text) != std::string::npos;
}

std::size_t PlayerRun::Count(const std::string& text) const {
    std::size_t n = 0;
    // Advancing by one character lets overlapping matches count: "aa" is found twice in "aaa".
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
}

bool PlayerRun::Started(const std::string& build) const {
    // The closing space keeps "1.2" from matching build "1.20".
    return build.empty() ? Says("GameMain.Launcher started")
                         : Says("GameMain.Launcher started: build " + build + " ");
}

long long PlayerRun::HandOverFrame() const {
    std::smatch m;
    static const std::regex frame("started: build \\S+ on \\S+ at frame (\\d+)");
    // -1 cannot be mistaken for a frame, since the pattern takes digits only.
    return std::regex_search(output, m, frame) ? std::stoll(m[1]) : -1;
}

PlayerRun RunPlayer(const std::string& arguments) {
    PlayerRun run;
    const auto player = std::filesystem::path(QX_BUILD_DIR) / "bin/qxplayer";
    run.output = Shell(player.string() + " " + arguments + " 2>&1", &run.exitCode);
    return run;
}

}  // namespace qxtest
