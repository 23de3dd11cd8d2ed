#pragma once
// PlayerRun: one run of the build's desktop player (qxplayer) as a child
// process: what it printed, standard error included, and how it ended, with
// the questions the player's tests ask of that output. Test thread only.

#include <cstddef>
#include <string>

namespace qxtest {

struct PlayerRun {
    int exitCode = -1;
    std::string output;

    bool Says(const std::string& text) const;
    std::size_t Count(const std::string& text) const;
    // Whether the game's launcher started; with a build named, that build.
    bool Started(const std::string& build = "") const;
    // The frame of the hand-over the demo module printed, or -1.
    long long HandOverFrame() const;
};

// Runs the build's qxplayer with `arguments`, a shell text.
PlayerRun RunPlayer(const std::string& arguments);

}  // namespace qxtest
