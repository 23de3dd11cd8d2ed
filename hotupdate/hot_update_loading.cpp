#include "hotupdate/hot_update_loading.h"

#include <memory>
#include <utility>

#include "platform/addressables/addressables.h"
#include "platform/engine/log.h"
#include "platform/resources/resources.h"
#include "platform/tween/tween.h"
#include "platform/ui/placement.h"
#include "platform/ui/rect.h"
#include "platform/ui/render_sink.h"

namespace {

// Activates the object when it is not active in the scene hierarchy.
void Show(const platform::Ref<platform::SceneObject>& object) {
    if (auto* o = object.get(); o && !o->activeInHierarchy()) o->SetActive(true);
}

}  // namespace

void HotUpdateLoading::Start() {
    if (Logo) {
        auto self = SelfRef<HotUpdateLoading>();
        platform::tween::Tween::ScaleTo(Logo, platform::ui::Vector3::One(), kLogoSeconds,
                                        platform::tween::Ease::OutQuad)
            .OnComplete([self] {
                if (auto* loading = self.get()) loading->ShowBackground();
            });
    } else {
        // No logo to animate: nothing to wait for before the background.
        platform::Log::Warning("HotUpdateLoading: no Logo set; showing the background at once");
        ShowBackground();
    }
    // Started here, finished on its own; nothing waits for it.
    platform::Addressables::InitializeAsync();
}

void HotUpdateLoading::ShowBackground() {
    if (auto* b = bg.get()) b->SetActive(true);
}

void HotUpdateLoading::RefreshDllProgress(int n, std::string /*name*/) {
    if (auto* text = UpdateProgressText.get()) Show(text->gameObject());
    auto* progress = UpdateProgress.get();
    if (!progress) {
        if (!warnedNoProgress_) {
            warnedNoProgress_ = true;
            platform::Log::Warning(
                "HotUpdateLoading: no UpdateProgress set; progress is not shown");
        }
        return;
    }
    Show(progress->gameObject());
    progress->Value(static_cast<float>(n) / 100.0f);
    progress->Text(std::to_string(n) + "%");
}

void HotUpdateLoading::RemoveHotUpdateLoading() {
    StartCoroutine(DestroySelf(kRemoveDelaySeconds));
}

platform::Routine HotUpdateLoading::DestroySelf(float delayTime) {
    co_yield platform::WaitForSeconds{delayTime};
    // Keeps this component alive until the routine has left it: destroying
    // the object releases the scene's hold on it.
    auto keep = SelfRef<HotUpdateLoading>().lock();
    auto object = gameObject();
    platform::DestroyNow(object);
}

void HotUpdateLoading::OnDestroyed() {
    if (auto object = gameObject()) platform::ui::Render(object->Path() + " removed");
    platform::Resources::UnloadUnusedAssets();
}

platform::Ref<HotUpdateLoading> HotUpdateLoading::CreateDefault(
    const platform::Ref<platform::SceneObject>& parent) {
    using platform::SceneObject;
    auto root = SceneObject::Create("HotUpdateLoading", parent);

    auto logo = SceneObject::Create("Logo", root);
    platform::ui::Placement::Of(logo)->SetLocalScale({0, 0, 0});

    auto background = SceneObject::Create("Bg", root);
    background->SetActive(false);

    auto bar = SceneObject::Create("UpdateProgress", root);
    bar->SetActive(false);
    auto fillObject = SceneObject::Create("Fill", bar);
    auto fill = fillObject->AddComponent<platform::ui::Rect>();
    fill->SetPivot({0, 0.5f});
    fill->SetSize({0, 20});
    auto barLabel = SceneObject::Create("Text", bar)->AddComponent<platform::ui::Label>();
    auto progress = bar->AddComponent<QX4Views::Util::ProgressStyle1>();
    progress->ProgressFg = fill;
    progress->ProgressText = barLabel;
    progress->ProgressMaxLen = 800;

    auto textObject = SceneObject::Create("UpdateProgressText", root);
    textObject->SetActive(false);
    auto text = textObject->AddComponent<platform::ui::Label>();
    text->SetText("Updating");

    auto loading = root->AddComponent<HotUpdateLoading>();
    loading->bg = background;
    loading->UpdateProgress = progress;
    loading->UpdateProgressText = text;
    loading->Logo = logo;
    return loading;
}
