/*
 * Keeps the shared context, made at the first tq_app() call, and derives tints from stored hues.
 */
#include "app/frame/app_context.h"

#include "base/storage/prefs.h"

tq_app_context& tq_app() {
    static tq_app_context context;
    return context;
}

kel_color tq_hue_tint(const char* key) {
    constexpr std::int32_t no_hue = 361;
    std::int32_t hue = no_hue;
    if (kel_prefman* prefs = tq_app().prefs) {
        const std::int32_t stored = prefs->get_int(key);
        // found belongs to the get_int just made; a missing key leaves 361, hence black.
        if (prefs->found) hue = stored;
    }
    kel_color colour;
    if (hue == no_hue || hue < 0 || hue > 360)
        colour.set_hsl(0, 0, 0);
    else
        colour.set_hsl(static_cast<std::uint16_t>(hue), 0, 80);
    return colour;
}
