/*
 * Compares the player's frame count with the one noted at construction; without a player, then or
 * now, the operation is done.
 */
#include "platform/archives/frame_operation.h"

#include "platform/engine/player.h"

namespace platform {

FrameOperation::FrameOperation(int frames) : frames_(frames < 1 ? 1 : frames) {
    auto* player = Player::CurrentOrNull();
    noPlayer_ = player == nullptr;
    startFrame_ = player ? player->time().frameCount : 0;
}

bool FrameOperation::IsDone() const {
    if (noPlayer_) return true;
    auto* player = Player::CurrentOrNull();
    return player == nullptr || player->time().frameCount - startFrame_ >= frames_;
}

float FrameOperation::Progress() const {
    if (IsDone()) return 1.0f;
    auto* player = Player::CurrentOrNull();
    long long passed = player ? player->time().frameCount - startFrame_ : 0;
    // Made in frame 10 with frames_ 4, it reads 0.25 in frame 11 and is done in frame 14.
    return static_cast<float>(passed) / static_cast<float>(frames_);
}

}  // namespace platform
