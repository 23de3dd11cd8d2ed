#include "core/json_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "core/text_codec.h"

namespace QXGameFramework::Json::detail {

namespace {

constexpr std::string_view kNotArray = "Json属性不是Array类型，无法添加元素!";
constexpr std::string_view kNotObject = "Json属性不是对象类型!";
constexpr std::string_view kBadFormat = "传入文本不符合Json格式!";
constexpr std::string_view kBadArray = "无法解析Json Array对象!";
constexpr std::string_view kTooDeep = "Json嵌套层数超过上限，无法解析!";

// Folded-name index from this many entries on; below it a linear scan is
// cheaper than hashing.
constexpr size_t kIndexThreshold = 16;

// The scanners' text buffer. While the characters appended are consecutive in
// the source it is only a slice of it; the first gap (a dropped blank, a
// decoded escape) copies it. So nested values reach Parse without copies in
// the common case, and a document is copied at most once per nesting chain.
class SliceBuffer {
  public:
    explicit SliceBuffer(std::string_view source) : source_(source) {}

    void Append(size_t pos) {
        if (!copying_) {
            if (length_ == 0) {
                start_ = pos;
                length_ = 1;
                return;
            }
            if (start_ + length_ == pos) {
                ++length_;
                return;
            }
            Materialize();
        }
        copy_ += source_[pos];
    }
    void AppendText(std::string_view text) {
        Materialize();
        copy_ += text;
    }
    void Clear() {
        length_ = 0;
        copying_ = false;
        copy_.clear();
    }
    bool Empty() const { return copying_ ? copy_.empty() : length_ == 0; }
    std::string_view View() const {
        return copying_ ? std::string_view(copy_) : source_.substr(start_, length_);
    }
    // The last character that is not a blank, or 0.
    char LastNonBlank() const {
        std::string_view view = View();
        for (size_t i = view.size(); i > 0; --i) {
            if (!JsonText::IsBlank(view[i - 1])) return view[i - 1];
        }
        return 0;
    }

  private:
    void Materialize() {
        if (copying_) return;
        copy_.assign(source_.substr(start_, length_));
        copying_ = true;
    }

    std::string_view source_;
    size_t start_ = 0;
    size_t length_ = 0;
    bool copying_ = false;
    std::string copy_;
};

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// A quote after one of these (or at the start) opens a string value; a quote
// inside a word is an ordinary character.
bool IsTokenStart(char previous) {
    return previous == 0 || previous == '[' || previous == '{' || previous == ',' ||
           previous == ':';
}

char CloserOf(char opener) {
    return opener == '[' ? ']' : '}';
}

// A scanner at `depth` reads a container nested `open` brackets inside its
// text at depth + open. One past the deepest a read may go is refused as the
// bracket opens, so that the walk neither goes on to the end of a hostile
// text nor leaves it to every deeper level to walk it again.
void CheckNesting(size_t open, int depth, int maxDepth) {
    if (static_cast<long long>(open) + depth >= maxDepth) {
        throw std::invalid_argument(std::string(kTooDeep));
    }
}

}  // namespace

namespace {
std::atomic<bool> directReading{true};
}  // namespace

void SetDirectReading(bool enabled) {
    directReading.store(enabled, std::memory_order_relaxed);
}

bool DirectReading() {
    return directReading.load(std::memory_order_relaxed);
}

// Reads a text in one pass, building the values as it goes, for the texts
// whose reading by the scanners below is plain: brackets that match, strings
// that close (a \u escape with four hexadecimal digits), names in quotes
// followed by a colon, values followed by a comma or their container's end,
// no nesting past kMaxDepth. For those it gives exactly what the scanners
// give, their lenient rules included:
//  - an object drops blanks outside strings in its values, also in arrays
//    nested in them ("stripped"), and inside the quotes of its names, where
//    the other quote character is dropped as well;
//  - an array outside any object keeps its blanks: an item is the raw text
//    between commas (" true" stays a String), and blanks after a quoted or
//    bracketed item become an item of their own.
// Anything else makes Read* return false, and the caller falls back to the
// scanners, which then give their result or raise their error.
template <class Model>
class DirectScanner {
  public:
    using Property = JsonModelProperty<Model>;
    using ObjectType = JsonModelObject<Model>;
    using List = typename Property::List;

    // The whole text, which begins with { and ends with }.
    static bool ReadObject(std::string_view text, ObjectType& out) {
        DirectScanner scanner(text);
        return scanner.ReadObjectAt(out, 0) && scanner.pos_ == text.size();
    }
    // The whole text, which begins with [ and ends with ].
    static bool ReadArray(std::string_view text, List& out) {
        DirectScanner scanner(text);
        return scanner.ReadArrayAt(out, 0, false) && scanner.pos_ == text.size();
    }

  private:
    explicit DirectScanner(std::string_view text) : text_(text) { CountSizes(); }

    // A first quick walk counts the members or items of every object and
    // array, in the order they open. Reading then allocates each container at
    // its size when it opens, before its contents, so that a document's nodes
    // lie in memory in the order they are written. The counts are only a
    // guide: a container that holds more (or fewer) still reads correctly.
    // A count never exceeds what the container's text could hold: only parts
    // between commas that hold something count, and an object's count is
    // capped by its length (a member takes at least five bytes with its
    // comma), so a text of commas reserves nothing.
    void CountSizes() {
        struct Open {
            size_t index;
            size_t start;
            size_t count;
            bool content;  // the part since the last comma holds something
            bool object;
        };
        std::vector<Open> open;
        const size_t n = text_.size();
        for (size_t i = 0; i < n; ++i) {
            const char c = text_[i];
            if (JsonText::IsBlank(c)) continue;
            if (c == ',') {
                if (!open.empty()) {
                    Open& o = open.back();
                    if (o.content) ++o.count;
                    o.content = false;
                }
                continue;
            }
            if (c == '}' || c == ']') {
                if (open.empty()) return;
                const Open& o = open.back();
                size_t count = o.count + (o.content ? 1 : 0);
                if (o.object) count = std::min(count, (i - o.start) / kMinMemberBytes);
                sizes_[o.index] = count;
                open.pop_back();
                continue;
            }
            if (!open.empty()) open.back().content = true;
            if (c == '"' || c == '\'') {
                for (++i; i < n && text_[i] != c; ++i) {
                    if (text_[i] == '\\') ++i;
                }
            } else if (c == '{' || c == '[') {
                // Deeper than a read may go, the read fails anyway: the
                // walk stops rather than grow with hostile nesting.
                if (open.size() >= static_cast<size_t>(Property::kMaxDepth)) return;
                open.push_back({sizes_.size(), i, 0, false, c == '{'});
                sizes_.push_back(0);
            }
        }
    }
    // The count of the next container to open.
    size_t NextSize() { return nextSize_ < sizes_.size() ? sizes_[nextSize_++] : 0; }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    void SkipBlanks() {
        while (pos_ < text_.size() && JsonText::IsBlank(text_[pos_])) ++pos_;
    }

    // The quoted text at pos_ with its quotes; pos_ moves past it.
    bool Quoted(std::string_view& slice) {
        const char quote = text_[pos_];
        const size_t start = pos_++;
        const size_t n = text_.size();
        while (pos_ < n) {
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                slice = text_.substr(start, pos_ - start);
                return true;
            }
            if (c == '\\') {
                if (pos_ + 1 >= n) return false;
                if (text_[pos_ + 1] == 'u') {
                    if (pos_ + 6 > n) return false;
                    for (size_t k = pos_ + 2; k < pos_ + 6; ++k) {
                        if (Core::HexDigitValue(text_[k]) < 0) return false;
                    }
                    pos_ += 6;
                } else {
                    pos_ += 2;
                }
                continue;
            }
            ++pos_;
        }
        return false;
    }

    // A name: blanks and the other quote character dropped, escapes decoded.
    bool Name(std::string& name) {
        const char quote = text_[pos_];
        const char other = quote == '"' ? '\'' : '"';
        std::string_view slice;
        if (!Quoted(slice)) return false;
        std::string_view inner = slice.substr(1, slice.size() - 2);
        name.clear();
        size_t runStart = 0;
        for (size_t i = 0; i < inner.size(); ++i) {
            const char c = inner[i];
            if (c == '\\') {
                name.append(inner, runStart, i - runStart);
                i = JsonText::DecodeEscape(inner, i, name);
                runStart = i + 1;
            } else if (JsonText::IsBlank(c) || c == other) {
                name.append(inner, runStart, i - runStart);
                runStart = i + 1;
            }
        }
        name.append(inner, runStart);
        return true;
    }

    static bool Structural(char c) {
        return c == '"' || c == '\'' || c == '[' || c == ']' || c == '{' || c == '}';
    }

    // A container at pos_ into `out`.
    bool Container(Property& out, int depth, bool stripped) {
        if (depth >= Property::kMaxDepth) return false;
        // The container is allocated before its contents.
        if (Peek() == '{') {
            out.SetObject(ObjectType());
            return ReadObjectAt(*out._object, depth);
        }
        out.SetList(List());
        return ReadArrayAt(out._list, depth, stripped);
    }

    // A value after blanks: a string, a container, or a word that reads as
    // the scanners read it; pos_ moves past it.
    bool StrippedValue(Property& out, int depth, char closer, bool& empty) {
        SkipBlanks();
        if (AtEnd()) return false;
        empty = false;
        const char c = Peek();
        if (c == '"' || c == '\'') return String(out);
        if (c == '[' || c == '{') return Container(out, depth + 1, true);
        const size_t start = pos_;
        while (!AtEnd()) {
            const char d = Peek();
            if (d == ',' || d == closer || JsonText::IsBlank(d)) break;
            if (Structural(d)) return false;
            ++pos_;
        }
        if (pos_ == start) {
            empty = true;
            return true;
        }
        out.ParseAt(text_.substr(start, pos_ - start), false, depth + 1);
        return true;
    }

    bool ReadObjectAt(ObjectType& out, int depth) {
        const size_t size = NextSize();
        ++pos_;  // {
        SkipBlanks();
        if (AtEnd()) return false;
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        // The counted members go into one block, side by side; any beyond
        // the count each on its own. The block is made once the first name
        // and its colon are read, before the first value.
        auto& map = out._property.emplace();
        bool allocated = false;
        size_t used = 0;
        for (;;) {
            if (AtEnd() || (Peek() != '"' && Peek() != '\'')) return false;
            std::string name;
            if (!Name(name)) return false;
            SkipBlanks();
            if (AtEnd() || Peek() != ':') return false;
            ++pos_;
            if (!allocated) {
                map.block = std::make_unique<Property[]>(size);
                map.entries.reserve(size);
                allocated = true;
            }
            std::unique_ptr<Property> own;
            Property* value =
                used < size ? &map.block[used++] : (own = std::make_unique<Property>()).get();
            bool empty = false;
            if (!StrippedValue(*value, depth, '}', empty) || empty) return false;
            // A repeated name replaces the earlier value in its place.
            if (std::optional<size_t> found = out.Find(name)) {
                *map.entries[*found].property = std::move(*value);
            } else {
                out.AddEntry(std::move(name), value, std::move(own));
            }
            SkipBlanks();
            bool done = false;
            if (!NextOrClose('}', done)) return false;
            if (done) return true;
            SkipBlanks();
        }
    }

    bool ReadArrayAt(List& out, int depth, bool stripped) {
        out.reserve(NextSize());
        ++pos_;  // [
        for (;;) {
            Property item;
            if (stripped) {
                bool empty = false;
                if (!StrippedValue(item, depth, ']', empty)) return false;
                if (!empty) out.push_back(std::move(item));
                SkipBlanks();
            } else {
                // The raw text up to the next comma or the end is the item,
                // unless a quote or bracket follows its blanks.
                const size_t start = pos_;
                SkipBlanks();
                if (AtEnd()) return false;
                const char c = Peek();
                if (c == '"' || c == '\'' || c == '[' || c == '{') {
                    const bool read =
                        c == '[' || c == '{' ? Container(item, depth + 1, false) : String(item);
                    if (!read) return false;
                    out.push_back(std::move(item));
                    const size_t blanks = pos_;
                    SkipBlanks();
                    if (pos_ > blanks) {
                        Property gap;
                        gap.ParseAt(text_.substr(blanks, pos_ - blanks), false, depth + 1);
                        out.push_back(std::move(gap));
                    }
                } else {
                    while (!AtEnd() && Peek() != ',' && Peek() != ']') {
                        if (Structural(Peek())) return false;
                        ++pos_;
                    }
                    if (pos_ > start) {
                        item.ParseAt(text_.substr(start, pos_ - start), false, depth + 1);
                        out.push_back(std::move(item));
                    }
                }
            }
            bool done = false;
            if (!NextOrClose(']', done)) return false;
            if (done) return true;
        }
    }

    // After an item: the container's closer ends it (done), a comma leads to
    // the next item; anything else is not for this reader.
    bool NextOrClose(char closer, bool& done) {
        if (AtEnd()) return false;
        done = Peek() == closer;
        if (!done && Peek() != ',') return false;
        ++pos_;
        return true;
    }

    // A quoted string at pos_ into `out`.
    bool String(Property& out) {
        std::string_view slice;
        if (!Quoted(slice)) return false;
        out.SetString(JsonText::ReadQuoted(slice));
        return true;
    }

    // The shortest member with its comma: '':1, (the closing brace stands in
    // for the last comma, so n members need 5 * n bytes from brace to brace).
    static constexpr size_t kMinMemberBytes = 5;

    std::string_view text_;
    size_t pos_ = 0;
    std::vector<size_t> sizes_;
    size_t nextSize_ = 0;
};

// ---------------------------------------------------------------- property

template <class Model>
JsonModelProperty<Model>::JsonModelProperty(std::string_view jsonString,
                                            bool isForceString) requires Model::kParses {
    if (isForceString) {
        ForceParseString(jsonString);
    } else {
        Parse(jsonString);
    }
}

template <class Model>
JsonModelProperty<Model>::JsonModelProperty(const JsonModelProperty& other)
    : _type(other._type),
      _hasList(other._hasList),
      _bool(other._bool),
      _number(other._number),
      _value(other._value),
      _object(other._object ? std::make_unique<ObjectType>(*other._object) : nullptr),
      _list(other._list) {}

template <class Model>
JsonModelProperty<Model>::JsonModelProperty(JsonModelProperty&& other) noexcept = default;

template <class Model>
JsonModelProperty<Model>& JsonModelProperty<Model>::operator=(const JsonModelProperty& other) {
    if (this != &other) {
        JsonModelProperty copy(other);
        *this = std::move(copy);
    }
    return *this;
}

template <class Model>
JsonModelProperty<Model>& JsonModelProperty<Model>::operator=(JsonModelProperty&& other) noexcept =
    default;

template <class Model>
JsonModelProperty<Model>::~JsonModelProperty() = default;

template <class Model>
void JsonModelProperty<Model>::SetObject(ObjectType object) {
    _type = JsonPropertyType::Object;
    _object = std::make_unique<ObjectType>(std::move(object));
}

template <class Model>
void JsonModelProperty<Model>::SetFromText(std::string_view text) {
    std::optional<double> number = JsonText::ParseNumber(text, Model::kNumberStyle);
    if (!number) throw std::invalid_argument(std::string(kBadArgumentType));
    _type = JsonPropertyType::Number;
    _number = *number;
}

template <class Model>
void JsonModelProperty<Model>::CheckCanAdd() const {
    if (_type != JsonPropertyType::Array && _type != JsonPropertyType::Null) {
        throw JsonNotSupportedError(std::string(kNotArray));
    }
}

template <class Model>
JsonModelProperty<Model>& JsonModelProperty<Model>::AppendItem(JsonModelProperty item) {
    CheckCanAdd();
    _hasList = true;
    _list.push_back(std::move(item));
    _type = JsonPropertyType::Array;
    return _list.back();
}

template <class Model>
std::string JsonModelProperty<Model>::ToString() const {
    std::string out;
    AppendText(out);
    return out;
}

template <class Model>
void JsonModelProperty<Model>::AppendText(std::string& out) const {
    switch (_type) {
        case JsonPropertyType::String:
            JsonText::AppendQuoted(out, _value);
            break;
        case JsonPropertyType::Object:
            if (_object) {
                _object->AppendText(out);
            } else {
                out += "{}";
            }
            break;
        case JsonPropertyType::Array:
            out += '[';
            for (size_t i = 0; i < _list.size(); ++i) {
                if (i + 1 < _list.size() && _list[i + 1]._object) {
                    __builtin_prefetch(_list[i + 1]._object.get());
                }
                if (i > 0) out += ", ";
                _list[i].AppendText(out);
            }
            out += ']';
            break;
        case JsonPropertyType::Number:
            // JSON has no NaN or infinity; null keeps the text readable.
            if (std::isfinite(_number)) {
                JsonText::AppendNumber(out, _number);
            } else {
                out += "null";
            }
            break;
        case JsonPropertyType::Bool:
            out += _bool ? "true" : "false";
            break;
        case JsonPropertyType::Null:
            out += "null";
            break;
    }
}

template <class Model>
void JsonModelProperty<Model>::Parse(std::string_view jsonString) requires Model::kParses {
    if (!ParseDirect(jsonString)) ParseAt(jsonString, false, 0);
}

template <class Model>
void JsonModelProperty<Model>::ForceParseString(
    std::string_view jsonString) requires Model::kParses {
    if (!ParseDirect(jsonString)) ParseAt(jsonString, true, 0);
}

template <class Model>
bool JsonModelProperty<Model>::ParseDirect(std::string_view text) requires Model::kParses {
    if (text.size() < 2 || !DirectReading()) return false;
    if (text.front() == '[' && text.back() == ']') {
        List list;
        if (!DirectScanner<Model>::ReadArray(text, list)) return false;
        SetList(std::move(list));
        return true;
    }
    if (text.front() == '{' && text.back() == '}') {
        ObjectType object;
        if (!DirectScanner<Model>::ReadObject(text, object)) return false;
        SetObject(std::move(object));
        return true;
    }
    return false;
}

template <class Model>
void JsonModelProperty<Model>::ParseAt(std::string_view text, bool forceString,
                                       int depth) requires Model::kParses {
    if (text.empty()) {
        SetString(std::string());
        return;
    }
    const char first = text.front();
    const char last = text.back();
    if ((first == '[' && last == ']') || (first == '{' && last == '}')) {
        if (depth >= kMaxDepth) throw std::invalid_argument(std::string(kTooDeep));
        if (first == '[') {
            SetList(ScanArray(text, depth + 1));
        } else {
            ObjectType object;
            object.ScanObject(text, depth + 1);
            SetObject(std::move(object));
        }
        return;
    }
    if (IsQuote(first) && last == first && text.size() >= 2) {
        SetString(JsonText::ReadQuoted(text));
        return;
    }
    if (text == "true" || text == "false") {
        _type = JsonPropertyType::Bool;
        _bool = text == "true";
        return;
    }
    if (text == "null") {
        _type = JsonPropertyType::Null;
        return;
    }
    if (!forceString) {
        if (std::optional<double> number =
                JsonText::ParseNumber(text, JsonText::NumberStyle::Float)) {
            _type = JsonPropertyType::Number;
            _number = *number;
            return;
        }
    }
    SetString(std::string(text));
}

// Walks the characters between the brackets. Items are split at top-level
// commas; a top-level quoted item ends at its closing quote (escapes
// honoured); a nested array or object ends at its matching closer. Quoted
// text inside nested brackets is skipped whole, so its commas and brackets
// do not count. Blanks stay part of the item texts.
template <class Model>
typename JsonModelProperty<Model>::List JsonModelProperty<Model>::ScanArray(
    std::string_view text, int depth) requires Model::kParses {
    List items;
    std::vector<char> closers;
    SliceBuffer buffer(text);
    char quote = 0;        // open top-level quoted item
    char nestedQuote = 0;  // open string inside nested brackets
    bool escape = false;
    int hexLeft = 0;

    auto addItem = [&]() {
        JsonModelProperty item;
        item.ParseAt(buffer.View(), false, depth);
        items.push_back(std::move(item));
        buffer.Clear();
    };

    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0 || nestedQuote != 0) {
            buffer.Append(i);
            if (hexLeft > 0) {
                --hexLeft;
            } else if (escape) {
                escape = false;
                if (c == 'u') hexLeft = 4;
            } else if (c == '\\') {
                escape = true;
            } else if (c == quote) {
                addItem();
                quote = 0;
            } else if (c == nestedQuote) {
                nestedQuote = 0;
            }
            continue;
        }
        if (IsQuote(c)) {
            if (closers.empty()) {
                buffer.Clear();
                quote = c;
            } else if (IsTokenStart(buffer.LastNonBlank())) {
                nestedQuote = c;
            }
            buffer.Append(i);
            continue;
        }
        if (c == ',' && closers.empty()) {
            if (!buffer.Empty()) addItem();
            continue;
        }
        if (c == '[' || c == '{') {
            CheckNesting(closers.size(), depth, kMaxDepth);
            if (closers.empty()) buffer.Clear();
            buffer.Append(i);
            closers.push_back(CloserOf(c));
            continue;
        }
        if (c == ']' || c == '}') {
            if (closers.empty()) throw std::invalid_argument(std::string(kBadArray));
            buffer.Append(i);
            if (c == closers.back()) {
                closers.pop_back();
                if (closers.empty()) addItem();
            }
            continue;
        }
        buffer.Append(i);
    }
    if (quote != 0 || nestedQuote != 0 || !closers.empty()) {
        throw std::invalid_argument(std::string(kBadArray));
    }
    if (!buffer.Empty()) addItem();
    return items;
}

template <class Model>
JsonModelProperty<Model>* JsonModelProperty<Model>::Get(int index) requires Model::kParses {
    return const_cast<JsonModelProperty*>(std::as_const(*this).Get(index));
}

template <class Model>
const JsonModelProperty<Model>* JsonModelProperty<Model>::Get(
    int index) const requires Model::kParses {
    if (index < 0) throw std::out_of_range("index");
    if (_type == JsonPropertyType::Array) {
        return static_cast<size_t>(index) < _list.size() ? &_list[static_cast<size_t>(index)]
                                                         : nullptr;
    }
    return index == 0 ? this : nullptr;
}

template <class Model>
JsonModelProperty<Model>* JsonModelProperty<Model>::Get(
    std::string_view propertyName) requires Model::kParses {
    return const_cast<JsonModelProperty*>(std::as_const(*this).Get(propertyName));
}

template <class Model>
const JsonModelProperty<Model>* JsonModelProperty<Model>::Get(
    std::string_view propertyName) const requires Model::kParses {
    if (_type != JsonPropertyType::Object || !_object) return nullptr;
    return _object->Get(propertyName);
}

template <class Model>
void JsonModelProperty<Model>::Set(std::string_view propertyName,
                                   JsonModelProperty value) requires Model::kParses {
    if (_type != JsonPropertyType::Object || !_object) {
        throw JsonNotSupportedError(std::string(kNotObject));
    }
    _object->Set(propertyName, std::move(value));
}

template <class Model>
typename JsonModelProperty<Model>::ObjectType* JsonModelProperty<Model>::Object() requires
    Model::kParses {
    return _type == JsonPropertyType::Object ? _object.get() : nullptr;
}

template <class Model>
const typename JsonModelProperty<Model>::ObjectType* JsonModelProperty<Model>::Object()
    const requires Model::kParses {
    return _type == JsonPropertyType::Object ? _object.get() : nullptr;
}

template <class Model>
std::optional<std::string> JsonModelProperty<Model>::Value() const requires Model::kParses {
    switch (_type) {
        case JsonPropertyType::String:
            return _value;
        case JsonPropertyType::Bool:
            return std::string(_bool ? "True" : "False");
        case JsonPropertyType::Number:
            return JsonText::FormatNumber(_number);
        default:
            return std::nullopt;
    }
}

template <class Model>
std::optional<std::span<const JsonModelProperty<Model>>> JsonModelProperty<Model>::Items()
    const requires Model::kParses {
    if (_type != JsonPropertyType::Array) return std::span<const JsonModelProperty>(this, 1);
    if (!_hasList) return std::nullopt;
    return std::span<const JsonModelProperty>(_list);
}

template <class Model>
int JsonModelProperty<Model>::Count() const requires Model::kParses {
    return _type == JsonPropertyType::Array ? static_cast<int>(_list.size()) : 1;
}

template <class Model>
typename JsonModelProperty<Model>::AnyValue JsonModelProperty<Model>::GetValue()
    const requires Model::kParses {
    switch (_type) {
        case JsonPropertyType::String:
            return _value;
        case JsonPropertyType::Object:
            return static_cast<const ObjectType*>(_object.get());
        case JsonPropertyType::Array:
            if (!_hasList) return std::monostate{};
            return &_list;
        case JsonPropertyType::Number:
            return _number;
        case JsonPropertyType::Bool:
            return _bool;
        case JsonPropertyType::Null:
            break;
    }
    return std::monostate{};
}

template <class Model>
void JsonModelProperty<Model>::Clear() requires Model::kParses {
    _type = JsonPropertyType::Null;
    _value.clear();
    _object.reset();
    _list.clear();
    _hasList = false;
}

// ------------------------------------------------------------------ object

template <class Model>
JsonModelObject<Model>::JsonModelObject(std::string_view jsonString) requires Model::kParses {
    if (jsonString.empty() || jsonString.front() != '{' || jsonString.back() != '}' ||
        jsonString.size() < 2) {
        throw std::invalid_argument(std::string(kBadFormat) + std::string(jsonString));
    }
    JsonModelObject direct;
    if (DirectReading() && DirectScanner<Model>::ReadObject(jsonString, direct)) {
        *this = std::move(direct);
        return;
    }
    ScanObject(jsonString, 1);
}

template <class Model>
JsonModelObject<Model>::JsonModelObject(const SetProperties& callback) requires Model::kParses {
    if (callback) callback(*this);
}

template <class Model>
JsonModelObject<Model>::JsonModelObject(const JsonModelObject& other) {
    if (!other._property) return;
    const std::vector<Entry>& from = other._property->entries;
    Map& map = _property.emplace();
    map.block = std::make_unique<Property[]>(from.size());
    map.entries.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        map.block[i] = *from[i].property;
        map.entries.push_back({from[i].name, &map.block[i], nullptr});
    }
    if (other._property->index) {
        map.index =
            std::make_unique<std::unordered_map<std::string, size_t>>(*other._property->index);
    }
}

template <class Model>
JsonModelObject<Model>::JsonModelObject(JsonModelObject&& other) noexcept
    : _property(std::move(other._property)) {
    other._property.reset();
}

template <class Model>
JsonModelObject<Model>& JsonModelObject<Model>::operator=(JsonModelObject&& other) noexcept {
    if (this != &other) {
        _property = std::move(other._property);
        other._property.reset();
    }
    return *this;
}

template <class Model>
JsonModelObject<Model>& JsonModelObject<Model>::operator=(const JsonModelObject& other) {
    if (this != &other) {
        JsonModelObject copy(other);
        *this = std::move(copy);
    }
    return *this;
}

template <class Model>
JsonModelObject<Model>::~JsonModelObject() = default;

template <class Model>
std::optional<size_t> JsonModelObject<Model>::Find(std::string_view propertyName) const {
    if (!_property) return std::nullopt;
    if (_property->index) {
        auto it = _property->index->find(JsonText::FoldCase(propertyName));
        if (it == _property->index->end()) return std::nullopt;
        return it->second;
    }
    const std::vector<Entry>& entries = _property->entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (JsonText::EqualsIgnoreCase(entries[i].name, propertyName)) return i;
    }
    return std::nullopt;
}

template <class Model>
void JsonModelObject<Model>::RebuildIndex() {
    _property->index.reset();
    if (_property->entries.size() <= kIndexThreshold) return;
    auto index = std::make_unique<std::unordered_map<std::string, size_t>>();
    for (size_t i = 0; i < _property->entries.size(); ++i) {
        index->emplace(JsonText::FoldCase(_property->entries[i].name), i);
    }
    _property->index = std::move(index);
}

template <class Model>
void JsonModelObject<Model>::AddEntry(std::string name, Property* property,
                                      std::unique_ptr<Property> own) {
    std::vector<Entry>& entries = _property->entries;
    entries.push_back({std::move(name), property, std::move(own)});
    if (_property->index) {
        _property->index->emplace(JsonText::FoldCase(entries.back().name), entries.size() - 1);
    } else if (entries.size() > kIndexThreshold) {
        RebuildIndex();
    }
}

template <class Model>
typename JsonModelObject<Model>::Property& JsonModelObject<Model>::Set(
    std::string_view propertyName, Property value) {
    if (!_property) _property.emplace();
    if (std::optional<size_t> found = Find(propertyName)) {
        Property& stored = *_property->entries[*found].property;
        stored = std::move(value);
        return stored;
    }
    auto own = std::make_unique<Property>(std::move(value));
    Property& stored = *own;
    AddEntry(std::string(propertyName), &stored, std::move(own));
    return stored;
}

template <class Model>
std::string JsonModelObject<Model>::ToString() const {
    std::string out;
    AppendText(out);
    return out;
}

template <class Model>
void JsonModelObject<Model>::AppendText(std::string& out) const {
    out += '{';
    if (_property) {
        const std::vector<Entry>& entries = _property->entries;
        // The tree is walked in memory order only by chance: the next
        // properties start loading while this one is written.
        for (size_t i = 0; i < entries.size() && i < 2; ++i) {
            __builtin_prefetch(entries[i].property);
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i + 2 < entries.size()) __builtin_prefetch(entries[i + 2].property);
            const Entry& entry = entries[i];
            out.append(i == 0 ? "\"" : ",\"", i == 0 ? 1 : 2);
            JsonText::AppendEscaped(out, entry.name);
            out.append("\": ", 3);
            entry.property->AppendText(out);
        }
    }
    out += '}';
}

template <class Model>
typename JsonModelObject<Model>::Property* JsonModelObject<Model>::Get(
    std::string_view propertyName) requires Model::kParses {
    return const_cast<Property*>(std::as_const(*this).Get(propertyName));
}

template <class Model>
const typename JsonModelObject<Model>::Property* JsonModelObject<Model>::Get(
    std::string_view propertyName) const requires Model::kParses {
    std::optional<size_t> found = Find(propertyName);
    return found ? _property->entries[*found].property : nullptr;
}

template <class Model>
std::optional<std::vector<std::string>> JsonModelObject<Model>::GetPropertyNames()
    const requires Model::kParses {
    if (!_property || _property->entries.empty()) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(_property->entries.size());
    for (const Entry& entry : _property->entries) names.push_back(entry.name);
    return names;
}

template <class Model>
std::optional<typename JsonModelObject<Model>::Property> JsonModelObject<Model>::RemoveProperty(
    std::string_view propertyName) requires Model::kParses {
    std::optional<size_t> found = Find(propertyName);
    if (!found) return std::nullopt;
    std::vector<Entry>& entries = _property->entries;
    Property removed = std::move(*entries[*found].property);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*found));
    RebuildIndex();
    return removed;
}

// Walks the characters between the braces. Outside quotes blanks are dropped.
// Before a colon, a quoted text is the name (its quotes removed, escapes
// decoded); the colon stores a Null property under the name; a top-level
// comma parses the value text into the current property. A quoted string in a
// value is kept whole with its escapes, so its blanks, commas, brackets and
// escaped quotes stay part of it; brackets outside strings count for nesting.
template <class Model>
void JsonModelObject<Model>::ScanObject(std::string_view text, int depth) requires Model::kParses {
    std::vector<char> closers;
    SliceBuffer buffer(text);
    Property* current = nullptr;
    char nameQuote = 0;
    bool inValue = false;
    char valueQuote = 0;
    bool escape = false;

    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (valueQuote != 0) {
            buffer.Append(i);
            if (escape) {
                escape = false;
            } else if (c == '\\') {
                escape = true;
            } else if (c == valueQuote) {
                valueQuote = 0;
            }
            continue;
        }
        if (nameQuote != 0 && !inValue && c == '\\') {
            std::string decoded;
            i = JsonText::DecodeEscape(text.substr(0, text.size() - 1), i, decoded);
            buffer.AppendText(decoded);
            continue;
        }
        if (JsonText::IsBlank(c)) continue;
        if (IsQuote(c)) {
            if (!inValue) {
                if (nameQuote == 0) {
                    buffer.Clear();
                    nameQuote = c;
                } else if (nameQuote == c) {
                    nameQuote = 0;
                }
            } else {
                if (IsTokenStart(buffer.Empty() ? 0 : buffer.View().back())) valueQuote = c;
                buffer.Append(i);
            }
            continue;
        }
        const bool topLevel = nameQuote == 0 && closers.empty();
        if (c == ':' && topLevel && !inValue) {
            current = &Set(buffer.View(), Property());
            buffer.Clear();
            inValue = true;
            continue;
        }
        if (c == ',' && topLevel) {
            if (current != nullptr) current->ParseAt(buffer.View(), false, depth);
            buffer.Clear();
            inValue = false;
            continue;
        }
        if ((c == '[' || c == '{') && nameQuote == 0) {
            CheckNesting(closers.size(), depth, Property::kMaxDepth);
            closers.push_back(CloserOf(c));
        } else if ((c == ']' || c == '}') && nameQuote == 0) {
            if (closers.empty()) {
                throw std::invalid_argument(std::string(kBadFormat) + std::string(text));
            }
            if (c == closers.back()) closers.pop_back();
        }
        buffer.Append(i);
    }
    if (current != nullptr && current->_type == JsonPropertyType::Null && !buffer.Empty()) {
        current->ParseAt(buffer.View(), false, depth);
    }
}

template class JsonModelProperty<WriterModel>;
template class JsonModelProperty<ParsingModel>;
template class JsonModelObject<WriterModel>;
template class JsonModelObject<ParsingModel>;

}  // namespace QXGameFramework::Json::detail
