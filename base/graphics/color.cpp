/*
 * Converts colours between red, green, blue and hue, lightness, saturation, and shares equal
 * colours through one hash table. Setting either description recomputes the other, and the pool
 * key is made of both. kel_color_pool_init must run before shared colours can be had, and
 * kel_color_pool_cleanup frees them all, after which pointers obtained earlier no longer hold.
 */
#include "base/graphics/color.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/containers/hash_table.h"
#include "base/system/alloc.h"
#include "base/text/string.h"

void kel_color::set_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    red = r;
    green = g;
    blue = b;
    update_hsl_from_rgb();
}

// The three values are stored as given and not recomputed from the channels. With saturation 0,
// hues 0 and 200 at the same lightness give the same grey but different pool keys.
void kel_color::set_hsl(std::uint16_t h, std::uint8_t l, std::uint8_t s) {
    hue = h;
    lightness = l;
    saturation = s;
    update_rgb_from_hsl();
}

namespace {

// value * scale, truncated toward zero and kept in range.
template <class T>
T truncated(double value, double scale, double top) {
    const double v = value * scale;
    // Written as a negated test so that NaN also ends as 0. The test against top precedes the
    // cast, because converting an out-of-range double to an integer is undefined.
    if (!(v > 0)) return 0;
    if (v >= top) return static_cast<T>(top);
    return static_cast<T>(v);
}

}  // namespace

// For 0, 143, 0 the extremes are 0.561 and 0, so lightness is 71.5, cut to 71, and saturation is
// 255. Green is the largest channel, so h is 2 + 1 - 1 = 2 sixths of the circle, a hue of 120.
void kel_color::update_hsl_from_rgb() {
    const double r = red / 255.0;
    const double g = green / 255.0;
    const double b = blue / 255.0;
    const double M = std::max({r, g, b});
    const double n = std::min({r, g, b});
    const double l = (M + n) * 0.5;
    double s = 0.0;
    double h = 0.0;
    // A grey has no spread between its channels. Skipping it avoids dividing by zero and leaves
    // hue and saturation at 0.
    if (M != n) {
        const double d = M - n;
        s = l <= 0.5 ? d / (M + n) : d / (2.0 - M - n);
        const double rc = (M - r) / d;
        const double gc = (M - g) / d;
        const double bc = (M - b) / d;
        // The exact comparison works because M is a copy of one of the three values, so the
        // difference for that channel is exactly zero.
        if (rc == 0.0)
            h = bc - gc;
        else if (gc == 0.0)
            h = 2.0 + rc - bc;
        else
            h = 4.0 + gc - rc;
        h = h / 6.0;
        // With red largest and blue above green h is negative. For 255, 0, 128 it is about -0.084,
        // which wraps to 0.916 and gives hue 329.
        if (h < 0) h += 1.0;
    }
    hue = truncated<std::uint16_t>(h, 360.0, 360.0);
    lightness = truncated<std::uint8_t>(l, 255.0, 255.0);
    saturation = truncated<std::uint8_t>(s, 255.0, 255.0);
}

void kel_color::update_rgb_from_hsl() {
    const double l = lightness / 255.0;
    const double s = saturation / 255.0;
    const double h = hue / 360.0 * 6.0;
    // c is the spread between the largest and smallest channel and m the smallest; h picks the
    // sixth of the circle. Hue 120, lightness 71, saturation 255 give c = 142/255 and m = 0, hence
    // 0, 142, 0, one step below the 143 that yields this lightness.
    const double c = l <= 0.5 ? 2.0 * s * l : 2.0 * s * (1.0 - l);
    const double m = l - c / 2.0;
    double r, g, b;
    if (c == 0.0) {
        r = g = b = m;
    } else if (h <= 1) {
        r = c + m, g = h * c + m, b = m;
    } else if (h <= 2) {
        r = (2 - h) * c + m, g = c + m, b = m;
    } else if (h <= 3) {
        r = m, g = c + m, b = (h - 2) * c + m;
    } else if (h <= 4) {
        r = m, g = (4 - h) * c + m, b = c + m;
    } else if (h <= 5) {
        r = (h - 4) * c + m, g = m, b = c + m;
    } else {
        r = c + m, g = m, b = (6 - h) * c + m;
    }
    red = truncated<std::uint8_t>(r, 255.0, 255.0);
    green = truncated<std::uint8_t>(g, 255.0, 255.0);
    blue = truncated<std::uint8_t>(b, 255.0, 255.0);
}

bool kel_color::is_close_to(const kel_color& o) const {
    return std::abs(red - o.red) <= 5 && std::abs(green - o.green) <= 5 && std::abs(blue - o.blue) <= 5;
}

void kel_color::hex_text(char* out) const { std::snprintf(out, 7, "%02X%02X%02X", red, green, blue); }

bool kel_color::append_hex(kel_string* s) const {
    if (!s) return false;
    char hex[7];
    hex_text(hex);
    return s->set_text(hex, kel_charset_win);
}

void kel_color::key(std::uint8_t out[key_length]) const {
    out[0] = red;
    out[1] = green;
    out[2] = blue;
    // The hue is split low byte first: 300 is stored as 0x2C, 0x01. Building the key byte by byte
    // keeps any padding of the object out of it.
    out[3] = static_cast<std::uint8_t>(hue & 0xFF);
    out[4] = static_cast<std::uint8_t>(hue >> 8);
    out[5] = lightness;
    out[6] = saturation;
}

// --- The pool ---------------------------------------------------------------

const kel_color* kel_color_white = nullptr;
const kel_color* kel_color_black = nullptr;
const kel_color* kel_color_red = nullptr;
const kel_color* kel_color_dark_green = nullptr;
const kel_color* kel_color_green = nullptr;
const kel_color* kel_color_blue = nullptr;
const kel_color* kel_color_light_grey = nullptr;
const kel_color* kel_color_grey = nullptr;

namespace {

kel_hash_table* pool = nullptr;

// Holds the addresses of the globals, so that cleanup can set each back to null once its colour is
// freed.
const kel_color** standard_colors[] = {&kel_color_white, &kel_color_black, &kel_color_red,        &kel_color_dark_green,
                                       &kel_color_green, &kel_color_blue,  &kel_color_light_grey, &kel_color_grey};

}  // namespace

// A repeated call changes nothing. A standard colour that finds no memory stays null while the
// result is still true, so users of the globals must allow for null, as write_preview does.
bool kel_color_pool_init() {
    if (pool) return true;
    pool = kel_create<kel_hash_table>(true);
    if (!pool) return false;
    kel_color_white = kel_color_pool_get_rgb(255, 255, 255);
    kel_color_black = kel_color_pool_get_rgb(0, 0, 0);
    kel_color_red = kel_color_pool_get_rgb(255, 0, 0);
    kel_color_dark_green = kel_color_pool_get_rgb(0, 143, 0);
    kel_color_green = kel_color_pool_get_rgb(0, 255, 0);
    kel_color_blue = kel_color_pool_get_rgb(0, 0, 255);
    kel_color_light_grey = kel_color_pool_get_rgb(191, 191, 191);
    kel_color_grey = kel_color_pool_get_rgb(127, 127, 127);
    return true;
}

const kel_color* kel_color_pool_get(const kel_color& c) {
    kel_hash_table* table = pool;
    if (!table) return nullptr;
    std::uint8_t key[kel_color::key_length];
    c.key(key);
    table->lock();
    auto* shared = static_cast<kel_color*>(table->get(key, kel_color::key_length));
    if (!shared) {
        if (void* block = kel_alloc::allocate(sizeof(kel_color))) {
            shared = new (block) kel_color(c);
            if (!table->insert(key, kel_color::key_length, shared)) {
                // The table did not take the colour, so the block is still owned here. It can go
                // back without a destructor call because kel_color holds only plain numbers.
                kel_alloc::release(block);
                shared = nullptr;
            }
        }
    }
    table->unlock();
    return shared;
}

const kel_color* kel_color_pool_get_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return kel_color_pool_get(kel_color(r, g, b));
}

void kel_color_pool_cleanup() {
    if (!pool) return;
    pool->lock();
    // The standard colours are entries of the pool too and are freed in this loop. Each value is
    // nulled so that no entry points to a released block when remove_all runs.
    for (kel_hash_entry* e = pool->first_entry(); e; e = pool->next_entry(e)) {
        kel_alloc::release(e->value);
        e->value = nullptr;
    }
    pool->unlock();
    pool->remove_all();
    kel_object::discard(pool);
    pool = nullptr;
    for (const kel_color** global : standard_colors) *global = nullptr;
}
