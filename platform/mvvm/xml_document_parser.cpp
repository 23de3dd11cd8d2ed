/*
 * Turns an XML document of named, typed entries into a table of std::any values in one pass
 * through expat. Parse shares a Reader with the callbacks: OnStart checks an element and notes its
 * name and type, OnText gathers characters, and OnEnd runs the type's converter and stores the
 * value. Converters throw on bad text; OnEnd records that as the parse's error, which Parse throws
 * once expat has returned, so a caller gets the whole table or an exception. Convert applies the
 * same converters to a single text.
 */
#include "platform/mvvm/xml_document_parser.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/mvvm/localized_values.h"

namespace platform::mvvm {

namespace {

using Error = std::runtime_error;

// The result is a view into the caller's characters, so it must not outlive them. Text that is all
// whitespace comes back empty, which the callers have to handle.
std::string_view Trim(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// Being noreturn lets callers end a branch with it and return nothing afterwards, as Boolean does.
[[noreturn]] void Bad(std::string_view type, std::string_view text) {
    throw Error("\"" + std::string(text) + "\" is not a valid " + std::string(type) + ".");
}

// Parses into the widest type of the same signedness, then checks the range of T, so nothing is
// cut off silently: "300" as a byte parses to 300, exceeds 255 and is refused.
template <class T>
T Integer(std::string_view type, std::string_view text) {
    auto t = Trim(text);
    // std::from_chars does not accept a leading plus sign, so it is dropped first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long wide = 0;
    unsigned long long uwide = 0;
    const char* end = t.data() + t.size();
    if constexpr (std::is_signed_v<T>) {
        auto r = std::from_chars(t.data(), end, wide);
        // The end pointer must reach the end of the text, or "12px" would pass as 12.
        if (t.empty() || r.ec != std::errc() || r.ptr != end ||
            wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max())
            Bad(type, text);
        return static_cast<T>(wide);
    } else {
        // For an unsigned type from_chars takes no minus sign, so "-1" is refused here and does
        // not wrap round.
        auto r = std::from_chars(t.data(), end, uwide);
        if (t.empty() || r.ec != std::errc() || r.ptr != end ||
            uwide > std::numeric_limits<T>::max())
            Bad(type, text);
        return static_cast<T>(uwide);
    }
}

template <class T>
T Real(std::string_view type, std::string_view text) {
    auto t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    T v{};
    const char* end = t.data() + t.size();
    auto r = std::from_chars(t.data(), end, v);
    // from_chars also reads "inf" and "nan"; the finite check keeps them out of the values.
    if (t.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) Bad(type, text);
    return v;
}

// Numbers separated by commas, optionally in parentheses.
std::vector<float> Floats(std::string_view type, std::string_view text, size_t count) {
    auto t = Trim(text);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    std::vector<float> out;
    while (true) {
        auto comma = t.find(',');
        // At the last number comma is npos, and substr then takes the rest. An empty piece fails
        // in Real, so "1,,2", "1,2," and an empty text are all refused.
        out.push_back(Real<float>(type, t.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        t.remove_prefix(comma + 1);
    }
    // The message quotes the whole text, as a wrong count cannot be pinned on one number.
    if (out.size() != count) Bad(type, text);
    return out;
}

bool Boolean(std::string_view text) {
    auto t = Trim(text);
    // Only the text is lowered, so word must be given in lower case. The cast to unsigned char is
    // needed because std::tolower is undefined for negative values other than EOF.
    auto is = [&](std::string_view word) {
        if (t.size() != word.size()) return false;
        for (size_t i = 0; i < t.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(t[i])) != word[i]) return false;
        return true;
    };
    if (is("true")) return true;
    if (is("false")) return false;
    Bad("boolean", text);
}

// One character: one UTF-8 sequence.
char32_t Character(std::string_view text) {
    // The text is not trimmed here, so a single space is a valid character.
    auto bad = [&]() -> char32_t { Bad("char", text); };
    if (text.empty()) return bad();
    auto b = static_cast<unsigned char>(text[0]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a continuation byte. The whole text must have exactly that length, which refuses a
    // second character.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || text.size() != len) return bad();
    // The mask keeps the lead byte's payload, and each further byte adds six bits. For the bytes
    // C3 A9, len is 2, C3 & 1F gives 3, and (3 << 6) | 29 gives E9, the code point of "é".
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c >> 6) != 2) return bad();
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

Decimal MakeDecimal(std::string_view text) {
    auto t = Trim(text);
    // Only one sign at the front is skipped; a sign further on, or an exponent, fails in the loop
    // below. This is stricter than Real, which would accept "1e5".
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    size_t digits = 0, points = 0;
    for (size_t j = i; j < t.size(); ++j) {
        if (t[j] == '.')
            ++points;
        else if (t[j] >= '0' && t[j] <= '9')
            ++digits;
        else
            Bad("decimal", text);
    }
    // The framework's decimal holds 28 to 29 significant digits.
    if (digits == 0 || digits > 29 || points > 1) Bad("decimal", text);
    // The trimmed text is kept with its sign and zeros, and Decimal compares by text, so "1.50"
    // and "1.5" have the same double but are not equal.
    return Decimal{std::string(t), Real<double>("decimal", t)};
}

DateTime MakeDateTime(std::string_view text) {
    auto t = Trim(text);
    // Reads n characters at a fixed position. The length check comes first, so a short text gives
    // the datetime error and not an out_of_range from substr.
    auto num = [&](size_t at, size_t n) {
        if (at + n > t.size()) Bad("datetime", text);
        return Integer<int>("datetime", t.substr(at, n));
    };
    auto sep = [&](size_t at, char c) {
        if (at >= t.size() || t[at] != c) Bad("datetime", text);
    };
    DateTime d;
    d.year = num(0, 4);
    sep(4, '-');
    d.month = num(5, 2);
    sep(7, '-');
    d.day = num(8, 2);
    // Three lengths are accepted: 10 for a date alone, 16 with hours and minutes, 19 with seconds.
    // Parts not given stay at zero, so "2024-02-29 10:30" has second 0.
    if (t.size() > 10) {
        if (t[10] != 'T' && t[10] != ' ') Bad("datetime", text);
        d.hour = num(11, 2);
        sep(13, ':');
        d.minute = num(14, 2);
        if (t.size() > 16) {
            sep(16, ':');
            d.second = num(17, 2);
            if (t.size() != 19) Bad("datetime", text);
        } else if (t.size() != 16) {
            Bad("datetime", text);
        }
    }
    // February is listed with its leap-year length, and the check below lowers it to 28 in other
    // years: "2023-02-29" is refused, "2024-02-29" passes. The month's range has to be tested
    // before the day, because it guards the index into this table.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > (d.month == 2 && !leap ? 28 : kDays[d.month - 1]) || d.hour > 23 || d.minute > 59 ||
        d.second > 59)
        Bad("datetime", text);
    return d;
}

Color MakeColor(std::string_view text) {
    auto t = Trim(text);
    if (!t.empty() && t[0] == '#') {
        if (t.size() != 7 && t.size() != 9) Bad("color", text);
        // Alpha starts at 1, so the short form is opaque: "#FF8000" fills three channels with 1,
        // about 0.502 and 0. The loop runs three times for 7 characters and four times for 9.
        float ch[4] = {0, 0, 0, 1};
        for (size_t i = 0; i * 2 + 1 < t.size(); ++i) {
            unsigned v = 0;
            auto part = t.substr(1 + i * 2, 2);
            auto r = std::from_chars(part.data(), part.data() + 2, v, 16);
            if (r.ec != std::errc() || r.ptr != part.data() + 2) Bad("color", text);
            ch[i] = static_cast<float>(v) / 255.0f;
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    // Without a "#", all four channels must be given, alpha included.
    auto f = Floats("color", text, 4);
    for (float c : f)
        if (c < 0 || c > 1) Bad("color", text);
    return {f[0], f[1], f[2], f[3]};
}

Version MakeVersion(std::string_view text) {
    auto t = Trim(text);
    std::vector<int> parts;
    while (true) {
        auto dot = t.find('.');
        auto part = t.substr(0, dot);
        // Integer would accept a sign, so a part that starts with one is turned down here. An
        // empty part catches "1..2" and a trailing dot.
        if (part.empty() || part.front() == '-' || part.front() == '+') Bad("version", text);
        parts.push_back(Integer<int>("version", part));
        if (dot == std::string_view::npos) break;
        t.remove_prefix(dot + 1);
    }
    if (parts.size() < 2 || parts.size() > 4) Bad("version", text);
    // Pads the parts not given with -1, the value Version uses for them: "1.2" becomes 1, 2, -1,
    // -1.
    parts.resize(4, -1);
    return {parts[0], parts[1], parts[2], parts[3]};
}

// One converter per type name: a single value, and a list of item texts.
struct Converter {
    std::function<std::any(std::string_view)> one;
    std::function<std::any(const std::vector<std::string>&)> many;
};

// Builds both forms from one function f. The any holds exactly T, or std::vector<T> for a list,
// and std::any_cast must name that same type. An empty list gives an empty vector, and one bad
// item throws, so no partial list comes out.
template <class T, class F>
Converter Make(F f) {
    return {[f](std::string_view s) { return std::any(T(f(s))); },
            [f](const std::vector<std::string>& items) {
                std::vector<T> out;
                out.reserve(items.size());
                for (auto& s : items) out.push_back(T(f(s)));
                return std::any(std::move(out));
            }};
}

// Built on the first call and constant from then on, so references into it stay valid until the
// program ends. std::less<> allows lookup by string_view without making a string. A type added
// here also gets its array form.
const std::map<std::string, Converter, std::less<>>& Converters() {
    static const std::map<std::string, Converter, std::less<>> table = [] {
        std::map<std::string, Converter, std::less<>> t;
        t["string"] = Make<std::string>([](std::string_view s) { return std::string(s); });
        t["boolean"] = Make<bool>(&Boolean);
        t["sbyte"] = Make<std::int8_t>([](auto s) { return Integer<std::int8_t>("sbyte", s); });
        t["byte"] = Make<std::uint8_t>([](auto s) { return Integer<std::uint8_t>("byte", s); });
        t["char"] = Make<char32_t>(&Character);
        t["short"] = Make<std::int16_t>([](auto s) { return Integer<std::int16_t>("short", s); });
        t["ushort"] =
            Make<std::uint16_t>([](auto s) { return Integer<std::uint16_t>("ushort", s); });
        t["int"] = Make<std::int32_t>([](auto s) { return Integer<std::int32_t>("int", s); });
        t["uint"] = Make<std::uint32_t>([](auto s) { return Integer<std::uint32_t>("uint", s); });
        t["long"] = Make<std::int64_t>([](auto s) { return Integer<std::int64_t>("long", s); });
        t["ulong"] = Make<std::uint64_t>([](auto s) { return Integer<std::uint64_t>("ulong", s); });
        t["float"] = Make<float>([](auto s) { return Real<float>("float", s); });
        t["double"] = Make<double>([](auto s) { return Real<double>("double", s); });
        t["decimal"] = Make<Decimal>(&MakeDecimal);
        t["datetime"] = Make<DateTime>(&MakeDateTime);
        t["vector2"] = Make<Vector2>([](auto s) {
            auto f = Floats("vector2", s, 2);
            return Vector2{f[0], f[1]};
        });
        t["vector3"] = Make<Vector3>([](auto s) {
            auto f = Floats("vector3", s, 3);
            return Vector3{f[0], f[1], f[2]};
        });
        t["vector4"] = Make<Vector4>([](auto s) {
            auto f = Floats("vector4", s, 4);
            return Vector4{f[0], f[1], f[2], f[3]};
        });
        t["color"] = Make<Color>(&MakeColor);
        t["rect"] = Make<Rect>([](auto s) {
            auto f = Floats("rect", s, 4);
            return Rect{f[0], f[1], f[2], f[3]};
        });
        t["version"] = Make<Version>(&MakeVersion);
        return t;
    }();
    return table;
}

const Converter& ConverterOf(std::string_view type) {
    auto it = Converters().find(type);
    if (it == Converters().end()) throw Error("The '" + std::string(type) + "' is not supported.");
    return it->second;
}

constexpr std::string_view kArraySuffix = "-array";

// The parse's state, shared with expat's callbacks.
struct Reader {
    XML_Parser parser = nullptr;
    LocalizedData out;
    std::string error;
    // How many elements are open: 1 inside the root, 2 inside an entry, 3 inside an array item.
    // OnStart raises it before its checks and OnEnd lowers it after its work, so both see the same
    // number for one element.
    int depth = 0;
    // The entry being read (depth 1).
    std::string key;
    std::string type;
    bool array = false;
    std::string text;
    std::vector<std::string> items;
    bool inItem = false;

    // Keeps the first message only. XML_FALSE makes the stop final, but expat can still deliver a
    // few callbacks after it, which is why the handlers for elements and text return early once
    // error is set.
    void Fail(std::string message) {
        if (error.empty()) error = std::move(message);
        XML_StopParser(parser, XML_FALSE);
    }
};

void OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& r = *static_cast<Reader*>(data);
    if (!r.error.empty()) return;
    std::string_view element(name);
    ++r.depth;
    if (r.depth == 1) {
        if (element != "resources") r.Fail("The root element is not \"resources\".");
        return;
    }
    if (r.depth == 2) {
        r.key.clear();
        bool named = false;
        // atts is a null-terminated list that alternates names and values, hence the step of two.
        // A separate flag is kept because an empty name is accepted; only a missing one fails.
        for (auto a = atts; a && *a; a += 2)
            if (std::string_view(a[0]) == "name") {
                r.key = a[1];
                named = true;
            }
        if (!named) return r.Fail("The attribute of name is null.");
        // The size test requires a type name before the suffix. "int-array" gives type "int" with
        // array set.
        r.array = element.size() > kArraySuffix.size() && element.ends_with(kArraySuffix);
        r.type = std::string(r.array ? element.substr(0, element.size() - kArraySuffix.size())
                                     : element);
        // Checked at the start tag, so an unknown type is reported before its content is read.
        if (!XmlDocumentParser::IsSupported(r.type))
            return r.Fail("The '" + r.type + "' is not supported.");
        r.text.clear();
        r.items.clear();
        return;
    }
    if (r.depth == 3 && r.array && element == "item") {
        r.inItem = true;
        r.text.clear();
        return;
    }
    r.Fail("Unexpected element \"" + std::string(element) + "\" in \"" + r.key + "\".");
}

void OnEnd(void* data, const XML_Char*) {
    auto& r = *static_cast<Reader*>(data);
    if (!r.error.empty()) return;
    // An exception must not travel through expat's C code, so it is turned into a recorded error
    // here. The key is added to help find the entry, as in: "x" is not a valid int. (speed)
    try {
        if (r.depth == 3) {
            // OnStart lets only array items get to depth 3, so the text is a complete item. An
            // empty item adds an empty string.
            r.items.push_back(std::move(r.text));
            r.text.clear();
            r.inItem = false;
        } else if (r.depth == 2) {
            auto& c = ConverterOf(r.type);
            // When a name occurs twice, the later entry replaces the earlier one, even if its type
            // differs.
            r.out.insert_or_assign(r.key, r.array ? c.many(r.items) : c.one(r.text));
        }
    } catch (const std::exception& e) {
        r.Fail(std::string(e.what()) + " (" + r.key + ")");
    }
    --r.depth;
}

// expat may split one run of text over several calls, so the pieces are appended and converted
// only at the end tag. Text outside a value, such as the indentation between items, is dropped.
void OnText(void* data, const XML_Char* s, int len) {
    auto& r = *static_cast<Reader*>(data);
    if (!r.error.empty()) return;
    if ((r.depth == 2 && !r.array) || (r.depth == 3 && r.inItem))
        r.text.append(s, static_cast<size_t>(len));
}

// Stopping at the declaration means a document cannot define entities of its own; the predefined
// ones such as &amp; still work.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Reader*>(data)->Fail("A document type declaration is not allowed.");
}

void OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
              const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<Reader*>(data)->Fail("An entity declaration is not allowed.");
}

}  // namespace

bool XmlDocumentParser::IsSupported(std::string_view typeName) {
    return Converters().contains(typeName);
}

std::any XmlDocumentParser::Convert(std::string_view typeName, std::string_view text) {
    return ConverterOf(typeName).one(text);
}

// The culture is not used: the values depend on the document alone.
LocalizedData XmlDocumentParser::Parse(std::string_view document, const CultureInfo&) {
    if (document.size() > maxDocumentBytes)
        throw Error("The document is larger than " + std::to_string(maxDocumentBytes) + " bytes.");
    // The owner frees the parser on every way out, including the throws below. Naming UTF-8 here
    // overrides an encoding the document declares.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> owner(XML_ParserCreate("UTF-8"),
                                                                       &XML_ParserFree);
    if (!owner) throw Error("The XML parser cannot be created.");
    Reader r;
    r.parser = owner.get();
    XML_SetUserData(r.parser, &r);
    XML_SetElementHandler(r.parser, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(r.parser, &OnText);
    XML_SetStartDoctypeDeclHandler(r.parser, &OnDoctype);
    XML_SetEntityDeclHandler(r.parser, &OnEntity);
    XML_SetParamEntityParsing(r.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // XML_TRUE marks this as the final piece, so a document that ends with open elements is an
    // error.
    auto status = XML_Parse(r.parser, document.data(), static_cast<int>(document.size()), XML_TRUE);
    // Has to come before the status check: after Fail, expat's own status only says that parsing
    // was aborted, and the recorded message gives the cause.
    if (!r.error.empty()) throw Error(r.error);
    if (status != XML_STATUS_OK)
        throw Error(std::string("Malformed XML at line ") +
                    std::to_string(XML_GetCurrentLineNumber(r.parser)) + ": " +
                    XML_ErrorString(XML_GetErrorCode(r.parser)));
    // A member of a local is not moved by itself on return; without std::move the table would be
    // copied.
    return std::move(r.out);
}

}  // namespace platform::mvvm
