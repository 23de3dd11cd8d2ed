#pragma once
// HotUpdateLoading: the loading screen of the first scene. When it starts it
// grows the logo to full size (1.0 s, quadratic ease-out), then shows the
// background, and starts the addressable-asset initialisation without
// waiting for it. The bootstrap finds it by type: RefreshDllProgress shows a
// module download's percentage on the progress bar, RemoveHotUpdateLoading
// destroys the screen 5 seconds later. When its object is destroyed the
// engine is asked to unload assets nothing uses any more.
//
// The four fields are set by whoever builds the scene (CreateDefault builds a
// default tree); a missing one is skipped, with a warning where the screen
// cannot show what it was asked to.
//
// Threading: main thread.

#include <string>

#include "audio_ui/progress_style1.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/label.h"

class HotUpdateLoading : public platform::Behaviour {
  public:
    platform::Ref<platform::SceneObject> bg;                       // shown after the logo animation
    platform::Ref<QX4Views::Util::ProgressStyle1> UpdateProgress;  // the progress bar
    platform::Ref<platform::ui::Label> UpdateProgressText;  // shown with the bar, never written
    platform::Ref<platform::SceneObject> Logo;              // grown from its scale to 1

    // Time the logo takes to reach full size, and the delay of the removal.
    static constexpr float kLogoSeconds = 1.0f;
    static constexpr float kRemoveDelaySeconds = 5.0f;

    // Shows progress n percent; name is not used.
    void RefreshDllProgress(int n, std::string name);
    // Destroys the screen's object kRemoveDelaySeconds from now.
    void RemoveHotUpdateLoading();

    // Builds a default loading screen under parent (a root object when empty):
    //   HotUpdateLoading            the screen, with this component
    //     Logo                      scale 0, grown by the animation
    //     Bg                        inactive until the logo is full size
    //     UpdateProgress            inactive; ProgressStyle1, ProgressMaxLen 800
    //       Fill                    Rect 0 x 20, pivot at its left edge
    //       Text                    Label
    //     UpdateProgressText        inactive; Label "Updating"
    static platform::Ref<HotUpdateLoading> CreateDefault(
        const platform::Ref<platform::SceneObject>& parent = {});

  protected:
    void Start() override;
    void OnDestroyed() override;

  private:
    platform::Routine DestroySelf(float delayTime);
    void ShowBackground();

    bool warnedNoProgress_ = false;
};
