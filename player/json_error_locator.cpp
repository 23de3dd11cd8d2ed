#include "player/json_error_locator.h"

#include <algorithm>
#include <utility>

std::string JsonErrorLocator::Describe(std::string_view text) {
    JsonErrorLocator locator;
    nlohmann::json::sax_parse(text, &locator);
    if (!locator.failed_) return "";
    // The reader counts the byte it stopped at from 1 (one past the end when
    // the text ends too soon).
    const std::size_t at = std::min(locator.errorAt_ > 0 ? locator.errorAt_ - 1 : 0, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    std::string where =
        "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    if (const std::string path = locator.Path(); !path.empty()) where += ", member " + path;
    return where;
}

bool JsonErrorLocator::key(string_t& name) {
    if (!levels_.empty()) {
        levels_.back().member = name;
        levels_.back().inMember = true;
    }
    return true;
}

bool JsonErrorLocator::parse_error(std::size_t position, const std::string&,
                                   const nlohmann::detail::exception&) {
    errorAt_ = position;
    failed_ = true;
    return false;
}

// A whole value has been read: the member holding it is over, and an array
// goes on to its next element.
bool JsonErrorLocator::Value() {
    if (levels_.empty()) return true;
    Level& level = levels_.back();
    if (level.array)
        ++level.index;
    else
        level.inMember = false;
    return true;
}

bool JsonErrorLocator::Open(bool array) {
    Level level;
    level.array = array;
    levels_.push_back(std::move(level));
    return true;
}

bool JsonErrorLocator::Close() {
    if (!levels_.empty()) levels_.pop_back();
    return Value();
}

std::string JsonErrorLocator::Path() const {
    std::string path;
    for (const Level& level : levels_) {
        if (level.array) {
            path += "[" + std::to_string(level.index) + "]";
        } else {
            if (!level.inMember) break;
            if (!path.empty()) path += '.';
            path += level.member;
        }
    }
    return path;
}
