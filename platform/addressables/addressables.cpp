#include "platform/addressables/addressables.h"

#include <memory>

namespace platform {

namespace {

class DoneOperation final : public AsyncOperation {
  public:
    bool IsDone() const override { return true; }
};

int gInitializeCalls = 0;

}  // namespace

AsyncOperationPtr Addressables::InitializeAsync() {
    ++gInitializeCalls;
    return std::make_shared<DoneOperation>();
}

int Addressables::InitializeCallCount() {
    return gInitializeCalls;
}

void Addressables::ResetCounters() {
    gInitializeCalls = 0;
}

}  // namespace platform
