// The data sheet pane over a live diagram on the virtual display: the
// North Carolina counties (base map over nc.shp) linked to their
// indicators (data module). The pane's sheet gets the counties as rows
// and the data as a column after the wait; its text file is read back by
// the data module's own text reader, its clipboard text by xclip, its
// printed page by xmllint, and GTK's print dialog offers all its pages;
// the tool buttons show their whole pictures; rows selected in the sheet
// reach the document's other views and theirs select rows here.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/panes/sheet_pane.h"
#include "data/sheet/sheet_displayer.h"
#include "data/sources/table_values.h"
#include "data/sources/txt_file.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "mapfiles/pagesetup/tool_pictures.h"
#include "tests/app/panes/pane_test_support.h"
#include "tests/data/sheet/sheet_gui_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/input/input_support.h"
#include "tests/support/display_pictures.h"

namespace sheet_pane_gui_test {

namespace {

using namespace sheet_test;

struct sheet_pane_session : ::testing::Test, shown_sheet {
    scratch_folder folder;
    tq_mod_builder builder;
    pane_test::test_host host;
    diagram_window::shown_diagram diagram;
    dg_diagicon* map_icon = nullptr;
    dg_diagicon* dat_icon = nullptr;
    tq_mod_map* map = nullptr;
    tq_sheet* pane = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<tq_mod_map>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<tq_mod_dat>));
        const std::string shapefile = input_test::copy_county_shapefile(folder);
        const std::string data_file = folder.file("indicators.txt");
        std::filesystem::copy_file(input_test::fixture("nc_indicators.txt"), data_file);

        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(720, 0), wxSize(400, 300)));

        map_icon = diagram.add(dg_family::map, dg_module_type::none, 40, 40);
        dat_icon = diagram.add(dg_family::data, dg_module_type::none, 160, 40);
        ASSERT_TRUE(map_icon && dat_icon);
        map = static_cast<tq_mod_map*>(map_icon->module());
        auto* dat = static_cast<tq_mod_dat*>(dat_icon->module());
        input_test::read_counties(*map, shapefile);
        input_test::read_county_column(*dat, data_file, 2);  // BIR74

        // The pane, as the base map's icon opens it.
        frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxPoint(0, 0), wxSize(700, 500));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        pane = new tq_sheet(frame, map_icon, &host);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Raise();
        sheet = pane->sheet();
        settle(100);
        ASSERT_EQ(sheet->get_key_holder(), map);

        ASSERT_TRUE(map_icon->connect_to(dat_icon));
        settle(100);
        ASSERT_TRUE(dat->is_done()) << input_test::report_of(*dat);
    }
    void TearDown() override {
        close();
        diagram.close();
        settle(20);
    }
};

std::string bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(sheet_pane_session, the_counties_and_their_data_leave_as_text_clipboard_and_printed_page) {
    ASSERT_EQ(sheet->GetNumberRows(), 100);
    ASSERT_EQ(sheet->GetNumberCols(), 2);
    const tq_sheet_contents shown = pane->contents();
    ASSERT_EQ(shown.rows.size(), 100U);

    // Save data: the name the user typed gets ".txt" in place of its
    // extension; the module's text reader reads it back.
    const std::string typed = folder.file("counties.dat");
    pane->save_path_hook = [&] { return input_test::native_path(typed).release(); };
    wxCommandEvent none;
    pane->on_save_data(none);
    const std::string written = folder.file("counties.txt");
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(typed));
    const std::string bytes = bytes_of(written);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 101);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 101) << "every line ends in CR LF";
    kel_owned<kel_txt_file> reader = kel_make<kel_txt_file>();
    kel_owned<kel_path> path = input_test::native_path(written);
    ASSERT_TRUE(reader->open_read(path.get()));
    ASSERT_TRUE(reader->read_data(true, 1, kel_value_text, false));
    ASSERT_EQ(reader->ids->count(), 100U);
    for (std::uint32_t i = 1; i <= 100; ++i) {
        const std::string first = shown.rows[i - 1][0];
        EXPECT_EQ(input_test::utf8(reader->ids->get_string(i)), first.substr(0, first.find('-')));
        // "----" is a missing value to the reader.
        if (shown.rows[i - 1][1] == "----")
            EXPECT_EQ(reader->missing->get_char(i), 1);
        else
            EXPECT_EQ(input_test::utf8(reader->texts->get_string(i)), shown.rows[i - 1][1]);
    }
    EXPECT_TRUE(reader->close());

    // A file that cannot be written: the message, and the old file kept.
    std::vector<std::string> messages;
    pane->message_hook = [&](const wxString& m) { messages.push_back(m.utf8_string()); };
    std::filesystem::create_directory(folder.file("taken.txt"));
    pane->save_path_hook = [&] { return input_test::native_path(folder.file("taken.txt")).release(); };
    pane->on_save_data(none);
    EXPECT_EQ(messages, std::vector<std::string>{"An error occurred while writing to the file"});
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken.txt")));
    pane->save_path_hook = [] { return nullptr; };  // cancelled: nothing
    pane->on_save_data(none);
    EXPECT_EQ(messages.size(), 1U);

    // Copy: what another program reads from the clipboard.
    pane->on_copy(none);
    const std::string clip = pane_test::clipboard_by_xclip();
    EXPECT_EQ(clip, tq_sheet_clipboard_text(shown));
    EXPECT_EQ(clip.substr(0, clip.find('\n')), label_of(0) + "\t" + label_of(1));

    // Print: the page passes xmllint and holds a row per county.
    wxString page;
    pane->print_hook = [&](const wxString& p) { page = p; };
    pane->on_print(none);
    const std::string html = folder.file("sheet.html");
    std::ofstream(html, std::ios::binary) << page.utf8_string();
    EXPECT_EQ(pane_test::output_of("xmllint --html --noout '" + html + "' 2>&1"), "");
    EXPECT_EQ(pane_test::output_of("xmllint --html --xpath 'count(//tr)' '" + html + "' 2>/dev/null"), "101\n");
}

// Each tool button shows the whole of the picture it was given.
TEST_F(sheet_pane_session, the_tool_buttons_show_their_whole_pictures) {
    const std::pair<int, kel_tool_picture> buttons[] = {
        {tq_sheet::id_save_data, kel_tool_picture::export_tray},
        {tq_sheet::id_save_map, kel_tool_picture::image},
        {tq_sheet::id_print, kel_tool_picture::printer},
        {tq_sheet::id_copy, kel_tool_picture::rect},
        {tq_sheet::id_help, kel_tool_picture::help},
    };
    frame->Raise();
    settle(200);
    const wxImage display = test_gui::display_image();
    ASSERT_TRUE(display.IsOk());
    for (const auto& [id, picture] : buttons) {
        wxWindow* button = pane->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(test_gui::shows_whole_picture(display, button,
                                                  kel_draw_tool_picture(picture, 14, kel_picture_role::normal)))
            << "button " << id << " at " << button->GetSize().x << " x " << button->GetSize().y;
    }
}

// Print through GTK's own dialog: it offers every page of the sheet (100
// counties fill three), not the first alone; the watch reads what the
// dialog preselects and cancels it.
TEST_F(sheet_pane_session, the_print_dialog_offers_every_page) {
    struct watch {
        std::string pages;
        int looks = 0;
        bool done = false;
        static gboolean look(gpointer data) {
            auto* self = static_cast<watch*>(data);
            ++self->looks;
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next) {
                if (!GTK_IS_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
                if (GTK_IS_PRINT_UNIX_DIALOG(w->data)) {
                    GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(w->data));
                    switch (gtk_print_settings_get_print_pages(chosen)) {
                        case GTK_PRINT_PAGES_ALL:
                            self->pages = "all";
                            break;
                        case GTK_PRINT_PAGES_RANGES: {
                            gint count = 0;
                            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(chosen, &count);
                            self->pages = "ranges";
                            for (gint i = 0; i < count; ++i)
                                self->pages +=
                                    " " + std::to_string(ranges[i].start + 1) + "-" + std::to_string(ranges[i].end + 1);
                            g_free(ranges);
                            break;
                        }
                        default:
                            self->pages = "other";
                    }
                    g_object_unref(chosen);
                } else if (self->looks < 200) {
                    continue;  // another dialog: left to open the print dialog
                }
                // Answered, or a dialog still open after ten seconds.
                gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
                g_list_free(windows);
                self->done = true;
                return G_SOURCE_REMOVE;
            }
            g_list_free(windows);
            return G_SOURCE_CONTINUE;
        }
    } seen;
    ASSERT_EQ(sheet->GetNumberRows(), 100);
    const guint source = g_timeout_add(50, &watch::look, &seen);
    wxCommandEvent none;
    pane->on_print(none);
    if (!seen.done) g_source_remove(source);
    EXPECT_EQ(seen.pages, "all");
}

TEST_F(sheet_pane_session, rows_selected_here_select_the_counties_elsewhere_and_back) {
    pane_test::noting_listener map_pane;
    ASSERT_TRUE(host.dispatcher.add_listener(&map_pane));
    map_pane.set_dispatcher(&host.dispatcher);

    const int wake = row_starting("37183-");
    ASSERT_GE(wake, 0);
    click_at(cell_on_screen(wake, 0));
    settle(100);
    ASSERT_FALSE(map_pane.replaced.empty());
    EXPECT_EQ(map_pane.replaced.back(), std::vector<std::string>{"37183"});

    // From another view: two counties selected there select their rows.
    kel_hash_table ids;
    kel_string alamance("37001", kel_charset_win), mecklenburg("37119", kel_charset_win);
    for (kel_string* id : {&alamance, &mecklenburg}) ASSERT_TRUE(ids.insert_object_key(id, id));
    host.dispatcher.broadcast_selection_set(&map_pane, &ids);
    settle(50);
    std::vector<std::string> selected;
    for (int r = 0; r < sheet->GetNumberRows(); ++r)
        if (sheet->IsInSelection(r, 0)) selected.push_back(cell(r, 0).substr(0, 5));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"37001", "37119"}));
    EXPECT_EQ(map_pane.replaced.size(), 1U) << "not sent back";
    map_pane.set_dispatcher(nullptr);
    (void)host.dispatcher.remove_listener(&map_pane);
}

}  // namespace sheet_pane_gui_test
