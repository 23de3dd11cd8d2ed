#pragma once
// QXLocalizedImageInAddressable: shows a localized picture on an image
// control. A value that is already an image asset (a sprite) is shown at
// once; a text value is an address in the addressable-asset system, whose
// image asset is loaded and shown. Any other value is reported at error
// level (when the framework's logger lets errors through) and changes
// nothing; a failed load changes nothing and reports nothing.
//
// Only the latest requested value is applied: a load that finishes after a
// newer value was asked for is released unseen. The handle of the shown
// picture is held until another picture replaces it or the component is
// destroyed. Nothing is cached: the same address loads again.
//
// Threading: main thread; the loads are routines on the component and end
// with it.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/addressables/addressables.h"
#include "platform/archives/sprite.h"
#include "platform/engine/routine.h"
#include "platform/mvvm/localized_image_base.h"
#include "platform/mvvm/log_manager.h"

namespace QX4Views::Localizations {

class QXLocalizedImageInAddressable : public platform::mvvm::AbstractLocalizedImage {
  public:
    static const std::shared_ptr<platform::mvvm::ILog>& log();

  protected:
    void OnValueChanged(const platform::mvvm::AbstractLocalizedImage& sender,
                        const std::any& e) override;
    virtual platform::Routine DoLoad(std::string path);
    void OnDestroyed() override;

  private:
    // Shows the picture and holds handle (empty for a picture given as a
    // value), releasing the one held before.
    void Show(const std::shared_ptr<platform::Sprite>& sprite,
              platform::AsyncOperationHandle<std::shared_ptr<platform::Sprite>> handle);

    int request_ = 0;  // the latest value's number
    platform::AsyncOperationHandle<std::shared_ptr<platform::Sprite>> shown_;
    // Loads under way, released when the component goes before they end.
    std::vector<platform::AsyncOperationHandle<std::shared_ptr<platform::Sprite>>> loading_;
};

}  // namespace QX4Views::Localizations
