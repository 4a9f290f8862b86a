// The class histogram chart of the quantization panel's "Drawings" page: a
// map view showing what tq_build_quant_chart (quant_chart.h) builds, so
// that zooming, the mouse tools, the selection and moving objects are the
// view's own. The chart is one locked layer nobody selects; in custom mode
// the threshold handles are a second layer the user selects and drags
// (the panel reads them back when the view reports a move).
//
// The view never owns what it draws from: set_data keeps spans into the
// panel's arrays, which live until the panel's next load.
//
// draw gives up, leaving the previous drawing, under the conditions of
// tq_quant_chart_layout (missing data, all values equal, a view 20 pixels
// or less either way, no positive density). A drawing refused only for the
// size of a window not laid out yet (a panel being built, a page not shown)
// is made, and fitted, once the window is larger. GUI thread only; the
// layers change under the view's layer lock.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "modules/operations/quant/quant_chart.h"
#include "view/map_view/wxdom.h"

class kel_quant_draw : public kel_wxdom {
public:
    kel_quant_draw(wxWindow* parent, wxWindowID id);

    // Keeps the spans and the box statistics (none owned); nothing drawn.
    void set_data(std::span<const double> inner_thresholds, bool custom, std::span<const double> values,
                  std::span<const std::uint32_t> class_counts, const kel_bw_info* box, double tai);
    // Rebuilds the chart for the window's size; false when nothing was
    // drawn. The caller then fits the view and refreshes it.
    bool draw();
    // The density of each class; the largest density.
    double class_densities(std::vector<double>& out) const;
    // The 50 bin counts; the largest count.
    std::uint32_t bin_counts(std::array<std::uint32_t, tq_quant_bin_total>& out) const;

    const tq_quant_chart_data& data() const { return data_; }
    // The layout of the last drawing.
    const tq_quant_chart_frame& frame() const { return frame_; }
    // The number of the handle layer (0: none).
    std::uint16_t handle_layer() const { return handle_layer_; }

private:
    void on_chart_size(wxSizeEvent& event);

    tq_quant_chart_data data_;
    bool waiting_for_size_ = false;
    tq_quant_chart_frame frame_;
    std::uint16_t handle_layer_ = 0;
};
