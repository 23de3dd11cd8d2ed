#pragma once
// Typed values that cross the Java bridge: call arguments (String, int, long,
// float, boolean, String[], double, or a null String / String[]) and call
// results (void, int, long, double, String, float, String[]). Plain values;
// safe to copy between threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

// The Java type of an argument or of an expected result.
enum class JavaType { Void, Int, Long, Float, Double, Bool, String, StringArray };

// A null reference passed as an argument of a reference type (String or
// String[]), so that the Java side still sees which parameter type it fills.
struct JavaNull {
    JavaType type = JavaType::String;
    bool operator==(const JavaNull&) const = default;
};

// One argument, typed by the C++ value it came from.
using JavaArg = std::variant<std::string, int, long long, float, bool, std::vector<std::string>,
                             JavaNull, double>;

// One result; std::monostate stands for void.
using JavaResult = std::variant<std::monostate, int, long long, double, std::string, float,
                                std::vector<std::string>>;

// Identifies a Java object made by a host (0 is no object).
using JavaObjectId = std::int64_t;

// The Java type name ("String", "int", ...), for logs and messages.
std::string_view JavaTypeName(JavaType type);

// The Java type an argument carries.
JavaType TypeOf(const JavaArg& arg);

// The Java type a result carries.
JavaType TypeOf(const JavaResult& result);

// The default result of a type: nothing, 0, the empty text or the empty
// array. The arguments-only type boolean has no result form and gives nothing.
JavaResult DefaultResult(JavaType type);

// Turns a C++ value into its Java argument. Only the listed types are
// accepted, so that a text literal never decays into a boolean and a double is
// never silently narrowed to a float.
template <class T>
JavaArg ToJavaArg(T&& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return JavaArg(std::in_place_type<bool>, value);
    } else if constexpr (std::is_same_v<V, int>) {
        return JavaArg(std::in_place_type<int>, value);
    } else if constexpr (std::is_same_v<V, long long> || std::is_same_v<V, long>) {
        return JavaArg(std::in_place_type<long long>, static_cast<long long>(value));
    } else if constexpr (std::is_same_v<V, float>) {
        return JavaArg(std::in_place_type<float>, value);
    } else if constexpr (std::is_same_v<V, double>) {
        return JavaArg(std::in_place_type<double>, value);
    } else if constexpr (std::is_same_v<V, std::string>) {
        return JavaArg(std::in_place_type<std::string>, std::forward<T>(value));
    } else if constexpr (std::is_same_v<V, std::string_view>) {
        return JavaArg(std::in_place_type<std::string>, std::string(value));
    } else if constexpr (std::is_same_v<std::decay_t<T>, const char*> ||
                         std::is_same_v<std::decay_t<T>, char*>) {
        return JavaArg(std::in_place_type<std::string>, std::string(value));
    } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
        return JavaArg(std::in_place_type<std::vector<std::string>>, std::forward<T>(value));
    } else if constexpr (std::is_same_v<V, std::optional<std::vector<std::string>>>) {
        // An absent array travels as a null String[].
        if (!value) return JavaArg(JavaNull{JavaType::StringArray});
        return JavaArg(std::in_place_type<std::vector<std::string>>, *std::forward<T>(value));
    } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
        if (!value) return JavaArg(JavaNull{JavaType::String});
        return JavaArg(std::in_place_type<std::string>, *std::forward<T>(value));
    } else {
        static_assert(!sizeof(V*),
                      "Java arguments are text, int, long, float, double, bool, a text vector, "
                      "or an optional text or text vector (absent: null)");
    }
}

// The argument list of a call, in order.
template <class... Args>
std::vector<JavaArg> ToJavaArgs(Args&&... args) {
    std::vector<JavaArg> list;
    list.reserve(sizeof...(Args));
    (list.push_back(ToJavaArg(std::forward<Args>(args))), ...);
    return list;
}

// The expected result type of a C++ result type R.
template <class R>
constexpr JavaType ResultTypeOf() {
    if constexpr (std::is_void_v<R>) {
        return JavaType::Void;
    } else if constexpr (std::is_same_v<R, int>) {
        return JavaType::Int;
    } else if constexpr (std::is_same_v<R, long long>) {
        return JavaType::Long;
    } else if constexpr (std::is_same_v<R, double>) {
        return JavaType::Double;
    } else if constexpr (std::is_same_v<R, std::string>) {
        return JavaType::String;
    } else if constexpr (std::is_same_v<R, float>) {
        return JavaType::Float;
    } else if constexpr (std::is_same_v<R, std::vector<std::string>>) {
        return JavaType::StringArray;
    } else {
        static_assert(!sizeof(R*),
                      "Java results are void, int, long long, double, float, std::string or "
                      "std::vector<std::string>");
    }
}

}  // namespace platform

namespace platform {

// Raises JavaException for a host answer of the wrong type.
[[noreturn]] void ThrowResultTypeMismatch(std::string_view method, JavaType got, JavaType expected);

// The C++ value of a host's answer to a call of `method` that expects R.
template <class R>
R ResultAs(JavaResult&& result, std::string_view method) {
    if constexpr (std::is_void_v<R>) {
        (void)result;
        (void)method;
    } else {
        if (auto* value = std::get_if<R>(&result)) return std::move(*value);
        ThrowResultTypeMismatch(method, TypeOf(result), ResultTypeOf<R>());
    }
}

}  // namespace platform
