// Hostile texts for the parsing model: nothing but commas, nesting far past
// the limit. Such a text is read or refused for about what its bytes cost,
// never for what its commas or brackets would suggest. The memory a parse
// takes is measured by counting this program's allocations on the test's own
// thread while a meter runs.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "core/json_parsing_object.h"

namespace {

thread_local bool metering = false;
thread_local long long liveBytes = 0;
thread_local long long peakBytes = 0;

void* Allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    if (metering) {
        liveBytes += static_cast<long long>(malloc_usable_size(p));
        peakBytes = std::max(peakBytes, liveBytes);
    }
    return p;
}

void Release(void* p) noexcept {
    if (p != nullptr && metering) liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
// Every form that is not over-aligned is replaced, so that no block is made by
// one allocator and freed by another.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace {

using Json::JsonObject;
using Json::JsonProperty;
using Json::JsonPropertyType;
using QXGameFramework::Json::detail::SetDirectReading;

const std::string kTooDeep = "Json嵌套层数超过上限，无法解析!";

// The most this thread held at once, beyond what it held at the start, while
// `work` ran.
template <class F>
long long PeakBytes(F&& work) {
    liveBytes = 0;
    peakBytes = 0;
    metering = true;
    try {
        work();
    } catch (...) {
        metering = false;
        throw;
    }
    metering = false;
    return peakBytes;
}

// The error text a parse raised, or "" when it read the text.
template <class F>
std::string Refusal(F&& parse) {
    try {
        parse();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

class JsonHostileTextTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { SetDirectReading(GetParam()); }
    void TearDown() override { SetDirectReading(true); }
};

std::string Commas(size_t n) {
    return std::string(n, ',');
}

TEST_P(JsonHostileTextTest, CommasReserveNothing) {
    const size_t n = 200000;
    struct Case {
        std::string text;
        bool asObject;
    };
    const Case cases[] = {
        {"{" + Commas(n) + "}", true},          {"[" + Commas(n) + "]", false},
        {"{\"a\": [" + Commas(n) + "]}", true}, {"{\"a\": 1" + Commas(n) + "}", true},
        {"{\"a\": {" + Commas(n) + "}}", true}, {"[{" + Commas(n) + "}, 1]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        const long long peak = PeakBytes([&] {
            if (c.asObject) {
                JsonObject object(c.text);
            } else {
                JsonProperty property(c.text);
            }
        });
        // A comma holds no member: what is reserved for them is nothing
        // next to the text itself.
        EXPECT_LT(peak, static_cast<long long>(c.text.size()));
    }
    JsonProperty items("[" + Commas(n) + "]");
    EXPECT_EQ(items.Type(), JsonPropertyType::Array);
    EXPECT_EQ(items.Count(), 0);
    JsonObject nested("{\"a\": [" + Commas(n) + "], \"b\": 2}");
    EXPECT_EQ(nested.Get("a")->Count(), 0);
    EXPECT_EQ(nested.Get("b")->Number(), 2);
}

TEST_P(JsonHostileTextTest, NestingPastTheLimitIsRefusedInOneWalk) {
    const size_t n = 50000;
    std::string brackets = std::string(n, '[') + std::string(n, ']');
    std::string objects;
    for (size_t i = 0; i < n; ++i) objects += "{\"a\":";
    objects += "1" + std::string(n, '}');
    std::string mixed;
    for (size_t i = 0; i < n; ++i) mixed += i % 2 ? "{\"k\": " : "[1, ";
    mixed += "2";
    for (size_t i = n; i-- > 0;) mixed += i % 2 ? "}" : "]";
    // A deep text whose end does not close: refused as deep all the same.
    std::string unclosed = std::string(n, '[') + "]";

    for (const std::string* text : {&brackets, &objects, &mixed, &unclosed}) {
        SCOPED_TRACE(text->substr(0, 12));
        std::string error;
        const long long peak =
            PeakBytes([&] { error = Refusal([&] { JsonProperty property(*text); }); });
        EXPECT_EQ(error, kTooDeep);
        // Every level walking the text again with its own stack of closers
        // would take hundreds of times the text.
        EXPECT_LT(peak, static_cast<long long>(text->size()));
        if (text->front() == '{') {
            EXPECT_EQ(Refusal([&] { JsonObject object(*text); }), kTooDeep);
        }
    }
}

TEST_P(JsonHostileTextTest, BracketsInsideStringsAreNoNesting) {
    const std::string deep(20000, '[');
    JsonObject object("{\"a\": \"" + deep + "\", \"b\": [\"" + deep + "\", ['" + deep + "']]}");
    EXPECT_EQ(object.Get("a")->Value(), deep);
    EXPECT_EQ(object.Get("b")->Get(0)->Value(), deep);
    EXPECT_EQ(object.Get("b")->Get(1)->Get(0)->Value(), deep);
    JsonProperty list("[\"" + deep + "\", [\"" + deep + "\"]]");
    EXPECT_EQ(list.Get(1)->Get(0)->Value(), deep);
    // Right at the limit the text still reads.
    const int limit = JsonProperty::kMaxDepth;
    std::string atLimit = std::string(limit, '[') + "'x'" + std::string(limit, ']');
    EXPECT_EQ(Refusal([&] { JsonProperty p(atLimit); }), "");
    EXPECT_EQ(Refusal([&] { JsonProperty p("[" + atLimit + "]"); }), kTooDeep);
}

INSTANTIATE_TEST_SUITE_P(BothReaders, JsonHostileTextTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Direct") : std::string("Scanners");
                         });

}  // namespace
