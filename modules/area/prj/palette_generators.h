// The built-in class palettes of the representation panels, the random
// class colours and the symbol kinds a symbol page offers, without windows.
//
// Model. A palette strip is seen through tq_strip: n entries (1-based),
// each a fill (colour and optional hatch), an automatic (interpolating)
// mode in which the entries between the first and the last are the
// gradient between them (widgets/colour/fill_interpolation.h), a double
// gradient, and the world length a number of strip pixels covers. The
// window strip (kel_color_palette) and tq_strip_model, the strip as data
// the panels' rules run on, both answer it.
//
// Generators. Every generator first switches the strip's automatic mode
// off and then writes its entries:
// - ramps (8): entry 1 the light colour, entry n the dark one, then
//   automatic mode on (the strip interpolates between them);
// - hatch lines (6) and hatch points (3): black hatches sized from
//   L = the world length of 200 strip pixels, entry 1 and entry n, then
//   automatic mode on;
// - multicolour (index 0): 12 fixed colours, then greys drawn from the
//   seed; double palettes (1 to 6): the strip's double gradient; manual
//   mode either way;
// - the computed palette: a fixed formula per entry, manual mode.
// An index outside a table changes no entry (the ramps and hatches still
// switch automatic mode off and on). One entry: the last write wins.
//
// Failures: a colour or fill that cannot be made (out of memory) leaves
// the entry as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/graphics/vector.h"
#include "base/system/object.h"

class kel_color;
class kel_gfill;

class tq_strip {
public:
    virtual ~tq_strip() = default;
    virtual std::uint16_t count() const = 0;
    // A new fill of entry i (null without entry i or its colour).
    [[nodiscard]] virtual kel_owned<kel_gfill> fill(std::uint16_t i) const = 0;
    // Entry i takes the colour and, with has_hatch, the hatch (else the
    // hatch goes); in automatic mode a change of an end regrades.
    virtual void set_fill(const kel_gfill* fill, std::uint16_t i) = 0;
    virtual bool automatic() const = 0;
    virtual void set_automatic(bool on) = 0;
    virtual void set_double_gradient(const kel_gfill* a, const kel_gfill* b, const kel_gfill* c,
                                     const kel_gfill* d) = 0;
    // The world length `pixels` strip pixels cover.
    virtual double world_length(double pixels) const = 0;
};

// The strip as data: what kel_color_palette does to its entries, without
// the window (more than 16,384 entries count as 1, new entries white,
// automatic mode on at first, one pixel one world unit unless reference
// bounds give the scale: their larger side spans 400 pixels).
class tq_strip_model : public tq_strip {
public:
    static constexpr std::uint32_t max_entries = 16384;
    static constexpr double reference_pixels = 400.0;

    tq_strip_model() = default;
    tq_strip_model(const tq_strip_model& other) { *this = other; }
    tq_strip_model& operator=(const tq_strip_model& other);

    std::uint16_t count() const override { return static_cast<std::uint16_t>(entries_.size()); }
    void set_count(std::uint32_t n);
    [[nodiscard]] kel_owned<kel_gfill> fill(std::uint16_t i) const override;
    // The entry itself (null when absent): read without a copy.
    const kel_gfill* entry(std::uint16_t i) const;
    void set_fill(const kel_gfill* fill, std::uint16_t i) override;
    // Entry i takes the fill as set_fill gives it, but nothing regrades,
    // in automatic mode too: a panel loading stored fills holds exactly
    // them (grading is not a fixed point: a regrade moves channels by a
    // step), so an apply without a change writes back what it loaded.
    void load_fill(const kel_gfill* fill, std::uint16_t i);
    bool automatic() const override { return automatic_; }
    void set_automatic(bool on) override;
    void set_double_gradient(const kel_gfill* a, const kel_gfill* b, const kel_gfill* c, const kel_gfill* d) override;
    double world_length(double pixels) const override { return pixels * scale_; }
    void set_reference_bounds(const kel_bounds* bounds);
    const std::optional<kel_bounds>& reference_bounds() const { return bounds_; }
    // Regrades every entry between the ends (nothing unless both have a
    // colour).
    void interpolate_entries();

private:
    // The fill into entry i; false when there is no entry i or its hatch
    // cannot be copied (the entry then keeps its colour).
    bool assign_entry(const kel_gfill* fill, std::uint16_t i);

    std::vector<kel_owned<kel_gfill>> entries_;
    bool automatic_ = true;
    double scale_ = 1.0;
    std::optional<kel_bounds> bounds_;
};

// The message keys of the palettes, in the order of their choice
// controls: the index of a palette is its position there.
extern const std::array<const char*, 8> tq_colour_palette_keys;
extern const std::array<const char*, 6> tq_hatch_line_palette_keys;
extern const std::array<const char*, 3> tq_hatch_point_palette_keys;
extern const std::array<const char*, 7> tq_multicolour_palette_keys;

// Ramps: gray, blue, green, red, orange, violet, autumn, spring.
void tq_make_colour_palette(std::int32_t index, tq_strip& strip);
// The ramp whose colours the strip holds, each channel within a few units
// of the ramp's (a module grades its own default ramp with the same
// lightness ends); -1 when none does, the strip has fewer than two
// entries or an entry is hatched.
std::int32_t tq_colour_palette_of(const tq_strip_model& strip);
// Horizontal, vertical, diagonal, squared, angle small, angle big.
void tq_make_hatch_line_palette(std::int32_t index, tq_strip& strip);
// Value, grain, double variation.
void tq_make_hatch_point_palette(std::int32_t index, tq_strip& strip);
// 0 multicolour (the greys after the 12th entry from the seed); 1 to 6
// blue-red, red-blue, blue-green, green-blue, red-green, green-red.
void tq_make_multicolour_palette(std::int32_t index, tq_strip& strip, std::uint32_t seed);
void tq_make_computed_palette(tq_strip& strip);

// The shared colour of hue 0..360, lightness and saturation 0..255 (its
// channels converted from them, and keeping them).
const kel_color* tq_hsl_colour(std::uint16_t hue, std::uint8_t lightness, std::uint8_t saturation);
// A random class colour: red, green and blue the low bytes of the seed and
// of its next two states; the seed advances three states.
const kel_color* tq_random_colour(std::uint32_t& seed);
// A plain fill (no hatch) of that colour; null when memory runs out.
[[nodiscard]] kel_owned<kel_gfill> tq_plain_fill(const kel_color* colour);
// The low 32 bits of the current time in seconds.
std::uint32_t tq_time_seed();

// ---- symbol kinds
struct tq_symbol_kind {
    std::int32_t code;
    const char* key;
};
// The 21 kinds in list order (image on disk, text, image, then the shapes).
extern const std::array<tq_symbol_kind, 21> tq_symbol_kinds;

// The symbol list of a panel: codes and catalogue names, 1-based in list
// order, narrowed by the panels that offer fewer kinds.
class tq_symbol_list {
public:
    // Empties the list, then the 21 kinds with their catalogue texts.
    void fill();
    // Removes the kind at that 1-based position; false outside the list.
    [[nodiscard]] bool remove_entry(std::uint32_t position);
    // The code at a 0-based choice selection; 0 (circle) for none (-1) or
    // a selection outside the list.
    std::int32_t code_at_selection(std::int32_t selection) const;
    // The 0-based selection showing the code: its first position, else
    // the first position of code 0; -1 when neither is listed.
    std::int32_t selection_of(std::int32_t code) const;

    std::vector<std::int32_t> codes;
    std::vector<std::string> names;  // UTF-8
};
