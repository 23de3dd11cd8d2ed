#pragma once
// JsonModelObject / JsonModelProperty: the one implementation behind both JSON
// object models. The writer model (QXGameFramework::Json, core/json_object.h)
// and the parsing model (::Json, core/json_parsing_object.h) are the two
// instantiations of these templates; the parsing model adds the lenient text
// scanner and the read accessors, which are constrained to it.
//
// An object keeps its properties in the order their names were first added;
// names compare without regard to letter case, and setting an existing name
// replaces its value in place. Values are owned (copying deep-copies); a
// property returned by Get() or Add() stays at its address until it is removed
// or its object or list is replaced (Add() items: until the next Add()).
//
// Written text is always valid JSON: names and strings are escaped (ill-formed
// UTF-8 becomes U+FFFD), and a NaN or infinite number is written as null.
//
// Reading: a text whose brackets match and whose strings close is read in one
// pass straight into its values; any other text goes through the lenient
// scanners. Both give the same values and errors for every text.
//
// Threading: none; one thread at a time builds, reads and writes an object.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/json_text.h"

namespace QXGameFramework::Json {

enum class JsonPropertyType { String = 0, Object = 1, Array = 2, Number = 3, Bool = 4, Null = 5 };

// Raised by operations that do not apply to a property's kind (Add on a
// non-array, a named set on a non-object).
class JsonNotSupportedError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

namespace detail {

inline constexpr std::string_view kBadArgumentType = "错误的参数类型!";

// Model tags. The writer reads other types' text forms in any number style;
// the parsing model in float style.
struct WriterModel {
    static constexpr bool kParses = false;
    static constexpr JsonText::NumberStyle kNumberStyle = JsonText::NumberStyle::Any;
};
struct ParsingModel {
    static constexpr bool kParses = true;
    static constexpr JsonText::NumberStyle kNumberStyle = JsonText::NumberStyle::Float;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Character types are not numbers: their text form is a letter.
template <class T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <class Model>
class JsonModelObject;

// One-pass reader of well-formed texts (core/json_model.cpp); the scanners
// stay the reference for everything else.
template <class Model>
class DirectScanner;

// Whether the parsing model tries the one-pass reader before the scanners
// (on by default). Tests turn it off to compare both readings of a text.
void SetDirectReading(bool enabled);
bool DirectReading();

template <class Model>
class JsonModelProperty {
  public:
    using ObjectType = JsonModelObject<Model>;
    using List = std::vector<JsonModelProperty>;
    // The value as GetValue() gives it: absent (Null), text, object, list,
    // number or bool. Pointers refer into this property.
    using AnyValue =
        std::variant<std::monostate, std::string, const ObjectType*, const List*, double, bool>;

    // Deepest nesting of objects and arrays the scanner reads.
    static constexpr int kMaxDepth = 512;

    // A Null value.
    JsonModelProperty() = default;
    // A value set with SetValue. In the parsing model a text (std::string,
    // std::string_view, const char*) is parsed with Parse instead.
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, JsonModelProperty>) explicit JsonModelProperty(
        T&& value) {
        if constexpr (Model::kParses && std::is_convertible_v<T, std::string_view> &&
                      !std::is_same_v<std::remove_cvref_t<T>, std::nullptr_t>) {
            if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
                if (value == nullptr) return;  // absent text: Null
            }
            Parse(std::string_view(value));
        } else {
            SetValue(std::forward<T>(value));
        }
    }
    // Parsing model: the text parsed with ForceParseString when isForceString.
    JsonModelProperty(std::string_view jsonString, bool isForceString) requires Model::kParses;

    JsonModelProperty(const JsonModelProperty& other);
    JsonModelProperty(JsonModelProperty&& other) noexcept;
    JsonModelProperty& operator=(const JsonModelProperty& other);
    JsonModelProperty& operator=(JsonModelProperty&& other) noexcept;
    ~JsonModelProperty();

    // Absent (nullptr, nullopt, a null const char*) -> Null; text -> String;
    // a List -> Array; an object -> Object; bool -> Bool; other numbers ->
    // Number (a float by its shortest text form, so 0.1f is written 0.1). Any other type's text
    // form (ToString() or operator<<) is read as a number; characters, enumerations and texts that
    // do not read as a number raise std::invalid_argument "错误的参数类型!".
    template <class T>
    void SetValue(T&& value);

    // Appends a new item made from value with SetValue and returns it; only
    // for an Array or Null property, which becomes an Array. Other kinds
    // raise JsonNotSupportedError.
    template <class T>
    JsonModelProperty& Add(T&& value) {
        CheckCanAdd();
        JsonModelProperty item;
        item.SetValue(std::forward<T>(value));
        return AppendItem(std::move(item));
    }

    std::string ToString() const;
    std::string ToString(std::string_view /*format*/) const { return ToString(); }
    void AppendText(std::string& out) const;

    // ---- parsing model ----

    // Reads the text as a value: [..] array, {..} object, quoted string,
    // true/false, null, a number, or else the text itself as a String.
    void Parse(std::string_view jsonString) requires Model::kParses;
    // The same, but numbers stay strings.
    void ForceParseString(std::string_view jsonString) requires Model::kParses;

    // Array: the item at index, nullptr past the end; other kinds: this
    // property for index 0, nullptr otherwise. A negative index raises
    // std::out_of_range.
    JsonModelProperty* Get(int index) requires Model::kParses;
    const JsonModelProperty* Get(int index) const requires Model::kParses;
    // Object: its named property or nullptr; nullptr for other kinds.
    JsonModelProperty* Get(std::string_view propertyName) requires Model::kParses;
    const JsonModelProperty* Get(std::string_view propertyName) const requires Model::kParses;
    // Object: sets the named property; other kinds raise JsonNotSupportedError.
    void Set(std::string_view propertyName, JsonModelProperty value) requires Model::kParses;

    ObjectType* Object() requires Model::kParses;
    const ObjectType* Object() const requires Model::kParses;
    // String: its text; Bool: True or False; Number: its text form.
    std::optional<std::string> Value() const requires Model::kParses;
    bool IsTrue() const requires Model::kParses { return _type == JsonPropertyType::Bool && _bool; }
    // Array: its items (nullopt without a list); other kinds: this property.
    std::optional<std::span<const JsonModelProperty>> Items() const requires Model::kParses;
    double Number() const requires Model::kParses {
        return _type == JsonPropertyType::Number ? _number
                                                 : std::numeric_limits<double>::quiet_NaN();
    }
    // Array: its item count; every other kind: 1.
    int Count() const requires Model::kParses;
    JsonPropertyType Type() const requires Model::kParses { return _type; }
    AnyValue GetValue() const requires Model::kParses;
    // A typed read: text from a String, bool from a Bool, numbers from a
    // Number (integers only when the value is whole and in range), an object
    // or list copy; nullopt when the kind does not fit.
    template <class T>
    std::optional<T> GetValue() const requires Model::kParses;
    // Makes the property Null and drops its text, object and list.
    void Clear() requires Model::kParses;

  private:
    friend class JsonModelObject<Model>;
    friend class DirectScanner<Model>;

    void SetString(std::string text) {
        _type = JsonPropertyType::String;
        _value = std::move(text);
    }
    void SetList(List list) {
        _type = JsonPropertyType::Array;
        _list = std::move(list);
        _hasList = true;
    }
    void SetObject(ObjectType object);
    void SetFromText(std::string_view text);
    void CheckCanAdd() const;
    JsonModelProperty& AppendItem(JsonModelProperty item);
    void ParseAt(std::string_view text, bool forceString, int depth) requires Model::kParses;
    // A whole array or object text read in one pass; false when the text
    // needs the scanners (nothing is changed then).
    bool ParseDirect(std::string_view text) requires Model::kParses;
    static List ScanArray(std::string_view text, int depth) requires Model::kParses;

    template <class T>
    static std::string TextForm(const T& value) {
        if constexpr (requires { std::string(value.ToString()); }) {
            return std::string(value.ToString());
        } else if constexpr (requires(std::ostream & os) { os << value; }) {
            std::ostringstream os;
            os.imbue(std::locale::classic());
            os << value;
            return os.str();
        } else {
            throw std::invalid_argument(std::string(kBadArgumentType));
        }
    }

    // The small fields first, so that a property takes 80 bytes.
    JsonPropertyType _type = JsonPropertyType::Null;
    bool _hasList = false;  // the list exists (it may be empty)
    bool _bool = false;
    double _number = 0;
    std::string _value;
    std::unique_ptr<ObjectType> _object;
    List _list;
};

template <class Model>
class JsonModelObject {
  public:
    using Property = JsonModelProperty<Model>;
    using SetProperties = std::function<void(JsonModelObject&)>;

    // An empty object (no map yet).
    JsonModelObject() = default;
    // Parsing model: reads the text, which must begin with { and end with };
    // raises std::invalid_argument "传入文本不符合Json格式!" + the text otherwise.
    explicit JsonModelObject(std::string_view jsonString) requires Model::kParses;
    // Parsing model: an empty object handed to callback (when it is set).
    explicit JsonModelObject(const SetProperties& callback) requires Model::kParses;

    JsonModelObject(const JsonModelObject& other);
    // A moved-from object has no map, as a new one.
    JsonModelObject(JsonModelObject&& other) noexcept;
    JsonModelObject& operator=(const JsonModelObject& other);
    JsonModelObject& operator=(JsonModelObject&& other) noexcept;
    ~JsonModelObject();

    // Sets the named property: replaces the value of an existing name (any
    // letter case; the first spelling and place are kept) or adds the name.
    // Returns the stored property.
    Property& Set(std::string_view propertyName, Property value);
    // The same with a property made from value with SetValue.
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Property>) Property& Set(
        std::string_view propertyName, T&& value) {
        Property property;
        property.SetValue(std::forward<T>(value));
        return Set(propertyName, std::move(property));
    }

    // True when no property was ever set.
    bool IsNull() const { return !_property.has_value(); }

    std::string ToString() const;
    std::string ToString(std::string_view /*format*/) const { return ToString(); }
    void AppendText(std::string& out) const;

    // ---- parsing model ----

    Property* Get(std::string_view propertyName) requires Model::kParses;
    const Property* Get(std::string_view propertyName) const requires Model::kParses;
    // The names in map order; nullopt when the object has no property.
    std::optional<std::vector<std::string>> GetPropertyNames() const requires Model::kParses;
    // Removes and returns the named property; nullopt when there is none.
    std::optional<Property> RemoveProperty(std::string_view propertyName) requires Model::kParses;
    // A typed read of a named property (see JsonModelProperty::GetValue<T>).
    template <class T>
    std::optional<T> Properties(std::string_view propertyName) const requires Model::kParses {
        const Property* property = Get(propertyName);
        return property ? property->template GetValue<T>() : std::nullopt;
    }

  private:
    friend class JsonModelProperty<Model>;
    friend class DirectScanner<Model>;

    // A property lives either in the map's block (the properties of a read
    // or copied object, stored side by side in their order, so that writing
    // walks memory forwards) or on its own (`own`, set later). Neither moves
    // while it is in the map.
    struct Entry {
        std::string name;
        Property* property;
        std::unique_ptr<Property> own;
    };
    // Entries in insertion order; past a dozen or so entries a folded-name
    // index keeps lookups (and so parsing) linear in the number of names.
    struct Map {
        std::vector<Entry> entries;
        std::unique_ptr<Property[]> block;
        std::unique_ptr<std::unordered_map<std::string, size_t>> index;
    };

    std::optional<size_t> Find(std::string_view propertyName) const;
    void RebuildIndex();
    // Appends an entry for a name not in the map yet.
    void AddEntry(std::string name, Property* property, std::unique_ptr<Property> own);
    void ScanObject(std::string_view text, int depth) requires Model::kParses;

    std::optional<Map> _property;
};

template <class Model>
template <class T>
void JsonModelProperty<Model>::SetValue(T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, std::nullptr_t> || std::is_same_v<D, std::nullopt_t>) {
        _type = JsonPropertyType::Null;
    } else if constexpr (IsOptional<D>::value) {
        if (value) {
            SetValue(*std::forward<T>(value));
        } else {
            _type = JsonPropertyType::Null;
        }
    } else if constexpr (std::is_same_v<D, std::string>) {
        SetString(std::forward<T>(value));
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
            if (value == nullptr) {
                _type = JsonPropertyType::Null;
                return;
            }
        }
        SetString(std::string(std::string_view(value)));
    } else if constexpr (std::is_same_v<D, List>) {
        SetList(std::forward<T>(value));
    } else if constexpr (std::is_same_v<D, ObjectType>) {
        SetObject(std::forward<T>(value));
    } else if constexpr (std::is_same_v<D, bool>) {
        _type = JsonPropertyType::Bool;
        _bool = value;
    } else if constexpr (kIsCharacter<D> || std::is_enum_v<D>) {
        throw std::invalid_argument(std::string(kBadArgumentType));
    } else if constexpr (std::is_same_v<D, float>) {
        // A float's value is the one its shortest text form names: 0.1f is
        // 0.1, not the double nearest to the float's binary value.
        _type = JsonPropertyType::Number;
        _number = JsonText::FloatAsDouble(value);
    } else if constexpr (std::is_arithmetic_v<D>) {
        _type = JsonPropertyType::Number;
        _number = static_cast<double>(value);
    } else {
        SetFromText(TextForm(value));
    }
}

template <class Model>
template <class T>
std::optional<T> JsonModelProperty<Model>::GetValue() const requires Model::kParses {
    if constexpr (std::is_same_v<T, std::string>) {
        if (_type == JsonPropertyType::String) return _value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (_type == JsonPropertyType::Bool) return _bool;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (_type == JsonPropertyType::Number) return static_cast<T>(_number);
    } else if constexpr (std::is_integral_v<T>) {
        // Whole values inside T's range only; the bounds are compared as
        // doubles, the upper one exclusive because it rounds up.
        if (_type == JsonPropertyType::Number && std::isfinite(_number) &&
            std::trunc(_number) == _number &&
            _number >= static_cast<double>(std::numeric_limits<T>::min()) &&
            _number < static_cast<double>(std::numeric_limits<T>::max()) + 1.0) {
            return static_cast<T>(_number);
        }
    } else if constexpr (std::is_same_v<T, ObjectType>) {
        if (_type == JsonPropertyType::Object && _object) return *_object;
    } else if constexpr (std::is_same_v<T, List>) {
        if (_type == JsonPropertyType::Array && _hasList) return _list;
    } else {
        static_assert(sizeof(T) == 0, "unsupported type for GetValue<T>");
    }
    return std::nullopt;
}

extern template class JsonModelProperty<WriterModel>;
extern template class JsonModelProperty<ParsingModel>;
extern template class JsonModelObject<WriterModel>;
extern template class JsonModelObject<ParsingModel>;

}  // namespace detail
}  // namespace QXGameFramework::Json
