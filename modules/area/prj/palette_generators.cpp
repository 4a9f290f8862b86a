/*
 * Fills palette strips with the built-in colour and hatch palettes and keeps the data-only strip
 * and the symbol list that go with them. A ramp or hatch generator turns automatic mode off,
 * writes the two end entries, and turns the mode on again, which on tq_strip_model grades
 * everything between them. The multicolour and computed palettes write the entries themselves and
 * leave the strip in manual mode. Fixed tables hold the ends, and a palette's index is its row
 * there. Recognising a ramp runs the same generator on a scratch strip and compares the colours.
 */
#include "modules/area/prj/palette_generators.h"

#include <algorithm>
#include <cstdlib>

#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "widgets/colour/fill_interpolation.h"

// ==================================================================== strip model

tq_strip_model& tq_strip_model::operator=(const tq_strip_model& other) {
    // Without this test a self-assignment would clear the entries it is about to copy.
    if (this == &other) return *this;
    entries_.clear();
    entries_.reserve(other.entries_.size());
    for (const auto& e : other.entries_) {
        kel_owned<kel_gfill> copy = kel_make<kel_gfill>();
        // A copy that fails is stored as a null slot rather than skipped, so later entries keep
        // their positions and the count stays the same.
        if (copy && e && !copy->assign(e.get())) copy.reset();
        entries_.push_back(std::move(copy));
    }
    automatic_ = other.automatic_;
    scale_ = other.scale_;
    bounds_ = other.bounds_;
    return *this;
}

// A count of 20000 becomes 1, while 0 empties the strip. Entries that remain keep their fills, and
// nothing regrades here, so added entries stay white until an end is set or automatic mode is
// switched on. If a white fill cannot be made the loop stops, and count() is then lower than n.
void tq_strip_model::set_count(std::uint32_t n) {
    if (n > max_entries) n = 1;
    if (entries_.size() > n) entries_.resize(n);
    while (entries_.size() < n) {
        kel_owned<kel_gfill> white = tq_plain_fill(kel_color_white);
        if (!white) break;
        entries_.push_back(std::move(white));
    }
}

// Entry 1 is slot 0. Index 0 and anything past the end give null, as does a slot left null by a
// failed copy. The strip keeps ownership of the fill.
const kel_gfill* tq_strip_model::entry(std::uint16_t i) const {
    return i >= 1 && i <= entries_.size() ? entries_[i - 1].get() : nullptr;
}

kel_owned<kel_gfill> tq_strip_model::fill(std::uint16_t i) const {
    const kel_gfill* e = entry(i);
    if (!e || !e->color) return {};
    // The caller gets a fill of its own, so changing it does not touch the strip.
    kel_owned<kel_gfill> copy = kel_make<kel_gfill>();
    if (copy && !copy->assign(e)) copy.reset();
    return copy;
}

bool tq_strip_model::assign_entry(const kel_gfill* f, std::uint16_t i) {
    if (i < 1 || i > entries_.size() || !entries_[i - 1]) return false;
    kel_gfill& e = *entries_[i - 1];
    if (f) {
        e.color = f->color;
        if (f->has_hatch) {
            // The qualified call copies just the hatch part, because the colour has been set
            // above; the flag is then set separately.
            if (!e.kel_ghatch::assign(static_cast<const kel_ghatch*>(f))) return false;
            e.has_hatch = 1;
        } else {
            e.reset();
            e.has_hatch = 0;
        }
    } else {
        // A null fill keeps the entry in place but takes away both its colour and its hatch.
        e.color = nullptr;
        e.reset();
        e.has_hatch = 0;
    }
    return true;
}

void tq_strip_model::set_fill(const kel_gfill* f, std::uint16_t i) {
    if (!assign_entry(f, i)) return;
    const std::size_t n = entries_.size();
    // Just a change of entry 1 or n regrades. In automatic mode a middle entry keeps what was
    // written until the next regrade replaces it. With a single entry there is nothing to grade.
    if (automatic_ && n >= 2 && (i == 1 || i == n)) interpolate_entries();
}

void tq_strip_model::load_fill(const kel_gfill* f, std::uint16_t i) { (void)assign_entry(f, i); }

// Switching on grades at once, even if the mode was already on; switching off leaves the entries
// as they are. The generators rely on this for their last step.
void tq_strip_model::set_automatic(bool on) {
    automatic_ = on;
    if (on && entries_.size() >= 2) interpolate_entries();
}

void tq_strip_model::interpolate_entries() {
    if (entries_.empty() || !entries_.front() || !entries_.back()) return;
    if (!entries_.front()->color || !entries_.back()->color) return;
    // The first entry's fill, then the last one's for every other entry,
    // graded in place.
    kel_owned<kel_gfill> first = fill(1);
    // Both ends are copied first, so that the loop below does not assign an end entry from itself.
    kel_owned<kel_gfill> last = fill(count());
    if (!first || !last) return;
    kel_list list;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        kel_gfill& e = *entries_[k];
        if (!e.assign(k == 0 ? first.get() : last.get())) return;
        if (!list.append(&e)) return;
    }
    // The list only points at the strip's own fills, so the grading changes them directly.
    // Emptying it afterwards leaves them in entries_.
    kel_interpolate_fills(&list);
    list.remove_all();
}

// All four fills must have a colour, otherwise the strip stays untouched. Entries lose their
// hatches when none of the four is hatched; if one is, every entry keeps the hatch it had.
// Automatic mode is not consulted or changed.
void tq_strip_model::set_double_gradient(const kel_gfill* a, const kel_gfill* b, const kel_gfill* c,
                                         const kel_gfill* d) {
    if (!a || !b || !c || !d || !a->color || !b->color || !c->color || !d->color) return;
    const bool any_hatch = a->has_hatch || b->has_hatch || c->has_hatch || d->has_hatch;
    const std::vector<const kel_color*> colours = kel_double_gradient_colours(
        static_cast<std::uint32_t>(entries_.size()), *a->color, *b->color, *c->color, *d->color);
    // Both sizes bound the loop, and a null colour leaves that entry's colour as it was.
    for (std::size_t k = 0; k < entries_.size() && k < colours.size(); ++k) {
        if (!entries_[k]) continue;
        if (colours[k]) entries_[k]->color = colours[k];
        if (!any_hatch) {
            entries_[k]->reset();
            entries_[k]->has_hatch = 0;
        }
    }
}

// Bounds 800 wide and 300 high give a scale of 800 / 400 = 2, so world_length(200) is 400. Null
// bounds go back to scale 1, and bounds with no extent are stored but leave the scale at 1.
void tq_strip_model::set_reference_bounds(const kel_bounds* bounds) {
    scale_ = 1.0;
    bounds_.reset();
    if (!bounds) return;
    bounds_ = *bounds;
    const double larger = std::max(bounds->width(), bounds->height());
    if (larger > 0) scale_ = larger / reference_pixels;
}

// ==================================================================== tables

const std::array<const char*, 8> tq_colour_palette_keys = {
    "pal_choice_gray",   "pal_choice_blue",   "pal_choice_green",  "pal_choice_red",
    "pal_choice_orange", "pal_choice_violet", "pal_choice_autumn", "pal_choice_spring"};
// The order must match the rows of line_hatches, since a key's position is used as the row index.
const std::array<const char*, 6> tq_hatch_line_palette_keys = {
    "pal_choice_hatch_line_horz", "pal_choice_hatch_line_vert",           "pal_choice_hatch_line_diag",
    "pal_choice_hatch_line_quad", "pal_choice_hatch_line_angle_valsmall", "pal_choice_hatch_line_angle_valbig"};
const std::array<const char*, 3> tq_hatch_point_palette_keys = {"pal_choice_hatch_pt_value",
                                                                "pal_choice_hatch_pt_grain", "pal_choice_hatch_pt_db"};
// The first key is the fixed multicolour set; key i from 1 on uses row i - 1 of double_hues.
const std::array<const char*, 7> tq_multicolour_palette_keys = {
    "pal_choice_multicolor",    "pal_choice_db_blue_red",  "pal_choice_db_red_blue", "pal_choice_db_blue_green",
    "pal_choice_db_green_blue", "pal_choice_db_red_green", "pal_choice_db_green_red"};

namespace {

// The hue needs 16 bits: values such as 300 do not fit in a byte.
struct hsl_triple {
    std::uint16_t hue;
    std::uint8_t lightness;
    std::uint8_t saturation;
};

// First (light) and last (dark) colour of each ramp.
constexpr std::array<std::array<hsl_triple, 2>, 8> ramps = {{
    {{{0, 229, 0}, {0, 0, 0}}},
    {{{240, 247, 255}, {240, 25, 255}}},
    {{{120, 247, 255}, {120, 25, 255}}},
    {{{0, 247, 255}, {0, 25, 255}}},
    {{{30, 247, 255}, {30, 25, 255}}},
    {{{300, 247, 255}, {300, 25, 255}}},
    {{{50, 204, 255}, {0, 102, 255}}},
    {{{60, 204, 255}, {140, 51, 255}}},
}};

// A hatch end: angles, then the (spacing, line or dot size) pair as shares
// of L.
struct hatch_end {
    double angle1;
    double angle2;
    double spacing;  // L divided by this
    double size;     // L divided by this
};
// With L = 200, the pair 20, 100 gives spacing 10 and size 2, and 20, 10 gives spacing 10 and size
// 20. The first four rows thus vary the size at fixed angles, while the last two hold the size and
// turn the angles from 1 to 91.
constexpr std::array<std::array<hatch_end, 2>, 6> line_hatches = {{
    {{{1, 1, 20, 100}, {1, 1, 20, 10}}},
    {{{91, 91, 20, 100}, {91, 91, 20, 10}}},
    {{{45, 45, 20, 100}, {45, 45, 20, 10}}},
    {{{1, 91, 20, 100}, {1, 91, 20, 10}}},
    {{{1, 1, 20, 100}, {91, 91, 20, 100}}},
    {{{1, 1, 20, 10}, {91, 91, 20, 10}}},
}};
// With L = 200, the first row narrows the spacing from 20 to 2 at size 10, the second grows the
// size from 2 to 20 at spacing 10, and the third does both.
constexpr std::array<std::array<hatch_end, 2>, 3> point_hatches = {{
    {{{0, 0, 10, 20}, {0, 0, 100, 20}}},
    {{{0, 0, 20, 100}, {0, 0, 20, 10}}},
    {{{0, 0, 10, 100}, {0, 0, 100, 10}}},
}};

constexpr std::array<std::array<std::uint8_t, 3>, 12> multicolours = {{{0, 0, 255},
                                                                       {0, 178, 0},
                                                                       {255, 0, 0},
                                                                       {255, 178, 0},
                                                                       {204, 127, 178},
                                                                       {255, 255, 0},
                                                                       {255, 0, 255},
                                                                       {0, 255, 255},
                                                                       {178, 178, 178},
                                                                       {102, 178, 178},
                                                                       {204, 178, 25},
                                                                       {178, 127, 76}}};

// H1 and H2 of the double palettes 1 to 6.
constexpr std::array<std::array<std::uint16_t, 2>, 6> double_hues = {
    {{240, 0}, {0, 240}, {240, 120}, {120, 240}, {0, 120}, {120, 0}}};

// The hatch of one end, sizes from L stored as 32-bit floats.
void make_hatch(kel_gfill& f, const hatch_end& end, double length, bool points) {
    // One fill serves both ends in turn, so the first end's hatch has to go before the second is
    // built.
    f.reset();
    f.color = kel_color_black;
    f.set_angles(end.angle1, end.angle2);
    // The spacing is added before the size; the order carries their meaning.
    f.add_line1(static_cast<float>(length / end.spacing));
    f.add_line1(static_cast<float>(length / end.size));
    f.is_weft = points ? 1 : 0;
    f.has_hatch = 1;
}

// N comes from the table, so the index check fits either hatch table. Automatic mode is off while
// the ends are written, otherwise the new first entry would be graded against the old last one.
template <std::size_t N>
void make_hatch_palette(std::int32_t index, tq_strip& strip, const std::array<std::array<hatch_end, 2>, N>& table,
                        bool points) {
    strip.set_automatic(false);
    const std::uint16_t n = strip.count();
    if (index >= 0 && static_cast<std::size_t>(index) < N && n >= 1) {
        kel_owned<kel_gfill> f = kel_make<kel_gfill>();
        if (f) {
            const double length = strip.world_length(200.0);
            make_hatch(*f, table[static_cast<std::size_t>(index)][0], length, points);
            strip.set_fill(f.get(), 1);
            make_hatch(*f, table[static_cast<std::size_t>(index)][1], length, points);
            strip.set_fill(f.get(), n);
        }
    }
    // This runs for an index outside the table too, so the strip ends in automatic mode either
    // way.
    strip.set_automatic(true);
}

}  // namespace

const kel_color* tq_hsl_colour(std::uint16_t hue, std::uint8_t lightness, std::uint8_t saturation) {
    // The shared colour keeps the hue, lightness and saturation it was made
    // from (documents store them too): gradients then run between the
    // table's values, not between values read back from channels that the
    // conversion truncated.
    kel_color scratch;
    scratch.set_hsl(hue, lightness, saturation);
    return kel_color_pool_get(scratch);
}

// A null colour is allowed: the multicolour and computed palettes start from such a fill and set
// its colour before each write.
kel_owned<kel_gfill> tq_plain_fill(const kel_color* colour) {
    kel_owned<kel_gfill> f = kel_make<kel_gfill>();
    if (!f) return f;
    f->color = colour;
    f->has_hatch = 0;
    return f;
}

// From state s0 the channels use s0, s1 and s2, and the seed is left at s3, so the next call does
// not reuse a state of this one.
const kel_color* tq_random_colour(std::uint32_t& seed) {
    const std::uint32_t s1 = kel_lfsr_next(seed);
    const std::uint32_t s2 = kel_lfsr_next(s1);
    const kel_color* colour =
        kel_color_pool_get_rgb(static_cast<std::uint8_t>(seed & 0xFF), static_cast<std::uint8_t>(s1 & 0xFF),
                               static_cast<std::uint8_t>(s2 & 0xFF));
    seed = kel_lfsr_next(s2);
    return colour;
}

std::uint32_t tq_time_seed() { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(kel_time_now())); }

// Index 1 on five entries writes lightness 247 to entry 1 and 25 to entry 5, both at hue 240;
// entries 2 to 4 come from the final switch to automatic mode. With one entry the dark colour
// stays.
void tq_make_colour_palette(std::int32_t index, tq_strip& strip) {
    strip.set_automatic(false);
    const std::uint16_t n = strip.count();
    if (index >= 0 && static_cast<std::size_t>(index) < ramps.size() && n >= 1) {
        const auto& ramp = ramps[static_cast<std::size_t>(index)];
        kel_owned<kel_gfill> f = tq_plain_fill(tq_hsl_colour(ramp[0].hue, ramp[0].lightness, ramp[0].saturation));
        if (f && f->color) strip.set_fill(f.get(), 1);
        if (f) f->color = tq_hsl_colour(ramp[1].hue, ramp[1].lightness, ramp[1].saturation);
        if (f && f->color) strip.set_fill(f.get(), n);
    }
    strip.set_automatic(true);
}

std::int32_t tq_colour_palette_of(const tq_strip_model& strip) {
    const std::uint16_t n = strip.count();
    if (n < 2) return -1;
    // This pass also guarantees that every entry has a colour, which the comparison below
    // dereferences without checking.
    for (std::uint16_t k = 1; k <= n; ++k) {
        const kel_gfill* e = strip.entry(k);
        if (!e || !e->color || e->has_hatch) return -1;
    }
    // The limit applies per channel: 100 and 104 match, 100 and 105 do not.
    constexpr int tolerance = 4;
    const auto near = [](const kel_color* a, const kel_color* b) {
        return std::abs(int(a->red) - int(b->red)) <= tolerance &&
               std::abs(int(a->green) - int(b->green)) <= tolerance &&
               std::abs(int(a->blue) - int(b->blue)) <= tolerance;
    };
    // One scratch strip of the same length serves all ramps, since each generator run rewrites its
    // ends and regrades the rest. The first ramp that matches wins.
    tq_strip_model ramp;
    ramp.set_count(n);
    for (std::size_t index = 0; index < ramps.size(); ++index) {
        tq_make_colour_palette(static_cast<std::int32_t>(index), ramp);
        bool same = true;
        for (std::uint16_t k = 1; k <= n && same; ++k) {
            const kel_gfill* r = ramp.entry(k);
            same = r && r->color && near(r->color, strip.entry(k)->color);
        }
        if (same) return static_cast<std::int32_t>(index);
    }
    return -1;
}

void tq_make_hatch_line_palette(std::int32_t index, tq_strip& strip) {
    make_hatch_palette(index, strip, line_hatches, false);
}

void tq_make_hatch_point_palette(std::int32_t index, tq_strip& strip) {
    make_hatch_palette(index, strip, point_hatches, true);
}

// The seed is passed by value: the caller's copy does not advance, and the same seed gives the
// same greys.
void tq_make_multicolour_palette(std::int32_t index, tq_strip& strip, std::uint32_t seed) {
    strip.set_automatic(false);
    const std::uint16_t n = strip.count();
    kel_owned<kel_gfill> f = tq_plain_fill(nullptr);
    if (!f) return;
    if (index == 0) {
        for (std::uint16_t i = 1; i <= n; ++i) {
            if (i <= multicolours.size()) {
                const auto& rgb = multicolours[i - 1];
                f->color = kel_color_pool_get_rgb(rgb[0], rgb[1], rgb[2]);
            } else {
                // Each grey takes three generator steps and uses the low byte for all three
                // channels. The first one falls on entry 13.
                seed = kel_lfsr_next(kel_lfsr_next(kel_lfsr_next(seed)));
                const auto g = static_cast<std::uint8_t>(seed & 0xFF);
                f->color = kel_color_pool_get_rgb(g, g, g);
            }
            if (f->color) strip.set_fill(f.get(), i);
        }
        return;
    }
    // An unknown index leaves the entries alone, but the strip is already in manual mode.
    if (index < 1 || static_cast<std::size_t>(index) > double_hues.size()) return;
    const auto& hues = double_hues[static_cast<std::size_t>(index - 1)];
    // Index 1 has hues 240 and 0, so the strip runs from dark to light blue, then from light to
    // dark red.
    kel_owned<kel_gfill> a = tq_plain_fill(tq_hsl_colour(hues[0], 76, 255));
    kel_owned<kel_gfill> b = tq_plain_fill(tq_hsl_colour(hues[0], 229, 255));
    kel_owned<kel_gfill> c = tq_plain_fill(tq_hsl_colour(hues[1], 229, 255));
    kel_owned<kel_gfill> d = tq_plain_fill(tq_hsl_colour(hues[1], 76, 255));
    strip.set_double_gradient(a.get(), b.get(), c.get(), d.get());
}

void tq_make_computed_palette(tq_strip& strip) {
    strip.set_automatic(false);
    const std::uint16_t n = strip.count();
    kel_owned<kel_gfill> f = tq_plain_fill(nullptr);
    if (!f) return;
    for (std::uint32_t k = 0; k < n; ++k) {
        // Red is a multiple of 51 from 0 to 255. The remainder is at most 5, so the unsigned
        // subtraction cannot wrap. For k = 0 it gives 0, for k = 1 255, for k = 4 204, and the
        // pattern repeats every 12 entries.
        const std::uint32_t red = (5 - ((2 * (k / 4) + 5 + (k % 2)) % 6)) * 51;
        std::uint32_t green = 0;
        // The last two entries of each group of four have green: 180 for k = 2 and 3, 255 for k =
        // 6 and 7, and so on by turns.
        if (k % 4 == 2 || k % 4 == 3) green = (k / 4) % 2 == 1 ? 255 : 180;
        std::uint32_t blue = 0;
        const std::uint32_t r10 = k % 10;
        // These four places in each ten get 255 or 180, alternating by tens: k = 4 gives 255, k =
        // 14 gives 180. Elsewhere blue is 0 except at multiples of 13, such as k = 13.
        if (r10 == 0 || r10 == 4 || r10 == 7 || r10 == 9)
            blue = (k / 10) % 2 == 1 ? 180 : 255;
        else
            blue = k % 13 == 0 ? 255 : 0;
        f->color = kel_color_pool_get_rgb(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                          static_cast<std::uint8_t>(blue));
        if (f->color) strip.set_fill(f.get(), static_cast<std::uint16_t>(k + 1));
    }
}

// ==================================================================== symbols

const std::array<tq_symbol_kind, 21> tq_symbol_kinds = {
    {{-3, "sym_path"},     {-2, "sym_text"},     {-1, "sym_lib"},   {0, "sym_circle"},      {3, "sym_square"},
     {7, "sym_tri_down"},  {6, "sym_tri_up"},    {13, "sym_cross"}, {15, "sym_diag_cross"}, {14, "sym_long_cross"},
     {1, "sym_x_ellipse"}, {2, "sym_y_ellipse"}, {4, "sym_x_rect"}, {5, "sym_y_rect"},      {8, "sym_star_5"},
     {9, "sym_star_6"},    {10, "sym_man"},      {11, "sym_woman"}, {12, "sym_house"},      {16, "sym_clock"},
     {17, "sym_flash"}}};

void tq_symbol_list::fill() {
    codes.clear();
    names.clear();
    for (const tq_symbol_kind& kind : tq_symbol_kinds) {
        const kel_string* text = kel_message_text(kind.key);
        codes.push_back(kind.code);
        // A kind without a catalogue text shows its key, so codes and names stay parallel.
        names.push_back(text ? text->to_utf8() : std::string(kind.key));
    }
}

// Later entries move down by one, so a caller removing several positions must work from the
// highest or allow for the shift.
bool tq_symbol_list::remove_entry(std::uint32_t position) {
    if (position < 1 || position > codes.size()) return false;
    codes.erase(codes.begin() + (position - 1));
    if (position > names.size()) return false;
    names.erase(names.begin() + (position - 1));
    return true;
}

std::int32_t tq_symbol_list::code_at_selection(std::int32_t selection) const {
    if (selection < 0 || static_cast<std::size_t>(selection) >= codes.size()) return 0;
    return codes[static_cast<std::size_t>(selection)];
}

std::int32_t tq_symbol_list::selection_of(std::int32_t code) const {
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code) return static_cast<std::int32_t>(i);
    // Reached when a narrowed list no longer holds the code; falling back to code 0 mirrors
    // code_at_selection().
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == 0) return static_cast<std::int32_t>(i);
    return -1;
}
