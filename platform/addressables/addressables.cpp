/*
 * Runs instantiations, location lookups, downloads and catalog updates as operations over one
 * shared State, reached through S(). Apart from InitializeAsync, which completes on the spot, an
 * entry point wraps its work in a lambda and passes the operation to Start, which lists it in live
 * and pending. AddressablesPass ticks the pending ones each frame until Complete runs the lambda
 * and then the callbacks. An operation stays in live until ReleaseOperation removes it and runs
 * its release step. The content server is played out in memory, and nothing is locked, so calls
 * belong on one thread.
 */
#include "platform/addressables/addressables.h"

#include <fstream>
#include <map>
#include <set>

#include "platform/addressables/prefab_asset.h"
#include "platform/archives/audio_clip.h"
#include "platform/archives/sprite.h"
#include "platform/archives/text_asset.h"
#include "platform/engine/error_text.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/mvvm/localization_source_asset.h"

namespace platform {

// ---- Operations ---------------------------------------------------------------

const char* AsyncOperationStatusName(AsyncOperationStatus status) {
    switch (status) {
        case AsyncOperationStatus::Succeeded:
            return "Succeeded";
        case AsyncOperationStatus::Failed:
            return "Failed";
        default:
            return "None";
    }
}

// An operation of 4 frames reports 0.25 after its first Tick. One of 0 frames reports 0 until it
// is done, which also avoids a division by zero.
float AddressableOperation::Progress() const {
    if (done_) return 1.0f;
    return frames_ == 0 ? 0.0f : static_cast<float>(framesPassed_) / static_cast<float>(frames_);
}

std::string AddressableOperation::ErrorText() const {
    return error_ ? ExceptionText(error_) : std::string();
}

// A function added after completion runs at once, inside this call, so a caller need not test
// IsDone first. An empty function is dropped, since calling it later would throw.
void AddressableOperation::OnCompleted(std::function<void()> fn) {
    if (!fn) return;
    if (done_)
        fn();
    else
        completed_.push_back(std::move(fn));
}

void AddressableOperation::Tick() {
    if (done_) return;
    // The count rises before the test, so operations of 0 and of 1 frame both complete at their
    // first Tick, and one of 3 frames at its third.
    if (++framesPassed_ >= frames_) Complete();
}

void AddressableOperation::Complete() {
    if (done_) return;
    auto keep = shared_from_this();  // callbacks may drop the last owner
    // An exception from the work does not reach the caller of Complete; it is kept in error_ and
    // shows as the status Failed. Callbacks run in both cases.
    try {
        if (work_) work_(*this);
        status_ = AsyncOperationStatus::Succeeded;
    } catch (...) {
        error_ = std::current_exception();
        status_ = AsyncOperationStatus::Failed;
    }
    // Dropping the lambda frees what it captured. done_ must be set before the callbacks, so that
    // an OnCompleted call made inside one runs its function at once instead of adding it to a list
    // that is no longer read.
    work_ = nullptr;
    done_ = true;
    // The list is moved out first, so nothing a callback does to the operation can disturb this
    // loop.
    for (auto& fn : std::exchange(completed_, {})) fn();
}

// ---- The system's state ----------------------------------------------------------

namespace {

// Links an object to the operation that produced it, so that a release can start from the object
// alone. Both sides are weak: the link keeps neither of them alive, and pointing to const void
// lets assets and scene objects share one list.
struct Remembered {
    std::weak_ptr<const void> object;
    std::weak_ptr<AddressableOperation> op;
};

// Holds the system's data in one value, which lets Reset replace it in one step. pending has the
// operations still counting frames, live those not yet released, whether finished or not. loaded
// is weak, so an asset lasts only while something else holds it.
struct State {
    AddressablesSettings settings;
    AddressableCatalog catalog;
    bool catalogLoaded = false;
    std::map<std::string, Addressables::AssetFactory, std::less<>> factories;
    std::map<std::string, std::weak_ptr<Asset>, std::less<>> loaded;
    std::vector<std::shared_ptr<AddressableOperation>> pending;
    std::vector<std::shared_ptr<AddressableOperation>> live;
    std::vector<Remembered> remembered;
    int initializeCalls = 0;
    int releases = 0;
    // The content server: published catalogs by id (in publishing order) and
    // the bundles it does not serve; then the catalogs applied by updates and
    // the local archive cache.
    std::vector<std::pair<std::string, std::string>> published;
    // Lists the exceptions: a bundle counts as served unless SetBundleServed has put it here.
    std::set<std::string, std::less<>> notServed;
    bool serverReachable = true;
    // Maps a catalog id to the text it was applied with. Publishing the same id with other text
    // makes the two differ, and the id is offered as an update again.
    std::map<std::string, std::string, std::less<>> applied;
    std::set<std::string, std::less<>> cached;
};

// The local static is built at the first call, so it is ready even when that call comes from the
// initialisation of another global.
State& S() {
    static State state;
    return state;
}

// Compares control blocks rather than addresses. This works without locking, also for expired
// pointers and for pointers of different static types: when neither orders before the other, they
// share an owner.
bool SameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Reads a whole file of at most limit bytes.
std::string ReadFile(const std::filesystem::path& path, std::size_t limit) {
    // The size is tested before the buffer is allocated, so a file over the limit costs no memory.
    // The error_code forms keep the filesystem calls from throwing their own exceptions; failures
    // become a runtime_error that names the path.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("cannot read " + path.string());
    if (size > limit) throw std::runtime_error(path.string() + " is larger than its budget");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// An asset's own name: the last part of its address.
std::string NameOf(const std::string& address) {
    // "loc/default/texts.xml" gives "texts.xml"; an address without a slash is its own name.
    auto slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::filesystem::path PackagedFolder() {
    auto* player = Player::CurrentOrNull();
    return player ? player->app().packagedDataPath : std::filesystem::path();
}

// A file named by the catalog, which must stay inside the packaged folder.
std::filesystem::path PackagedFile(const std::string& relative) {
    std::filesystem::path p(relative);
    if (p.empty() || p.is_absolute()) throw std::runtime_error("bad asset file " + relative);
    // Whole parts are compared, so "a/../b.txt" is refused while "a..b.txt" is an ordinary file
    // name.
    for (auto& part : p)
        if (part == "..") throw std::runtime_error("bad asset file " + relative);
    return PackagedFolder() / p;
}

AssetPtr MakePrefab(const CatalogEntry& e) {
    if (!e.data.contains("prefab")) throw std::runtime_error(e.address + " has no \"prefab\"");
    return PrefabAsset::FromDescription(e.data["prefab"], NameOf(e.address));
}

AssetPtr MakeText(const CatalogEntry& e) {
    std::string bytes;
    // Text written in the entry itself wins over a file. Only a file needs the packaged folder and
    // is held to maxAssetBytes.
    if (e.data.contains("text") && e.data["text"].is_string())
        bytes = e.data["text"].get<std::string>();
    else if (e.data.contains("file") && e.data["file"].is_string())
        bytes =
            ReadFile(PackagedFile(e.data["file"].get<std::string>()), S().settings.maxAssetBytes);
    else
        throw std::runtime_error(e.address + " has no \"text\" or \"file\"");
    return std::make_shared<TextAsset>(NameOf(e.address), std::move(bytes));
}

float Number(const nlohmann::json& j, const char* key, const std::string& address) {
    if (!j.contains(key) || !j[key].is_number())
        throw std::runtime_error(address + " has no number \"" + key + "\"");
    return j[key].get<float>();
}

// {"audio": {"frequency": 44100, "channels": 1, "samples": 4410}}: a clip.
AssetPtr MakeAudio(const CatalogEntry& e) {
    if (!e.data.contains("audio") || !e.data["audio"].is_object())
        throw std::runtime_error(e.address + " has no \"audio\"");
    auto& a = e.data["audio"];
    return std::make_shared<AudioClip>(
        NameOf(e.address), static_cast<int>(Number(a, "frequency", e.address)),
        static_cast<int>(Number(a, "channels", e.address)),
        static_cast<long long>(Number(a, "samples", e.address)), std::string());
}

// {"sprite": {"texture": "icons", "x": 0, "y": 0, "width": 64, "height": 64}}.
AssetPtr MakeSprite(const CatalogEntry& e) {
    if (!e.data.contains("sprite") || !e.data["sprite"].is_object())
        throw std::runtime_error(e.address + " has no \"sprite\"");
    auto& sp = e.data["sprite"];
    std::string texture = sp.contains("texture") && sp["texture"].is_string()
                              ? sp["texture"].get<std::string>()
                              : NameOf(e.address);
    return std::make_shared<Sprite>(
        NameOf(e.address), std::move(texture),
        SpriteRect{Number(sp, "x", e.address), Number(sp, "y", e.address),
                   Number(sp, "width", e.address), Number(sp, "height", e.address)});
}

// {"source": {"key": "text", "lives": {"type": "int", "value": "3"}}}: texts,
// or values of a localization type; no "source" is an asset without one.
AssetPtr MakeLocalizationSource(const CatalogEntry& e) {
    auto name = NameOf(e.address);
    if (!e.data.contains("source"))
        return std::make_shared<mvvm::LocalizationSourceAsset>(name, nullptr);
    return std::make_shared<mvvm::LocalizationSourceAsset>(
        name, mvvm::LocalizationSource::FromJson(e.data["source"], e.address));
}

// Adds a built-in factory only where its type name is still free, so one set through
// RegisterAssetType stays. Both users of the map call this first, because the map starts empty and
// is empty again after Reset.
void EnsureFactories() {
    auto& f = S().factories;
    if (!f.contains("localization-source"))
        f.emplace("localization-source", &MakeLocalizationSource);
    if (!f.contains("prefab")) f.emplace("prefab", &MakePrefab);
    if (!f.contains("text")) f.emplace("text", &MakeText);
    if (!f.contains("audio")) f.emplace("audio", &MakeAudio);
    if (!f.contains("sprite")) f.emplace("sprite", &MakeSprite);
}

// Reads the packaged catalog unless one is loaded; raises on a bad file.
void EnsureCatalog() {
    auto& s = S();
    if (s.catalogLoaded) return;
    // The flag goes up before the file is looked for, so a missing folder or file settles on the
    // empty catalog and the disk is not asked again at each call.
    s.catalogLoaded = true;
    auto folder = PackagedFolder();
    if (folder.empty()) return;
    auto path = folder / s.settings.catalogFile;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    s.catalog = AddressableCatalog::Parse(ReadFile(path, s.settings.maxCatalogBytes));
}

// The entries a key selects (its address, guid or label); raises
// InvalidKeyException when there are none.
std::vector<const CatalogEntry*> Select(const std::string& key) {
    // The pointers lead into the catalog's own list and hold only until it is merged or replaced,
    // so they must be used at once and not kept across frames.
    EnsureCatalog();
    std::vector<const CatalogEntry*> out;
    for (auto& e : S().catalog.Entries())
        if (e.HasKey(key)) out.push_back(&e);
    if (out.empty()) throw InvalidKeyException(key);
    return out;
}

// The bundles the keys need that the cache lacks, each once, in the order
// the keys' entries name them.
std::vector<std::string> MissingBundles(const std::vector<std::string>& keys) {
    // If one entry names a and b, a second names b and c, and a is cached, the result is b, c. A
    // key that selects nothing raises through Select, whatever the other keys give.
    std::vector<std::string> out;
    for (auto& key : keys)
        for (auto* e : Select(key))
            for (auto& b : e->bundles)
                if (!S().cached.contains(b) && std::find(out.begin(), out.end(), b) == out.end())
                    out.push_back(b);
    return out;
}

std::int64_t SizeOf(const std::vector<std::string>& bundles) {
    std::int64_t total = 0;
    // The result of find needs no test: Parse refuses an entry whose bundle is not declared in its
    // catalog, and Merge adds or overwrites bundles but removes none.
    for (auto& b : bundles) total += S().catalog.Bundles().find(b)->second.size;
    return total;
}

// A declared 0 is a real figure and is used; only -1, the mark for an absent one, falls back to
// the setting.
int FramesOfBundle(const std::string& bundle) {
    auto& bundles = S().catalog.Bundles();
    auto it = bundles.find(bundle);
    return it != bundles.end() && it->second.frames >= 0 ? it->second.frames
                                                         : S().settings.defaultLoadFrames;
}

void RequireServer() {
    if (!S().serverReachable) throw std::runtime_error("the content server cannot be reached");
}

// Drops the cached bundles that no entry of the catalog names.
void CleanBundleCache() {
    // An entry replaced by Merge may name other bundles than before, which leaves old ones unused
    // in the cache. With a and b cached and only b still named, a is dropped.
    std::set<std::string, std::less<>> named;
    for (auto& e : S().catalog.Entries()) named.insert(e.bundles.begin(), e.bundles.end());
    std::erase_if(S().cached, [&](const std::string& b) { return !named.contains(b); });
}

// The per-frame pass: counts a frame for every pending operation.
class AddressablesPass final : public Component {
  protected:
    void Update() override {
        // Works on a copy, because a callback run by Tick may start or release operations and so
        // change S().pending under the loop. An operation started there is not in the copy and
        // counts its first frame at the next pass.
        auto pending = S().pending;
        for (auto& op : pending) op->Tick();
        // Finished operations leave pending only; they remain in live until they are released.
        std::erase_if(S().pending, [](auto& op) { return op->IsDone(); });
    }
};

Ref<AddressablesPass> gPass;

// Start calls this each time. Without a player there is nowhere to put the pass, so nothing is
// created and a later Start tries again. The object is marked to survive scene changes, since
// pending operations count frames only while it exists.
void EnsurePass() {
    if (gPass || !Player::CurrentOrNull()) return;
    auto object = SceneObject::Create("[Addressables]");
    object->MarkSurviveSceneChange();
    gPass = object->AddComponent<AddressablesPass>();
}

// Put on every instance: tells the instance's operation that the instance is
// being destroyed, so that a release from its destruction does not destroy
// it a second time.
class InstanceWatch final : public Component {
  public:
    // Shared with the release step of the operation, which may run after this component is gone;
    // the flag therefore has its own allocation instead of being a plain member.
    std::shared_ptr<bool> destroying = std::make_shared<bool>(false);

  protected:
    void OnDestroyed() override { *destroying = true; }
};

}  // namespace

// ---- Entry points -----------------------------------------------------------------

void Addressables::Configure(AddressablesSettings settings) {
    S().settings = std::move(settings);
}

const AddressablesSettings& Addressables::Settings() {
    return S().settings;
}

// Completes within the call and skips Start, so its operation is in neither live nor pending and
// does not enter the release count. A bad catalog does not raise here: Complete stores the
// exception, the text goes to the log, and the handle shows the failure.
AsyncOperationHandle<bool> Addressables::InitializeAsync() {
    ++S().initializeCalls;
    auto op = std::make_shared<AddressableResultOperation<bool>>(
        "Initialize", 0, [](AddressableOperation& o) {
            EnsureCatalog();
            static_cast<AddressableResultOperation<bool>&>(o).result = true;
        });
    op->Complete();
    if (op->Status() == AsyncOperationStatus::Failed)
        Log::Error("Addressables: the catalog cannot be read: " + op->ErrorText());
    return AsyncOperationHandle<bool>(op);
}

void Addressables::LoadCatalog(std::string_view json) {
    // Parsing into a local comes first, so bad text raises while the present catalog is still
    // untouched.
    auto catalog = AddressableCatalog::Parse(json);
    S().catalog = std::move(catalog);
    S().catalogLoaded = true;
    // The next load of an address then builds its asset from the new entry, while assets already
    // held stay as they are. The applied updates went with the replaced catalog, so they are
    // forgotten too and will be offered again.
    S().loaded.clear();
    S().applied.clear();
}

void Addressables::RegisterAssetType(std::string typeName, AssetFactory factory) {
    EnsureFactories();
    // Assignment replaces a factory of the same name, built-in ones included.
    S().factories[std::move(typeName)] = std::move(factory);
}

int Addressables::FramesOf(const std::string& key) {
    auto& s = S();
    try {
        EnsureCatalog();
    } catch (...) {
        // The load itself reports the bad catalog.
    }
    auto* e = s.catalog.FindByKey(key);
    // An unknown key gets the default count instead of an error, so that the failure comes through
    // the operation when its work looks the key up.
    return e && e->frames >= 0 ? e->frames : s.settings.defaultLoadFrames;
}

AssetPtr Addressables::LoadAssetNow(const std::string& key) {
    auto& s = S();
    EnsureCatalog();
    EnsureFactories();
    const CatalogEntry* entry = s.catalog.FindByKey(key);
    if (!entry) throw InvalidKeyException(key);
    // The cache goes by address, so loads by address, guid or label of one entry share an asset. A
    // slot whose asset has expired or was destroyed does not count; the factory then builds a new
    // one, and the slot is overwritten only once that has succeeded.
    if (auto it = s.loaded.find(entry->address); it != s.loaded.end())
        if (auto asset = it->second.lock(); asset && !asset->IsDestroyed()) return asset;
    auto f = s.factories.find(entry->type);
    if (f == s.factories.end())
        throw std::runtime_error("no asset type " + entry->type + " for " + entry->address);
    auto asset = f->second(*entry);
    if (!asset) throw std::runtime_error("cannot load " + entry->address);
    s.loaded[entry->address] = asset;
    return asset;
}

void Addressables::Start(const std::shared_ptr<AddressableOperation>& op) {
    auto& s = S();
    // Finished operations are listed as well, because ReleaseOperation acts only on what it finds
    // in live.
    s.live.push_back(op);
    EnsurePass();
    if (op->IsDone()) return;
    s.pending.push_back(op);
}

void Addressables::Remember(const std::shared_ptr<AddressableOperation>& op,
                            std::weak_ptr<const void> object) {
    S().remembered.push_back({std::move(object), op});
}

AsyncOperationHandle<Ref<SceneObject>> Addressables::InstantiateAsync(
    const std::string& address, const InstantiationParameters& parameters, bool trackHandle) {
    using Op = AddressableResultOperation<Ref<SceneObject>>;
    // Noted at the call, since the parent may be destroyed in the frames before the work runs. A
    // request without a parent is valid; one whose parent has gone must fail instead of being
    // carried out as if none had been asked for.
    bool hadParent = static_cast<bool>(parameters.parent);
    auto op = std::make_shared<Op>(
        "Instantiate " + address, FramesOf(address),
        [address, parameters, hadParent, trackHandle](AddressableOperation& o) {
            auto prefab = std::dynamic_pointer_cast<PrefabAsset>(LoadAssetNow(address));
            if (!prefab) throw std::runtime_error("the asset at " + address + " is no prefab");
            if (hadParent && !parameters.parent)
                throw std::runtime_error("the parent of " + address + " was destroyed");
            auto instance =
                prefab->Instantiate(parameters.parent, parameters.instantiateInWorldSpace);
            auto watch = instance->AddComponent<InstanceWatch>();
            auto destroying = watch->destroying;
            auto& self = static_cast<Op&>(o);
            self.result = instance;
            // Releasing the handle destroys the instance, unless its
            // destruction is what released it.
            self.SetOnRelease([instance, destroying] {
                if (!*destroying && instance) DestroyNow(instance);
            });
            // Without trackHandle the instance is not remembered, so Release and ReleaseInstance
            // do not find it and the handle is the way to release it.
            if (trackHandle) Remember(o.shared_from_this(), instance.weak());
        });
    Start(op);
    return AsyncOperationHandle<Ref<SceneObject>>(op);
}

AsyncOperationHandle<std::vector<ResourceLocation>> Addressables::LoadResourceLocationsAsync(
    const std::vector<std::string>& keys, MergeMode mode, const std::string& type) {
    using Op = AddressableResultOperation<std::vector<ResourceLocation>>;
    auto op = std::make_shared<Op>(
        "LoadResourceLocations", 0, [keys, mode, type](AddressableOperation& o) {
            EnsureCatalog();
            auto& entries = S().catalog.Entries();
            auto fits = [&](const CatalogEntry& e) { return type.empty() || e.type == type; };
            // UseFirst: the locations of the first key that has any.
            std::vector<std::string> used = keys;
            // For the keys "a", "b" and "c", where no fitting entry has "a" but some have "b",
            // used becomes just "b". When no key has a match it stays empty.
            if (mode == MergeMode::UseFirst) {
                used.clear();
                for (auto& k : keys)
                    if (std::any_of(entries.begin(), entries.end(),
                                    [&](auto& e) { return fits(e) && e.HasKey(k); })) {
                        used.push_back(k);
                        break;
                    }
            }
            std::vector<ResourceLocation> out;
            for (auto& e : entries) {
                // The test for no keys matters for Intersection: all_of over an empty list is true
                // and would take every fitting entry.
                if (!fits(e) || used.empty()) continue;
                // Take entry X with the labels ui and main, and Y with ui alone. For the keys ui
                // and main, Intersection gives X, and a union gives X and Y. No match is an empty
                // list and a success, unlike Select, which raises.
                bool take = mode == MergeMode::Intersection
                                ? std::all_of(used.begin(), used.end(),
                                              [&](auto& k) { return e.HasKey(k); })
                                : std::any_of(used.begin(), used.end(),
                                              [&](auto& k) { return e.HasKey(k); });
                if (take) out.push_back({e.internalId, e.address, e.type});
            }
            static_cast<Op&>(o).result = std::move(out);
        });
    Start(op);
    return AsyncOperationHandle<std::vector<ResourceLocation>>(op);
}

// ---- Content updates ---------------------------------------------------------------

AsyncOperationHandle<std::vector<std::string>> Addressables::CheckForCatalogUpdates() {
    using Op = AddressableResultOperation<std::vector<std::string>>;
    auto op = std::make_shared<Op>(
        "CheckCatalogs", S().settings.defaultLoadFrames, [](AddressableOperation& o) {
            // The server state and the published list are read when the operation completes, so
            // changes made in the frames since the call count.
            RequireServer();
            std::vector<std::string> ids;
            // An id is offered when it was never applied or when its applied text differs from the
            // published one; no version number is involved.
            for (auto& [id, text] : S().published)
                if (auto it = S().applied.find(id); it == S().applied.end() || it->second != text)
                    ids.push_back(id);
            static_cast<Op&>(o).result = std::move(ids);
        });
    Start(op);
    return AsyncOperationHandle<std::vector<std::string>>(op);
}

AsyncOperationHandle<std::vector<ResourceLocator>> Addressables::UpdateCatalogs(
    const std::vector<std::string>& catalogIds, bool autoCleanBundleCache) {
    using Op = AddressableResultOperation<std::vector<ResourceLocator>>;
    auto op = std::make_shared<Op>(
        "UpdateCatalogs", S().settings.defaultLoadFrames,
        [catalogIds, autoCleanBundleCache](AddressableOperation& o) {
            RequireServer();
            auto& s = S();
            // Everything is read before anything is applied.
            std::vector<std::pair<std::string, AddressableCatalog>> updates;
            std::vector<std::string> texts;
            // An unknown id, a text over the budget or a parse error raises in this loop, before
            // the catalog is touched: of three ids with a bad third, none is applied.
            for (auto& id : catalogIds) {
                auto it = std::find_if(s.published.begin(), s.published.end(),
                                       [&](auto& p) { return p.first == id; });
                if (it == s.published.end())
                    throw std::runtime_error("no catalog " + id + " is published");
                if (it->second.size() > s.settings.maxCatalogBytes)
                    throw std::runtime_error("catalog " + id + " is larger than its budget");
                updates.emplace_back(id, AddressableCatalog::Parse(it->second));
                texts.push_back(it->second);
            }
            // The packaged catalog has to be in place before the merge. Otherwise a later
            // EnsureCatalog would find catalogLoaded still false and read the packaged file over
            // the merged entries.
            EnsureCatalog();
            std::vector<ResourceLocator> locators;
            for (size_t i = 0; i < updates.size(); ++i) {
                auto& [id, update] = updates[i];
                // Updates are merged in the order of catalogIds, so where two hold the same
                // address the later one wins.
                s.catalog.Merge(update);
                s.applied[id] = texts[i];
                // The locator lists the keys of this update's entries, each once, and not those of
                // the merged catalog.
                ResourceLocator locator{id, {}};
                for (auto& e : update.Entries()) {
                    s.loaded.erase(e.address);  // an updated entry loads afresh
                    for (auto& k : e.Keys())
                        if (std::find(locator.Keys.begin(), locator.Keys.end(), k) ==
                            locator.Keys.end())
                            locator.Keys.push_back(k);
                }
                locators.push_back(std::move(locator));
            }
            // Comes after the last merge, because only then is it settled which bundles the
            // entries still name.
            if (autoCleanBundleCache) CleanBundleCache();
            static_cast<Op&>(o).result = std::move(locators);
        });
    Start(op);
    return AsyncOperationHandle<std::vector<ResourceLocator>>(op);
}

AsyncOperationHandle<std::int64_t> Addressables::GetDownloadSizeAsync(const std::string& key) {
    return GetDownloadSizeAsync(std::vector<std::string>{key});
}

AsyncOperationHandle<std::int64_t> Addressables::GetDownloadSizeAsync(
    const std::vector<std::string>& keys) {
    using Op = AddressableResultOperation<std::int64_t>;
    auto op = std::make_shared<Op>("GetDownloadSize", S().settings.defaultLoadFrames,
                                   [keys](AddressableOperation& o) {
                                       // Bundles already cached are left out, and one shared by
                                       // several keys counts once. With ui_main of 1200 bytes and
                                       // shared of 300 needed and shared cached, the answer is
                                       // 1200. It is worked out at completion, so a download that
                                       // finished meanwhile lowers it.
                                       static_cast<Op&>(o).result = SizeOf(MissingBundles(keys));
                                   });
    Start(op);
    return AsyncOperationHandle<std::int64_t>(op);
}

AsyncOperationHandle<bool> Addressables::DownloadDependenciesAsync(const std::string& key) {
    using Op = AddressableResultOperation<bool>;
    // The frames of the missing bundles add up: bundles of 3 and 2 frames take 5. With nothing
    // missing the sum is 0 and the operation completes at its first Tick.
    int frames = 0;
    try {
        for (auto& b : MissingBundles({key})) frames += FramesOfBundle(b);
    } catch (...) {
        // The download itself reports the unknown key.
    }
    auto op =
        std::make_shared<Op>("DownloadDependencies " + key, frames, [key](AddressableOperation& o) {
            // The list is built again, since the cache or the catalog may have changed while the
            // frames passed.
            auto missing = MissingBundles({key});
            RequireServer();
            std::string failed;
            // The loop goes on past a bundle that is not served, so the others are still cached
            // and another attempt has less to fetch. With several failures the error names the
            // last.
            for (auto& b : missing) {
                if (S().notServed.contains(b))
                    failed = b;
                else
                    S().cached.insert(b);
            }
            if (!failed.empty())
                throw std::runtime_error("bundle " + failed + " cannot be downloaded");
            static_cast<Op&>(o).result = true;
        });
    Start(op);
    return AsyncOperationHandle<bool>(op);
}

bool Addressables::IsBundleCached(std::string_view bundle) {
    return S().cached.contains(bundle);
}

void Addressables::PublishCatalog(std::string id, std::string json) {
    // The text is stored unread, so bad JSON shows up only when UpdateCatalogs parses it. A known
    // id keeps its place in the publishing order.
    auto& published = S().published;
    auto it =
        std::find_if(published.begin(), published.end(), [&](auto& p) { return p.first == id; });
    if (it != published.end())
        it->second = std::move(json);
    else
        published.emplace_back(std::move(id), std::move(json));
}

void Addressables::SetContentServerReachable(bool reachable) {
    S().serverReachable = reachable;
}

void Addressables::SetBundleServed(const std::string& bundle, bool served) {
    if (served)
        S().notServed.erase(bundle);
    else
        S().notServed.insert(bundle);
}

void Addressables::ReleaseOperation(const std::shared_ptr<AddressableOperation>& op) {
    auto& s = S();
    if (!op || op->IsReleased()) return;
    auto it = std::find(s.live.begin(), s.live.end(), op);
    if (it == s.live.end()) return;  // not one of ours (the initialisation's handle)
    // The operation is marked and taken off the lists before its release step runs. That step may
    // destroy an instance and lead back here for the same operation, where the IsReleased test
    // ends the second call.
    op->MarkReleased();
    ++s.releases;
    s.live.erase(it);
    // A release before completion also takes the operation out of pending, so later frames no
    // longer tick it.
    std::erase(s.pending, op);
    // Pairs whose operation or object has gone are swept out along with this one, which keeps the
    // list from filling up with dead links.
    std::erase_if(s.remembered, [&](const Remembered& r) {
        auto o = r.op.lock();
        return !o || o == op || r.object.expired();
    });
    op->RunOnRelease();
}

namespace {

std::shared_ptr<AddressableOperation> FindRemembered(const std::weak_ptr<const void>& object) {
    auto& rs = S().remembered;
    // Searches from the newest pair back and passes over released operations. When two operations
    // are remembered for one object, the first release takes the later one and the second release
    // the earlier.
    for (auto it = rs.rbegin(); it != rs.rend(); ++it)
        if (SameOwner(it->object, object))
            if (auto op = it->op.lock(); op && !op->IsReleased()) return op;
    return nullptr;
}

}  // namespace

void Addressables::Release(const Ref<SceneObject>& instance) {
    if (instance.weak().expired()) return;
    // ReleaseOperation accepts null, so an instance that was not remembered is ignored without an
    // error.
    ReleaseOperation(FindRemembered(instance.weak()));
}

void Addressables::Release(const AssetPtr& asset) {
    if (!asset) return;
    // The conversion keeps the control block, which is what SameOwner compares, so the asset's
    // static type plays no part.
    ReleaseOperation(FindRemembered(std::weak_ptr<const void>(asset)));
}

bool Addressables::ReleaseInstance(const Ref<SceneObject>& instance) {
    if (instance.weak().expired()) return false;
    auto op = FindRemembered(instance.weak());
    // The cast lets through only operations whose result is a scene object, so true means that an
    // instantiation was found and passed on for release.
    if (!op || !std::dynamic_pointer_cast<AddressableResultOperation<Ref<SceneObject>>>(op))
        return false;
    ReleaseOperation(op);
    return true;
}

int Addressables::LiveHandleCount() {
    // Counts operations not yet released, including failed ones and those still pending.
    return static_cast<int>(S().live.size());
}

int Addressables::ReleaseCount() {
    return S().releases;
}

int Addressables::InitializeCallCount() {
    return S().initializeCalls;
}

void Addressables::ResetCounters() {
    S().initializeCalls = 0;
    S().releases = 0;
}

void Addressables::Reset() {
    // The settings survive a reset; everything else in State returns to its initial value,
    // registered factories included. Live operations are dropped without going through
    // ReleaseOperation, so their release steps are not run from here.
    auto settings = S().settings;
    S() = State{};
    S().settings = settings;
    // gPass lies outside State and is removed separately; the next Start that finds a player
    // creates a new one.
    if (auto pass = gPass.get()) DestroyNow(pass->gameObject());
    gPass.reset();
}

}  // namespace platform
