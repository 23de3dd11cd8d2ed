/*
 * Every load turns the name into a key, looks for a live template in the cache, reads it from the
 * resources if there is none, and clones it. The blocking calls do this in DoLoadView and return
 * the component; the asynchronous ones run DoLoad, which polls the resource request and leaves the
 * answer to Finish. FindTemplate, CacheTemplate and Instantiate serve both ways. Since the cache
 * holds weak references, the strong pointer a load carries is what keeps its template alive until
 * the clone is made.
 */
#include "mvvm/resources_view_locator.h"

#include "mvvm/view_name.h"
#include "platform/mvvm/executors.h"
#include "platform/mvvm/not_found_exception.h"
#include "platform/resources/resources.h"

namespace QX4Views::Locator {

using platform::ObjectTemplate;
using platform::mvvm::Executors;
using platform::mvvm::NotFoundException;

ResourcesViewLocator::ComponentRef ResourcesViewLocator::LoadView(const ViewType& type,
                                                                  const std::string& name) {
    return DoLoadView(type, name);
}

ResourcesViewLocator::ComponentRef ResourcesViewLocator::LoadWindow(const ViewType& type,
                                                                    WindowManagerRef windowManager,
                                                                    const std::string& name) {
    // Settled before the template is loaded, so a scene without a global manager raises before an
    // instance exists.
    if (!windowManager) windowManager = GetDefaultWindowManager();
    auto window = DoLoadView(type, name);
    AttachWindowManager(window, windowManager);
    return window;
}

void ResourcesViewLocator::LoadViewAsync(std::shared_ptr<ViewPromise> promise, const ViewType& type,
                                         const std::string& name) {
    // No manager is looked up for a plain view, so this works in a scene without a global one.
    Executors::RunOnCoroutine(DoLoad(std::move(promise), type, name, {}));
}

void ResourcesViewLocator::LoadWindowAsync(std::shared_ptr<ViewPromise> promise,
                                           const ViewType& type, WindowManagerRef windowManager,
                                           const std::string& name) {
    if (!windowManager) windowManager = GetDefaultWindowManager();
    Executors::RunOnCoroutine(DoLoad(std::move(promise), type, name, std::move(windowManager)));
}

ResourcesViewLocator::WindowManagerRef ResourcesViewLocator::GetDefaultWindowManager() {
    if (!globalWindowManager) {
        // When the query finds nothing the member stays empty, so the next call searches again.
        globalWindowManager = platform::FindObjectOfType<platform::mvvm::GlobalWindowManager>();
        if (!globalWindowManager) throw NotFoundException("GlobalWindowManager");
    }
    return globalWindowManager;
}

std::string ResourcesViewLocator::Normalize(std::string_view name) {
    return NormalizeViewName(name);
}

ResourcesViewLocator::TemplatePtr ResourcesViewLocator::FindTemplate(const std::string& key) const {
    auto it = templates.find(key);
    if (it == templates.end()) return nullptr;
    // A dead weak reference locks to null, and the cast passes null on. The stale entry stays in
    // the map until CacheTemplate replaces it.
    auto tpl = std::dynamic_pointer_cast<ObjectTemplate>(it->second.lock());
    // An unloaded template survives as an object that reads as destroyed.
    return tpl && !tpl->IsDestroyed() ? tpl : nullptr;
}

ResourcesViewLocator::TemplatePtr ResourcesViewLocator::CacheTemplate(
    const std::string& key, const platform::AssetPtr& loaded) {
    auto tpl = std::dynamic_pointer_cast<ObjectTemplate>(loaded);
    // Anything that is not a live template leaves the cache untouched, so a failed lookup is not
    // remembered and the next request tries the resources again.
    if (!tpl || tpl->IsDestroyed()) return nullptr;
    tpl->SetActive(false);
    // A plain insert would keep a stale entry for the same key, and every later request would load
    // the template again.
    templates.insert_or_assign(key, std::weak_ptr<platform::Asset>(tpl));
    return tpl;
}

bool ResourcesViewLocator::HasView(const TemplatePtr& tpl, const ViewType& type) {
    // The predicate is tested first because calling an empty function object would throw.
    return tpl && type.is && tpl->HasComponentWhere(type.is);
}

ResourcesViewLocator::ComponentRef ResourcesViewLocator::Instantiate(const TemplatePtr& tpl,
                                                                     const ViewType& type) {
    // Checked on the template so that no clone is made only to be destroyed.
    if (!HasView(tpl, type)) return {};
    auto instance = tpl->Instantiate();
    if (!instance) return {};
    instance->SetName(tpl->name());
    ComponentRef view;
    try {
        view = type.FindOn(instance);
    } catch (...) {
        // The new instance has no other owner yet, so it must be destroyed before the error
        // travels on.
        platform::DestroyNow(instance);
        throw;
    }
    if (!view) platform::DestroyNow(instance);
    return view;
}

void ResourcesViewLocator::Finish(ViewPromise& promise, const TemplatePtr& tpl,
                                  const ViewType& type, const std::string& key,
                                  const WindowManagerRef& windowManager) {
    if (!HasView(tpl, type)) {
        promise.UpdateProgress(1.0f);
        promise.SetException(NotFoundException(key));
        return;
    }
    auto view = Instantiate(tpl, type);
    // Reached when the template has the component but cloning it gave no usable instance.
    if (!view) {
        promise.SetException(NotFoundException(key));
        return;
    }
    AttachWindowManager(view, windowManager);
    promise.UpdateProgress(1.0f);
    promise.SetResult(view);
}

ResourcesViewLocator::ComponentRef ResourcesViewLocator::DoLoadView(const ViewType& type,
                                                                    const std::string& name) {
    // The same key serves the cache and the resource path: "UI/Main.prefab" and "UI/Main" both
    // become "UI/Main" and share one template.
    auto key = Normalize(name);
    auto tpl = FindTemplate(key);
    if (!tpl) tpl = CacheTemplate(key, platform::Resources::Load<ObjectTemplate>(key));
    return Instantiate(tpl, type);
}

platform::Routine ResourcesViewLocator::DoLoad(std::shared_ptr<ViewPromise> promise, ViewType type,
                                               std::string name, WindowManagerRef windowManager) {
    // Every error fails the promise, so no caller waits for ever; the waits
    // stay outside the guarded parts.
    std::string key;
    TemplatePtr tpl;
    std::shared_ptr<platform::ResourceRequest> request;
    bool failed = false;
    try {
        key = Normalize(name);
        tpl = FindTemplate(key);
        // After a cache hit the request stays null, so the wait loop is skipped and Finish runs
        // without a yield. Two loads of one uncached name may each make a request, as the cache is
        // filled only when a request ends.
        if (!tpl) request = platform::Resources::LoadAsync<ObjectTemplate>(key);
    } catch (...) {
        promise->SetException(std::current_exception());
        failed = true;
    }
    if (failed) co_return;
    while (request && !request->IsDone()) {
        promise->UpdateProgress(request->Progress());
        co_yield nullptr;
    }
    try {
        // A missing asset or one of another type gives null here, which Finish turns into the
        // not-found error.
        if (request) tpl = CacheTemplate(key, request->asset());
        Finish(*promise, tpl, type, key, windowManager);
    } catch (...) {
        promise->SetException(std::current_exception());
    }
}

}  // namespace QX4Views::Locator
