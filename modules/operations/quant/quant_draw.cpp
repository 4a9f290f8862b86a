/*
 * Shows the histogram in a map view by replacing the view's layers with freshly built ones. Data
 * is set first and drawn by a separate call. If the window is still too small at that moment, a
 * flag is left standing and a later size event repeats the drawing.
 */
#include "modules/operations/quant/quant_draw.h"

#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"

kel_quant_draw::kel_quant_draw(wxWindow* parent, wxWindowID id)
    : kel_wxdom(parent, id, wxDefaultPosition, wxDefaultSize) {
    Bind(wxEVT_SIZE, &kel_quant_draw::on_chart_size, this);
}

void kel_quant_draw::on_chart_size(wxSizeEvent& event) {
    event.Skip();
    if (!waiting_for_size_) return;
    const wxSize size = GetClientSize();
    if (size.x <= tq_quant_view_margin || size.y <= tq_quant_view_margin) return;
    // After the view's own handler has taken the new size.
    CallAfter([this] {
        // Tested again because new data or another draw may have cleared the flag before this
        // deferred call runs.
        if (!waiting_for_size_ || !draw()) return;
        zoom_to_fit_window();
        Refresh();
    });
}

// Keeps only views and a pointer, so the caller's arrays and box must outlive later draws. Cancels
// a pending redraw; nothing is drawn here.
void kel_quant_draw::set_data(std::span<const double> inner_thresholds, bool custom, std::span<const double> values,
                              std::span<const std::uint32_t> class_counts, const kel_bw_info* box, double tai) {
    data_.inner_thresholds = inner_thresholds;
    data_.custom = custom;
    data_.values = values;
    data_.class_counts = class_counts;
    data_.box = box;
    data_.tai = tai;
    waiting_for_size_ = false;
}

double kel_quant_draw::class_densities(std::vector<double>& out) const { return tq_quant_class_densities(data_, out); }

std::uint32_t kel_quant_draw::bin_counts(std::array<std::uint32_t, tq_quant_bin_total>& out) const {
    return tq_quant_bin_counts(data_.values, data_.minimum(), data_.maximum(), out);
}

// Layout and objects are finished before a layer is touched, so a false return leaves the previous
// chart standing.
bool kel_quant_draw::draw() {
    const wxSize size = GetClientSize();
    waiting_for_size_ = size.x <= tq_quant_view_margin || size.y <= tq_quant_view_margin;
    tq_quant_chart_frame frame;
    if (!tq_quant_chart_layout(data_, size.x, size.y, frame)) return false;
    auto chart = kel_make<kel_vect_list>();
    auto handles = kel_make<kel_vect_list>();
    if (!chart || !handles) return false;
    tq_build_quant_chart(data_, frame, *chart, *handles);
    if (chart->count() == 0) return false;
    frame_ = std::move(frame);

    kel_layers_guard hold(*this);
    set_extent_and_device_area(frame_.extent, frame_.device_area);
    // Stops at a layer that cannot be deleted; otherwise the loop would meet the same first layer
    // forever.
    while (const kel_vlayer* layer = layer_of(get_layers().first_node()))
        if (!delete_layer(layer->number)) break;
    // The old handle layer's number must not survive; 0 remains when no handles are adopted.
    handle_layer_ = 0;
    // The chart is fixed; the handles are the layer the user edits.
    if (!adopt_layer(chart.get(), true, false, false, true)) chart->delete_all();
    if (data_.custom) {
        if (const kel_vlayer* layer = adopt_layer(handles.get(), false, true, false, true))
            handle_layer_ = layer->number;
        else
            handles->delete_all();
    } else {
        handles->delete_all();
    }
    return true;
}
