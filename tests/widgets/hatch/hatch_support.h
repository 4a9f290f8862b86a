// What the hatch editor's tests share: hatches made from plain numbers, a
// shown editor at a fixed place, and the points of a bar's cells and
// handle.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/wx_text.h"
#include "tests/widgets/gui_support.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/hatch/hatch_strip.h"
#include "widgets/hatch/hatchangle.h"
#include "widgets/hatch/hatchbar.h"

namespace hatch_test {

using lengths = std::vector<float>;

// A hatch of these angles, lists and kind (caller owns).
inline kel_owned<kel_ghatch> make_hatch(double angle1, double angle2, const lengths& list1, const lengths& list2,
                                        std::uint8_t is_weft = 0) {
    auto h = kel_make<kel_ghatch>();
    h->set_angles(angle1, angle2);
    h->set_is_weft(is_weft);
    for (float v : list1) h->add_line1(v);
    for (float v : list2) h->add_line2(v);
    return h;
}

inline std::string text(const lengths& values) {
    std::string out;
    for (float v : values) {
        if (!out.empty()) out += " ";
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", double(v));
        out += buffer;
    }
    return "[" + out + "]";
}
inline std::string text(const kel_list* list) { return text(kel_hatch_lengths(list)); }
inline std::string text(const kel_list& list) { return text(&list); }

// A hatch as text: kind, angles, both lists.
inline std::string hatch_text(const kel_ghatch& h) {
    return std::to_string(int(h.is_weft)) + " " + std::to_string(int(h.angle1)) + " " + std::to_string(int(h.angle2)) +
           " " + text(h.desc_list1) + " " + text(h.desc_list2);
}

inline std::string digits(const std::vector<std::uint8_t>& cells) {
    std::string out;
    for (std::uint8_t c : cells) out += c ? '1' : '0';
    return out;
}

// The grid's cells row by row, "spacing thickness" per row.
inline std::vector<std::string> grid_rows(const wxGrid* grid) {
    std::vector<std::string> out;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        out.push_back((grid->GetCellValue(r, 0) + " " + grid->GetCellValue(r, 1)).ToStdString());
    return out;
}

// The middle of cell c (1-based) of a bar, and a point above its cells.
inline wxPoint cell_point(const kel_hatchbar* bar, int c) {
    return {bar->cells_left() + kel_hatch_cell_pixels * (c - 1) + 2, (bar->cells_top() + bar->cells_bottom()) / 2};
}
inline wxPoint handle_point(const kel_hatchbar* bar, int x) { return {x, bar->cells_top() - 3}; }

// An editor shown modeless at a fixed place with bars on at the scale.
struct shown_panel {
    kel_hatch_panel* dialog;
    explicit shown_panel(double scale = 1.0, bool bars = true)
        : dialog(new kel_hatch_panel(nullptr, kel_hatch_panel::id_dialog, wxString(), wxDefaultPosition,
                                     wxSize(kel_hatch_panel::caller_width, kel_hatch_panel::caller_height),
                                     kel_hatch_panel::caller_style)) {
        dialog->Move(40, 40);
        dialog->set_scale(scale, bars);
        dialog->Show();
        dialog->Raise();
        widgets_test::settle(250);
    }
    ~shown_panel() {
        dialog->Destroy();
        widgets_test::settle(30);
    }
    kel_hatch_panelline& lines() const { return *dialog->line_page(); }
    kel_hatch_panelpoint& points() const { return *dialog->point_page(); }
    kel_hatchbar* bar(int n) const { return lines().bar[n]; }
    kel_hatchangle* dial(int n) const { return lines().dial[n]; }
    wxGrid* grid(int n) const { return lines().grid[n]; }
};

}  // namespace hatch_test
