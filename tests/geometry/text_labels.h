// What the text object tests write: the folder of the Liberation fonts,
// a title with accents and dashes, and a label's description.
#pragma once

#include <cstdint>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/vector.h"
#include "geometry/objects/vtext.h"

namespace geometry_test {

inline const std::string liberation = "/usr/share/fonts/truetype/liberation";
inline constexpr const char* title = "Départements — Évolution 1990–2020 (%)";

// A text at a point: its size in points, anchor, angle in degrees, fill
// colour and font (the defaults when null).
struct label {
    const char* text;
    kel_vector position;
    double size = 12;
    std::uint16_t anchor = kel_anchor_baseline_left;
    double angle = 0;
    const kel_color* fill = nullptr;
    const char* font = nullptr;
};

}  // namespace geometry_test
