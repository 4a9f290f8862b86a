// The predefined hatch chooser: a small borderless popup (kel_hatchbmp)
// showing the eight built-in line patterns as pictures, one per 20-pixel
// row; a click on a row picks that pattern, Escape picks none. The hatch
// editor opens it over a "Predefined hatches" button and gives the chosen
// pattern to the matching pattern bar.
//
// The patterns are defined in bar cells (hatch_strip.h) and stored in map
// units at the bar's scale, so each one covers those numbers of cells on
// the bar. Each picture (200 x 15 pixels, black on white, every row the
// same) is a cross-section of the pattern's strokes drawn from its cells,
// two pixels per cell, from the first gap's second half like the bar.
//
// GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <cstdint>
#include <vector>

#include "base/containers/list.h"
#include "base/system/object.h"

// One built-in pattern: its picture and its description in map units.
class kel_hatchpredef : public virtual kel_object {
public:
    static constexpr int picture_width = 200;
    static constexpr int picture_height = 15;

    // Pattern `entry` (1 to 8) at the scale (cells per map unit, not 0).
    // Invalid when the lengths cannot be stored.
    kel_hatchpredef(std::uint32_t entry, double scale);

    wxBitmap picture;
    kel_list lines;  // 32-bit float lengths, map units
};

class kel_hatchbmp : public wxDialog {
public:
    static constexpr int popup_width = 204;
    static constexpr int popup_height = 165;
    // Where row k's picture is drawn: (2, 5 + 20 (k - 1)).
    static constexpr int picture_left = 2;
    static constexpr int picture_top = 5;

    // The popup at the screen position; with a scale of 0 it holds no
    // pattern and shows nothing.
    kel_hatchbmp(wxWindow* parent, const wxPoint& screen_position, double scale);

    // After the modal run (which always ends with the OK id): the entry
    // picked, null when none.
    const kel_hatchpredef* chosen() const { return chosen_; }
    std::uint32_t entry_count() const { return static_cast<std::uint32_t>(patterns_.size()); }
    // Entry k, 1-based; null outside 1..count.
    const kel_hatchpredef* entry(std::uint32_t k) const;

    // The popup itself takes the keys (it has no controls).
    bool AcceptsFocus() const override { return true; }

private:
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_key_down(wxKeyEvent& event);
    void end_with(const kel_hatchpredef* entry);

    std::vector<kel_owned<kel_hatchpredef>> patterns_;
    const kel_hatchpredef* chosen_ = nullptr;
};
