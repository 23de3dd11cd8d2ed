#pragma once
// FrameOperation: an engine operation whose result is ready from a later
// frame, as the engine's asynchronous loads are: the work is done when the
// operation is made and IsDone() reads true once the current player's frame
// count has moved `frames` past the frame it was made in (at once when there
// is no player). Progress climbs by frame. The archive and resource requests
// are FrameOperations.
//
// Threading: main thread.

#include "platform/engine/async_operation.h"

namespace platform {

class FrameOperation : public AsyncOperation {
  public:
    explicit FrameOperation(int frames = 1);
    bool IsDone() const override;
    float Progress() const override;

  private:
    long long startFrame_;
    int frames_;
    bool noPlayer_;
};

}  // namespace platform
