// Localization: the XML document parser, the providers over packed archives
// and over addressable assets (folder layers, key and address forms, handles
// given back), and the localization service.

#include "platform/mvvm/localization.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/asset_bundle_mgr.h"
#include "assets/asset_manager.h"
#include "assets_fixture.h"
#include "mvvm/argument_null_exception.h"
#include "mvvm/localization_source_data_provider.h"
#include "mvvm/localization_text_asset_provider.h"
#include "mvvm/qx_addressable_localization_source_data_provider.h"
#include "mvvm/qx_xml_addressable_data_provider.h"
#include "platform/addressables/addressables.h"
#include "platform/mvvm/localized_values.h"
#include "platform/mvvm/xml_document_parser.h"

using namespace platform;
using namespace platform::mvvm;
using QX4Views::ArgumentNullException;
using QX4Views::LocalizationSourceDataProvider;
using QX4Views::LocalizationTextAssetProvider;
using QX4Views::Localizations::QXAddressableLocalizationSourceDataProvider;
using QX4Views::Localizations::QXXmlAddressableDataProvider;
using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;

namespace {

// Adds the XML declaration and the resources root, so that a test spells out just the elements it
// is about. A document with another root is refused, as the cases further down show.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>" + body + "</resources>";
}

// Gives a marker instead of failing, so that a mismatch tells a missing key from a value of
// another type. The pointer form of any_cast returns null on a wrong type where the reference form
// would throw.
std::string Text(const LocalizedData& d, const std::string& key) {
    auto it = d.find(key);
    if (it == d.end()) return "<none>";
    auto* s = std::any_cast<std::string>(&it->second);
    return s ? *s : "<not text>";
}

// ---- The parser -------------------------------------------------------------------

TEST(XmlDocumentParserTest, EveryTypeNameConvertsItsText) {
    XmlDocumentParser parser;
    // Many of the integers sit at an end of their range, such as -128 for sbyte and 65535 for
    // ushort, so a conversion through a type that is too narrow would show. The culture is French
    // on purpose, since French writes its decimals with a comma.
    auto d = parser.Parse(Doc(R"(
      <string name="s"> Größe </string>
      <boolean name="b">True</boolean>
      <sbyte name="sb">-128</sbyte>
      <byte name="by">255</byte>
      <char name="c">é</char>
      <short name="sh">-32768</short>
      <ushort name="us">65535</ushort>
      <int name="i"> +42 </int>
      <uint name="ui">4294967295</uint>
      <long name="l">-9223372036854775808</long>
      <ulong name="ul">18446744073709551615</ulong>
      <float name="f">0.1</float>
      <double name="d">1e-3</double>
      <decimal name="m">-79228162514264337593543950335</decimal>
      <datetime name="dt">2024-02-29T23:59:58</datetime>
      <vector2 name="v2">(0.1, -2)</vector2>
      <vector3 name="v3">1,2,3</vector3>
      <vector4 name="v4">1, 2, 3, 0.5</vector4>
      <color name="col">#FF800040</color>
      <color name="col2">0.1, 0.2, 0.3, 1</color>
      <rect name="r">0, 0.5, 100, 50</rect>
      <version name="ver">1.2.3</version>
      <int-array name="ia"><item>1</item><item> 2 </item></int-array>
      <string-array name="sa"><item>a</item><item></item></string-array>)"),
                          CultureInfo("fr-FR"));
    // Text keeps its outer blanks, while the int written as " +42 " loses them and may carry a
    // plus sign.
    EXPECT_EQ(std::any_cast<std::string>(d["s"]), " Größe ");
    EXPECT_TRUE(std::any_cast<bool>(d["b"]));
    EXPECT_EQ(std::any_cast<std::int8_t>(d["sb"]), -128);
    EXPECT_EQ(std::any_cast<std::uint8_t>(d["by"]), 255);
    // The letter takes two bytes in UTF-8 but is one character, hence the comparison as char32_t.
    EXPECT_EQ(std::any_cast<char32_t>(d["c"]), U'é');
    EXPECT_EQ(std::any_cast<std::int16_t>(d["sh"]), -32768);
    EXPECT_EQ(std::any_cast<std::uint16_t>(d["us"]), 65535);
    EXPECT_EQ(std::any_cast<std::int32_t>(d["i"]), 42);
    EXPECT_EQ(std::any_cast<std::uint32_t>(d["ui"]), 4294967295u);
    EXPECT_EQ(std::any_cast<std::int64_t>(d["l"]), INT64_MIN);
    EXPECT_EQ(std::any_cast<std::uint64_t>(d["ul"]), UINT64_MAX);
    // Invariant culture: "0.1" is a tenth whatever the culture.
    EXPECT_EQ(std::any_cast<float>(d["f"]), 0.1f);
    EXPECT_EQ(std::any_cast<double>(d["d"]), 0.001);
    // Compared as text, because a double could not hold all 29 digits.
    EXPECT_EQ(std::any_cast<Decimal>(d["m"]).text, "-79228162514264337593543950335");
    // 2024 is a leap year, so February 29 is accepted; the same day in 2023 is among the refused
    // values below.
    EXPECT_EQ(std::any_cast<DateTime>(d["dt"]), (DateTime{2024, 2, 29, 23, 59, 58}));
    // The brackets around a vector are optional: this one has them, v3 and v4 do not.
    EXPECT_EQ(std::any_cast<Vector2>(d["v2"]), (Vector2{0.1f, -2}));
    EXPECT_EQ(std::any_cast<Vector3>(d["v3"]), (Vector3{1, 2, 3}));
    EXPECT_EQ(std::any_cast<Vector4>(d["v4"]), (Vector4{1, 2, 3, 0.5f}));
    // Eight hex digits are read as red, green, blue, alpha: FF is 255, 80 is 128, 00 is 0 and 40
    // is 64, each divided by 255. The other form, col2, gives the four parts directly.
    EXPECT_EQ(std::any_cast<Color>(d["col"]), (Color{1, 128 / 255.0f, 0, 64 / 255.0f}));
    EXPECT_EQ(std::any_cast<Color>(d["col2"]), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(std::any_cast<Rect>(d["r"]), (Rect{0, 0.5f, 100, 50}));
    // A part that is not written becomes -1 and not 0, so 1.2.3 differs from 1.2.3.0.
    EXPECT_EQ(std::any_cast<Version>(d["ver"]), (Version{1, 2, 3, -1}));
    EXPECT_EQ(std::any_cast<std::vector<std::int32_t>>(d["ia"]), (std::vector<std::int32_t>{1, 2}));
    // An empty item stays in the array as an empty string; dropping it would shift the items after
    // it.
    EXPECT_EQ(std::any_cast<std::vector<std::string>>(d["sa"]),
              (std::vector<std::string>{"a", ""}));
}

TEST(XmlDocumentParserTest, RefusesBadValuesAndDocuments) {
    // One refused document and a piece of the message it must raise. Matching a piece leaves the
    // rest of the wording free to change.
    struct Case {
        std::string document;
        std::string message;  // a fragment of the error
    };
    // Range cases lie one step outside the type: 256 for byte, -129 for sbyte, -1 for uint. In 1,5
    // and 0,1 the comma is neither a decimal sign nor skipped. An array is refused as a whole for
    // one bad item, even when the item before it converts.
    const std::vector<Case> cases = {
        {Doc("<int>1</int>"), "The attribute of name is null."},
        {Doc("<int-array><item>1</item></int-array>"), "The attribute of name is null."},
        {Doc("<money name=\"m\">1</money>"), "The 'money' is not supported."},
        {Doc("<money-array name=\"m\"/>"), "The 'money' is not supported."},
        {"<strings><string name=\"a\">x</string></strings>", "\"resources\""},
        {Doc("<byte name=\"b\">256</byte>"), "byte"},
        {Doc("<sbyte name=\"b\">-129</sbyte>"), "sbyte"},
        {Doc("<uint name=\"u\">-1</uint>"), "uint"},
        {Doc("<int name=\"i\">1,5</int>"), "int"},
        {Doc("<float name=\"f\">0,1</float>"), "float"},
        {Doc("<double name=\"d\">nan</double>"), "double"},
        {Doc("<boolean name=\"b\">yes</boolean>"), "boolean"},
        {Doc("<char name=\"c\">ab</char>"), "char"},
        {Doc("<decimal name=\"m\">1.2.3</decimal>"), "decimal"},
        {Doc("<datetime name=\"t\">2023-02-29</datetime>"), "datetime"},
        {Doc("<vector3 name=\"v\">1,2</vector3>"), "vector3"},
        {Doc("<color name=\"c\">#12345</color>"), "color"},
        {Doc("<version name=\"v\">1</version>"), "version"},
        {Doc("<int-array name=\"a\"><item>1</item><item>x</item></int-array>"), "int"},
        {Doc("<int-array name=\"a\"><value>1</value></int-array>"), "Unexpected element"},
        {Doc("<string name=\"s\">unclosed"), "Malformed XML"},
        // Nothing is expanded: a DOCTYPE or an entity is refused outright.
        {"<!DOCTYPE resources [<!ENTITY a \"aaaa\">]><resources><string "
         "name=\"s\">&a;</string></resources>",
         "document type declaration"},
        {"<!DOCTYPE resources SYSTEM \"file:///etc/passwd\"><resources/>",
         "document type declaration"},
    };
    XmlDocumentParser parser;
    for (auto& c : cases) {
        try {
            parser.Parse(c.document, CultureInfo("en"));
            // Reached just when Parse returned normally. The failure is recorded without leaving
            // the loop, so the remaining documents are still tried.
            ADD_FAILURE() << "accepted: " << c.document;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.document << " -> " << e.what();
        }
    }
    // Changed after the loop, because the limit belongs to the parser and would have refused the
    // cases above for their size. Even with an empty body, Doc gives 62 bytes, well over 10.
    parser.maxDocumentBytes = 10;
    EXPECT_THROW(parser.Parse(Doc(""), CultureInfo("en")), std::runtime_error);
}

// The language is lower-cased, so FR and fr lead to the same folder. A culture without a name has
// the language "iv", which is why an empty culture expands to an iv folder in the address test
// below.
TEST(CultureInfoTest, LanguageIsThePartBeforeTheDash) {
    EXPECT_EQ(CultureInfo("fr-CA").TwoLetterISOLanguageName(), "fr");
    EXPECT_EQ(CultureInfo("FR").TwoLetterISOLanguageName(), "fr");
    EXPECT_EQ(CultureInfo().Name(), "");
    EXPECT_EQ(CultureInfo().TwoLetterISOLanguageName(), "iv");
}

// ---- Providers over the archives ----------------------------------------------------

class ArchiveProviderTest : public qxassets::AssetsTest {
  protected:
    // localization/default.ab with the given texts, opened as group localization.
    void OpenTexts(std::vector<std::pair<std::string, std::string>> texts) {
        // The manifest has to list the archive and the play mode has to select archives before the
        // group is loaded; in the database mode the providers would find nothing.
        WriteManifest({qxassets::Entry("localization/default.ab")});
        WriteTextArchive("localization/default.ab", std::move(texts));
        AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
        bool opened = false;
        AssetManager::LoadAssetBundle("localization", "default",
                                      [&](const std::string&) { opened = true; });
        // Opening ends in a callback, so ticks must go on until it has run. A failed ASSERT here
        // leaves this helper but not the test that called it.
        ASSERT_TRUE(TickUntil([&] { return opened; }));
    }
};

TEST_F(ArchiveProviderTest, TextsMergeInOrderAndAMalformedOneOnlyWarns) {
    // The key k is in all three texts. Text a sets it to "a", bad is dropped as a whole because
    // its int does not convert, and c, being last, leaves "c". The name "missing", listed by the
    // provider, matches no text.
    OpenTexts({{"a", Doc(R"(<string name="title">Titel</string><string name="k">a</string>)")},
               {"bad", Doc(R"(<int name="x">nope</int><string name="k">bad</string>)")},
               {"c", Doc(R"(<string name="k">c</string><int name="n">7</int>)")}});
    LocalizationTextAssetProvider provider({"a", "missing", "bad", "c"});
    // Any culture reads the same texts.
    for (auto culture : {"en", "de-AT"}) {
        log.Clear();
        auto task = provider.Load(CultureInfo(culture));
        ASSERT_TRUE(task.IsCompleted());
        auto d = task.Result();
        EXPECT_EQ(Text(d, "title"), "Titel");
        EXPECT_EQ(Text(d, "k"), "c");
        EXPECT_EQ(std::any_cast<std::int32_t>(d.at("n")), 7);
        // The bad text adds no entry at all, not even an empty one for the value that failed.
        EXPECT_FALSE(d.contains("x"));
        EXPECT_EQ(log.Count("An error occurred when loading localized data from \"bad\".Error:"),
                  1u);
        // The wider search also finds one line, so the name without a text was passed over without
        // a warning.
        EXPECT_EQ(log.Count("loading localized data from"), 1u);
    }
    // Read from localization/default.ab without caching anything there.
    auto loader = QXGameFramework::AssetHelper::AssetBundleMgr::GetInstance()->GetSingleABLoader(
        "localization", "default.ab");
    ASSERT_TRUE(loader);
    // The loaded texts must not stay in the loader's cache, since the provider needs them just
    // until they are parsed.
    EXPECT_EQ(loader->GetAssetLoader()->CacheCount(), 0u);
    // Warnings are left out below the warning level.
    log.Clear();
    // The level is shared by the whole process. It is put back to Warn right after the load, or
    // later tests that count warnings would find none.
    LogManager::SetLevel(platform::mvvm::LogLevel::Error);
    provider.Load(CultureInfo("en"));
    LogManager::SetLevel(platform::mvvm::LogLevel::Warn);
    EXPECT_EQ(log.Count("loading localized data from"), 0u);
}

TEST_F(ArchiveProviderTest, ConstructorChecksAndTheSourceProvidersEmptyResult) {
    // A try block is used instead of EXPECT_THROW because the parameter name inside the exception
    // is checked too.
    try {
        LocalizationTextAssetProvider({});
        ADD_FAILURE();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "arr");
    }
    try {
        LocalizationTextAssetProvider({"a"}, nullptr);
        ADD_FAILURE();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "parser");
    }
    // In the database mode nothing is found: the text provider gives an
    // empty table, the source provider its error line.
    LocalizationTextAssetProvider texts({"a"});
    EXPECT_TRUE(texts.Load(CultureInfo("en")).Result().empty());
    // Unlike the text provider above, this one accepts the same empty braces; that nothing was
    // found is reported by Load, as a log line with an empty table and not as a fault.
    LocalizationSourceDataProvider sources({});
    auto task = sources.Load(CultureInfo("en"));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result().empty());
    EXPECT_EQ(log.Count("LocalizationSourceDataProvider err"), 1u);
}

// ---- Providers over addressable assets ----------------------------------------------

const char* kCatalog = R"({"entries": [
  {"address": "loc/default/texts.xml", "type": "text", "labels": ["loc"],
   "text": "<resources><string name=\"hello\">Hello</string><string name=\"bye\">Bye</string><string name=\"only\">default</string></resources>"},
  {"address": "loc/fr/texts.XML", "type": "text", "labels": ["loc"],
   "text": "<resources><string name=\"hello\">Bonjour</string><string name=\"bye\">Au revoir</string></resources>"},
  {"address": "loc/fr-CA/texts.xml", "type": "text", "labels": ["loc"],
   "text": "<resources><string name=\"hello\">Allô</string></resources>"},
  {"address": "loc/fr/broken.xml", "type": "text", "labels": ["loc"], "text": "<resources><int name=\"n\">x</int></resources>"},
  {"address": "loc/fr/notes.txt", "type": "text", "labels": ["loc"], "text": "<resources><string name=\"hello\">txt</string></resources>"},
  {"address": "loc/other/texts.xml", "type": "text", "labels": ["loc"], "text": "<resources><string name=\"hello\">other</string></resources>"},
  {"address": "src/default/ui", "type": "localization-source", "labels": ["src"],
   "source": {"hello": "Hello", "bye": "Bye", "lives": {"type": "int", "value": "3"}}},
  {"address": "src/default/extra", "type": "localization-source", "labels": ["src"],
   "source": {"extra": "listed only by name"}},
  {"address": "src/default/empty", "type": "localization-source", "labels": ["src"]},
  {"address": "src/de/ui", "type": "localization-source", "labels": ["src"],
   "source": {"hello": "Hallo"}},
  {"address": "src/de-AT/ui", "type": "localization-source", "labels": ["src"],
   "source": {"hello": "Servus"}},
  {"address": "src/en/ui", "type": "localization-source", "labels": ["src"],
   "source": {"bye": "Bye!"}}
]})";

// Gives each test a freshly loaded catalog in which the label "loc" marks XML texts and "src"
// marks localization sources. The folder before the file name, such as default, fr or fr-CA,
// decides which layer an asset belongs to. Loads finish during the player's ticks, so a test has
// to tick before it reads a result.
class AddressableProviderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetConsole(false);
        // Catalog, live handles and the release count are static. Without a reset, an earlier test
        // would change the handle numbers checked here.
        Addressables::Reset();
        Addressables::LoadCatalog(kCatalog);
    }
    void TearDown() override { Addressables::Reset(); }
    // Ticks until the task completes; its result, or its error rethrown.
    template <class T>
    T Await(Task<T>& task) {
        // Stops after 20 ticks, so a load that never ends fails the test instead of hanging it.
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) player.Tick(0.1f);
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }

    qxtest::LogCapture log;
    Player player;
};

// Opens the providers' hooks to the tests.
struct OpenSources : QXAddressableLocalizationSourceDataProvider {
    using QXAddressableLocalizationSourceDataProvider::AddAddress;
    using QXAddressableLocalizationSourceDataProvider::GetResourceLocations;
    using QXAddressableLocalizationSourceDataProvider::handles;
    using QXAddressableLocalizationSourceDataProvider::QXAddressableLocalizationSourceDataProvider;
};

// The layers are read from default to language to culture, and a later one replaces equal keys.
// For fr-CA, hello goes from "Hello" to "Bonjour" to "Allô"; bye stops at "Au revoir" because the
// fr-CA text has no such key. The file ending in .XML is accepted, while notes.txt and the folder
// "other" leave no trace in the results.
TEST_F(AddressableProviderTest, XmlLayersCultureOverLanguageOverDefault) {
    QXXmlAddressableDataProvider provider("loc");
    struct Case {
        const char* culture;
        const char* hello;
        const char* bye;
    };
    for (auto c : {Case{"fr-CA", "Allô", "Au revoir"}, Case{"fr", "Bonjour", "Au revoir"},
                   Case{"de", "Hello", "Bye"}, Case{"", "Hello", "Bye"}}) {
        log.Clear();
        auto task = provider.Load(CultureInfo(c.culture));
        auto d = Await(task);
        EXPECT_EQ(Text(d, "hello"), c.hello) << c.culture;
        EXPECT_EQ(Text(d, "bye"), c.bye) << c.culture;
        EXPECT_EQ(Text(d, "only"), "default");
        // The values are copied out of the assets, so this provider holds no handle once its task
        // is done. The source provider tested below keeps its handles until Dispose.
        EXPECT_EQ(Addressables::LiveHandleCount(), 0) << c.culture;
    }
    // The broken French text is skipped with its warning.
    auto task = provider.Load(CultureInfo("fr"));
    Await(task);
    // The loop's last round cleared the log and did not read the French folder, so the one warning
    // comes from this load. It names the file, not the whole address.
    EXPECT_EQ(log.Count("localized data from \"broken.xml\""), 1u);
}

TEST_F(AddressableProviderTest, XmlFailuresFaultTheTaskAndReleaseEverything) {
    // A location whose asset cannot be read fails its batch.
    Addressables::LoadCatalog(R"({"entries": [
      {"address": "loc/default/a.xml", "type": "text", "labels": ["loc"], "file": "../x.xml"}]})");
    QXXmlAddressableDataProvider provider(std::vector<std::string>{"loc"});
    auto task = provider.Load(CultureInfo("fr"));
    // Ticks by hand, because Await ends by asking for the result, which would rethrow the error
    // before the checks below.
    for (int i = 0; i < 20 && !task.IsCompleted(); ++i) player.Tick(0.1f);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(log.Count("An error occurred when loading localized data.Error:"), 1u);
    // A failed load has to give back its handles itself, as the caller receives nothing it could
    // release.
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    try {
        // An optional without a value stands for a null list and is refused in the constructor,
        // before any load. A null parser is refused in the same way below.
        QXXmlAddressableDataProvider bad(std::optional<std::vector<std::string>>{});
        ADD_FAILURE();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "keys");
    }
    EXPECT_THROW(QXXmlAddressableDataProvider("loc", nullptr), ArgumentNullException);
}

TEST_F(AddressableProviderTest, GetResourceLocationsKeepsTheFolderAndListedFileNames) {
    // The empty list of file names means no filter: every asset in the folder is kept.
    OpenSources provider("src", std::vector<std::string>{});
    // The last two entries are near misses. The tag must be a whole folder name with something
    // before it, so "default/ui" and "x/defaults/ui" are both left out for "default".
    std::vector<ResourceLocation> list = {{"src/default/ui", "src/default/ui", "t"},
                                          {"src/default/extra", "src/default/extra", "t"},
                                          {"src/de/ui", "src/de/ui", "t"},
                                          {"default/ui", "default/ui", "t"},
                                          {"x/defaults/ui", "x/defaults/ui", "t"}};
    struct Case {
        std::string tag;
        std::vector<std::string> filenames;
        std::vector<std::string> kept;
    };
    // A listed name is compared with the last part of the address, so the full "src/default/extra"
    // matches nothing. The result follows the order of the locations: asking for extra and ui
    // still gives ui first.
    for (auto& c :
         std::vector<Case>{{"default", {}, {"src/default/ui", "src/default/extra"}},
                           {"default", {"extra", "ui"}, {"src/default/ui", "src/default/extra"}},
                           {"default", {"extra"}, {"src/default/extra"}},
                           {"default", {"src/default/extra"}, {}},
                           {"de", {}, {"src/de/ui"}},
                           {"fr", {}, {}}}) {
        std::vector<std::string> kept;
        for (auto& l : provider.GetResourceLocations(list, c.tag, c.filenames))
            kept.push_back(l.PrimaryKey);
        EXPECT_EQ(kept, c.kept) << c.tag << " " << c.filenames.size();
    }
}

TEST_F(AddressableProviderTest, AddAddressExpandsTheFolderToLanguageAndCulture) {
    OpenSources provider(std::vector<std::string>{"src/en/ui"});
    struct Case {
        std::string address;
        std::string culture;
        std::vector<std::string> keys;
    };
    // The address itself comes first, then its language form, then its culture form. For "de" both
    // forms are the same, so it is added once; an empty culture gives just the iv form. The folder
    // is replaced wherever it stands between slashes, twice in "a/en/b/en/ui". In "en/ui" no slash
    // comes before it, so the address is added again unchanged.
    for (auto& c :
         std::vector<Case>{{"src/en/ui", "de-AT", {"src/en/ui", "src/de/ui", "src/de-AT/ui"}},
                           {"src/en/ui", "de", {"src/en/ui", "src/de/ui"}},
                           {"src/en/ui", "", {"src/en/ui", "src/iv/ui"}},
                           {"a/en/b/en/ui", "fr", {"a/en/b/en/ui", "a/fr/b/fr/ui"}},
                           {"en/ui", "fr", {"en/ui", "en/ui"}}}) {
        std::vector<std::string> keys;
        provider.AddAddress(keys, c.address, CultureInfo(c.culture));
        EXPECT_EQ(keys, c.keys) << c.address << " " << c.culture;
    }
    std::vector<std::string> keys;
    // "ui" has no folder that could be exchanged, so the call throws instead of adding the address
    // as it is.
    EXPECT_THROW(provider.AddAddress(keys, "ui", CultureInfo("fr")), std::out_of_range);
}

TEST_F(AddressableProviderTest, SourcesByKeyOrAddressHeldUntilEachDispose) {
    // Just the file name "ui" is wanted, so three assets match for de-AT: the ones in default, de
    // and de-AT. Their hello goes from "Hello" to "Hallo" to "Servus", while bye and lives come
    // from default alone.
    OpenSources byKey("src", std::vector<std::string>{"ui"});
    auto task = byKey.Load(CultureInfo("de-AT"));
    // The flag turns true when the load has finished, so it must not be read as a sign that one
    // was started.
    EXPECT_FALSE(byKey.LoadSuc);
    auto d = Await(task);
    EXPECT_TRUE(byKey.LoadSuc);
    EXPECT_EQ(Text(d, "hello"), "Servus");
    EXPECT_EQ(Text(d, "bye"), "Bye");
    EXPECT_EQ(std::any_cast<std::int32_t>(d.at("lives")), 3);
    EXPECT_FALSE(d.contains("extra"));  // not a listed file name
    // Three layers held; the locations handle already given back.
    EXPECT_EQ(byKey.handles.size(), 3u);
    // The provider keeps the assets of its layers loaded until Dispose, which its owner therefore
    // has to call.
    EXPECT_EQ(Addressables::LiveHandleCount(), 3);
    byKey.Dispose();
    byKey.Dispose();
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    // Three layer handles and the one for the locations make four. The second Dispose found an
    // empty list and released nothing more.
    EXPECT_EQ(Addressables::ReleaseCount(), 4);
    // A load after Dispose is released by the next one.
    auto again = byKey.Load(CultureInfo("de"));
    Await(again);
    // For "de" there are two layers, default and de, as language and culture are the same folder.
    EXPECT_EQ(Addressables::LiveHandleCount(), 2);
    byKey.Dispose();
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);

    // Address form: the en address expands to the de and de-AT folders, which
    // are read over default; the default asset without a source is skipped.
    OpenSources byAddress(std::vector<std::string>{"src/en/ui", "src/default/empty"});
    auto t2 = byAddress.Load(CultureInfo("de-AT"));
    auto d2 = Await(t2);
    EXPECT_EQ(Text(d2, "hello"), "Servus");
    EXPECT_EQ(Text(d2, "bye"), "<none>");  // only in the en folder, which is no layer
    // The default layer counts although its one asset brings no values, so default, de and de-AT
    // make three handles.
    EXPECT_EQ(byAddress.handles.size(), 3u);
    byAddress.Dispose();
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableProviderTest, SourceFailuresFaultLeaveLoadSucFalseAndHoldNothing) {
    // An address without a folder makes the expansion throw. Load turns that into a faulted task,
    // finished without a single tick, so callers have one place to look for errors.
    OpenSources noFolder(std::vector<std::string>{"ui"});
    auto t1 = noFolder.Load(CultureInfo("fr"));
    ASSERT_TRUE(t1.IsCompleted());
    EXPECT_TRUE(t1.IsFaulted());
    EXPECT_FALSE(noFolder.LoadSuc);

    // A source entry whose value does not convert fails the batch.
    Addressables::LoadCatalog(R"({"entries": [
      {"address": "src/default/bad", "type": "localization-source", "labels": ["src"],
       "source": {"n": {"type": "int", "value": "x"}}}]})");
    // No file names are given, so the bad asset is not filtered out before it is read.
    OpenSources bad("src", std::vector<std::string>{});
    auto t2 = bad.Load(CultureInfo("fr"));
    for (int i = 0; i < 20 && !t2.IsCompleted(); ++i) player.Tick(0.1f);
    ASSERT_TRUE(t2.IsFaulted());
    EXPECT_FALSE(bad.LoadSuc);
    EXPECT_EQ(log.Count("An error occurred when loading localized data.Error:"), 1u);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    // After a failure the list is empty as well, so a later Dispose cannot release a handle a
    // second time.
    EXPECT_TRUE(bad.handles.empty());
    // The plus sign turns each lambda into a plain function pointer. Lambdas have types of their
    // own, and the braced list needs a single one. Each entry passes an optional without a value
    // to a constructor, for the keys or for the file names.
    for (auto make : {+[] { OpenSources(std::optional<std::vector<std::string>>{}); },
                      +[] { OpenSources(std::vector<std::string>{"k"}, std::nullopt); },
                      +[] { OpenSources(std::optional<std::vector<std::string>>{}, {}); }})
        EXPECT_THROW(make(), ArgumentNullException);
}

// Fails by throwing out of Load, before there is a task that could carry the error.
struct ThrowingProvider : IDataProvider {
    Task<LocalizedData> Load(const CultureInfo&) override { throw std::runtime_error("thrown"); }
};
// Fails the other way: Load returns normally, with a task that is already faulted. A caller that
// just catches exceptions would miss this one.
struct FaultingProvider : IDataProvider {
    Task<LocalizedData> Load(const CultureInfo&) override {
        return Task<LocalizedData>::FromException(
            std::make_exception_ptr(std::runtime_error("faulted")));
    }
};
// Puts the culture's name into the text, so the result also proves which culture the service
// passed on.
struct FixedProvider : IDataProvider {
    Task<LocalizedData> Load(const CultureInfo& c) override {
        LocalizedData d;
        d["hello"] = std::string("fixed ") + c.Name();
        return Task<LocalizedData>::FromResult(std::move(d));
    }
};

TEST(LocalizationServiceTest, AFailingProviderAddsNothingAndTheOthersStillCount) {
    qxtest::LogCapture log;
    Log::SetConsole(false);
    Localization service;
    service.AddDataProvider(std::make_shared<ThrowingProvider>());
    // The working provider stands between the two failing ones, so the test covers a failure
    // before it and one after it.
    service.AddDataProvider(std::make_shared<FixedProvider>());
    service.AddDataProvider(std::make_shared<FaultingProvider>());
    auto refresh = service.SetCultureInfo(CultureInfo("de"));
    // None of the three providers waits for anything, so the refresh is complete without ticks.
    ASSERT_TRUE(refresh.IsCompleted());
    EXPECT_FALSE(refresh.IsFaulted());
    EXPECT_EQ(service.GetText("hello"), "fixed de");
    // Each failure leaves a log line of its own, while the refresh itself does not count as
    // faulted.
    EXPECT_EQ(log.Count("a data provider failed"), 2u);
}

TEST_F(AddressableProviderTest, TheServiceMergesItsProvidersForTheCulture) {
    Localization service;
    service.AddDataProvider(std::make_shared<QXXmlAddressableDataProvider>("loc"));
    auto refresh = service.SetCultureInfo(CultureInfo("fr-CA"));
    // Here the provider waits for addressable loads, so the refresh needs ticks before the texts
    // can be read.
    for (int i = 0; i < 20 && !refresh.IsCompleted(); ++i) player.Tick(0.1f);
    EXPECT_EQ(service.GetText("hello"), "Allô");
    // The second argument is returned when no provider has the key.
    EXPECT_EQ(service.GetText("missing", "?"), "?");
}

}  // namespace
