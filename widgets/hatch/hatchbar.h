// kel_hatchbar: the pattern bar of the hatch editor. It shows one line
// description of a hatch (gap, line, gap, line ... in map units, see
// hatch_strip.h) as a strip of 4-pixel cells magnified so that one period
// spans 2 to 50 cells, and lets the user edit it with the mouse:
//
// - a press on the cells inverts the cell under the pointer; dragging
//   inverts every cell from there to the pointer, in either direction (the
//   others come back from the copy taken at the press);
// - a press above the cells takes the handle (the black triangle at the
//   left edge of the cells): dragging it right shortens the period by two
//   cells per column it enters, left lengthens it with gaps; never fewer
//   than 4 cells remain.
//
// Every release turns the cells back into a description and the
// description into cells again (which rescales, re-centres and puts the
// handle back at the left edge), then refills the linked grid and asks the
// dialog for a preview. The loss of the mouse in the middle of a drag
// (a window opening) ends the drag without effect.
//
// An inactive bar (until the dialog gives it its scale) draws only a light
// grey frame and ignores the mouse; so does a disabled bar, and a bar
// without a description shows its frame only.
//
// GUI thread only.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "base/containers/list.h"

class kel_color;
class kel_hatch_panel;
class wxGrid;

class kel_hatchbar : public wxWindow {
public:
    // The size the dialog gives it.
    static constexpr int default_width = 200;
    static constexpr int default_height = 40;

    kel_hatchbar(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxSize(default_width, default_height));

    // Replaces the description by a copy of the lengths, rebuilds the cells,
    // refills the grid and asks the dialog for a preview.
    void set_list(const kel_list* description);
    // Activates the bar at the scale (cells per map unit) and rebuilds.
    void activate(double scale);
    // Description to cells (hatch_strip.h), only while active with a
    // description that can be shown; the handle goes back to the left edge
    // of the cells. A description that cannot be shown (a negative value, a
    // period of 0 or less) leaves the bar without cells.
    void rebuild_cells();
    // Cells to description, only while active with more than one cell.
    void cells_to_description();
    // Refills the linked grid from the description: one row per gap and
    // line pair, spacing in column 0, thickness in column 1.
    void fill_grid(const kel_list* description);
    // The colour of the line cells (a shared colour, never owned).
    void set_colour(const kel_color* shared);

    // ---- links set by the dialog
    void set_grid(wxGrid* grid) { grid_ = grid; }
    void set_dialog(kel_hatch_panel* dialog) { dialog_ = dialog; }

    // ---- state
    bool is_active() const { return active_; }
    double scale() const { return scale_; }
    double period() const { return period_; }
    // The description the dialog reads.
    const kel_list& description() const { return description_; }
    kel_list& description() { return description_; }
    const std::vector<std::uint8_t>& cells() const { return cells_; }
    const kel_color* colour() const { return colour_; }
    // Pixels: the first column of the cells, one past the last, the top
    // of the cells and their bottom row; the handle's x.
    int cells_left() const { return left_; }
    int cells_right() const { return right_; }
    int cells_top() const { return middle_; }
    int cells_bottom() const { return bottom_; }
    int handle_x() const { return static_cast<int>(handle_x_); }
    // True while a press of the left button is being followed.
    bool dragging() const { return mode_ != drag_mode::none; }

private:
    enum class drag_mode : std::uint8_t { none, cells, handle };

    void compute_geometry();
    // The handle's x for a pointer x: 0 .. (W - 1) / 2 - 8.
    double limited_handle_x(int x) const;
    // After a release: cells to description and back, grid and preview.
    void finish_edit();
    bool usable() const;

    void on_paint(wxPaintEvent& event);
    void on_size(wxSizeEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    const kel_color* colour_ = nullptr;
    kel_list description_;
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint8_t> backup_;
    bool active_ = false;
    double scale_ = 0.0;
    double period_ = 0.0;
    double handle_x_ = 0.0;
    double handle_press_x_ = 0.0;
    bool handle_moving_ = false;
    double press_y_ = 0.0;
    std::int32_t drag_start_ = 0;
    drag_mode mode_ = drag_mode::none;
    // Geometry in pixels (client height and width less one).
    int height_ = 0;
    int width_ = 0;
    int bottom_ = 0;
    int middle_ = 0;
    int handle_tip_ = 0;
    int handle_base_ = 0;
    int period_width_ = 0;
    int left_ = 0;
    int right_ = 0;

    wxGrid* grid_ = nullptr;             // not owned
    kel_hatch_panel* dialog_ = nullptr;  // not owned
};
