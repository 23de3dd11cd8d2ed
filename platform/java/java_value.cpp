/*
 * Maps the alternatives of the argument and result variants to Java types, supplies default
 * results, and raises the error for a mistyped answer. Both TypeOf overloads look up a table by
 * the variant's active index, so each table must change together with its variant in the header.
 * ResultAs calls ThrowResultTypeMismatch when an answer holds another alternative than the one its
 * caller expects.
 */
#include "platform/java/java_value.h"

namespace platform {

std::string_view JavaTypeName(JavaType type) {
    switch (type) {
        case JavaType::Void:
            return "void";
        case JavaType::Int:
            return "int";
        case JavaType::Long:
            return "long";
        case JavaType::Float:
            return "float";
        case JavaType::Double:
            return "double";
        case JavaType::Bool:
            return "boolean";
        case JavaType::String:
            return "String";
        case JavaType::StringArray:
            return "String[]";
    }
    return "?";
}

JavaType TypeOf(const JavaArg& arg) {
    // A null carries its own type, which must win over the table: JavaNull{StringArray} gives
    // StringArray, while its slot, index 6, says String.
    if (auto* null = std::get_if<JavaNull>(&arg)) return null->type;
    static constexpr JavaType kTypes[] = {JavaType::String, JavaType::Int,   JavaType::Long,
                                          JavaType::Float,  JavaType::Bool,  JavaType::StringArray,
                                          JavaType::String, JavaType::Double};
    return kTypes[arg.index()];
}

JavaType TypeOf(const JavaResult& result) {
    // This is JavaResult's order, not JavaArg's: index 3 means Double here and Float above.
    static constexpr JavaType kTypes[] = {JavaType::Void,       JavaType::Int,    JavaType::Long,
                                          JavaType::Double,     JavaType::String, JavaType::Float,
                                          JavaType::StringArray};
    return kTypes[result.index()];
}

JavaResult DefaultResult(JavaType type) {
    switch (type) {
        case JavaType::Int:
            return 0;
        case JavaType::Long:
            // The literal picks the alternative. A plain 0 would be stored as int, and
            // ResultAs<long long> would then throw.
            return 0LL;
        case JavaType::Double:
            return 0.0;
        case JavaType::String:
            return std::string();
        case JavaType::Float:
            return 0.0f;
        case JavaType::StringArray:
            return std::vector<std::string>();
        default:
            return std::monostate{};
    }
}

}  // namespace platform

#include "platform/java/java_exception.h"

namespace platform {

void ThrowResultTypeMismatch(std::string_view method, JavaType got, JavaType expected) {
    throw JavaException("Java method " + std::string(method) + " returned " +
                        std::string(JavaTypeName(got)) + ", expected " +
                        std::string(JavaTypeName(expected)));
}

}  // namespace platform
