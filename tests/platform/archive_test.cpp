// The packed-archive stand-in: format, opening rules, loads by name and type,
// sub-objects, unloading, hostile images; localization sources; object
// templates; the application package's paths; the built-in resources.

#include <gtest/gtest.h>
#include <zip.h>

#include <any>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/archives/app_package.h"
#include "platform/archives/archive_manifest.h"
#include "platform/archives/archive_writer.h"
#include "platform/archives/asset_memory.h"
#include "platform/archives/audio_clip.h"
#include "platform/archives/object_template.h"
#include "platform/archives/packed_archive.h"
#include "platform/archives/sprite_atlas.h"
#include "platform/archives/text_asset.h"
#include "platform/archives/texture.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene.h"
#include "platform/http/web_request.h"
#include "platform/mvvm/localization_source_asset.h"
#include "platform/mvvm/localized_values.h"
#include "platform/resources/resources.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using Bytes = PackedArchive::Bytes;

// Builds the image most tests share. Text and texture have the same name on purpose, with the text
// stored first, so lookups must go by type and by order. The clip has 4410 samples at 44100 per
// second, which is 0.1 seconds.
Bytes Sample(const std::string& name = "ui/main.ab") {
    ArchiveWriter w(name);
    w.AddText("Same", "text ü");
    w.AddTexture("Same", 16, 16, {{"a", {0, 0, 8, 8}}, {"b", {8, 0, 8, 8}}});
    w.AddAudio("Click", 44100, 1, 4410, "pcm");
    w.AddAtlas("Atlas", {{"star", {0.1f, 0.2f, 4, 4}}});
    return w.Build();
}

// Counts how many were constructed. The tally is static and is not set back, so tests compare it
// before and after.
class Counter : public Behaviour {
  public:
    static inline int made = 0;
    Counter() { ++made; }
};
// A type that no template here uses, for the negative lookup.
class Never : public Behaviour {};

TEST(PackedArchiveTest, LoadsByNameAndTypeWithSubObjectsInStoredOrder) {
    auto archive = PackedArchive::LoadFromMemory(Sample());
    ASSERT_NE(archive, nullptr);
    // The name comes from the image itself, since an archive opened from memory has no path to
    // take one from.
    EXPECT_EQ(archive->name(), "ui/main.ab");
    // There is one name per stored entry, so a name used twice appears twice. Sprites inside a
    // texture are not listed.
    EXPECT_EQ(archive->GetAllAssetNames(),
              (std::vector<std::string>{"Same", "Same", "Click", "Atlas"}));
    EXPECT_TRUE(archive->Contains("Click"));
    // Names are matched with regard to case.
    EXPECT_FALSE(archive->Contains("click"));
    // The first entry of that name whose asset is of the asked type.
    auto text = archive->LoadAsset<TextAsset>("Same");
    auto tex = archive->LoadAsset<Texture>("Same");
    ASSERT_TRUE(text && tex);
    EXPECT_EQ(text->text(), "text ü");
    EXPECT_EQ(tex->width(), 16);
    // Both entries fit the base type, so the order of storage decides and the text wins.
    EXPECT_EQ(archive->LoadAsset<Asset>("Same"), text);
    EXPECT_EQ(archive->LoadAsset<TextAsset>("Same"), text) << "the same object until unloaded";
    auto clip = archive->LoadAsset<AudioClip>("Click");
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length(), 0.1f);
    EXPECT_EQ(archive->LoadAsset<AudioClip>("Same"), nullptr);
    // The first entry and its sub-objects (here the text has none).
    auto subs = archive->LoadAssetWithSubAssets("Same");
    // Only the first entry of the name counts. The texture's sprites a and b therefore do not
    // appear, although that texture is called Same too.
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0], text);
    ArchiveWriter sheetFirst("s.ab");
    // The sprites are stored as z, then a, so that sorting them by name would be noticed.
    sheetFirst.AddTexture("Sheet", 8, 8, {{"z", {}}, {"a", {}}});
    auto sheets = PackedArchive::LoadFromMemory(sheetFirst.Build(false));
    auto objects = sheets->LoadAssetWithSubAssets("Sheet");
    // The texture itself comes first, followed by its two sprites.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1]->name(), "z");
    EXPECT_EQ(objects[2]->name(), "a");
    EXPECT_TRUE(sheets->LoadAssetWithSubAssets("None").empty());
    auto atlas = archive->LoadAsset<SpriteAtlas>("Atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetSprite("star")->rect(), (SpriteRect{0.1f, 0.2f, 4, 4}));
    // One asset per entry; the sprites of the texture and of the atlas add nothing.
    EXPECT_EQ(archive->LoadAllAssets().size(), 4u);
}

TEST(PackedArchiveTest, OneArchiveOfANameAtATime) {
    qxtest::LogCapture log;
    auto first = PackedArchive::LoadFromMemory(Sample());
    ASSERT_NE(first, nullptr);
    // The name is taken for as long as the first archive is open. The second open gives null and
    // logs the reason; it does not hand out the archive that is already there.
    EXPECT_EQ(PackedArchive::LoadFromMemory(Sample()), nullptr);
    EXPECT_TRUE(log.Contains("already open"));
    // The result is a temporary, so this archive closes at the end of the statement. That is why
    // the next check finds only one open.
    EXPECT_NE(PackedArchive::LoadFromMemory(Sample("ui/other.ab")), nullptr)
        << "another name opens";
    EXPECT_EQ(PackedArchive::GetAllLoadedArchives().size(), 1u) << "the other was dropped";
    first->Unload(false);
    // Unloading closes the archive even though the pointer to it is still held. Loads through that
    // pointer then give null, and the name is free again.
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(first->LoadAsset<TextAsset>("Same"), nullptr);
    EXPECT_NE(PackedArchive::LoadFromMemory(Sample()), nullptr);
}

TEST(PackedArchiveTest, UnloadKeepsOrDestroysTheLoadedAssets) {
    // Both rounds open an archive of the same name, which works only because each round unloads
    // its own before it ends.
    for (bool all : {false, true}) {
        auto archive = PackedArchive::LoadFromMemory(Sample());
        auto text = archive->LoadAsset<TextAsset>("Same");
        auto sheet = archive->LoadAsset<Texture>("Same");
        auto objects = archive->LoadAssetWithSubAssets("Same");
        archive->Unload(all);
        // The flag decides the fate of everything loaded so far: false leaves the assets usable
        // after the archive has closed, true destroys them.
        EXPECT_EQ(text->IsDestroyed(), all);
        EXPECT_EQ(sheet->IsDestroyed(), all);
        // The content is read only in the round in which the asset survives.
        if (!all) {
            EXPECT_EQ(text->text(), "text ü");
        }
    }
    // An unloaded asset is read again by its archive.
    auto archive = PackedArchive::LoadFromMemory(Sample());
    auto text = archive->LoadAsset<TextAsset>("Same");
    text->Unload();
    auto again = archive->LoadAsset<TextAsset>("Same");
    ASSERT_NE(again, nullptr);
    // The old object is still held here, so a different pointer proves that a new one was made.
    EXPECT_NE(again, text);
    EXPECT_EQ(again->text(), "text ü");
}

TEST(PackedArchiveTest, UnusedAssetsAreReleasedWhenNothingHoldsThem) {
    // Loaded assets are remembered across tests, so leftovers are dropped first.
    AssetMemory::ReleaseUnused();
    auto archive = PackedArchive::LoadFromMemory(Sample());
    // Shows whether anything still owns the asset without owning it itself. The inner scope ends
    // the only strong reference the test had.
    std::weak_ptr<TextAsset> weak;
    {
        auto text = archive->LoadAsset<TextAsset>("Same");
        weak = text;
        archive->Unload(false);
    }
    EXPECT_FALSE(weak.expired()) << "kept by the engine after its archive closed";
    // Nobody but the engine holds the text by now, so this call is what frees it. An asset still
    // held elsewhere is not what this case covers.
    Resources::UnloadUnusedAssets();
    EXPECT_TRUE(weak.expired());
}

TEST(PackedArchiveTest, AnOpenFromMemoryAsynchronouslyIsDoneOnTheNextFrame) {
    qxtest::TempDir dir;
    PlayerOptions options;
    options.app.packagedDataPath = dir.path();
    Player player(options);
    auto request = PackedArchive::LoadFromMemoryAsync(Sample());
    // The request must not look finished before the player has ticked, even though the bytes are
    // already in memory. The load below follows the same rule.
    EXPECT_FALSE(request->IsDone());
    player.Tick(0.1f);
    EXPECT_TRUE(request->IsDone());
    ASSERT_NE(request->archive(), nullptr);
    auto load = request->archive()->LoadAssetAsync<TextAsset>("Same");
    EXPECT_FALSE(load->IsDone());
    player.Tick(0.1f);
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(AssetAs<TextAsset>(load->asset())->text(), "text ü");
    auto bad = PackedArchive::LoadFromMemoryAsync(Bytes{1, 2, 3});
    player.Tick(0.1f);
    EXPECT_TRUE(bad->IsDone());
    // A broken image also finishes the request. Callers must check the archive for null, since
    // being done does not mean that it opened.
    EXPECT_EQ(bad->archive(), nullptr);
}

// A zip with the given files, for hostile images.
Bytes Zip(const std::vector<std::pair<std::string, std::string>>& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Opening a zip from a source hands over its ownership, and closing the zip would free it. The
    // extra reference keeps the buffer alive so that the finished bytes can be read back.
    zip_source_keep(src);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    // The sources point into the caller's strings without copying them. The strings must therefore
    // last until the zip is closed, which the parameter's lifetime ensures.
    for (const auto& [name, data] : files)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), 0);
    // The entries are written out here and not when they are added, so the size may only be asked
    // for afterwards.
    zip_close(z);
    zip_stat_t st;
    zip_source_stat(src, &st);
    Bytes out(st.size);
    zip_source_open(src);
    zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
    // Gives up the reference kept above.
    zip_source_free(src);
    zip_error_fini(&error);
    return out;
}

TEST(PackedArchiveTest, DamagedOrHostileImagesDoNotOpen) {
    auto good = Sample("x.ab");
    // Cutting the image in half removes the directory that a zip keeps at its end.
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // Names the payload p, which the case using it leaves out of the zip.
    const std::string entryOk = R"({"name":"T","type":"text","file":"p"})";
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Every case must give null and not throw. The format has to be the number 1: both the number
    // 2 and the text "1" are refused. One bad entry or sprite rectangle is enough to refuse the
    // whole archive.
    std::vector<Case> cases = {
        {"empty", {}},
        {"not a zip", Bytes{'P', 'K', 3, 4, 0, 0}},
        {"truncated", truncated},
        {"no index", Zip({{"p", "x"}})},
        {"index not JSON", Zip({{"index.json", "{nope"}})},
        {"wrong format", Zip({{"index.json", R"({"format":2,"name":"a","entries":[]})"}})},
        {"format as text", Zip({{"index.json", R"({"format":"1","name":"a","entries":[]})"}})},
        {"no name", Zip({{"index.json", R"({"format":1,"name":"","entries":[]})"}})},
        {"payload missing",
         Zip({{"index.json", R"({"format":1,"name":"a","entries":[)" + entryOk + "]}"}})},
        {"entry not an object", Zip({{"index.json", R"({"format":1,"name":"a","entries":[1]})"}})},
        {"bad sprite rect",
         Zip({{"index.json", R"({"format":1,"name":"a","entries":[{"name":"S","type":"texture",)"
                             R"("sprites":[{"name":"s","rect":[0,"x",1,1]}]}]})"}})},
    };
    for (auto& c : cases) EXPECT_EQ(PackedArchive::LoadFromMemory(c.bytes), nullptr) << c.what;

    // A member of the wrong kind counts as missing, as for the other figures.
    auto clip = PackedArchive::LoadFromMemory(
        Zip({{"index.json", R"({"format":1,"name":"a","entries":[{"name":"C","type":"audio",)"
                            R"("file":"p","samples":"x","frequency":"y"}]})"},
             {"p", "pcm"}}));
    ASSERT_NE(clip, nullptr);
    auto c = clip->LoadAsset<AudioClip>("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->samples(), 0);

    // Past the size budgets: the image, and one payload once inflated.
    auto saved = ArchiveLimits::maxArchiveBytes;
    // One byte less than the image has, so the size of the image alone is the reason for the
    // refusal.
    ArchiveLimits::maxArchiveBytes = good.size() - 1;
    EXPECT_EQ(PackedArchive::LoadFromMemory(good), nullptr);
    ArchiveLimits::maxArchiveBytes = saved;
    ArchiveWriter big("big.ab");
    big.AddText("Big", std::string(4096, 'z'));
    auto archive = PackedArchive::LoadFromMemory(big.Build());
    ASSERT_NE(archive, nullptr);
    auto savedEntry = ArchiveLimits::maxEntryBytes;
    // The text inflates to 4096 bytes, one more than allowed. The limit is lowered after the open,
    // so this checks the load and not the opening.
    ArchiveLimits::maxEntryBytes = 4095;
    EXPECT_EQ(archive->LoadAsset<TextAsset>("Big"), nullptr);
    ArchiveLimits::maxEntryBytes = savedEntry;
    // The same open archive delivers the asset once the limit is back, so a refused load is not
    // remembered.
    EXPECT_NE(archive->LoadAsset<TextAsset>("Big"), nullptr);
}

// An index whose entries all name one payload: each entry counts.
Bytes OnePayloadManyTimes(const std::string& name, int entries, const std::string& payload) {
    // The entries are named T0, T1 and so on, with a comma before each but the first, and all of
    // them point to the payload p.
    std::string list;
    for (int i = 0; i < entries; ++i)
        list += std::string(i ? "," : "") + R"({"name":"T)" + std::to_string(i) +
                R"(","type":"text","file":"p"})";
    return Zip({{"index.json", R"({"format":1,"name":")" + name + R"(","entries":[)" + list + "]}"},
                {"p", payload}});
}

TEST(PackedArchiveTest, WhatAllEntriesExpandToIsBudgetedOncePerEntry) {
    qxtest::LogCapture log;
    // 64 entries naming one 16 MiB payload: a small image that would hold
    // 1 GiB once every asset is loaded.
    auto bomb = OnePayloadManyTimes("bomb.ab", 64, std::string(16u << 20, '\0'));
    // A payload of equal bytes compresses to almost nothing, so no limit on the size of the image
    // would catch this one.
    ASSERT_LT(bomb.size(), 1u << 20);
    EXPECT_EQ(PackedArchive::LoadFromMemory(bomb), nullptr);
    EXPECT_TRUE(log.Contains("bomb.ab cannot be opened because its entries expand past"));
    auto request = PackedArchive::LoadFromMemoryAsync(bomb);
    EXPECT_EQ(request->archive(), nullptr);
    // The refused archive must not stay behind in the list of open ones, where it would also block
    // its name.
    for (const auto& a : PackedArchive::GetAllLoadedArchives()) EXPECT_NE(a->name(), "bomb.ab");

    // At the budget an archive opens and loads every entry; one byte under,
    // it does not open at all, so nothing of it is ever half loaded.
    const std::string payload(1000, 'q');
    auto three = OnePayloadManyTimes("three.ab", 3, payload);
    // Three entries of 1000 bytes expand to 3000, so 2999 is one too few. The shared payload is
    // counted for every entry that names it. The budget is passed as an argument here.
    EXPECT_EQ(PackedArchive::LoadFromMemory(three, 2999), nullptr);
    auto saved = ArchiveLimits::maxExpandedBytes;
    // Without an argument the static limit applies, so the same image is refused again.
    ArchiveLimits::maxExpandedBytes = 2999;
    EXPECT_EQ(PackedArchive::LoadFromMemory(three), nullptr) << "the default budget";
    ArchiveLimits::maxExpandedBytes = saved;
    // The sum may equal the budget; only going past it is refused.
    auto archive = PackedArchive::LoadFromMemory(three, 3000);
    ASSERT_NE(archive, nullptr);
    auto all = archive->LoadAllAssets();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& a : all) EXPECT_EQ(AssetAs<TextAsset>(a)->text(), payload);
}

TEST(PackedArchiveTest, FilesOpenByPathAndByPackageEntry) {
    qxtest::TempDir dir;
    auto bytes = Sample();
    qxtest::WriteFile(dir.path() / "pkg" / "ab_local" / "m.ab",
                      std::string(bytes.begin(), bytes.end()));
    auto plain = PackedArchive::LoadFromFile(dir.path() / "pkg" / "ab_local" / "m.ab");
    ASSERT_NE(plain, nullptr);
    // Both paths lead to the same file and so to the same archive name, which must be free before
    // the second open.
    plain->Unload(false);
    // The folder pkg plays the part of the package: the text up to the marker names it, and the
    // rest is the path inside it.
    std::string package = (dir.path() / "pkg").string() + "!assets/ab_local/m.ab";
    EXPECT_NE(PackedArchive::LoadFromFile(package), nullptr);
    EXPECT_EQ(PackedArchive::LoadFromFile(dir.path() / "none.ab"), nullptr);
    EXPECT_EQ(PackedArchive::LoadFromFile(dir.path()), nullptr) << "a folder";

    // The scheme in front is removed and the marker becomes a plain separator. The second form
    // shows that the scheme may be absent.
    EXPECT_EQ(AppPackage::ResolvePackageEntry("jar:file:///app.apk!assets/a/b.ab"),
              std::filesystem::path("/app.apk/a/b.ab"));
    EXPECT_EQ(AppPackage::ResolvePackageEntry("/app.apk!assets/x"),
              std::filesystem::path("/app.apk/x"));
    // There is no result without the marker, without an entry after it, or without a package
    // before it.
    EXPECT_FALSE(AppPackage::ResolvePackageEntry("/app.apk/x"));
    EXPECT_FALSE(AppPackage::ResolvePackageEntry("/app.apk!assets/"));
    EXPECT_FALSE(AppPackage::ResolvePackageEntry("!assets/x"));
}

TEST(PackedArchiveTest, TheManifestKeepsFullAndDirectDependencies) {
    // Each entry gives its name, then all its dependencies, then the direct ones. The first needs
    // c/b.ab directly and reaches c/a.ab only through it.
    std::vector<ManifestEntry> entries = {{"ui/main.ab", {"c/a.ab", "c/b.ab"}, {"c/b.ab"}},
                                          {"c/b.ab", {"c/a.ab"}, {"c/a.ab"}}};
    ArchiveWriter w("ab_local");
    w.AddManifest("AssetBundleManifest", entries);
    auto archive = PackedArchive::LoadFromMemory(w.Build());
    auto manifest = archive->LoadAsset<ArchiveManifest>("AssetBundleManifest");
    ASSERT_NE(manifest, nullptr);
    // Lists the archives that have an entry of their own. c/a.ab occurs only as a dependency and
    // is left out.
    EXPECT_EQ(manifest->GetAllArchives(), (std::vector<std::string>{"ui/main.ab", "c/b.ab"}));
    EXPECT_EQ(manifest->GetAllDependencies("ui/main.ab"),
              (std::vector<std::string>{"c/a.ab", "c/b.ab"}));
    EXPECT_EQ(manifest->GetDirectDependencies("ui/main.ab"), std::vector<std::string>{"c/b.ab"});
    EXPECT_TRUE(manifest->GetAllDependencies("none").empty());
    // A name that is not a string makes the whole manifest unreadable, and the answer is null.
    EXPECT_EQ(ArchiveManifest::FromJson("m", R"({"archives":[{"name":1}]})"), nullptr);
}

TEST(PackedArchiveTest, LocalizationSourcesKeepTypedValuesAndMayHaveNoSource) {
    using mvvm::LocalizationSourceAsset;
    ArchiveWriter w("localization/default.ab");
    w.AddText("ui", "a text of the same name");
    // A value without a type is taken as a string. The key lives is given twice, and the later
    // value replaces the earlier one, so six values make five keys.
    w.AddLocalizationSource(
        "ui", std::vector<mvvm::LocalizationSourceValue>{{"title", "Größe ✓"},
                                                         {"lives", "3", "int"},
                                                         {"speed", "0.1", "float"},
                                                         {"offset", "0.1, 2, -3", "vector3"},
                                                         {"tint", "#FF000080", "color"},
                                                         {"lives", "4", "int"}});
    // A source asset may be stored without any source, which is different from one with an empty
    // list of values.
    w.AddLocalizationSource("draft", std::nullopt);
    auto archive = PackedArchive::LoadFromMemory(w.Build());
    ASSERT_NE(archive, nullptr);

    auto ui = archive->LoadAsset<LocalizationSourceAsset>("ui");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->TypeTag(), "localization-source");
    ASSERT_NE(ui->Source, nullptr);
    auto& data = ui->Source->GetData();
    EXPECT_EQ(data.size(), 5u);
    // The cast must name the exact stored type, as any_cast throws for any other. These lines
    // therefore check the type as well as the value.
    EXPECT_EQ(std::any_cast<std::string>(data.at("title")), "Größe ✓");
    EXPECT_EQ(std::any_cast<std::int32_t>(data.at("lives")), 4) << "a key given twice";
    EXPECT_EQ(std::any_cast<float>(data.at("speed")), 0.1f);
    EXPECT_EQ(std::any_cast<mvvm::Vector3>(data.at("offset")), (mvvm::Vector3{0.1f, 2, -3}));
    auto tint = std::any_cast<mvvm::Color>(data.at("tint"));
    EXPECT_FLOAT_EQ(tint.r, 1.0f);
    // The last pair of digits is the alpha: hexadecimal 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_FLOAT_EQ(tint.a, 128.0f / 255.0f);
    // The text of the same name is still a text; the source is one object.
    EXPECT_EQ(archive->LoadAsset<TextAsset>("ui")->text(), "a text of the same name");
    EXPECT_EQ(archive->LoadAsset<LocalizationSourceAsset>("ui"), ui);

    auto draft = archive->LoadAsset<LocalizationSourceAsset>("draft");
    ASSERT_NE(draft, nullptr);
    // The asset itself loads, so users must check its Source for null separately.
    EXPECT_EQ(draft->Source, nullptr);

    archive->Unload(true);
    EXPECT_TRUE(ui->IsDestroyed());
    // Destroying the asset also drops its source, so a pointer to the asset that is still held no
    // longer leads to the values.
    EXPECT_EQ(ui->Source, nullptr);
}

TEST(PackedArchiveTest, ALocalizationSourceThatCannotBeReadFailsEachLoad) {
    using mvvm::LocalizationSourceAsset;
    // Builds an index entry whose payload lies under p/ with the same name.
    auto entry = [](const std::string& name) {
        return R"({"name":")" + name + R"(","type":"localization-source","file":"p/)" + name +
               R"("})";
    };
    // The archive opens although five of its six payloads are unusable, because their content is
    // read only when they are loaded.
    auto index = R"({"format":1,"name":"loc.ab","entries":[)" + entry("bad") + "," +
                 entry("widget") + "," + entry("list") + "," + entry("json") + "," +
                 entry("nested") + "," + entry("good") + "]}";
    // In the payload bad, the first value is fine and only the second is not. One bad value fails
    // the whole source.
    auto bytes = Zip({{"index.json", index},
                      {"p/bad", R"({"ok": "fine", "lives": {"type": "int", "value": "3.5"}})"},
                      {"p/widget", R"({"w": {"type": "widget", "value": "1"}})"},
                      {"p/list", R"(["not", "an", "object"])"},
                      {"p/json", "{nope"},
                      {"p/nested", R"({"k": {"type": "int"}})"},
                      {"p/good", R"({"k": "v"})"}});
    auto archive = PackedArchive::LoadFromMemory(bytes);
    ASSERT_NE(archive, nullptr);
    struct Case {
        const char* name;
        const char* message;
    };
    for (auto c : {Case{"bad", "\"3.5\" is not a valid int."},
                   Case{"widget", "The 'widget' is not supported."},
                   Case{"list", "the source of list of loc.ab is no object"},
                   Case{"json", "the source of json of loc.ab is no JSON"},
                   Case{"nested", "the value k of nested of loc.ab is malformed"}}) {
        // The second attempt shows that a failure is not kept as a null or half-built asset: the
        // load throws again with the same message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                archive->LoadAsset<LocalizationSourceAsset>(c.name);
                // Reached only if the load did not throw. Without it, a load that wrongly succeeds
                // would go unnoticed.
                ADD_FAILURE() << c.name << " loaded";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                    << c.name << ": " << e.what();
            }
        }
    }
    // The others still load.
    auto good = archive->LoadAsset<LocalizationSourceAsset>("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(std::any_cast<std::string>(good->Source->GetData().at("k")), "v");
}

// The members are built in the order of their declaration and destroyed in reverse. The folder
// thus exists before the player that is pointed at it, and is removed only after the player is
// gone.
class ArchivePlayerTest : public ::testing::Test {
  protected:
    ArchivePlayerTest() {
        Log::SetConsole(false);
        PlayerOptions options;
        options.app.packagedDataPath = dir.path() / "StreamingAssets";
        player = std::make_unique<Player>(options);
    }
    qxtest::LogCapture log;
    qxtest::TempDir dir;
    std::unique_ptr<Player> player;
};

TEST_F(ArchivePlayerTest, TemplatesInstantiateTreesWithRegisteredComponents) {
    ComponentRegistry::Register<Counter>("Test.Counter");
    // Test.Unknown is deliberately not registered. The rest of the tree must still be built, with
    // the unknown name going to the log.
    TemplateNode root{"Window", true, {"Test.Counter", "Test.Unknown"}, {}};
    root.children.push_back({"Title", false, {"Test.Counter"}, {}});
    ArchiveWriter w("ui/win.ab");
    w.AddTemplate("Window", root);
    auto archive = PackedArchive::LoadFromMemory(w.Build());
    auto tmpl = archive->LoadAsset<ObjectTemplate>("Window");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(tmpl->HasComponent<Counter>());
    // The template can be asked about a component type without being instantiated.
    EXPECT_FALSE(tmpl->HasComponent<Never>());
    // Read just before the instantiation, so that earlier constructions do not count.
    int before = Counter::made;
    auto object = tmpl->Instantiate();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->name(), "Window (Clone)");
    EXPECT_TRUE(object->GetComponent<Counter>());
    ASSERT_EQ(object->ChildCount(), 1u);
    auto title = object->GetChild(0);
    EXPECT_EQ(title->name(), "Title");
    // The inactive state stored in the template carries over to the copy, and the component is
    // attached all the same.
    EXPECT_FALSE(title->activeSelf());
    EXPECT_TRUE(title->GetComponent<Counter>());
    EXPECT_GE(Counter::made - before, 2);
    EXPECT_TRUE(log.Contains("Test.Unknown"));
    archive->Unload(true);
    // The template was destroyed along with its archive, so the pointer still held gives an empty
    // object.
    EXPECT_FALSE(tmpl->Instantiate());
    // Hostile text forms.
    EXPECT_EQ(ObjectTemplate::FromJson(R"({"name":1})"), nullptr);
    std::string deep;
    // Opens kMaxDepth + 2 nested nodes, more than the reader accepts. The answer must be null and
    // not a stack overflow.
    for (int i = 0; i <= ObjectTemplate::kMaxDepth + 1; ++i) deep += R"({"name":"n","children":[)";
    EXPECT_EQ(ObjectTemplate::FromJson(deep), nullptr);
}

TEST_F(ArchivePlayerTest, ResourcesLoadByPathSyncAndAsync) {
    auto res = dir.path() / "StreamingAssets" / "Resources";
    qxtest::WriteFile(res / "ui" / "Hello.txt", "hällo");
    qxtest::WriteFile(res / "ui" / "Win.prefab", R"({"name":"Win","components":[]})");
    // This file really exists two levels above the resource folder, so the null for the climbing
    // path below means a refusal and not a missing file.
    qxtest::WriteFile(dir.path() / "secret.txt", "no");
    // Resources are asked for by their path without the file's extension.
    auto hello = Resources::Load<TextAsset>("ui/Hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->text(), "hällo");
    EXPECT_EQ(Resources::Load<TextAsset>("ui/Hello"), hello);
    // The path exists, but it holds a text and no template, so the result is null.
    EXPECT_EQ(Resources::Load<ObjectTemplate>("ui/Hello"), nullptr);
    EXPECT_NE(Resources::Load<ObjectTemplate>("ui/Win"), nullptr);
    EXPECT_EQ(Resources::Load<TextAsset>("ui/None"), nullptr);
    EXPECT_EQ(Resources::Load<TextAsset>("../../secret"), nullptr);
    EXPECT_EQ(Resources::Load<TextAsset>(""), nullptr);

    auto request = Resources::LoadAsync<ObjectTemplate>("ui/Win");
    EXPECT_FALSE(request->IsDone());
    // The request takes two ticks, with its progress going from 0 through 0.5 to done.
    EXPECT_FLOAT_EQ(request->Progress(), 0.0f);
    player->Tick(0.1f);
    EXPECT_FLOAT_EQ(request->Progress(), 0.5f);
    player->Tick(0.1f);
    EXPECT_TRUE(request->IsDone());
    ASSERT_NE(request->asset(), nullptr);
    EXPECT_EQ(request->asset()->name(), "Win");
    // An unloaded resource is read again.
    Resources::UnloadAsset(hello);
    auto again = Resources::Load<TextAsset>("ui/Hello");
    ASSERT_NE(again, nullptr);
    // The old object is still held, so a different pointer proves a fresh read.
    EXPECT_NE(again, hello);
}

TEST_F(ArchivePlayerTest, TheWebRequestReadsPackageEntries) {
    auto packaged = dir.path() / "StreamingAssets";
    qxtest::WriteFile(packaged / "ab_local" / "x.ab", "bytes ü");
    // Only the packaged folder is allowed for local files. The last request below steps out of it.
    WebRequest::SetLocalFileRoots({packaged});
    auto run = [&](const std::string& url) {
        auto r = WebRequest::Get(url);
        r->Send();
        // The request is waited for in real time, without ticking the player. The deadline keeps a
        // stuck request from hanging the test, and a steady clock does not jump when the system
        // time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!r->IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return r;
    };
    auto ok = run("jar:file://" + packaged.string() + "!assets/ab_local/x.ab");
    EXPECT_EQ(ok->result(), WebRequest::Result::Success);
    EXPECT_EQ(ok->Text(), "bytes ü");
    auto missing = run("jar:file://" + packaged.string() + "!assets/ab_local/none.ab");
    // A missing entry inside the allowed folder is reported like an answer from a server, with a
    // 404.
    EXPECT_EQ(missing->result(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(missing->ResponseCode(), 404);
    EXPECT_NE(missing->Error().find("not found"), std::string::npos) << missing->Error();
    auto outside = run("jar:file://" + dir.path().string() + "!assets/secret");
    // A path outside the allowed folders does not count as a missing file: it fails as a
    // connection error, with no look-up reported.
    EXPECT_EQ(outside->result(), WebRequest::Result::ConnectionError);
    // The roots are static, so they are cleared for the tests that follow.
    WebRequest::SetLocalFileRoots({});
}

}  // namespace
