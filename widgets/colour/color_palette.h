// The class palette strip: one square per class of a representation, filled
// with the class's colour and, optionally, its hatch, with the class number
// written in it. The representation panels show it; the user changes a
// class by clicking its square: the left button opens the colour dialog,
// the right button the hatch chooser (widgets/hatch/entry_hatch.h).
//
// Model. The strip is a map view without border whose scroll bars hide
// when scrolling is switched off. Entry i (1-based) is the i-th rectangle
// of the entry layer: its fill colour and hatch are the class's fill, its
// stroke black with thickness 0, its name the tooltip the view shows
// (tooltip mode 5). Label i is the i-th text of the label layer above it:
// the entry's number, 8 pixels high, at a quarter of the side from the
// square's left and an eighth from its bottom. Both layers are locked and
// not selectable.
//
// Layout (set_count). Every geometry comes from the width and height given
// at construction, not from the window's current size: the available side
// is the width less the vertical scroll bar's width (vertical layout) or
// the height less the horizontal scroll bar's height (horizontal layout),
// and that is the side of every square. At least 5 slots are laid out:
// fewer than 5 entries leave empty slots at the right end (horizontal) or
// at the bottom (vertical). A vertical strip shows entry 1 lowest, or at
// the top with first_on_top. One strip pixel stands for `scale` map units:
// the larger side of the reference bounds (the extent of the map being
// represented) spans 400 pixels, so that hatch sizes, which are map
// lengths, show at that scale; 1 without reference bounds. More than
// 16,384 entries count as 1. Entries that exist keep their fills and their
// labels (a change of the numbered flag shows on entries made afterwards);
// new entries are white.
//
// Automatic mode (the default). Only the first and the last entry can be
// edited; the entries between them are the gradient between the two
// (kel_interpolate_fills), recomputed whenever an end changes. The middle
// entries' tooltip tells the user so.
//
// Threads and locking. GUI thread only. Every change of entries and labels
// is made under the view's layer lock (kel_layers_guard), as every change
// of a view's layers must be.
//
// Failures. An object that cannot be made (out of memory) is left out:
// the strip then holds fewer entries than asked, and get_count says how
// many. get_fill answers null for a missing entry or one without a fill
// colour. Cancel in the colour dialog leaves the entry as it was.
#pragma once

#include <wx/dc.h>
#include <wx/event.h>

#include <cstdint>
#include <optional>

#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "view/map_view/wxdom.h"

class kel_color_palette;
class kel_gfill;
class kel_list;
class kel_vrect;
class kel_vtext;

// Told after the user edited an entry of a strip (not after the owner's
// own set_fill). Not owned by the strip.
class kel_color_observer {
public:
    virtual ~kel_color_observer() = default;
    virtual void entry_changed(kel_color_palette* palette, std::uint16_t index) = 0;
};

class kel_color_palette : public kel_wxdom {
public:
    static constexpr std::uint16_t max_entries = 16384;
    static constexpr std::uint16_t min_slots = 5;
    // Pixels of the reference bounds' larger side.
    static constexpr double reference_pixels = 400.0;
    // Height of the entry numbers in pixels.
    static constexpr double label_pixels = 8.0;
    // The click's tolerance: half the view's 10-pixel pick distance.
    static constexpr double click_tolerance_share = 0.5;
    // Spacing of the grey lines over a disabled strip.
    static constexpr int disabled_line_step = 10;

    // A strip of that size (also its minimum size) with its two layers and
    // no entry: tooltip mode 5, margin 0, no wheel zoom, no find key, map
    // extent and device area (0, 0)-(width, height); horizontal, numbered,
    // automatic, hatches enabled, no reference bounds; scroll-bar sizes
    // from the system's metrics.
    kel_color_palette(wxWindow* parent, wxWindowID id, std::uint16_t width, std::uint16_t height);
    ~kel_color_palette() override;

    // Lays the strip out for n entries (see the top of this file) and
    // repaints it.
    void set_count(std::uint32_t n);
    // Entries in the entry layer.
    std::uint16_t get_count() const;

    // A new fill (caller owns): entry i's fill colour and, when it has one,
    // its hatch (has_hatch set). Null without entry i or its fill colour.
    [[nodiscard]] kel_owned<kel_gfill> get_fill(std::uint16_t i) const;
    // Entry i takes the fill's colour and, when the fill's has_hatch is
    // set, its hatch (else the entry's hatch goes); a null fill removes
    // both. In automatic mode a change of the first or last of at least 2
    // entries regrades the middle ones. Neither the observer is told nor
    // the strip repainted. Nothing for a missing entry.
    void set_fill(const kel_gfill* fill, std::uint16_t i);

    // Switching automatic mode on with at least 2 entries regrades them.
    // Tooltips follow at the next set_count.
    void set_automatic(bool on);
    // Whether the right button opens the hatch chooser; tooltips follow at
    // the next set_count.
    void set_hatch_enabled(bool on) { hatch_enabled_ = on; }
    // Vertical or horizontal layout: the vertical scroll bar's width
    // becomes 0, the horizontal one's height 0 in vertical layout and the
    // system's metric otherwise; the view scrolls horizontally only in
    // horizontal layout and never vertically. Then set_count again.
    void set_vertical(bool on);
    // Each stores its flag, then set_count again.
    void set_first_on_top(bool on);
    void set_numbered(bool on);
    // A copy of the bounds (the rectangle flag of every entry set), or none
    // (the flag cleared); then set_count again. Bounds whose larger side is
    // not positive give the scale 1.
    void set_reference_bounds(const kel_bounds* bounds);

    // Regrades every entry from the first to the last (kel_interpolate_fills
    // on their fills); nothing unless both ends have a fill colour.
    void interpolate_entries();
    // A diverging palette from four fills: entries go from a to b, then
    // from c to d (an odd count puts a light entry between the halves).
    // Nothing unless all four are given with a colour. Without a hatch on
    // any of the four, every entry's hatch goes.
    void set_double_gradient(const kel_gfill* a, const kel_gfill* b, const kel_gfill* c, const kel_gfill* d);
    // The grid partner's move (widgets/colour/palette_grid.h): in vertical
    // layout with first_on_top, the visible part starts `pixels` below the
    // top of entry 1 and the strip repaints; otherwise nothing.
    void scroll_to_offset(std::int32_t pixels);

    // Repaints the grey lines with the state.
    bool Enable(bool enable = true) override;

    // ---- state
    double scale() const { return scale_; }
    bool is_vertical() const { return vertical_; }
    bool is_first_on_top() const { return first_on_top_; }
    bool is_numbered() const { return numbered_; }
    bool is_automatic() const { return automatic_; }
    bool is_hatch_enabled() const { return hatch_enabled_; }
    const std::optional<kel_bounds>& reference_bounds() const { return reference_bounds_; }
    std::uint16_t entry_layer_number() const { return entry_layer_; }
    std::uint16_t label_layer_number() const { return label_layer_; }
    std::uint16_t strip_width() const { return width_; }
    std::uint16_t strip_height() const { return height_; }
    std::uint16_t horizontal_bar_height() const { return hbar_height_; }
    std::uint16_t vertical_bar_width() const { return vbar_width_; }
    // The entry (the view's object) and label i; null when absent. The
    // caller holds the layer lock while it uses them.
    kel_vrect* entry(std::uint16_t i) const;
    kel_vtext* label(std::uint16_t i) const;
    // The entry under the last click and its 1-based index (null, 0 before
    // any click hit an entry).
    const kel_vrect* clicked_entry() const { return clicked_entry_; }
    std::uint16_t clicked_index() const { return clicked_index_; }

    // Told after the user edited an entry; owners store it directly.
    kel_color_observer* observer = nullptr;

protected:
    // The grey lines over a disabled strip.
    void paint_over(wxDC& dc) override;
    bool paints_over() const override { return !IsEnabled(); }

private:
    // The entry under a client point, tested from the last entry to the
    // first; 0 when none.
    std::uint16_t entry_at(const wxPoint& client);
    // The user changed entry i: the observer told, the gradient redone.
    void entry_edited(std::uint16_t index);
    // What the left and right buttons' releases do; other releases go on
    // to the view.
    void on_left_up(wxMouseEvent& event);
    void on_right_up(wxMouseEvent& event);
    // The view's gesture of the press, given up: the release is the
    // strip's.
    void end_press_gesture();
    // Deletes the last entries and labels down to n; adds new ones up to n
    // (white, numbered as the flags say).
    void remove_entries_above(std::uint32_t n);
    void add_entries_up_to(std::uint32_t n, double side, std::uint16_t empty_slots);
    // Position, size, tooltip and label of every entry.
    void place_entries(double side, std::uint16_t empty_slots);
    kel_vector entry_corner(std::uint32_t i, std::uint32_t n, double side, std::uint16_t empty_slots) const;

    std::uint16_t entry_layer_ = 0;
    std::uint16_t label_layer_ = 0;
    double scale_ = 1.0;
    std::uint16_t hbar_height_ = 0;
    std::uint16_t vbar_width_ = 0;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    bool vertical_ = false;
    kel_vrect* clicked_entry_ = nullptr;  // not owned; the view's object
    std::uint16_t clicked_index_ = 0;
    bool first_on_top_ = false;
    bool numbered_ = true;
    std::optional<kel_bounds> reference_bounds_;
    bool hatch_enabled_ = true;
    bool automatic_ = true;
};
