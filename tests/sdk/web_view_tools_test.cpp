/*
 * Drives the web-view component from both sides: calls made on it are checked as recorded Java
 * calls, and page messages sent to it are checked by the actions they run. Actions sit in a static
 * registry keyed by name, which is shared by all components and outlives them. The fixture
 * therefore empties it around each test.
 */
#include "sdk/web_view_tools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/java/null_reference_error.h"
#include "sdk/android_view_tools.h"
#include "sdk_test_util.h"

using platform::JavaArg;
using platform::RecordingJavaHost;
using PrivacyWebViewTools::WebViewTools;

namespace {

constexpr const char* kWebClass = "com.tolvane.privacywebtools.WebViewTools";

class WebViewToolsTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        WebViewTools::ClearJsInterfaceActions();
    }
    // Actions capture the fixture or a test's locals, so they are dropped before those captures
    // can be used again by a later test.
    void TearDown() override {
        WebViewTools::ClearJsInterfaceActions();
        SdkTest::TearDown();
    }

    // A web-view component two levels down: "UIRoot/Privacy/Web".
    platform::Ref<WebViewTools> MakeWebView() {
        auto root = platform::SceneObject::Create("UIRoot");
        auto mid = platform::SceneObject::Create("Privacy", root);
        auto web = platform::SceneObject::Create("Web", mid);
        return web->AddComponent<WebViewTools>();
    }

    // Registers an action that records what it received under `name`.
    void Record(const std::string& name) {
        // The name is captured by copy because the action runs after Record has returned.
        WebViewTools::RegistJsInterfaceAction(name, [this, name](std::optional<std::string> arg) {
            received.emplace_back(name, std::move(arg));
        });
    }

    // Holds one entry per action run, in order. nullopt means the message had no question mark, an
    // empty string that nothing followed it.
    std::vector<std::pair<std::string, std::optional<std::string>>> received;
};

}  // namespace

TEST_F(WebViewToolsTest, StartMakesTheJavaViewAddressedByTheFullPath) {
    auto web = MakeWebView();
    web->OpenPrivacyWeb("p", "1", "de", "https://x");  // before start: nothing
    web->CloseHtml();
    EXPECT_TRUE(host->Calls().empty());

    // The component starts on this first frame: it makes the Java view and registers its scene
    // path, which accounts for the first two recorded calls.
    player.Tick(0.02f);
    ASSERT_TRUE(web->viewTools);
    web->OpenPrivacyWeb("file:///privacy/index.html", "1", "zh-中文", "https://example.org/p");
    web->CloseHtml();

    const auto calls = host->Calls();
    // One construction and three instance calls. This must be an ASSERT, since the loop below
    // indexes up to calls[3].
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, RecordingJavaHost::CallKind::NewObject);
    EXPECT_EQ(calls[0].className, kWebClass);
    const auto object = calls[0].object;
    struct Expect {
        const char* method;
        std::vector<JavaArg> args;
    };
    const std::vector<Expect> expected = {
        {"registCallBackGameObjectName", {JavaArg(std::string("UIRoot/Privacy/Web"))}},
        {"openPrivacyWeb",
         {JavaArg(std::string("file:///privacy/index.html")), JavaArg(std::string("1")),
          JavaArg(std::string("zh-中文")), JavaArg(std::string("https://example.org/p"))}},
        {"closeHtml", {}},
    };
    // The index is shifted by one because calls[0] is the construction, so expected[0] is compared
    // with calls[1].
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].method);
        EXPECT_EQ(calls[i + 1].kind, RecordingJavaHost::CallKind::Instance);
        EXPECT_EQ(calls[i + 1].object, object);
        EXPECT_EQ(calls[i + 1].method, expected[i].method);
        EXPECT_EQ(calls[i + 1].args, expected[i].args);
        EXPECT_TRUE(calls[i + 1].attached);
    }
    // With an empty argument the path is that of the component's own object, the same text that
    // Java was given.
    EXPECT_EQ(web->getFullName({}), "UIRoot/Privacy/Web");
}

// SetUp turned Android on, so it is switched off here first. The constructor itself must throw.
TEST_F(WebViewToolsTest, OffAndroidTheViewCannotBeMade) {
    platform::JavaBridge::SetAndroid(false);
    EXPECT_THROW(PrivacyWebViewTools::AndroidViewTools("a/b"), platform::NullReferenceError);
}

TEST_F(WebViewToolsTest, OnJsCallSplitsAtTheFirstQuestionMark) {
    struct Row {
        const char* msg;
        const char* name;
        std::optional<std::string> arg;
    };
    const std::vector<Row> rows = {
        {"OpenEmail?x", "OpenEmail", std::string("x")},
        {"OpenEmail", "OpenEmail", std::nullopt},
        {"OpenEmail?", "OpenEmail", std::string()},
        {"Close?a?b", "Close", std::string("a?b")},
        {"?only-arg", "", std::string("only-arg")},
        {"Close?mail=ü@example.org&x=1", "Close", std::string("mail=ü@example.org&x=1")},
    };
    // The empty name is registered too, because "?only-arg" has nothing before its mark and looks
    // up "".
    for (const char* name : {"OpenEmail", "Close", ""}) Record(name);
    // No frame is ticked: running an action needs the registry but not the Java view.
    auto web = MakeWebView();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.msg);
        received.clear();
        web->OnJsCall(row.msg);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].first, row.name);
        EXPECT_EQ(received[0].second, row.arg);
    }
    received.clear();
    // A name without an action is ignored, with no exception.
    web->OnJsCall("Unknown?x");
    EXPECT_TRUE(received.empty());
}

TEST_F(WebViewToolsTest, PageMessagesReachTheComponentByItsPath) {
    Record("OpenEmail");
    Record(WebViewTools::OPEN_WEB_STATE);
    Record(WebViewTools::DELETE_PLAYER_DATA);
    auto web = MakeWebView();
    player.Tick(0.02f);

    // The path is taken from the recorded registration rather than written out, so the test fails
    // if the name given to Java does not lead back to the component.
    const auto registrations = host->CallsTo("registCallBackGameObjectName");
    ASSERT_EQ(registrations.size(), 1u);
    const std::string path = std::get<std::string>(registrations[0].args.at(0));
    EXPECT_TRUE(platform::SendMessage(path, "OnJsCall", "OpenEmail?x"));
    // The target is found by its text, so "OpenWebSate" must keep this spelling. The action name
    // in OPEN_WEB_STATE has the same one, as the expected list shows.
    EXPECT_TRUE(platform::SendMessage(path, "OpenWebSate", "1"));
    EXPECT_TRUE(platform::SendMessage(path, "DeletePlayerData", "uid-ü"));
    // Calling OpenEmail directly runs the same action as "OpenEmail?x" does through OnJsCall,
    // hence two entries under that name.
    EXPECT_TRUE(platform::SendMessage(path, "OpenEmail", "m"));
    const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
        {"OpenEmail", "x"},
        {"OpenWebSate", "1"},
        {"DeletePlayerData", "uid-ü"},
        {"OpenEmail", "m"},
    };
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(log.Contains("WebViewTools:open web state:1"));
    EXPECT_TRUE(log.Contains("WebViewTools:Delete Player Data:uid-ü"));
    EXPECT_TRUE(log.Contains("WebViewTools:openEmail:m"));

    // The fixed targets log even without an action.
    WebViewTools::ClearJsInterfaceActions();
    web->DeletePlayerData("none");
    EXPECT_TRUE(log.Contains("WebViewTools:Delete Player Data:none"));
}

// A name holds one action, not a list: "A?1" runs the second registration alone.
TEST_F(WebViewToolsTest, ALaterRegistrationReplacesTheEarlierOne) {
    std::vector<std::string> calls;
    WebViewTools::RegistJsInterfaceAction("A", [&](auto) { calls.push_back("first"); });
    WebViewTools::RegistJsInterfaceAction("A", [&](auto) { calls.push_back("second"); });
    MakeWebView()->OnJsCall("A?1");
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(WebViewToolsTest, AFailingActionIsLoggedWithTheFullWidthColon) {
    WebViewTools::RegistJsInterfaceAction("Boom",
                                          [](auto) { throw std::runtime_error("bad argument"); });
    auto web = MakeWebView();
    EXPECT_NO_THROW(web->OnJsCall("Boom?x"));
    // The escapes are the UTF-8 bytes of the full-width colon. The last one ends at W, which is no
    // hex digit; a text starting with A to F would be read as part of it.
    EXPECT_TRUE(log.Contains("WebViewTools\xEF\xBC\x9AWrong JS Msg [Boom?x]"));
}

TEST_F(WebViewToolsTest, AnActionOfADestroyedOwnerIsRemovedNotCalled) {
    auto owner = platform::SceneObject::Create("Dialog");
    int calls = 0;
    WebViewTools::RegistJsInterfaceAction(
        "OpenEmail", [&calls](auto) { ++calls; }, platform::Ref<platform::Object>(owner));
    auto web = MakeWebView();
    web->OnJsCall("OpenEmail?a");
    EXPECT_EQ(calls, 1);

    // No frame is ticked afterwards, so the owner must count as gone as soon as this returns. Both
    // routes below then skip the action, and its entry is dropped.
    platform::DestroyNow(owner);
    web->OnJsCall("OpenEmail?b");
    web->OpenEmail("c");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(WebViewTools::HasJsInterfaceAction("OpenEmail"));
}

TEST_F(WebViewToolsTest, AnActionMayReplaceItselfWhileItRuns) {
    std::vector<std::string> seen;
    // A capture too large to sit inside the function object, so that the
    // replaced function frees it.
    const std::string label(100, 'f');
    WebViewTools::RegistJsInterfaceAction("Step", [&seen, label](std::optional<std::string> arg) {
        // Replacing the running entry destroys the stored function; the call
        // runs from its own copy, so the captures stay valid.
        WebViewTools::RegistJsInterfaceAction("Step", [&seen](auto) { seen.push_back("next"); });
        // This must stay after the registration above: reading label earlier would not show that
        // the captures survive the replacement.
        seen.push_back(label.substr(0, 5) + ":" + arg.value_or("-"));
    });
    auto web = MakeWebView();
    web->OnJsCall("Step?1");
    // The first message gave "fffff:1" from the old action, and this one reaches the replacement,
    // which adds "next".
    web->OnJsCall("Step?2");
    EXPECT_EQ(seen, (std::vector<std::string>{"fffff:1", "next"}));
}
