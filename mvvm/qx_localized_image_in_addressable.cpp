/*
 * A changed value is sorted by its stored type: a sprite goes straight to Show, a text starts
 * DoLoad, which ends in Show or in a release. The request counter ties the two together, since
 * both ways raise it and a load compares its own number when it resumes. Each handle has one
 * holder at a time, first the list of running loads and then the shown one, so that destruction
 * can release whatever is left.
 */
#include "mvvm/qx_localized_image_in_addressable.h"

#include <algorithm>
#include <cstdint>

#include "platform/engine/scene_object.h"

namespace QX4Views::Localizations {
namespace {

using SpritePtr = std::shared_ptr<platform::Sprite>;
using SpriteHandle = platform::AsyncOperationHandle<SpritePtr>;

// The value as the error line names it.
std::string Describe(const std::any& v) {
    // The cast matches only the exact stored type, so a short or an unsigned value falls through
    // to the type name at the end.
    if (auto* i = std::any_cast<int>(&v)) return "int " + std::to_string(*i);
    if (auto* l = std::any_cast<std::int64_t>(&v)) return "long " + std::to_string(*l);
    if (auto* f = std::any_cast<float>(&v)) return "float " + std::to_string(*f);
    if (auto* d = std::any_cast<double>(&v)) return "double " + std::to_string(*d);
    if (auto* b = std::any_cast<bool>(&v)) return *b ? "bool true" : "bool false";
    return std::string("a value of type ") + v.type().name();
}

}  // namespace

const std::shared_ptr<platform::mvvm::ILog>& QXLocalizedImageInAddressable::log() {
    static const auto logger = platform::mvvm::LogManager::GetLogger(
        "QX4Views.Localizations.QXLocalizedImageInAddressable");
    return logger;
}

void QXLocalizedImageInAddressable::OnValueChanged(const platform::mvvm::AbstractLocalizedImage&,
                                                   const std::any&) {
    const std::any& v = value();
    // An empty value leaves the picture and the request number alone; a stored null sprite is not
    // empty and does reach Show.
    if (!v.has_value()) return;
    if (auto* sprite = std::any_cast<SpritePtr>(&v)) {
        ++request_;  // a load still running is out of date now
        Show(*sprite, {});
    } else if (auto* address = std::any_cast<std::string>(&v)) {
        StartCoroutine(DoLoad(*address));
    } else if (log()->IsErrorEnabled()) {
        auto* o = gameObject().get();
        log()->Error("invalid value " + Describe(v) + " for the localized image on " +
                     (o ? o->name() : std::string("?")));
    }
}

platform::Routine QXLocalizedImageInAddressable::DoLoad(std::string path) {
    // With the counter at 0, address A gets 1 and address B then gets 2. If A ends last, 1 no
    // longer equals 2 and its handle is released.
    const int request = ++request_;
    SpriteHandle handle = platform::Addressables::LoadAssetAsync<platform::Sprite>(path);
    loading_.push_back(handle);
    platform::AsyncOperationPtr loading = handle;  // named: see the routine note in routine.h
    co_yield loading;
    // Taken off the list before it is shown or released, so OnDestroyed cannot release the same
    // handle a second time.
    std::erase_if(loading_, [&](const SpriteHandle& h) {
        return h.OperationState() == handle.OperationState();
    });
    if (request == request_ && handle.Status() == platform::AsyncOperationStatus::Succeeded &&
        handle.Result()) {
        Show(handle.Result(), handle);
    } else {
        platform::Addressables::Release(handle);
    }
}

void QXLocalizedImageInAddressable::Show(const SpritePtr& sprite, SpriteHandle handle) {
    // The control gets the new sprite before the old handle goes, so it is not left showing a
    // released asset.
    if (auto* image = target.get()) image->SetSprite(sprite);
    if (shown_.IsValid()) platform::Addressables::Release(shown_);
    shown_ = std::move(handle);
}

void QXLocalizedImageInAddressable::OnDestroyed() {
    if (shown_.IsValid()) platform::Addressables::Release(shown_);
    shown_ = {};
    for (auto& h : loading_)
        if (h.IsValid()) platform::Addressables::Release(h);
    loading_.clear();
}

}  // namespace QX4Views::Localizations
