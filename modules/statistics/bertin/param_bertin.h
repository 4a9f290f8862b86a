// The parameter panel of the Bertin matrix module (103/512): print (1002),
// zoom in, out and fit (1003-1005), sort ascending and descending (1006,
// 1007), clear selection (1008), the threshold count (combo 1009, "1" to
// "25"), the chart (1010) and the options truncate titles, same scale,
// start from zero (1013, 1012, 1011). Minimum size 640 x 560.
//
// Load fills the chart from the module's last good run (bertin_panel_data.h);
// a malformed list shows "err_bert_filling" and empties the chart. Apply
// writes the options and the chart's three lists, in display order.
// Printing draws the chart into "bertinimage.png" in a private folder of
// the cache folder and prints an HTML page; a failure shows "err_print".
//
// GUI thread only.
#pragma once

#include <wx/bitmap.h>

#include <functional>
#include <string>

#include "engine/gui/param_window.h"
#include "modules/statistics/bertin/bertin_panel_data.h"

class kel_bertin;
class wxCheckBox;
class wxComboBox;

enum tq_param_bertin_id : int {
    tq_bertin_id_print = 1002,
    tq_bertin_id_zoom_in = 1003,
    tq_bertin_id_zoom_out = 1004,
    tq_bertin_id_fit = 1005,
    tq_bertin_id_sort_up = 1006,
    tq_bertin_id_sort_down = 1007,
    tq_bertin_id_clear = 1008,
    tq_bertin_id_count = 1009,
    tq_bertin_id_chart = 1010,
    tq_bertin_id_zero = 1011,
    tq_bertin_id_same = 1012,
    tq_bertin_id_truncate = 1013,
};

class tq_param_bertin : public dg_panel {
public:
    tq_param_bertin(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    // A built-in button picture by file name, in any case; empty for a
    // name outside the set.
    static wxBitmap get_button_image(const char* name);
    // Prints the chart; false (after "err_print") when it could not.
    bool print_chart();
    // The page and the image print_chart would print, without printing.
    [[nodiscard]] bool write_print_image(std::string& html, std::string& image_path);

    // Prints the page (the toolkit's dialog first); false when it failed.
    // Tests put their own.
    std::function<bool(const wxString& html)> print_page;

    kel_bertin* chart = nullptr;  // child windows
    wxComboBox* count = nullptr;
    wxCheckBox* truncate = nullptr;
    wxCheckBox* same = nullptr;
    wxCheckBox* zero = nullptr;

private:
    void on_size(wxSizeEvent& event);
    void fit();
};

class tq_paramh_bertin : public dg_panel_handler {
public:
    tq_paramh_bertin(tq_param_bertin* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    const tq_bertin_chart_data& data() const { return data_; }

private:
    tq_param_bertin* owner_;
    tq_bertin_chart_data data_;
};
