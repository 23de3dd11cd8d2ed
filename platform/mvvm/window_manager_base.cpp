/*
 * Keeps the shown windows in one vector, bottom first; Show and Hide edit it and purge empty
 * references, while Windows and Current only skip them.
 */
#include "platform/mvvm/window_manager_base.h"

#include <algorithm>

#include "platform/engine/scene_object.h"

namespace platform::mvvm {

void WindowManagerBase::Show(const Ref<Window>& window) {
    if (!window) return;
    // Removing before appending moves a window already shown to the top without a duplicate:
    // Show(A) turns [A, B] into [B, A].
    std::erase_if(windows_, [&](const Ref<Window>& w) { return !w || w == window; });
    windows_.push_back(window);
    window->SetWindowManager(SelfRef<WindowManagerBase>());
    window->SetVisible(true);
}

void WindowManagerBase::Hide(const Ref<Window>& window) {
    if (!window) return;
    std::erase_if(windows_, [&](const Ref<Window>& w) { return !w || w == window; });
    window->SetVisible(false);
}

std::vector<Ref<Window>> WindowManagerBase::Windows() const {
    std::vector<Ref<Window>> out;
    for (auto& w : windows_)
        if (w) out.push_back(w);
    return out;
}

Ref<Window> WindowManagerBase::Current() const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (*it) return *it;
    return {};
}

}  // namespace platform::mvvm
