// The default colours of qualitative classes: 56 chosen colours, then a
// rule that runs through strong colours of the web-safe steps.
#include <array>
#include <cstdint>

#include "base/graphics/color.h"
#include "modules/area/prj/mod_prj.h"

namespace {

struct rgb {
    std::uint8_t r, g, b;
};

constexpr std::array<rgb, 56> fixed_colours = {{
    {235, 0, 0},     {0, 216, 195},   {255, 183, 0},   {188, 214, 48},  {153, 0, 91},    {255, 237, 191},
    {97, 184, 214},  {226, 228, 24},  {255, 215, 191}, {69, 83, 164},   {182, 0, 214},   {112, 153, 0},
    {191, 131, 96},  {255, 0, 153},   {0, 72, 153},    {0, 153, 14},    {255, 255, 191}, {147, 96, 191},
    {191, 164, 96},  {45, 153, 0},    {240, 180, 180}, {50, 101, 173},  {129, 0, 153},   {166, 191, 96},
    {153, 0, 0},     {238, 255, 191}, {206, 161, 214}, {30, 0, 153},    {255, 94, 0},    {139, 153, 0},
    {191, 96, 152},  {182, 191, 96},  {167, 222, 171}, {136, 0, 255},   {255, 191, 230}, {249, 255, 191},
    {191, 96, 96},   {162, 187, 216}, {96, 191, 104},  {153, 109, 0},   {96, 140, 191},  {255, 247, 0},
    {81, 0, 153},    {124, 191, 96},  {153, 56, 0},    {204, 191, 255}, {80, 185, 72},   {162, 216, 211},
    {177, 96, 191},  {191, 188, 96},  {0, 153, 137},   {115, 96, 191},  {153, 153, 0},   {122, 193, 66},
    {225, 191, 255}, {210, 255, 191},
}};

rgb formula_colour(std::uint32_t n) {
    const std::uint32_t quarter = n / 4;
    const auto red = static_cast<std::uint8_t>(51 * (5 - (2 * quarter + 5 + n % 2) % 6));
    std::uint8_t green = 0;
    if (n % 4 >= 2) green = quarter % 2 == 0 ? 180 : 255;
    std::uint8_t blue = 0;
    const std::uint32_t tenth = n % 10;
    if (tenth == 0 || tenth == 4 || tenth == 7 || tenth == 9)
        blue = (n / 10) % 2 == 0 ? 255 : 180;
    else if (n % 13 == 0)
        blue = 255;
    return {red, green, blue};
}

}  // namespace

const kel_color* tq_mod_prj::default_class_colour(std::int32_t index) {
    // Only the low 16 bits count. Positions past 32767 (negative as 16-bit
    // values) are never passed; they follow the rule like any other
    // position above the table.
    const auto n = static_cast<std::uint32_t>(static_cast<std::uint16_t>(index));
    const rgb c = n < fixed_colours.size() ? fixed_colours[n] : formula_colour(n);
    return kel_color_pool_get_rgb(c.r, c.g, c.b);
}
