#include "platform/java/java_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <thread>

#include "platform/engine/log.h"
#include "platform/java/java_exception.h"
#include "platform/java/java_vm.h"
#include "platform/java/recording_java_host.h"

namespace {

using platform::JavaArg;
using platform::JavaBridge;
using platform::JavaException;
using platform::JavaResult;
using platform::JavaType;
using platform::RecordingJavaHost;

constexpr const char* kSdk = "com.zarp.sdk.base.QXSDK";
constexpr const char* kWebView = "com.tolvane.privacywebtools.WebViewTools";

class JavaBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        JavaBridge::Reset();
        host = std::make_shared<RecordingJavaHost>();
        JavaBridge::InstallHost(host);
        JavaBridge::SetAndroid(true);
    }
    void TearDown() override { JavaBridge::Reset(); }

    std::shared_ptr<RecordingJavaHost> host;
};

TEST_F(JavaBridgeTest, OffAndroidThereIsNoHandleAndEveryCallRaises) {
    JavaBridge::SetAndroid(false);
    auto before = platform::JavaVM::AttachCount();

    auto cls = JavaBridge::GetClass(kSdk);
    EXPECT_EQ(cls, nullptr);
    EXPECT_EQ(JavaBridge::NewObject(kWebView), nullptr);
    try {
        platform::Deref(cls).CallStatic<std::string>("GInPth");
        FAIL() << "a call through no handle must raise";
    } catch (const platform::NullReferenceError& e) {
        EXPECT_STREQ(e.what(), "Object reference not set to an instance of an object");
    }
    EXPECT_THROW(platform::Deref(JavaBridge::NewObject(kWebView)).Call("closeHtml"),
                 platform::NullReferenceError);
    EXPECT_TRUE(host->Calls().empty());
    EXPECT_EQ(platform::JavaVM::AttachCount(), before);
}

TEST_F(JavaBridgeTest, EveryGetterCallAttachesItsThreadAndTheHostSeesIt) {
    std::thread::id workerId;
    std::uint64_t attachesBefore = 99, attachesAfter = 0;
    bool attachedBefore = true;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        attachesBefore = platform::JavaVM::AttachCount();
        attachedBefore = platform::JavaVM::IsCurrentThreadAttached();
        for (int i = 0; i < 3; ++i) {
            platform::Deref(JavaBridge::GetClass(kSdk)).CallStatic<std::string>("gDID");
        }
        attachesAfter = platform::JavaVM::AttachCount();
    });
    worker.join();

    EXPECT_EQ(attachesBefore, 0u);
    EXPECT_FALSE(attachedBefore);
    EXPECT_EQ(attachesAfter, 3u);
    auto calls = host->CallsTo("gDID");
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.thread, workerId);
        EXPECT_TRUE(call.attached);
    }

    // A handle carried to a thread that never ran the getter is recorded as
    // unattached, so tests of wrappers can tell whether they used the getter.
    auto cls = JavaBridge::GetClass(kSdk);
    std::thread([&] { cls->CallStatic("rfNTm"); }).join();
    ASSERT_EQ(host->CallsTo("rfNTm").size(), 1u);
    EXPECT_FALSE(host->CallsTo("rfNTm")[0].attached);
}

// FindClass takes a while, so that first users really overlap.
class SlowLookupHost : public RecordingJavaHost {
  public:
    void FindClass(const std::string& className) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RecordingJavaHost::FindClass(className);
    }
};

TEST_F(JavaBridgeTest, HandleIsMadeOnceWhenEightThreadsAskFirst) {
    auto slow = std::make_shared<SlowLookupHost>();
    JavaBridge::InstallHost(slow);
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::shared_ptr<platform::JavaClass>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            handles[i] = JavaBridge::GetClass(kSdk);
        });
    }
    for (auto& t : threads) t.join();

    EXPECT_EQ(slow->ClassLookups(kSdk), 1u);
    ASSERT_NE(handles[0], nullptr);
    for (const auto& h : handles) EXPECT_EQ(h, handles[0]);
    EXPECT_EQ(handles[0]->Name(), kSdk);
    auto other = JavaBridge::GetClass("com.tolvane.tools.TolvaneTools");
    EXPECT_NE(other, handles[0]);
    EXPECT_EQ(JavaBridge::GetClass(kSdk), handles[0]);
    EXPECT_EQ(slow->ClassLookups(kSdk), 1u);
}

TEST_F(JavaBridgeTest, AMissingClassRaisesAndIsLookedUpAgainNextTime) {
    host->SetMissingClass("com.example.Missing");
    EXPECT_THROW(JavaBridge::GetClass("com.example.Missing"), JavaException);
    EXPECT_THROW(JavaBridge::GetClass("com.example.Missing"), JavaException);
    EXPECT_EQ(host->ClassLookups("com.example.Missing"), 2u);
}

TEST_F(JavaBridgeTest, ArgumentsArriveTypedByTheirCppValues) {
    auto cls = JavaBridge::GetClass(kSdk);
    const char* literal = "lit";
    cls->CallStatic("m", std::string("s"), literal, std::string_view("sv"), 7, 8LL, 9L, 1.5f, true,
                    std::vector<std::string>{"a", "b"});

    auto calls = host->CallsTo("m");
    ASSERT_EQ(calls.size(), 1u);
    const auto& args = calls[0].args;
    const std::vector<JavaType> types = {JavaType::String, JavaType::String, JavaType::String,
                                         JavaType::Int,    JavaType::Long,   JavaType::Long,
                                         JavaType::Float,  JavaType::Bool,   JavaType::StringArray};
    ASSERT_EQ(args.size(), types.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(platform::TypeOf(args[i]), types[i]) << "argument " << i;
    }
    EXPECT_EQ(std::get<std::string>(args[0]), "s");
    EXPECT_EQ(std::get<std::string>(args[1]), "lit");
    EXPECT_EQ(std::get<std::string>(args[2]), "sv");
    EXPECT_EQ(std::get<int>(args[3]), 7);
    EXPECT_EQ(std::get<long long>(args[4]), 8);
    EXPECT_EQ(std::get<long long>(args[5]), 9);
    EXPECT_EQ(std::get<float>(args[6]), 1.5f);
    EXPECT_EQ(std::get<bool>(args[7]), true);
    EXPECT_EQ(std::get<std::vector<std::string>>(args[8]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(calls[0].className, kSdk);
    EXPECT_EQ(calls[0].kind, RecordingJavaHost::CallKind::Static);
}

TEST_F(JavaBridgeTest, ResultsComeBackAsTheRequestedTypeOrDefaults) {
    host->SetAnswer(kSdk, "i", 42);
    host->SetAnswer(kSdk, "l", 1LL << 40);
    host->SetAnswer(kSdk, "d", 2.5);
    host->SetAnswer(kSdk, "s", std::string("text"));
    auto cls = JavaBridge::GetClass(kSdk);
    EXPECT_EQ(cls->CallStatic<int>("i"), 42);
    EXPECT_EQ(cls->CallStatic<long long>("l"), 1LL << 40);
    EXPECT_EQ(cls->CallStatic<double>("d"), 2.5);
    EXPECT_EQ(cls->CallStatic<std::string>("s"), "text");
    EXPECT_EQ(host->CallsTo("l")[0].resultType, JavaType::Long);
    // Unscripted methods answer their type's default.
    EXPECT_EQ(cls->CallStatic<int>("unknownInt"), 0);
    EXPECT_EQ(cls->CallStatic<std::string>("unknownText"), "");
    EXPECT_EQ(host->CallsTo("unknownText")[0].resultType, JavaType::String);
    // An answer of another type is a failure, not a silent conversion.
    EXPECT_THROW(cls->CallStatic<std::string>("i"), JavaException);
}

TEST_F(JavaBridgeTest, BoolResultIsTrueOnlyWhenTheIntIsOne) {
    const struct {
        int value;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    auto cls = JavaBridge::GetClass(kSdk);
    for (const auto& c : cases) {
        host->SetAnswer(kSdk, "iNCn", c.value);
        EXPECT_EQ(cls->CallStaticBool("iNCn"), c.expected) << "int result " << c.value;
    }
}

TEST_F(JavaBridgeTest, JavaSideFailuresReachTheCallerAsJavaException) {
    host->SetException(kSdk, "boom", "java.lang.IllegalStateException: not ready");
    auto cls = JavaBridge::GetClass(kSdk);
    try {
        cls->CallStatic<int>("boom");
        FAIL() << "expected a JavaException";
    } catch (const JavaException& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: not ready");
    }

    host->SetStrict(true);
    EXPECT_THROW(cls->CallStatic("noSuchMethod"), JavaException);

    // Whatever else a host throws is a Java-side failure for the caller too.
    host->SetHandler(kSdk, "odd", [](const RecordingJavaHost::Call&) -> JavaResult {
        throw std::runtime_error("host broke");
    });
    EXPECT_THROW(cls->CallStatic("odd"), JavaException);

    // On Android without a host there is nobody to answer.
    JavaBridge::InstallHost(nullptr);
    EXPECT_THROW(cls->CallStatic("gDID"), JavaException);
}

TEST_F(JavaBridgeTest, ObjectsAreMadeWithoutArgumentsAndCalledByInstance) {
    auto first = JavaBridge::NewObject(kWebView);
    auto second = JavaBridge::NewObject(kWebView);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->Id(), second->Id());

    bool attached = false;
    std::thread([&] {
        first->Call("registCallBackGameObjectName", "Canvas/Privacy");
        attached = platform::JavaVM::IsCurrentThreadAttached();
    }).join();
    EXPECT_TRUE(attached);

    auto calls = host->CallsTo("registCallBackGameObjectName");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, RecordingJavaHost::CallKind::Instance);
    EXPECT_EQ(calls[0].className, kWebView);
    EXPECT_EQ(calls[0].object, first->Id());
    EXPECT_TRUE(calls[0].attached);
    EXPECT_EQ(std::get<std::string>(calls[0].args.at(0)), "Canvas/Privacy");

    host->SetAnswer(kWebView, "isOpen", 1);
    EXPECT_TRUE(second->CallBool("isOpen"));
}

TEST_F(JavaBridgeTest, HostsDeliverCallbacksThroughTheMessageSink) {
    std::vector<std::string> got;
    JavaBridge::SetMessageSink([&](std::string object, std::string method, std::string text) {
        got = {object, method, text};
    });
    // A host answering a subscription calls back, as the SDK does later.
    host->SetHandler(kSdk, "sbUCBFns", [](const RecordingJavaHost::Call& call) -> JavaResult {
        JavaBridge::SendMessage(std::get<std::string>(call.args.at(1)),
                                std::get<std::string>(call.args.at(2)), "payload##1");
        return std::monostate{};
    });
    JavaBridge::GetClass(kSdk)->CallStatic("sbUCBFns", 3, "SDKReceiver", "OnEvent");
    EXPECT_EQ(got, (std::vector<std::string>{"SDKReceiver", "OnEvent", "payload##1"}));

    JavaBridge::SetMessageSink(nullptr);
    EXPECT_FALSE(JavaBridge::SendMessage("SDKReceiver", "OnEvent", "lost"));
}

}  // namespace
