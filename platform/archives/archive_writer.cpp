/*
 * Collects entries in memory and turns them into a zip image on Build. Each Add method only
 * appends an entry: its payload, plus the type's own index members as JSON text. Build merges
 * those members with name and type into index.json, then hands the index and the payloads to
 * MemoryZip, which wraps libzip and raises std::runtime_error on failure. Build leaves the entries
 * as they are, so it can be called again.
 */
#include "platform/archives/archive_writer.h"

#include <zip.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/archives/archive_manifest.h"
#include "platform/archives/audio_clip.h"
#include "platform/archives/object_template.h"
#include "platform/archives/sprite_atlas.h"
#include "platform/archives/text_asset.h"
#include "platform/archives/texture.h"

namespace platform {

namespace {

using nlohmann::json;

// Each rect is written as an array in the order x, y, width, height, such as [0, 0, 32, 16].
json SpritesJson(const std::vector<ArchiveWriter::SpriteSpec>& sprites) {
    json out = json::array();
    for (const auto& s : sprites)
        out.push_back(
            {{"name", s.name}, {"rect", {s.rect.x, s.rect.y, s.rect.width, s.rect.height}}});
    return out;
}

// A zip written to memory; libzip keeps the image in a buffer source.
class MemoryZip {
  public:
    MemoryZip() {
        zip_error_init(&error_);
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (!source_) Fail("cannot create the buffer");
        // The opened archive takes over one reference to the source and drops it on close or
        // discard. This second reference keeps the buffer alive so that Finish can read it after
        // closing.
        zip_source_keep(source_);
        zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
        if (!zip_) Fail("cannot start the archive");
    }
    ~MemoryZip() {
        // zip_ is still set only when Finish did not close the archive, for instance after an
        // exception; discarding drops the pending changes without writing them.
        if (zip_) zip_discard(zip_);
        if (source_) zip_source_free(source_);
        zip_error_fini(&error_);
    }
    void Add(const std::string& name, const std::string& data, bool compress) {
        // The final 0 tells libzip not to free the data. It does not copy it either, and reads it
        // only in zip_close, so the caller's string must stay alive and unchanged until Finish.
        zip_source_t* s = zip_source_buffer(zip_, data.data(), data.size(), 0);
        if (!s) Fail("cannot add " + name);
        zip_int64_t index =
            zip_file_add(zip_, name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes ownership of the source only when the add succeeds, so on failure it is
            // freed here.
            zip_source_free(s);
            Fail("cannot add " + name);
        }
        zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index),
                                 compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    ArchiveWriter::Bytes Finish() {
        // The entries are compressed and written here. If that fails, zip_ stays set and the
        // destructor discards it.
        if (zip_close(zip_) != 0) Fail("cannot write the archive");
        zip_ = nullptr;
        ArchiveWriter::Bytes out;
        zip_stat_t st;
        zip_stat_init(&st);
        // After the close the source holds the finished image; its size is needed first to
        // allocate the output.
        if (zip_source_stat(source_, &st) != 0 || zip_source_open(source_) != 0)
            Fail("cannot read the archive back");
        out.resize(static_cast<size_t>(st.size));
        zip_int64_t got = out.empty() ? 0 : zip_source_read(source_, out.data(), out.size());
        zip_source_close(source_);
        if (got != static_cast<zip_int64_t>(out.size())) Fail("cannot read the archive back");
        return out;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) {
        throw std::runtime_error("ArchiveWriter: " + what);
    }
    zip_error_t error_;
    zip_source_t* source_ = nullptr;
    zip_t* zip_ = nullptr;
};

}  // namespace

void ArchiveWriter::AddText(std::string name, std::string bytes) {
    entries_.push_back(
        {std::move(name), std::string(TextAsset::kTypeTag), std::move(bytes), true, "{}"});
}

void ArchiveWriter::AddAudio(std::string name, int frequency, int channels, long long samples,
                             std::string data) {
    json extra = {{"frequency", frequency}, {"channels", channels}, {"samples", samples}};
    entries_.push_back(
        {std::move(name), std::string(AudioClip::kTypeTag), std::move(data), true, extra.dump()});
}

void ArchiveWriter::AddTexture(std::string name, int width, int height,
                               std::vector<SpriteSpec> sprites, std::string data) {
    json extra = {{"width", width}, {"height", height}, {"sprites", SpritesJson(sprites)}};
    entries_.push_back(
        {std::move(name), std::string(Texture::kTypeTag), std::move(data), true, extra.dump()});
}

// An atlas has no payload: hasData is false, so its index item gets no "file" member.
void ArchiveWriter::AddAtlas(std::string name, std::vector<SpriteSpec> sprites) {
    json extra = {{"sprites", SpritesJson(sprites)}};
    entries_.push_back(
        {std::move(name), std::string(SpriteAtlas::kTypeTag), {}, false, extra.dump()});
}

void ArchiveWriter::AddTemplate(std::string name, const TemplateNode& root) {
    entries_.push_back({std::move(name), std::string(ObjectTemplate::kTypeTag),
                        ObjectTemplate::ToJson(root), true, "{}"});
}

void ArchiveWriter::AddManifest(std::string name, const std::vector<ManifestEntry>& entries) {
    entries_.push_back({std::move(name), std::string(ArchiveManifest::kTypeTag),
                        ArchiveManifest::ToJson(entries), true, "{}"});
}

void ArchiveWriter::AddLocalizationSource(
    std::string name, std::optional<std::vector<mvvm::LocalizationSourceValue>> source) {
    // nullopt and an empty list differ: the first writes no payload at all, the second writes one
    // holding the JSON of an empty source.
    std::string data = source ? mvvm::LocalizationSource::ToJson(*source).dump() : std::string();
    entries_.push_back({std::move(name), std::string(mvvm::LocalizationSourceAsset::kTypeTag),
                        std::move(data), source.has_value(), "{}"});
}

ArchiveWriter::Bytes ArchiveWriter::Build(bool compress) const {
    json list = json::array();
    // Points at the strings inside entries_ instead of copying them; they outlive the zip because
    // Build does not change the entries.
    std::vector<std::pair<std::string, const std::string*>> payloads;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        json item = json::parse(e.extra);
        item["name"] = e.name;
        item["type"] = e.type;
        if (e.hasData) {
            // Named by the entry's position, so two assets with the same name cannot collide.
            // Numbers can skip: a text, an atlas and a text give payload/0 and payload/2.
            std::string file = "payload/" + std::to_string(i);
            item["file"] = file;
            payloads.emplace_back(file, &e.data);
        }
        list.push_back(std::move(item));
    }
    std::string index = json{{"format", 1}, {"name", name_}, {"entries", std::move(list)}}.dump();
    MemoryZip zip;
    zip.Add("index.json", index, compress);
    for (const auto& [file, data] : payloads) zip.Add(file, *data, compress);
    return zip.Finish();
}

}  // namespace platform
