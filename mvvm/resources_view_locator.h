#pragma once
// ResourcesViewLocator: the view locator that reads view and window templates
// from the engine's built-in resources by path. Templates are cached by
// normalised name (the part before the first ".") as weak references, so a
// template is loaded once for as long as the engine keeps it, and every
// request gets a fresh instance named like the template. A template is
// deactivated before it is cached, so its instances start inactive and the
// framework activates them when it shows the view.
//
// Loads without a window manager use the scene's global window manager,
// found by a scene query on first need and looked up again only after it was
// destroyed; without one they raise NotFoundException("GlobalWindowManager").
// Synchronous loads return an empty Ref for a missing template or a template
// without the asked component; asynchronous loads run as a routine on the
// framework's executor and fail their promise with NotFoundException naming
// the normalised name, or with whatever other error met the load, so a
// caller is never left waiting.
//
// AssetBundleViewLocator derives from it and shares its cache and lookup.
//
// Threading: main thread; the cache has no lock.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/archives/object_template.h"
#include "platform/engine/routine.h"
#include "platform/mvvm/global_window_manager.h"
#include "platform/mvvm/view_locator_base.h"

namespace QX4Views::Locator {

class ResourcesViewLocator : public platform::mvvm::ViewLocatorBase {
  public:
    using TemplatePtr = std::shared_ptr<platform::ObjectTemplate>;

    using ViewLocatorBase::LoadView;
    using ViewLocatorBase::LoadViewAsync;
    using ViewLocatorBase::LoadWindow;
    using ViewLocatorBase::LoadWindowAsync;

    ComponentRef LoadView(const ViewType& type, const std::string& name) override;
    ComponentRef LoadWindow(const ViewType& type, WindowManagerRef windowManager,
                            const std::string& name) override;
    // Starts DoLoad on the executor and returns; the promise reports.
    void LoadViewAsync(std::shared_ptr<ViewPromise> promise, const ViewType& type,
                       const std::string& name) override;
    // The default manager is taken first: its error reaches the caller.
    void LoadWindowAsync(std::shared_ptr<ViewPromise> promise, const ViewType& type,
                         WindowManagerRef windowManager, const std::string& name) override;
    WindowManagerRef GetDefaultWindowManager() override;

  protected:
    virtual ComponentRef DoLoadView(const ViewType& type, const std::string& name);
    virtual platform::Routine DoLoad(std::shared_ptr<ViewPromise> promise, ViewType type,
                                     std::string name, WindowManagerRef windowManager);

    static std::string Normalize(std::string_view name);

    // The live cached template of a normalised name, or null: a dead entry,
    // a destroyed template or an asset of another type counts as none.
    TemplatePtr FindTemplate(const std::string& key) const;
    // When loaded is a template: deactivates it, caches it under key
    // (replacing a stale entry) and returns it; null otherwise.
    TemplatePtr CacheTemplate(const std::string& key, const platform::AssetPtr& loaded);
    // True when the template's root carries a component of the asked type.
    static bool HasView(const TemplatePtr& tpl, const ViewType& type);
    // A new instance of the template named like it, and its component of the
    // asked type. A template (or null) or an instance without one gives an
    // empty Ref and leaves no instance behind.
    static ComponentRef Instantiate(const TemplatePtr& tpl, const ViewType& type);
    // The end of an asynchronous load once the template is known (or not):
    // fails the promise with the not-found error, or sets the window's
    // manager, reports progress 1 and sets the result.
    static void Finish(ViewPromise& promise, const TemplatePtr& tpl, const ViewType& type,
                       const std::string& key, const WindowManagerRef& windowManager);

    platform::Ref<platform::mvvm::GlobalWindowManager> globalWindowManager;
    std::map<std::string, std::weak_ptr<platform::Asset>, std::less<>> templates;
};

}  // namespace QX4Views::Locator
