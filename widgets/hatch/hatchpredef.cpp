#include "widgets/hatch/hatchpredef.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include "widgets/hatch/hatch_strip.h"

namespace {

// Picture pixels per bar cell.
constexpr int pixels_per_cell = 2;

// The cross-section of pattern `entry`: its cells as the bar lays them out
// (the first gap split between both ends), repeated across the width, two
// pixels per cell, black strokes on white.
wxBitmap pattern_picture(std::uint32_t entry) {
    std::vector<std::uint8_t> cells;
    const std::span<const std::uint8_t> counts = kel_hatch_predefined_cells(entry);
    for (std::size_t k = 0; k < counts.size(); ++k) cells.insert(cells.end(), counts[k], k % 2 == 1 ? 1 : 0);
    const std::size_t half = counts.empty() ? 0 : counts[0] / 2;
    std::vector<std::uint8_t> laid(cells.begin() + static_cast<std::ptrdiff_t>(half), cells.end());
    laid.insert(laid.end(), half, 0);

    wxImage image(kel_hatchpredef::picture_width, kel_hatchpredef::picture_height);
    image.SetRGB(wxRect(0, 0, image.GetWidth(), image.GetHeight()), 255, 255, 255);
    if (!laid.empty()) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (!laid[static_cast<std::size_t>(x / pixels_per_cell) % laid.size()]) continue;
            for (int y = 0; y < image.GetHeight(); ++y) image.SetRGB(x, y, 0, 0, 0);
        }
    }
    return wxBitmap(image);
}

}  // namespace

kel_hatchpredef::kel_hatchpredef(std::uint32_t entry, double scale) : picture(pattern_picture(entry)) {
    if (!kel_hatch_set_lengths(lines, kel_hatch_predefined_description(entry, scale))) valid = false;
}

kel_hatchbmp::kel_hatchbmp(wxWindow* parent, const wxPoint& screen_position, double scale)
    : wxDialog(parent, wxID_ANY, wxString(), screen_position, wxSize(popup_width, popup_height),
               wxBORDER_NONE | wxWANTS_CHARS) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (scale != 0.0) {
        for (std::uint32_t k = 1; k <= kel_hatch_predefined_count; ++k) {
            auto pattern = kel_make<kel_hatchpredef>(k, scale);
            if (pattern) patterns_.push_back(std::move(pattern));
        }
    }
    Bind(wxEVT_PAINT, &kel_hatchbmp::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &kel_hatchbmp::on_left_down, this);
    // Escape reaches a dialog as a hook event before any key event (the
    // toolkit would turn it into Cancel).
    Bind(wxEVT_CHAR_HOOK, &kel_hatchbmp::on_key_down, this);
    Bind(wxEVT_KEY_DOWN, &kel_hatchbmp::on_key_down, this);
    // The toolkit centres a dialog with a parent when it shows it, and a
    // borderless window gets the keyboard only when it asks for it: the
    // popup goes back over the button and takes the keys once shown.
    Bind(wxEVT_SHOW, [this, screen_position](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        CallAfter([this, screen_position] {
            Move(screen_position);
            Raise();
            SetFocus();
        });
    });
}

const kel_hatchpredef* kel_hatchbmp::entry(std::uint32_t k) const {
    return k >= 1 && k <= patterns_.size() ? patterns_[k - 1].get() : nullptr;
}

void kel_hatchbmp::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
    for (std::uint32_t k = 1; k <= entry_count(); ++k)
        dc.DrawBitmap(patterns_[k - 1]->picture, picture_left,
                      picture_top + kel_hatch_predefined_row_height * static_cast<int>(k - 1), true);
}

void kel_hatchbmp::on_left_down(wxMouseEvent& event) { end_with(entry(kel_hatch_predefined_entry_at(event.GetY()))); }

void kel_hatchbmp::on_key_down(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) end_with(nullptr);
}

void kel_hatchbmp::end_with(const kel_hatchpredef* entry) {
    chosen_ = entry;
    if (IsModal()) EndModal(wxID_OK);
}
