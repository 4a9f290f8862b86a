/*
 * Draws one period of a line description as a strip of cells and lets the user flip cells or drag
 * a handle that changes their number. description_ holds the lengths and cells_ their picture at
 * scale_: set_list and activate run rebuild_cells from the description, while a finished drag
 * first writes the cells back with cells_to_description and then rebuilds. Until the release a
 * drag changes only cells_ or the handle; finish_edit then passes the result to the description,
 * the grid and the preview. No cells are built before activate has been called.
 */
#include "widgets/hatch/hatchbar.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/grid.h>

#include <algorithm>
#include <cmath>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/hatch/hatch_strip.h"
#include "widgets/window_background.h"

namespace {

// The widest period drawn, in pixels.
constexpr int max_period_pixels = 800;
// The bar is drawn in full only when taller than this (client height less
// one).
constexpr int min_drawn_height = 10;
// Half the width of the handle's triangle, and how far the handle may go
// short of the bar's middle.
constexpr int handle_half_width = 5;
constexpr int handle_room = 8;

wxColour wx_colour(const kel_color* c, const wxColour& fallback) {
    return c ? wxColour(c->red, c->green, c->blue) : fallback;
}

}  // namespace

kel_hatchbar::kel_hatchbar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
    colour_ = kel_color_pool_get_rgb(0, 0, 255);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    Bind(wxEVT_PAINT, &kel_hatchbar::on_paint, this);
    Bind(wxEVT_SIZE, &kel_hatchbar::on_size, this);
    Bind(wxEVT_LEFT_DOWN, &kel_hatchbar::on_left_down, this);
    Bind(wxEVT_MOTION, &kel_hatchbar::on_motion, this);
    Bind(wxEVT_LEFT_UP, &kel_hatchbar::on_left_up, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_hatchbar::on_capture_lost, this);
    compute_geometry();
}

// ==================================================================== model

void kel_hatchbar::set_colour(const kel_color* shared) {
    if (shared) colour_ = shared;
    Refresh(false);
}

void kel_hatchbar::activate(double scale) {
    active_ = true;
    scale_ = scale;
    rebuild_cells();
}

void kel_hatchbar::set_list(const kel_list* description) {
    // Read out before the list is cleared, so that this also works when description is
    // description_ itself.
    const std::vector<float> lengths = kel_hatch_lengths(description);
    (void)kel_hatch_set_lengths(description_, lengths);
    rebuild_cells();
    Refresh(false);
    if (dialog_) dialog_->updating = 1;
    fill_grid(&description_);
    if (dialog_) {
        dialog_->update_preview();
        dialog_->updating = 0;
    }
}

void kel_hatchbar::rebuild_cells() {
    if (!active_ || description_.count() == 0) return;
    description_.renumber();
    kel_hatch_cells shown;
    if (kel_hatch_cells_from_description(kel_hatch_lengths(&description_), scale_, shown)) {
        cells_ = std::move(shown.cells);
        // The fitted scale replaces the one asked for, because cells_to_description must divide by
        // the scale the cells were made with.
        scale_ = shown.scale;
        period_ = shown.period;
    } else {
        // Nothing of it can be shown (a period of 0 or less would divide by
        // zero): the bar keeps its frame only.
        cells_.clear();
        period_ = 0.0;
    }
    // Needs the new cells, scale and period, and sets the left_ that the handle is then put on.
    compute_geometry();
    handle_x_ = left_;
}

void kel_hatchbar::cells_to_description() {
    // Lengths come back as whole cells: at scale 2 a gap of 1.3 is shown as 3 cells and reads back
    // as 1.5. With one cell or none the description is left alone.
    if (!active_ || cells_.size() <= 1) return;
    (void)kel_hatch_set_lengths(description_, kel_hatch_description_from_cells(cells_, scale_));
}

void kel_hatchbar::fill_grid(const kel_list* description) {
    if (!grid_) return;
    const std::vector<float> lengths = kel_hatch_lengths(description);
    if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
    // One row holds a gap and the line after it. A last gap without a line gets no row: five
    // lengths give two rows.
    const int rows = static_cast<int>(lengths.size() / 2);
    if (rows > 0) grid_->AppendRows(rows);
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const int row = static_cast<int>(k / 2);
        if (row >= rows) break;
        kel_string text;
        (void)text.set_double(lengths[k]);
        grid_->SetCellValue(row, static_cast<int>(k % 2), kel_wx_text(&text));
    }
}

bool kel_hatchbar::usable() const { return active_ && cells_.size() > 1 && IsEnabled(); }

// ==================================================================== geometry

void kel_hatchbar::compute_geometry() {
    const wxSize size = GetClientSize();
    height_ = size.y;
    width_ = size.x;
    // For a height of 40, bottom_ is 38, middle_ 19, handle_tip_ 18 and handle_base_ 13: the strip
    // takes the lower half and the handle's triangle sits just above it.
    bottom_ = height_ - 2;
    middle_ = (height_ - 2) - (height_ - 1) / 2;
    handle_tip_ = middle_ - 1;
    handle_base_ = middle_ - 6;
    const double pixels = scale_ * period_ * kel_hatch_cell_pixels;
    // Converting a double that does not fit to int is undefined, so such widths become 1000000,
    // which on_paint finds too wide to draw in full.
    period_width_ = std::isfinite(pixels) && pixels < 1e6 ? static_cast<int>(pixels) : 1000000;
    // With a width of 300 and a period of 160 pixels, left_ is (299 - 160) / 2 = 69; 40 cells then
    // put right_ at 229. right_ follows the cell count, which rounding can make differ from the
    // period.
    left_ = (width_ - 1 - period_width_) / 2;
    right_ = left_ + kel_hatch_cell_pixels * static_cast<int>(cells_.size());
}

double kel_hatchbar::limited_handle_x(int x) const {
    const int most = (width_ - 1) / 2 - handle_room;
    // std::clamp needs an upper bound that is not below the lower one, so a window too narrow for
    // the handle gets 0 for both.
    return std::clamp(x, 0, std::max(most, 0));
}

// ==================================================================== painting

void kel_hatchbar::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc.SetBackground(wxBrush(kel_wx_visible_background(this)));
    dc.Clear();
    const wxColour light_grey = wx_colour(kel_color_light_grey, *wxLIGHT_GREY);
    // The last cell ends on right_, so the frame runs from left_ - 1 to right_ + 1.
    const int frame_width = right_ - left_ + 3, frame_height = bottom_ - middle_ + 1;
    const bool full = active_ && cells_.size() > 1 && IsEnabled() && scale_ > 0.0 && description_.count() > 0 &&
                      height_ - 1 > min_drawn_height && period_width_ <= max_period_pixels;
    if (!full) {
        dc.SetPen(wxPen(light_grey));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(left_ - 1, middle_, frame_width, frame_height);
        return;
    }
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(left_, middle_, right_ - left_ + 1, frame_height);
    const wxBrush line_brush(wx_colour(colour_, *wxBLUE));
    dc.SetPen(wxPen(light_grey));
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        dc.SetBrush(cells_[i] ? line_brush : *wxTRANSPARENT_BRUSH);
        // Five pixels wide, so that neighbours share their outline.
        dc.DrawRectangle(left_ + kel_hatch_cell_pixels * static_cast<int>(i), middle_, kel_hatch_cell_pixels + 1,
                         frame_height);
    }
    const int hx = static_cast<int>(handle_x_);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    const wxPoint triangle[3] = {
        {hx, handle_tip_}, {hx - handle_half_width, handle_base_}, {hx + handle_half_width, handle_base_}};
    dc.DrawPolygon(3, triangle);
    dc.DrawLine(hx, bottom_, hx, handle_tip_);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(left_ - 1, middle_, frame_width, frame_height);
}

void kel_hatchbar::on_size(wxSizeEvent& event) {
    event.Skip();
    compute_geometry();
}

// ==================================================================== mouse

void kel_hatchbar::on_left_down(wxMouseEvent& event) {
    if (!usable() || mode_ != drag_mode::none) return;
    press_y_ = event.GetY();
    if (event.GetY() >= middle_) {
        const std::int32_t column = kel_hatch_cell_column(event.GetX(), left_);
        if (column < 1 || column > static_cast<std::int32_t>(cells_.size())) return;
        if (!HasCapture()) CaptureMouse();
        mode_ = drag_mode::cells;
        drag_start_ = column;
        // Kept for the whole drag: on_motion starts from it each time and a lost capture restores
        // it.
        backup_ = cells_;
        cells_[column - 1] ^= 1;
    } else {
        if (!HasCapture()) CaptureMouse();
        mode_ = drag_mode::handle;
        // This is the handle's own place, not the pointer's. Only a motion sets handle_moving_, so
        // a plain press leaves the cell count as it is.
        handle_press_x_ = handle_x_;
        handle_moving_ = false;
    }
    Refresh(false);
}

void kel_hatchbar::on_motion(wxMouseEvent& event) {
    if (mode_ == drag_mode::none || !HasCapture()) return;
    if (mode_ == drag_mode::handle) {
        if (handle_moving_ || event.GetX() != handle_press_x_) {
            handle_x_ = limited_handle_x(event.GetX());
            handle_moving_ = true;
        }
    } else {
        const auto count = static_cast<std::int32_t>(cells_.size());
        const std::int32_t column = std::clamp(kel_hatch_cell_column(event.GetX(), left_), 1, count);
        // Each motion starts again from the cells at the press, so that a range drawn back is
        // undone: from column 5 to 8 and back to 6, only 5 and 6 stay flipped.
        cells_ = backup_;
        for (std::int32_t c = std::min(drag_start_, column); c <= std::max(drag_start_, column); ++c)
            cells_[c - 1] ^= 1;
    }
    Refresh(false);
}

void kel_hatchbar::on_left_up(wxMouseEvent& event) {
    if (mode_ == drag_mode::none || !HasCapture()) return;
    if (mode_ == drag_mode::handle && handle_moving_) {
        handle_x_ = limited_handle_x(event.GetX());
        // With left_ at 69 and 40 cells, a release at 85 gives column 5 and 30 cells; one at 49
        // gives column -4 and 48 cells.
        const std::int32_t column = kel_hatch_cell_column(static_cast<std::int32_t>(handle_x_), left_);
        // Cells added at the end are gaps.
        cells_.resize(kel_hatch_count_after_handle(cells_.size(), column), 0);
        handle_moving_ = false;
    }
    mode_ = drag_mode::none;
    finish_edit();
}

void kel_hatchbar::finish_edit() {
    cells_to_description();
    // The rebuild splits the first gap again, so the strip may turn: cells 1, 1, 0, 0 come back as
    // 0, 1, 1, 0. A period grown past 50 cells also gets a smaller scale here.
    rebuild_cells();
    Refresh(false);
    if (HasCapture()) ReleaseMouse();
    if (dialog_) dialog_->updating = 1;
    fill_grid(&description_);
    if (dialog_) {
        dialog_->update_preview();
        dialog_->updating = 0;
    }
}

// description_, the grid and the preview need no undo, as a drag does not touch them before the
// release.
void kel_hatchbar::on_capture_lost(wxMouseCaptureLostEvent&) {
    // The drag ends without effect: the cells as they were at the press,
    // the handle back at the left edge of the cells.
    if (mode_ == drag_mode::cells) cells_ = backup_;
    handle_x_ = left_;
    handle_moving_ = false;
    mode_ = drag_mode::none;
    Refresh(false);
}
