// Colours: red, green and blue bytes kept in step with hue, lightness and
// saturation, and the process-wide pool of shared colours.
#pragma once

#include <cstdint>

class kel_string;

class kel_color {
public:
    // White, described as lightness 255, saturation 255, hue 0.
    kel_color() = default;
    // From the three channels; hue, lightness and saturation computed.
    kel_color(std::uint8_t r, std::uint8_t g, std::uint8_t b) { set_rgb(r, g, b); }

    kel_color* assign(const kel_color& other) {
        *this = other;
        return this;
    }
    void set_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // hue 0..360 (360 gives the colour of 0).
    void set_hsl(std::uint16_t hue, std::uint8_t lightness, std::uint8_t saturation);
    // Both conversions truncate toward zero, so a round trip may lower a
    // channel by one step.
    void update_hsl_from_rgb();
    void update_rgb_from_hsl();
    // Each channel within 5 of the other's; hue, lightness and saturation
    // are not compared.
    bool is_close_to(const kel_color& other) const;
    // Writes "RRGGBB" in upper-case hexadecimal and its terminating NUL
    // into `out` (at least 7 bytes).
    void hex_text(char* out) const;
    // Replaces the string's text by "RRGGBB" in charset 3; false for a null
    // string or when it cannot grow.
    bool append_hex(kel_string* s) const;

    // The pool key: the channels, the two bytes of the hue, lightness and
    // saturation.
    static constexpr std::uint32_t key_length = 7;
    void key(std::uint8_t out[key_length]) const;

    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    std::uint8_t lightness = 255;
    std::uint8_t saturation = 255;
    std::uint16_t hue = 0;
};

inline kel_color kel_color_from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return kel_color(r, g, b); }

// The pool lives from library start-up (kel_color_pool_init) to shutdown
// (kel_color_pool_cleanup). Between the two any thread may take shared
// colours; a lookup and the insertion that may follow are one locked step.
// Shared colours belong to the pool: holders neither change nor delete them.
[[nodiscard]] bool kel_color_pool_init();
// The shared colour equal to `c` in all seven key bytes, added when absent;
// null when memory runs out or outside the pool's life.
[[nodiscard]] const kel_color* kel_color_pool_get(const kel_color& c);
[[nodiscard]] const kel_color* kel_color_pool_get_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
void kel_color_pool_cleanup();

// The standard shared colours, set by kel_color_pool_init.
extern const kel_color* kel_color_white;
extern const kel_color* kel_color_black;
extern const kel_color* kel_color_red;
extern const kel_color* kel_color_dark_green;
extern const kel_color* kel_color_green;
extern const kel_color* kel_color_blue;
extern const kel_color* kel_color_light_grey;
extern const kel_color* kel_color_grey;
