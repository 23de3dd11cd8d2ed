/*
 * Opens zip archives held in memory and turns their index entries into assets on demand. Open
 * checks the index and the size totals, then keeps a list of entries; the load calls find entries
 * and hand them to Materialize, which inflates the payload and builds the asset chosen by the type
 * tag. Entries and the list of made objects hold weak pointers, so they do not keep assets alive.
 * Closing sets the zip handle to null and clears the entries, after which loads find nothing. A
 * shared list of archives lets Open refuse a name already open.
 */
#include "platform/archives/packed_archive.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/archives/app_package.h"
#include "platform/archives/archive_manifest.h"
#include "platform/archives/asset_memory.h"
#include "platform/archives/audio_clip.h"
#include "platform/archives/object_template.h"
#include "platform/archives/sprite_atlas.h"
#include "platform/archives/text_asset.h"
#include "platform/archives/texture.h"
#include "platform/engine/log.h"
#include "platform/mvvm/localization_source_asset.h"

namespace platform {

namespace {

using nlohmann::json;
constexpr const char* kIndexName = "index.json";

// One index row, with weak links to what was made from it. Once a link has expired, the next load
// reads the payload again.
struct Entry {
    std::string name;
    std::string type;
    std::string file;  // empty: no payload
    json meta;
    std::weak_ptr<Asset> asset;
    std::vector<std::weak_ptr<Asset>> subs;
};

// The archives open now; an entry is dropped when its archive closes.
std::vector<std::weak_ptr<PackedArchive>>& OpenArchives() {
    // Holds weak pointers, so being listed does not keep an archive alive. Expired ones are swept
    // by the next Open, and readers check IsOpen because a closed archive may still be referenced.
    static std::vector<std::weak_ptr<PackedArchive>> open;
    return open;
}

// Inflates one zip member whole into out. It also gives false when fewer bytes arrive than the zip
// states, in which case out may hold partial data.
bool ReadZipFile(zip_t* zip, const std::string& file, std::string& out) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, file.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    // Checked before resize, so an oversized member is turned down without allocating for it.
    if (st.size > ArchiveLimits::maxEntryBytes) return false;
    zip_file_t* f = zip_fopen(zip, file.c_str(), 0);
    if (!f) return false;
    out.resize(static_cast<size_t>(st.size));
    zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    return got == static_cast<zip_int64_t>(out.size());
}

// Without a usable rect the result stays all zero. The get calls throw on a non-number, which
// ValidSprites has ruled out beforehand.
SpriteRect RectOf(const json& sprite) {
    SpriteRect r;
    auto it = sprite.find("rect");
    if (it != sprite.end() && it->is_array() && it->size() == 4) {
        r.x = (*it)[0].get<float>();
        r.y = (*it)[1].get<float>();
        r.width = (*it)[2].get<float>();
        r.height = (*it)[3].get<float>();
    }
    return r;
}

// A whole-number member, or 0 when it is missing or of another kind.
template <class T = int>
T IntOf(const json& meta, const char* member) {
    auto it = meta.find(member);
    // A number written as 44100.0 is a float to the JSON library, so it gives 0, while 44100 is
    // taken.
    return it != meta.end() && it->is_number_integer() ? it->get<T>() : 0;
}

// Open runs this on each entry so that SpritesOf and RectOf can later read names and rects
// unchecked. A missing sprites list or rect passes; [0, 0, 32] fails for having three numbers.
bool ValidSprites(const json& meta) {
    auto it = meta.find("sprites");
    if (it == meta.end()) return true;
    if (!it->is_array()) return false;
    for (const auto& s : *it) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return false;
        auto r = s.find("rect");
        if (r != s.end()) {
            if (!r->is_array() || r->size() != 4) return false;
            for (const auto& v : *r)
                if (!v.is_number()) return false;
        }
    }
    return true;
}

std::vector<std::shared_ptr<Sprite>> SpritesOf(const json& meta, const std::string& texture) {
    std::vector<std::shared_ptr<Sprite>> out;
    if (auto it = meta.find("sprites"); it != meta.end())
        for (const auto& s : *it)
            out.push_back(
                std::make_shared<Sprite>(s["name"].get<std::string>(), texture, RectOf(s)));
    return out;
}

// A localization source asset; without a payload, one saved without a
// source. A payload that is no source raises: the load fails.
AssetPtr LocalizationSourceOf(const Entry& e, const std::string& data, const std::string& archive) {
    std::shared_ptr<mvvm::LocalizationSource> source;
    if (!e.file.empty()) {
        std::string owner = e.name + " of " + archive;
        // With exceptions turned off, bad JSON comes back as a discarded value, which lets the
        // error below name the asset and the archive.
        auto doc = json::parse(data, nullptr, false);
        if (doc.is_discarded())
            throw std::runtime_error("PackedArchive: the source of " + owner + " is no JSON");
        source = mvvm::LocalizationSource::FromJson(doc, owner);
    }
    return std::make_shared<mvvm::LocalizationSourceAsset>(e.name, std::move(source));
}

}  // namespace

struct PackedArchive::Impl {
    // The zip reads straight from this buffer, so it must stay unchanged until zip is discarded.
    Bytes bytes;
    zip_t* zip = nullptr;
    std::string name;
    std::vector<Entry> entries;
    std::vector<std::weak_ptr<Asset>> made;
    size_t loadCalls = 0;

    ~Impl() { Close(); }
    void Close() {
        // Discard comes before the buffer is freed because the zip still points into it. The swap
        // below also gives back the capacity, which clear would keep.
        if (zip) zip_discard(zip);
        zip = nullptr;
        Bytes().swap(bytes);
    }

    // The entry's asset, read once; the sub-objects are made with it.
    AssetPtr Materialize(Entry& e) {
        // A live asset is returned as is, which makes repeated loads share one object. A destroyed
        // one is built anew even if somebody still holds it.
        if (auto a = e.asset.lock(); a && !a->IsDestroyed()) return a;
        if (!zip) return nullptr;
        std::string data;
        if (!e.file.empty() && !ReadZipFile(zip, e.file, data)) {
            Log::Warning("PackedArchive: cannot read " + e.file + " of " + name);
            return nullptr;
        }
        AssetPtr asset;
        std::vector<AssetPtr> subs;
        if (e.type == TextAsset::kTypeTag) {
            asset = std::make_shared<TextAsset>(e.name, std::move(data));
        } else if (e.type == AudioClip::kTypeTag) {
            long long samples = IntOf<long long>(e.meta, "samples");
            asset =
                std::make_shared<AudioClip>(e.name, IntOf(e.meta, "frequency"),
                                            IntOf(e.meta, "channels"), samples, std::move(data));
        } else if (e.type == Texture::kTypeTag) {
            asset = std::make_shared<Texture>(e.name, IntOf(e.meta, "width"),
                                              IntOf(e.meta, "height"), std::move(data));
            // Sheet sprites become sub-objects, whereas an atlas keeps its sprites inside itself
            // and so adds none.
            for (auto& s : SpritesOf(e.meta, e.name)) subs.push_back(std::move(s));
        } else if (e.type == SpriteAtlas::kTypeTag) {
            asset = std::make_shared<SpriteAtlas>(e.name, SpritesOf(e.meta, e.name));
        } else if (e.type == ObjectTemplate::kTypeTag) {
            asset = ObjectTemplate::FromJson(data);
        } else if (e.type == ArchiveManifest::kTypeTag) {
            asset = ArchiveManifest::FromJson(e.name, data);
        } else if (e.type == mvvm::LocalizationSourceAsset::kTypeTag) {
            asset = LocalizationSourceOf(e, data, name);
        }
        // An unknown type tag ends here as null. Nothing has been recorded yet, so a failed or
        // throwing load is tried afresh next time.
        if (!asset) return nullptr;
        e.asset = asset;
        e.subs.clear();
        AssetMemory::Keep(asset);
        made.push_back(asset);
        for (auto& s : subs) {
            e.subs.push_back(s);
            AssetMemory::Keep(s);
            made.push_back(s);
        }
        return asset;
    }

    std::vector<AssetPtr> WithSubs(Entry& e) {
        std::vector<AssetPtr> out;
        auto main = Materialize(e);
        if (!main) return out;
        out.push_back(main);
        // Sub-objects that expired or were destroyed are left out; they are made again only
        // together with the main asset.
        for (auto& w : e.subs)
            if (auto s = w.lock(); s && !s->IsDestroyed()) out.push_back(std::move(s));
        return out;
    }
};

PackedArchive::PackedArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PackedArchive::~PackedArchive() {
    // Dropping the last pointer closes the archive but does not destroy the assets loaded from it.
    Unload(false);
}

// A failed check returns null, and once Impl exists its destructor releases the zip and the
// buffer. The bytes move into Impl before libzip is given their address, and they stay at that
// address when the Impl pointer is handed on.
std::shared_ptr<PackedArchive> PackedArchive::Open(Bytes bytes, std::uint64_t maxExpandedBytes) {
    if (bytes.empty() || bytes.size() > ArchiveLimits::maxArchiveBytes) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which Impl owns.
    zip_source_t* source =
        zip_source_buffer_create(impl->bytes.data(), impl->bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    impl->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!impl->zip) {
        // A successful open hands the source over to the zip; after a failed one it is still ours
        // to free.
        zip_source_free(source);
        return nullptr;
    }
    // The index: our format's table of contents.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(impl->zip, kIndexName, 0, &st) != 0 || st.size > ArchiveLimits::maxIndexBytes)
        return nullptr;
    std::string text;
    if (!ReadZipFile(impl->zip, kIndexName, text)) return nullptr;
    auto index = json::parse(text, nullptr, false);
    if (index.is_discarded() || !index.is_object() || IntOf<long long>(index, "format") != 1)
        return nullptr;
    auto name = index.find("name");
    auto entries = index.find("entries");
    if (name == index.end() || !name->is_string() || name->get<std::string>().empty() ||
        entries == index.end() || !entries->is_array() ||
        entries->size() > ArchiveLimits::maxEntries)
        return nullptr;
    impl->name = name->get<std::string>();
    // The running total of what the entries' payloads inflate to, one count
    // per entry that names a payload.
    std::uint64_t expanded = 0;
    for (auto& e : *entries) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            !e.contains("type") || !e["type"].is_string() || !ValidSprites(e))
            return nullptr;
        Entry entry;
        entry.name = e["name"].get<std::string>();
        entry.type = e["type"].get<std::string>();
        if (auto f = e.find("file"); f != e.end()) {
            if (!f->is_string() || zip_name_locate(impl->zip, f->get<std::string>().c_str(), 0) < 0)
                return nullptr;
            entry.file = f->get<std::string>();
            zip_stat_t payload;
            zip_stat_init(&payload);
            if (zip_stat(impl->zip, entry.file.c_str(), 0, &payload) != 0 ||
                !(payload.valid & ZIP_STAT_SIZE))
                return nullptr;
            // The payload's size is the most a load reads of it.
            if (payload.size > maxExpandedBytes - expanded) {
                Log::Warning("PackedArchive: the archive " + impl->name +
                             " cannot be opened because its entries expand past " +
                             std::to_string(maxExpandedBytes) + " bytes");
                return nullptr;
            }
            // The total never exceeds the budget, so the subtraction in the check above cannot
            // wrap. With a budget of 100, payloads of 60 and 50 fail at the second, because 50 is
            // more than the 40 left.
            expanded += payload.size;
        }
        entry.meta = std::move(e);
        impl->entries.push_back(std::move(entry));
    }
    // One archive of a name at a time, as the engine has it.
    auto& open = OpenArchives();
    std::erase_if(open, [](const std::weak_ptr<PackedArchive>& w) { return w.expired(); });
    for (auto& w : open) {
        if (auto a = w.lock(); a && a->IsOpen() && a->name() == impl->name) {
            Log::Warning("PackedArchive: the archive " + impl->name +
                         " cannot be opened because it is already open");
            return nullptr;
        }
    }
    std::shared_ptr<PackedArchive> archive(new PackedArchive(std::move(impl)));
    open.push_back(archive);
    return archive;
}

std::shared_ptr<PackedArchive> PackedArchive::LoadFromFile(const std::filesystem::path& path) {
    std::filesystem::path file = path;
    if (auto entry = AppPackage::ResolvePackageEntry(path.string())) file = *entry;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    auto size = std::filesystem::file_size(file, ec);
    // The size is checked before the buffer is allocated. An empty file passes here and is refused
    // by Open.
    if (ec || size > ArchiveLimits::maxArchiveBytes) return nullptr;
    std::ifstream in(file, std::ios::binary);
    Bytes bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return nullptr;
    return Open(std::move(bytes), ArchiveLimits::maxExpandedBytes);
}

std::shared_ptr<PackedArchive> PackedArchive::LoadFromMemory(Bytes bytes,
                                                             std::uint64_t maxExpandedBytes) {
    return Open(std::move(bytes), maxExpandedBytes);
}

std::shared_ptr<ArchiveOpenRequest> PackedArchive::LoadFromMemoryAsync(
    Bytes bytes, std::uint64_t maxExpandedBytes) {
    // The open itself runs here, so its cost falls on this call. A refused open still gives a
    // request, holding null.
    return std::make_shared<ArchiveOpenRequest>(Open(std::move(bytes), maxExpandedBytes));
}

std::vector<std::shared_ptr<PackedArchive>> PackedArchive::GetAllLoadedArchives() {
    std::vector<std::shared_ptr<PackedArchive>> out;
    for (auto& w : OpenArchives())
        if (auto a = w.lock(); a && a->IsOpen()) out.push_back(std::move(a));
    return out;
}

const std::string& PackedArchive::name() const {
    return impl_->name;
}

bool PackedArchive::IsOpen() const {
    return impl_->zip != nullptr;
}

// The type test needs a built asset, so entries sharing the name are materialized one by one until
// one passes. Calls that find nothing count in loadCalls too.
AssetPtr PackedArchive::LoadAsset(std::string_view name, AssetTypeTest test) {
    ++impl_->loadCalls;
    for (auto& e : impl_->entries) {
        if (e.name != name) continue;
        if (auto a = impl_->Materialize(e); a && test(*a)) return a;
    }
    return nullptr;
}

std::shared_ptr<AssetLoadRequest> PackedArchive::LoadAssetAsync(std::string_view name,
                                                                AssetTypeTest test) {
    std::vector<AssetPtr> found;
    if (auto a = LoadAsset(name, test)) found.push_back(std::move(a));
    return std::make_shared<AssetLoadRequest>(std::move(found));
}

std::vector<AssetPtr> PackedArchive::LoadAssetWithSubAssets(std::string_view name) {
    ++impl_->loadCalls;
    for (auto& e : impl_->entries)
        if (e.name == name) return impl_->WithSubs(e);
    return {};
}

std::shared_ptr<AssetLoadRequest> PackedArchive::LoadAssetWithSubAssetsAsync(
    std::string_view name) {
    return std::make_shared<AssetLoadRequest>(LoadAssetWithSubAssets(name));
}

std::vector<AssetPtr> PackedArchive::LoadAllAssets() {
    ++impl_->loadCalls;
    std::vector<AssetPtr> out;
    // An entry that yields null is skipped, so the result can be shorter than GetAllAssetNames;
    // one that throws ends the whole call.
    for (auto& e : impl_->entries)
        if (auto a = impl_->Materialize(e)) out.push_back(std::move(a));
    return out;
}

std::vector<std::string> PackedArchive::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const auto& e : impl_->entries) out.push_back(e.name);
    return out;
}

// Looks at the index alone and loads nothing, so a name can be present and its asset still fail to
// load.
bool PackedArchive::Contains(std::string_view name) const {
    return std::any_of(impl_->entries.begin(), impl_->entries.end(),
                       [&](const Entry& e) { return e.name == name; });
}

size_t PackedArchive::LoadCalls() const {
    return impl_->loadCalls;
}

// Can be called again, but the list of made objects is cleared each time, so Unload(true) after
// Unload(false) destroys nothing. The archive's name stays readable afterwards.
void PackedArchive::Unload(bool unloadAllLoadedObjects) {
    if (!impl_) return;
    if (unloadAllLoadedObjects) {
        for (auto& w : impl_->made)
            if (auto a = w.lock()) a->Unload();
    }
    impl_->made.clear();
    impl_->entries.clear();
    impl_->Close();
}

}  // namespace platform
