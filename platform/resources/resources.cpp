#include "platform/resources/resources.h"

namespace platform {

namespace {
int gUnloadCalls = 0;
}  // namespace

void Resources::UnloadUnusedAssets() {
    ++gUnloadCalls;
}

int Resources::UnloadUnusedAssetsCallCount() {
    return gUnloadCalls;
}

void Resources::ResetCounters() {
    gUnloadCalls = 0;
}

}  // namespace platform
