#pragma once
// Vector2 / Vector3: plain float pairs and triples for UI sizes, pivots,
// positions and scales. Value types; no threading concerns.

namespace platform::ui {

struct Vector2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    static constexpr Vector3 One() { return {1, 1, 1}; }
    friend bool operator==(const Vector3&, const Vector3&) = default;
};

}  // namespace platform::ui
