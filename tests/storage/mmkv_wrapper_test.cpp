// The MMKV wrapper and the user file store: forwards to the Java helper class
// (arguments, results, log lines), the desktop helper on real LMDB files
// (typed values across a restart of the player, the crypt key, the Extra
// store opened lazily) and the move of an older store layout.

#include "storage/mmkv_wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/qxgf_helper.h"
#include "platform/engine/player.h"
#include "platform/java/desktop_java_host.h"
#include "platform/java/java_bridge.h"
#include "platform/java/java_exception.h"
#include "platform/java/null_reference_error.h"
#include "platform/java/recording_java_host.h"
#include "platform/mmkv/desktop_mmkv_helper.h"
#include "storage/user_file_data.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::JavaArg;
using platform::JavaBridge;
using platform::JavaNull;
using platform::JavaType;
using QXGameFramework::Core::QXGFHelper;
using QXGameFrameworkHelper::MMKV::MMKVWrapper;
using QXGameFrameworkHelper::Tool::UserFileData;

// Scripted answers on the recording host are filed under this class name and a method name. A test
// that sets one under another name gets the host's default instead, such as the 0 that GetBool
// returns.
constexpr const char* kHelper = "com.tolvane.mmkv.MMKVHelper";

// A player with the desktop host and its MMKV helper on a temporary folder.
class DesktopRun {
  public:
    // The helper is registered on the host before the bridge hands that host out, so the first
    // store call finds it. Reset comes first because the bridge is shared by the whole process and
    // may still hold an earlier test's host. The store itself is opened later, through Data() or a
    // direct Init.
    explicit DesktopRun(const fs::path& internal) {
        host_ = std::make_shared<platform::DesktopJavaHost>(internal, internal / "writable",
                                                            internal / "events.jsonl", false);
        platform::DesktopMmkvHelper::Register(
            *host_, std::make_shared<platform::DesktopMmkvHelper>(internal / "mmkv"));
        JavaBridge::Reset();
        JavaBridge::InstallHost(host_);
        JavaBridge::SetAndroid(true);
    }
    // This body runs before the members are destroyed, so the bridge is already reset when the
    // host and the player go. The wrapper's open mark outlives the object and must be cleared by
    // hand: FixMMKVRootDir refuses to work while it is set.
    ~DesktopRun() {
        JavaBridge::Reset();
        MMKVWrapper::MarkStoreClosed();
    }
    UserFileData& Data() { return *UserFileData::GetInstance(); }

  private:
    // Declared before host_, so it is built first and destroyed last.
    platform::Player player_;
    std::shared_ptr<platform::DesktopJavaHost> host_;
};

class MMKVDesktopTest : public ::testing::Test {
  protected:
    // The crypt key is static state. Without this reset, a key set by one test would be used when
    // the next test opens its store.
    void TearDown() override { UserFileData::ResetSettings(); }
    qxtest::TempDir dir_;
};

TEST_F(MMKVDesktopTest, TypedValuesSurviveARestartOfThePlayer) {
    const std::string text = "größe-値-🙂";
    {
        // The inner scope ends the first run completely, so the second run below can get the
        // values from the files alone.
        DesktopRun run(dir_.path());
        auto& data = run.Data();
        EXPECT_EQ(data.InternalPath, dir_.path().string());
        data.SetBoolForKey("flag", true, false);  // ifSqlite false: still MMKV
        data.SetIntForKey("count", -7);
        // 1 << 40 is 1099511627776, too large for 32 bits, so a long cut down to an int on the way
        // would show up.
        data.SetLongForKey("big", 1LL << 40);
        data.SetFloatForKey("f", 0.1f);
        // Stored beside the float on purpose: 0.1 narrowed to float and widened again no longer
        // equals 0.1, so the exact comparison after the restart catches a double that passed
        // through a float.
        data.SetDoubleForKey("d", 0.1);
        data.SetStringForKey("s", text);
        data.SetIntForKeyExtra("x", 42);
        data.SetStringForKeyExtra("xs", text);
        data.SetStringForKey("gone", "soon");
        data.RemoveValueForKey("gone", "string");
    }
    EXPECT_TRUE(fs::exists(dir_.path() / "QXUserFileData" / "qxuserdata"));
    DesktopRun run(dir_.path());
    auto& data = run.Data();
    EXPECT_TRUE(data.GetBoolForKey("flag"));
    // A bool is stored as the int 1, so the int getter can read the same key.
    EXPECT_EQ(data.GetIntForKey("flag"), 1);
    EXPECT_EQ(data.GetIntForKey("count"), -7);
    EXPECT_EQ(data.GetLongForKey("big"), 1LL << 40);
    EXPECT_EQ(data.GetFloatForKey("f"), 0.1f);
    EXPECT_EQ(data.GetDoubleForKey("d"), 0.1);
    EXPECT_EQ(data.GetStringForKey("s"), text);
    EXPECT_EQ(data.GetStringForKey("gone", "def"), "def");
    EXPECT_EQ(data.GetIntForKeyExtra("x"), 42);
    EXPECT_EQ(data.GetStringForKeyExtra("xs"), text);
    // The Extra store was opened lazily beside the default store.
    EXPECT_TRUE(fs::exists(dir_.path() / "QXUserFileData" / "qxuserdata_extra"));
    // Missing keys give the caller's defaults.
    EXPECT_FALSE(data.GetBoolForKey("nothing"));
    EXPECT_EQ(data.GetLongForKey("nothing", -3), -3);
    EXPECT_EQ(data.GetStringForKeyExtra("nothing", "dé"), "dé");

    auto keys = data.GetAllKeys();
    // The order in which the store lists its keys is not part of the test, hence the sort. The
    // removed key must be missing from the list, and so must x and xs, which live in the Extra
    // store.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"big", "count", "d", "f", "flag", "s"}));
    EXPECT_EQ(MMKVWrapper::ContainsKey("count"), 1);
    data.ClearAll();
    EXPECT_TRUE(data.GetAllKeys().empty());
    // Clearing the default store leaves the Extra store.
    EXPECT_EQ(data.GetIntForKeyExtra("x"), 42);
    // Keys and type names are parallel lists: entry 0 of the second gives the type of entry 0 of
    // the first.
    data.RemoveValuesWithTypesExtra({"x"}, {"int"});
    // The default 5 differs from the stored 42, so the result tells a removed key from a surviving
    // one.
    EXPECT_EQ(data.GetIntForKeyExtra("x", 5), 5);
    data.ClearAllExtra();
    EXPECT_EQ(data.GetStringForKeyExtra("xs"), "");
}

TEST_F(MMKVDesktopTest, WritersOnSeveralThreadsLoseNothing) {
    DesktopRun run(dir_.path());
    // Called for its side effect: it opens the store before the threads start, as they go straight
    // to the static wrapper.
    run.Data();
    constexpr int kThreads = 4, kKeys = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
                // Values do not collide between threads, because i stays below 1000: thread 3 with
                // key 99 writes 3099.
                MMKVWrapper::SetInt(key, t * 1000 + i);
                MMKVWrapper::SetStringExtra(key, key);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Expects 4 * 100 = 400 keys. The strings written to the Extra store under the same names are
    // not counted here.
    EXPECT_EQ(MMKVWrapper::GetAllKeys().size(), static_cast<size_t>(kThreads * kKeys));
    for (int t = 0; t < kThreads; ++t) {
        // Steps of 17 sample 0, 17, 34, 51, 68 and 85, six keys per thread, while the count above
        // covers the rest.
        for (int i = 0; i < kKeys; i += 17) {
            const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(MMKVWrapper::GetInt(key, -1), t * 1000 + i);
            EXPECT_EQ(MMKVWrapper::GetStringExtra(key, ""), key);
        }
    }
}

TEST_F(MMKVDesktopTest, AStoredIntOtherThanOneReadsAsTrue) {
    DesktopRun run(dir_.path());
    run.Data();
    // Written as an int, past the bool setter, which would store 1 for true. The getter must
    // therefore test for non-zero and not compare with 1.
    MMKVWrapper::SetInt("b", 2);
    EXPECT_TRUE(run.Data().GetBoolForKey("b"));
}

TEST_F(MMKVDesktopTest, AStoreOpensOnlyUnderItsCryptKey) {
    {
        DesktopRun run(dir_.path());
        // Creates the store under the default key, which the later Init calls are measured
        // against.
        run.Data().SetIntForKey("k", 1);
    }
    ASSERT_TRUE(UserFileData::SetCryptKey("otherky"));
    DesktopRun run(dir_.path());
    // Init is called directly, with the key spelled out, so that the helper's Java exception
    // reaches the test.
    EXPECT_THROW(MMKVWrapper::Init((dir_.path() / "QXUserFileData").string(), "otherky"),
                 platform::JavaException);
    // The stored data is untouched by the refused key.
    MMKVWrapper::Init((dir_.path() / "QXUserFileData").string(), "qxudkey");
    // The 1 comes from the first run; a result of 0, the default, would mean the refused attempt
    // had damaged or replaced the store.
    EXPECT_EQ(MMKVWrapper::GetInt("k", 0), 1);
}

TEST_F(MMKVDesktopTest, TheCryptKeySettingTakesSevenLowerCaseLettersOnly) {
    // Each value breaks one rule: five letters, seven in upper case, eight letters, and seven
    // characters with digits among them.
    for (const char* bad : {"short", "UPPERCA", "eightchr", "k3yk3yk"}) {
        EXPECT_FALSE(UserFileData::SetCryptKey(bad)) << bad;
    }
    qxtest::LogCapture logs;
    // Seven characters long, but with a capital and a digit, so the setting is refused and the
    // default stays. The refused value must not appear in the log either.
    UserFileData::ApplySettings(nlohmann::json{{"mmkvCryptKey", "Secret1"}});
    EXPECT_EQ(UserFileData::CryptKey(), "qxudkey");
    EXPECT_FALSE(logs.Contains("Secret1"));
    UserFileData::ApplySettings(nlohmann::json{{"mmkvCryptKey", "abcdefg"}});
    EXPECT_EQ(UserFileData::CryptKey(), "abcdefg");
}

// The wrapper against the recording host: what reaches the Java side.
class MMKVWrapperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        JavaBridge::Reset();
        JavaBridge::InstallHost(host_);
        JavaBridge::SetAndroid(true);
        // The wrapper's ordinary log lines depend on this global switch, so TearDown turns it off
        // again for other tests.
        QXGFHelper::ShowLog = true;
    }
    void TearDown() override {
        QXGFHelper::ShowLog = false;
        JavaBridge::Reset();
        MMKVWrapper::MarkStoreClosed();
    }
    // GoogleTest builds a new fixture for each test, so every test starts with an empty call
    // record and no scripted answers.
    std::shared_ptr<platform::RecordingJavaHost> host_ =
        std::make_shared<platform::RecordingJavaHost>();
    qxtest::LogCapture logs_;
};

TEST_F(MMKVWrapperTest, EachOperationLogsThenCallsTheHelperWithTypedArguments) {
    host_->SetAnswer(kHelper, "GetFloat", 0.1f);
    host_->SetAnswer(kHelper, "GetDouble", 0.1);
    host_->SetAnswer(kHelper, "GetAllKeys", std::vector<std::string>{"a", "ü"});
    host_->SetAnswer(kHelper, "ContainsKey", 2);
    EXPECT_EQ(MMKVWrapper::GetFloat("f", 0.5f), 0.1f);
    EXPECT_EQ(MMKVWrapper::GetDouble("d", 0.25), 0.1);
    EXPECT_EQ(MMKVWrapper::GetAllKeys(), (std::vector<std::string>{"a", "ü"}));
    EXPECT_EQ(MMKVWrapper::ContainsKey("k"), 2);  // the int as it came
    MMKVWrapper::SetDouble("d", 0.1);
    MMKVWrapper::RemoveValuesForKeys(std::vector<std::string>{});
    MMKVWrapper::RemoveValuesWithTypesExtra(std::nullopt, std::vector<std::string>{"int"});

    // at(0) throws when the method was never called, which fails the test cleanly; the plain [0]
    // below relies on this check having passed first.
    auto args = [&](const char* method) { return host_->CallsTo(method).at(0).args; };
    EXPECT_EQ(args("GetFloat"), (std::vector<JavaArg>{std::string("f"), 0.5f}));
    EXPECT_EQ(host_->CallsTo("GetFloat")[0].resultType, JavaType::Float);
    EXPECT_EQ(args("SetDouble"), (std::vector<JavaArg>{std::string("d"), 0.1}));
    EXPECT_EQ(platform::TypeOf(args("SetDouble")[1]), JavaType::Double);
    // An empty array still makes the call, as one String[].
    EXPECT_EQ(args("RemoveValuesForKeys"), (std::vector<JavaArg>{std::vector<std::string>{}}));
    // A missing array crosses as a null that still carries its type, String[], and so stays
    // distinct from the empty array above.
    EXPECT_EQ(
        args("RemoveValuesWithTypesExtra"),
        (std::vector<JavaArg>{JavaNull{JavaType::StringArray}, std::vector<std::string>{"int"}}));
    // The getters log the caller's default (0.5), not the answer (0.1). An array is logged as its
    // type name and a null one as nothing, which leaves the two spaces in the last line.
    for (const char* line :
         {"MMKVWrapper : GetFloat f 0.5", "MMKVWrapper : GetDouble d 0.25",
          "MMKVWrapper : SetDouble d 0.1", "MMKVWrapper : GetAllKeys",
          "MMKVWrapper : ContainsKey k", "MMKVWrapper : RemoveValuesForKeys System.String[]",
          "MMKVWrapper : RemoveValuesWithTypesExtra  System.String[]"}) {
        EXPECT_TRUE(logs_.Contains(line)) << line;
    }
}

TEST_F(MMKVWrapperTest, UserFileDataForwardsBoolsAsIntsAndOpensItsFolder) {
    // Must be set before GetInstance, which appends its folder name to this path and passes the
    // result to Init.
    host_->SetAnswer("com.zarp.sdk.base.QXSDK", "GInPth", std::string("/data/files"));
    platform::Player player;
    auto* data = UserFileData::GetInstance();
    ASSERT_NE(data, nullptr);
    auto init = host_->CallsTo("Init");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].args, (std::vector<JavaArg>{std::string("/data/files/QXUserFileData"),
                                                  std::string("qxudkey")}));
    EXPECT_TRUE(logs_.Contains("MMKVWrapper : Init /data/files/QXUserFileData"));
    // The key goes to Init as its second argument, yet the log line names the folder alone.
    EXPECT_FALSE(logs_.Contains("qxudkey"));
    EXPECT_TRUE(MMKVWrapper::IsStoreOpen());

    // The recording host notes calls but stores nothing, so reading false after writing true is
    // expected. What counts is the conversion: true goes out as 1 and the default false as 0.
    data->SetBoolForKey("b", true, false);
    EXPECT_FALSE(data->GetBoolForKey("b"));  // the host's default 0
    EXPECT_EQ(host_->CallsTo("SetBool")[0].args, (std::vector<JavaArg>{std::string("b"), 1}));
    EXPECT_EQ(host_->CallsTo("GetBool")[0].args, (std::vector<JavaArg>{std::string("b"), 0}));
    data->RemoveValueForKey("k", "int");
    EXPECT_EQ(host_->CallsTo("RemoveValueWithType")[0].args,
              (std::vector<JavaArg>{std::string("k"), std::string("int")}));
}

TEST_F(MMKVWrapperTest, OffAndroidEveryCallRaises) {
    JavaBridge::SetAndroid(false);
    EXPECT_EQ(MMKVWrapper::getJavaClass(), nullptr);
    EXPECT_THROW(MMKVWrapper::GetInt("k", 0), platform::NullReferenceError);
    EXPECT_THROW(MMKVWrapper::SetStringExtra("k", "v"), platform::NullReferenceError);
    // The exception is raised before the host is reached, so no call is recorded.
    EXPECT_TRUE(host_->Calls().empty());
}

// The move of an older layout, on real files.
class MMKVRootMoveTest : public MMKVWrapperTest {
  protected:
    // The base SetUp is hidden by this override and must be called explicitly, or the host would
    // not be installed and the root folder's answer would never be used.
    void SetUp() override {
        MMKVWrapperTest::SetUp();
        host_->SetAnswer(kHelper, "GetMMKVRootDir", (dir_.path() / "root").string());
    }
    fs::path Old(const std::string& n) { return dir_.path() / "old" / n; }
    fs::path Root(const std::string& n) { return dir_.path() / "root" / n; }
    qxtest::TempDir dir_;
};

// mmkv.default becomes qxuserdata and its .crc file follows, both overwriting what the root held;
// the data and its checksum have to move as a pair. The backup file keeps its own name.
TEST_F(MMKVRootMoveTest, OldFilesReplaceTheRootsAndLeftoversAreRenamedOnlyIntoFreeNames) {
    qxtest::WriteFile(Old("mmkv.default"), "old data");
    qxtest::WriteFile(Old("mmkv.default.crc"), "old crc");
    qxtest::WriteFile(Old("qxuserdata_backup"), "backup");
    qxtest::WriteFile(Root("qxuserdata"), "root data");
    qxtest::WriteFile(Root("qxuserdata.crc"), "root crc");
    MMKVWrapper::FixMMKVRootDir((dir_.path() / "old").string());
    EXPECT_EQ(qxtest::ReadFile(Root("qxuserdata")), "old data");
    EXPECT_EQ(qxtest::ReadFile(Root("qxuserdata.crc")), "old crc");
    EXPECT_EQ(qxtest::ReadFile(Root("qxuserdata_backup")), "backup");
    EXPECT_FALSE(fs::exists(Old("mmkv.default")));
    EXPECT_TRUE(logs_.Contains("MMKVWrapper : FixMMKVRootDir " + (dir_.path() / "old").string()));
}

TEST_F(MMKVRootMoveTest, ALeftoverDefaultInTheRootIsRenamedOnlyWhenTheNameIsFree) {
    // No old folder is created here, so this also covers a move whose source does not exist.
    qxtest::WriteFile(Root("mmkv.default"), "leftover");
    MMKVWrapper::FixMMKVRootDir((dir_.path() / "old").string());
    EXPECT_EQ(qxtest::ReadFile(Root("qxuserdata")), "leftover");
    EXPECT_FALSE(fs::exists(Root("mmkv.default")));

    // Now qxuserdata is taken, so the leftover keeps its name. A leftover in the root never
    // overwrites, unlike a file coming from the old folder.
    qxtest::WriteFile(Root("mmkv.default"), "second");
    MMKVWrapper::FixMMKVRootDir((dir_.path() / "old").string());
    EXPECT_EQ(qxtest::ReadFile(Root("qxuserdata")), "leftover");
    EXPECT_EQ(qxtest::ReadFile(Root("mmkv.default")), "second");
}

TEST_F(MMKVRootMoveTest, TheMoveIsRefusedWhileTheStoreIsOpen) {
    qxtest::WriteFile(Old("mmkv.default"), "old data");
    qxtest::WriteFile(Root("qxuserdata"), "open store");
    // The recording host opens no real file; the call serves to set the wrapper's open mark, on
    // which the refusal depends.
    MMKVWrapper::Init(Root("").string(), "qxudkey");
    MMKVWrapper::FixMMKVRootDir((dir_.path() / "old").string());
    EXPECT_EQ(qxtest::ReadFile(Root("qxuserdata")), "open store");
    EXPECT_TRUE(fs::exists(Old("mmkv.default")));
    // The refusal comes before the helper is even asked for the root folder.
    EXPECT_TRUE(host_->CallsTo("GetMMKVRootDir").empty());

    // The refusal is an error line, written with the framework's log switch
    // off too, and names the folder that stayed.
    QXGFHelper::ShowLog = false;
    // Drops the lines logged so far, so that the count of exactly one below covers the second
    // refusal alone.
    logs_.Clear();
    MMKVWrapper::FixMMKVRootDir((dir_.path() / "old").string());
    auto lines = logs_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, platform::LogLevel::Error);
    EXPECT_NE(lines[0].text.find("FixMMKVRootDir refused"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find((dir_.path() / "old").string()), std::string::npos);
    EXPECT_TRUE(fs::exists(Old("mmkv.default")));
}

}  // namespace
