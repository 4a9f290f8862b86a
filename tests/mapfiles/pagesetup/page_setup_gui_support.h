// What the tests of the page setup on the virtual display share: a shown
// frame with a map canvas of the North Carolina counties (styled as the
// drawing tests style them, a layer of labels grouped with a reference
// point, a hidden layer), a page setup made over it as the map pane makes
// one, message boxes answered and recorded, the save selector and the
// printer dialog stood in for, and GTK's "Print to File" aimed at a file.
#pragma once

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gtk/print.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "base/graphics/image.h"
#include "base/io/path.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vtext.h"
#include "geometry/screen/file_tool.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "mapfiles/pagesetup/printing.h"
#include "mapfiles/pagesetup/tool_button.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/mapfiles/pagesetup/page_test_support.h"
#include "tests/support/gui_wait.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"
#include "view/map_view/wxdom.h"

namespace page_gui {

using namespace page_test;

// Lets the toolkit handle what is pending for a while.
inline void settle(int milliseconds = 100) { test_gui::settle(milliseconds); }

// Message boxes answered in turn (Yes or OK when none is left) and their
// texts recorded; other dialogs are shown as usual.
class message_answers : public wxModalDialogHook {
public:
    message_answers() { Register(); }
    ~message_answers() override { Unregister(); }
    std::vector<std::string> texts;
    std::deque<int> answers;
    // Called with each message text before it is answered.
    std::function<void(const std::string&)> on_message;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_NONE;
        texts.push_back(box->GetMessage().utf8_string());
        if (on_message) on_message(texts.back());
        if (answers.empty()) return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}
};

// The save selector stood in for: each answer in turn, then Cancel.
struct save_answers {
    std::vector<kel_file_request> asked;
    std::deque<kel_file_answer> answers;
    kel_file_chooser previous;
    save_answers() {
        previous = kel_set_file_chooser([this](const kel_file_request& request) {
            asked.push_back(request);
            if (answers.empty()) return kel_file_answer();
            kel_file_answer next = answers.front();
            answers.pop_front();
            return next;
        });
    }
    ~save_answers() { (void)kel_set_file_chooser(previous); }
    // The file under the 0-based type of the page export's save dialog.
    void add(const std::string& native, int type) {
        answers.push_back({true, wxString::FromUTF8(native.c_str()), type});
    }
};

// GTK's settings inside the toolkit's print data.
inline GtkPrintSettings* gtk_settings_of(wxPrintData& data) {
    data.ConvertToNative();
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    return native ? native->GetPrintConfig() : nullptr;
}

// "Print to File" as a PDF document at the path.
inline void print_to_file(wxPrintData& data, const std::string& pdf) {
    data.SetPrinterName("Print to File");
    GtkPrintSettings* settings = gtk_settings_of(data);
    ASSERT_NE(settings, nullptr);
    gtk_print_settings_set_printer(settings, "Print to File");
    const std::string uri = "file://" + pdf;
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

// The printer dialog stood in for: confirmed with "Print to File" aimed at
// the file, A4 portrait at the quality, and the page size GTK gives it.
struct printer_answer {
    kel_printer_dialog previous;
    int calls = 0;
    bool confirm = true;
    std::string pdf;
    int quality = 150;
    explicit printer_answer(std::string file) : pdf(std::move(file)) {
        previous = kel_set_printer_dialog([this](wxWindow*, wxPrintDialogData& data) {
            ++calls;
            kel_printer_answer answer;
            if (!confirm) return answer;
            wxPrintData& print = data.GetPrintData();
            print.SetPaperId(wxPAPER_A4);
            print.SetOrientation(wxPORTRAIT);
            print.SetQuality(quality);
            print_to_file(print, pdf);
            answer.confirmed = true;
            answer.page_pixels = kel_printer_page_pixels(print);
            return answer;
        });
    }
    ~printer_answer() { (void)kel_set_printer_dialog(previous); }
};

// The counties, each ring with its county's identifier "c<record>".
inline std::vector<kel_vect_object*> counties() {
    std::vector<kel_vpoly*> polygons = nc_page::make_objects();
    const auto records = shp_test::read_polygon_rings(nc_page::shapefile());
    std::vector<kel_vect_object*> out;
    std::size_t next = 0;
    for (std::size_t county = 0; county < records.size(); ++county)
        for (std::size_t ring = 0; ring < records[county].size() && next < polygons.size(); ++ring) {
            kel_string id(("c" + std::to_string(county)).c_str());
            polygons[next]->set_id(&id);
            out.push_back(polygons[next++]);
        }
    return out;
}

inline kel_vtext* label(const char* words, double x, double y) {
    kel_vtext* t = kel_create<kel_vtext>();
    kel_string text(words);
    t->set_text(&text);
    t->set_size(0, 0.15);
    t->move_to(kel_vector(x, y, 0));
    return t;
}

// A shown frame with the canvas of the counties: "counties", "labels" (a
// group of two labels and a reference point, and a loose reference
// point), "hidden" (not visible).
struct nc_canvas {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "map", wxDefaultPosition, wxSize(700, 400));
    kel_wxdom* canvas = new kel_wxdom(frame, wxID_ANY);

    nc_canvas() {
        frame->Show();
        settle(50);
        kel_layers_lock hold(*canvas);
        name_layer(add_layer(*canvas, counties()), "counties");
        kel_vref* anchor = kel_create<kel_vref>();
        anchor->move_to(kel_vector(-80, 35, 0));
        kel_vref* loose = kel_create<kel_vref>();
        loose->move_to(kel_vector(-79, 35, 0));
        name_layer(add_layer(*canvas, {group_of({label("Raleigh", -78.6, 35.8), label("Charlotte", -80.8, 35.2),
                                                 static_cast<kel_vect_object*>(anchor)}),
                                       loose}),
                   "labels");
        name_layer(add_layer(*canvas, {square(-77, 34, 0.5, "sea")}, true, false), "hidden");
        canvas->zoom_to_fit_window();
    }
    ~nc_canvas() {
        frame->Destroy();
        settle(20);
    }
};

// The page setup over the canvas as the map pane opens it, shown (not
// modal), with the credit text of the map's source.
struct page_dialog {
    kel_page_setup* dialog = nullptr;
    explicit page_dialog(nc_canvas& map, bool print = false, const char* credit = "Source: NC counties") {
        dialog = new kel_page_setup(map.frame, kel_page_setup_id::dialog, wxEmptyString);
        // No window manager maximises it on the virtual display.
        dialog->SetSize(0, 0, 1250, 850);
        dialog->Show();
        settle(100);
        kel_string text(credit ? credit : "");
        EXPECT_TRUE(dialog->copy_view_layers(map.canvas, true, credit ? &text : nullptr));
        if (print)
            dialog->show_print_mode();
        else
            dialog->show_export_mode(600, 400);
        settle(100);
    }
    ~page_dialog() {
        dialog->Destroy();
        settle(20);
    }
    kel_page_setup* operator->() const { return dialog; }

    // A button, radio button or check box of the dialog pressed as the
    // toolkit reports it; a tool button clicked with the pointer.
    void press(int id) {
        wxWindow* w = dialog->FindWindow(id);
        ASSERT_NE(w, nullptr) << id;
        if (w->GetParent() && w->GetParent()->GetId() == kel_page_setup_id::tool_bar) {
            wxUIActionSimulator pointer;
            pointer.MouseMove(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
            settle(20);
            pointer.MouseClick();
            settle(60);
            return;
        }
        wxEventType type = wxEVT_BUTTON;
        if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
            radio->SetValue(true);
            type = wxEVT_RADIOBUTTON;
        } else if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
            check->SetValue(!check->GetValue());
            type = wxEVT_CHECKBOX;
        }
        wxCommandEvent event(type, id);
        event.SetEventObject(w);
        if (auto* check = dynamic_cast<wxCheckBox*>(w)) event.SetInt(check->GetValue());
        w->HandleWindowEvent(event);
        settle(20);
    }
    void type_into(int id, const std::string& text) {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
        ASSERT_NE(field, nullptr) << id;
        field->SetValue(wxString::FromUTF8(text.c_str()));
        settle(10);
    }
    std::string field(int id) const {
        auto* f = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
        return f ? f->GetValue().utf8_string() : std::string();
    }
    bool enabled(int id) const {
        wxWindow* w = dialog->FindWindow(id);
        return w && w->IsThisEnabled();
    }
};

// The page view's mapping, to see that something gave it back.
struct view_mapping {
    kel_bounds visible, extent, area, page;
    double zoom;
    explicit view_mapping(const kel_wxdom& v)
        : visible(v.visible_rect), extent(v.map_extent), area(v.get_device_area()), page(v.page_bounds), zoom(v.zoom) {}
    bool operator==(const view_mapping& o) const {
        auto same = [](const kel_bounds& a, const kel_bounds& b) {
            return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
        };
        return same(visible, o.visible) && same(extent, o.extent) && same(area, o.area) && same(page, o.page) &&
               zoom == o.zoom;
    }
};

// The pixels of a toolkit image as an image of the raster export's kind.
inline bool picture_of(const wxImage& image, kel_image& out) {
    if (!image.IsOk() ||
        !out.create(true, static_cast<std::uint16_t>(image.GetWidth()), static_cast<std::uint16_t>(image.GetHeight())))
        return false;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            out.set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), image.GetRed(x, y),
                          image.GetGreen(x, y), image.GetBlue(x, y));
    return true;
}

using ostrel_test::keep_render;

}  // namespace page_gui
