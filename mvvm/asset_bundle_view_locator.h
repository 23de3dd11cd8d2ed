#pragma once
// AssetBundleViewLocator: the view locator that reads view and window
// templates from the packed asset archives through AssetManager::LoadObject.
// A view name is "group/object" (parts after the second are ignored): the
// template is the object of that name, its case kept, in the archive named
// after the group in lower case, in that group. It shares the template cache
// and the window-manager lookup of ResourcesViewLocator; only the loads
// differ. The archive load is synchronous, so an asynchronous load finishes
// within its call, reporting progress 1 once the archive was asked and again
// when the view is made.
//
// A name with fewer than two non-empty parts (after normalising, so a "."
// in the folder part leaves one) is the caller's error: std::out_of_range
// from the synchronous load, a promise failed with std::invalid_argument
// naming the normalised name from the asynchronous one.
//
// Threading: main thread.

#include <memory>
#include <string>

#include "mvvm/resources_view_locator.h"

namespace QX4Views::Locator {

class AssetBundleViewLocator : public ResourcesViewLocator {
  public:
    // The template of "group/object", or null. Raises std::out_of_range for
    // a name with fewer than two parts.
    static TemplatePtr GetOjectFromAssetBundle(const std::string& name);

  protected:
    ComponentRef DoLoadView(const ViewType& type, const std::string& name) override;
    platform::Routine DoLoad(std::shared_ptr<ViewPromise> promise, ViewType type, std::string name,
                             WindowManagerRef windowManager) override;
};

}  // namespace QX4Views::Locator
