#pragma once
// Table rows of the wrapper tests: the one call a wrapper must make on the
// recording host and the result it must give.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sdk_test_util.h"

namespace sdktest {

using platform::JavaArg;
using platform::JavaResult;
using platform::JavaType;
using platform::RecordingJavaHost;

// One wrapper: the call it must make and what it must return.
struct WrapperRow {
    const char* name;
    const char* className;
    const char* method;
    std::vector<JavaArg> args;
    JavaType resultType;
    JavaResult answer;                 // scripted Java answer
    std::function<JavaResult()> call;  // runs the wrapper (bool as 1/0)
    JavaResult expected;
};

class QXSDKWrapperTest : public SdkTest {
  protected:
    void Check(const std::vector<WrapperRow>& rows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            host->Clear();
            if (row.resultType != JavaType::Void)
                host->SetAnswer(row.className, row.method, row.answer);
            JavaResult got = row.call();
            EXPECT_EQ(got, row.expected);
            auto calls = host->Calls();
            std::vector<RecordingJavaHost::Call> made;
            for (auto& c : calls)
                if (c.kind == RecordingJavaHost::CallKind::Static) made.push_back(c);
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0].className, row.className);
            EXPECT_EQ(made[0].method, row.method);
            EXPECT_EQ(made[0].args, row.args);
            EXPECT_EQ(made[0].resultType, row.resultType);
            EXPECT_TRUE(made[0].attached);
        }
    }
};

// Row builders. A void call, a call whose answer passes through, and a bool
// call whose Java int answer is mapped.
inline WrapperRow VoidRow(const char* name, const char* method, std::vector<platform::JavaArg> args,
                          std::function<void()> call) {
    return {name,
            kSdk,
            method,
            std::move(args),
            platform::JavaType::Void,
            {},
            [call] {
                call();
                return platform::JavaResult();
            },
            {}};
}

template <class R>
WrapperRow ResultRow(const char* name, const char* method, std::vector<platform::JavaArg> args,
                     R answer, std::function<R()> call) {
    return {name,
            kSdk,
            method,
            std::move(args),
            platform::ResultTypeOf<R>(),
            platform::JavaResult(answer),
            [call] { return platform::JavaResult(call()); },
            platform::JavaResult(answer)};
}

inline WrapperRow BoolRow(const char* name, const char* method, int answer,
                          std::function<bool()> call, bool expected) {
    return {name,
            kSdk,
            method,
            {},
            platform::JavaType::Int,
            platform::JavaResult(answer),
            [call] { return platform::JavaResult(call() ? 1 : 0); },
            platform::JavaResult(expected ? 1 : 0)};
}

}  // namespace sdktest
