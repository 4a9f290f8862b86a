/*
 * Supplies the window helpers that the statistics panels share: a picture button, a graph title, a
 * message box, a save dialog and the swap of a view's layers for a new chart. They are free
 * functions that keep no state between calls and work on the window, view or string passed in.
 * Saving runs from the dialog to the file, and reports a failed write through the message helper.
 */
#include "modules/statistics/factor/statistics_panel.h"

#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "base/io/path.h"
#include "base/system/date.h"
#include "base/text/messages.h"
#include "catalogue/local.h"
#include "engine/module/mod_gen.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "modules/statistics/factor/factor_labels.h"
#include "view/map_view/wxdom.h"

namespace {

// Each bar's top and height add up to 12, the y of the base line (6 + 6, 2 + 10, 8 + 4), so a
// changed bar must keep that sum. The bitmap is deselected from the memory DC before it is
// returned, because a bitmap still selected there must not be used elsewhere.
wxBitmap graph_picture() {
    wxBitmap picture(14, 14);
    wxMemoryDC dc(picture);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(1, 12, 13, 12);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(2, 6, 3, 6);
    dc.DrawRectangle(6, 2, 3, 10);
    dc.DrawRectangle(10, 8, 3, 4);
    dc.SelectObject(wxNullBitmap);
    return picture;
}

}  // namespace

wxBitmapButton* tq_statistics_graph_button(wxWindow* parent, int id) {
    return new wxBitmapButton(parent, id, graph_picture(), wxDefaultPosition, wxSize(25, 25),
                              wxBU_EXACTFIT | wxBU_AUTODRAW | wxBORDER_NONE);
}

// Without a module or a name the title starts at the separator.
void tq_statistics_graph_title(dg_mod_gen* module, kel_string& title) {
    title.clear();
    if (module)
        if (const kel_string* name = module->get_name()) (void)title.assign(name);
    (void)title.append_text(" : ", 3);
    kel_date now;
    if (kel_string* when = now.format_to_string("%d %O %y , %h h %m mn", kel_local::get_language_code()))
        (void)title.append(when);
}

void tq_statistics_message(wxWindow* parent, const char* key) {
    kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, parent);
}

bool tq_statistics_save_lines(wxWindow* frame, const char* title_key, const std::vector<std::string>& lines) {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return false;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_txt")) return false;
    kel_string title;
    if (!title.set_utf8(kel_message_utf8(title_key).c_str())) return false;
    kel_path* chosen = nullptr;  // the tool's own
    {
        // Only `frame` stays enabled while the dialog runs; the block ends here so that the other
        // windows are enabled again before any error box.
        wxWindowDisabler others(frame);
        chosen = tool->ask_save_path(&title, frame);
    }
    if (!chosen) return false;
    if (tq_write_results_lines(*chosen, lines)) return true;
    tq_statistics_message(frame, "error_writing");
    return false;
}

void tq_statistics_show_chart(kel_wxdom& view, kel_owned<kel_vect_list> chart, bool selectable) {
    // Deletes the first layer until none is left; the break prevents an endless loop when a
    // deletion is refused.
    while (const kel_vlayer* layer = kel_view_model::layer_of(view.get_layers().first_node()))
        if (!view.delete_layer(layer->number)) break;
    if (!view.adopt_layer(chart.get(), true, selectable, false, true)) chart->delete_all();
}
