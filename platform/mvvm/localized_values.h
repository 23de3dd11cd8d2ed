#pragma once
// The value types localized data can hold besides text, booleans and
// numbers: vectors (Vector2 and Vector3 are the UI's), colours, rectangles,
// versions, dates with times, and decimals. The XML document parser makes
// them; views read them out of the localization table (std::any).
//
// Threading: plain values; any thread.

#include <compare>
#include <string>

#include "platform/ui/vector.h"

namespace platform::mvvm {

using ui::Vector2;
using ui::Vector3;

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vector4&, const Vector4&) = default;
};

// Channels from 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// major.minor[.build[.revision]]; a part not given is -1.
struct Version {
    int major = 0, minor = 0, build = -1, revision = -1;
    friend auto operator<=>(const Version&, const Version&) = default;
};

struct DateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// A decimal number kept exactly as written (sign, digits, one optional
// point), with its nearest double for arithmetic.
struct Decimal {
    std::string text;
    double value = 0;
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.text == b.text; }
};

}  // namespace platform::mvvm
