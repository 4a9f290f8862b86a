// The run of the page setup on the virtual display: the nine exports chosen
// in the save dialog and read by independent readers, the comment beside
// them in the Windows charset, a failed export that keeps the old file, no
// file replaced unasked; printing through GTK's "Print to File" checked
// with qpdf and poppler against the PNG export, a failed print reported;
// the settings written by the run and loaded into a fresh page setup.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "geometry/screen/file_tool.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_run.h"
#include "mapfiles/pagesetup/page_settings.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/mapfiles/pagesetup/page_setup_gui_support.h"

namespace {

using namespace page_gui;
namespace id = kel_page_setup_id;

const char* const comment_utf8 = "Comt\xC3\xA9s < 2 > 1\nSource : INSEE";

void set_comment(page_dialog& page, const char* utf8) { ASSERT_TRUE(page->comment->set_utf8(utf8)); }

std::string output_of(const std::string& command) {
    std::string out;
    EXPECT_EQ(run_command(command, &out), 0) << command << "\n" << out;
    return out;
}

double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The 0-based place of a type among the offered ones.
int offered(const char* key) {
    const auto& keys = kel_page_export_filter_keys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (std::string(keys[i]) == key) return static_cast<int>(i);
    return -1;
}

TEST(PageRunDialog, TheNineExportsAsOtherToolsReadThem) {
    nc_canvas map;
    page_dialog page(map);
    set_comment(page, comment_utf8);
    scratch_folder dir;
    save_answers chooser;
    message_answers messages;
    const view_mapping before(*page->page_view);

    struct export_case {
        const char* key;
        const char* name;  // as typed
        const char* file;  // as written
    };
    const export_case cases[] = {
        {"filtool_ext_pdf", "nc_pdf", "nc_pdf.pdf"},         {"filtool_ext_html", "nc_html", "nc_html.html"},
        {"filtool_ext_png", "nc_png.png", "nc_png.png"},     {"filtool_ext_gif", "nc_gif", "nc_gif.gif"},
        {"filtool_ext_jpeg", "nc_jpeg.jpg", "nc_jpeg.jpeg"}, {"filtool_ext_epswin", "nc_win", "nc_win.eps"},
        {"filtool_ext_epsmac", "nc_mac", "nc_mac.eps"},      {"filtool_ext_emf", "nc_emf", "nc_emf.emf"},
        {"filtool_ext_swf", "nc_swf", "nc_swf.swf"},
    };
    for (const export_case& c : cases) {
        SCOPED_TRACE(c.key);
        chooser.add(dir / c.name, offered(c.key));
        page.press(id::run);
        ASSERT_TRUE(std::filesystem::exists(dir / c.file)) << dir.listing();
        const std::string stem = dir / std::string(c.file).substr(0, std::string(c.file).find('.'));
        // The comment beside it, in code page 1252.
        EXPECT_EQ(output_of("iconv -f CP1252 -t UTF-8 '" + stem + ".txt'"), comment_utf8);
    }
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    EXPECT_TRUE(view_mapping(*page->page_view) == before) << "every export gave the view back";
    ASSERT_FALSE(chooser.asked.empty());
    EXPECT_EQ(chooser.asked[0].message.utf8_string(), "Save an image");
    EXPECT_EQ(chooser.asked[0].wildcard.utf8_string().rfind("PDF (*.pdf)|*.pdf|HTML page (*.html)|*.html|", 0), 0u);

    // The pictures, at the image size; JPEG at quality 80.
    EXPECT_EQ(output_of("identify -format '%m %w %h' '" + dir / "nc_png.png" + "'"), "PNG 600 400");
    EXPECT_EQ(output_of("identify -format '%m %w %h' '" + dir / "nc_gif.gif" + "'"), "GIF 600 400");
    EXPECT_EQ(output_of("identify -format '%m %w %h %Q' '" + dir / "nc_jpeg.jpeg" + "'"), "JPEG 600 400 80");
    for (const char* world : {"nc_png.pgw", "nc_gif.gfw", "nc_jpeg.jgw", "nc_pdf.pfw", "nc_win.psw", "nc_emf.efw",
                              "nc_swf.sfw", "nc_html.pgw"})
        EXPECT_TRUE(std::filesystem::exists(dir / world)) << world;
    // The documents.
    output_of("qpdf --check '" + dir / "nc_pdf.pdf" + "'");
    const std::string info = output_of("pdfinfo '" + dir / "nc_pdf.pdf" + "'");
    EXPECT_EQ(number_after(info, "Pages:"), 1);
    EXPECT_NE(info.find("600 x 400 pts"), std::string::npos) << info;
    for (const char* eps : {"nc_win.eps", "nc_mac.eps"}) {
        std::string errors;
        EXPECT_EQ(render_eps(dir / eps, dir / (std::string(eps) + ".png"), &errors), 0) << errors;
        EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
    }
    output_of("xmllint --html --noout '" + dir / "nc_html.html" + "'");
    EXPECT_EQ(output_of("identify -format '%m %w %h' '" + dir / "nc_html.png" + "'"), "PNG 600 400");
    const std::string swf_bytes = read_bytes(dir / "nc_swf.swf");
    const swf_read::movie movie = swf_read::read_movie(std::vector<std::uint8_t>(swf_bytes.begin(), swf_bytes.end()));
    EXPECT_EQ(movie.signature, "FWS");
    EXPECT_EQ(movie.frame.xmax, 600 * 20);
    if (emf_render::tools_present()) {
        kel_image from_emf;
        std::string complaint;
        EXPECT_TRUE(emf_render::to_picture(dir / "nc_emf.emf", dir.path(), from_emf, complaint)) << complaint;
    }
}

// The names a listing ("a;b;") holds that an earlier one did not, in the
// same form.
std::string added_names(const std::string& before, const std::string& after) {
    std::set<std::string> had;
    for (std::size_t at = 0, end; (end = before.find(';', at)) != std::string::npos; at = end + 1)
        had.insert(before.substr(at, end - at));
    std::string added;
    for (std::size_t at = 0, end; (end = after.find(';', at)) != std::string::npos; at = end + 1)
        if (!had.count(after.substr(at, end - at))) added += after.substr(at, end - at + 1);
    return added;
}

// Mend: the files written are those of the name typed. A name typed with
// the extension of an offered type is exported as that type whatever the
// selector showed, a name without one as the type shown; and the type of
// the last export is offered first by the next, even after a document was
// saved in between. A user who only types a name answers the selector on
// the type it offers.
TEST(PageRunDialog, TheNameTypedDecidesTheTypeAndTheLastTypeIsOfferedAgain) {
    nc_canvas map;
    page_dialog page(map);
    scratch_folder dir;
    message_answers messages;
    kel_file_tool_forget_list_types();
    struct step {
        const char* typed;
        int shown;    // the type the user shows (0-based), -1: the one offered
        int offered;  // -1: a document saved, not an export
        const char* written;
    };
    const step steps[] = {
        {"pies.png", -1, offered("filtool_ext_pdf"), "pies.pgw;pies.png;"},
        {"towns", -1, offered("filtool_ext_png"), "towns.pgw;towns.png;"},
        {"roads.gif", -1, offered("filtool_ext_png"), "roads.gfw;roads.gif;"},
        {"rivers.eps", offered("filtool_ext_epsmac"), offered("filtool_ext_gif"), "rivers.eps;rivers.psw;"},
        {"lakes", -1, offered("filtool_ext_epsmac"), "lakes.eps;lakes.psw;"},
        {"coast.swf", -1, offered("filtool_ext_epsmac"), "coast.sfw;coast.swf;"},
        {"atlas.tq", -1, -1, ""},
        {"hills", -1, offered("filtool_ext_swf"), "hills.sfw;hills.swf;"},
        {"plain.pdf", -1, offered("filtool_ext_swf"), "plain.pdf;plain.pfw;"},
    };
    std::vector<kel_file_request> asked;
    const step* now = nullptr;
    const kel_file_chooser previous = kel_set_file_chooser([&](const kel_file_request& request) {
        asked.push_back(request);
        const int type = now->shown >= 0 ? now->shown : request.filter_index;
        return kel_file_answer{true, wxString::FromUTF8((dir / now->typed).c_str()), type};
    });
    for (const step& s : steps) {
        SCOPED_TRACE(s.typed);
        now = &s;
        const std::string before = dir.listing();
        if (s.offered < 0) {
            kel_owned<kel_file_tool> document = kel_make<kel_file_tool>();
            ASSERT_TRUE(document && document->add_filter("filtool_ext_tq"));
            EXPECT_NE(document->ask_save_path(nullptr, nullptr), nullptr);
            continue;
        }
        page.press(id::run);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().filter_index, s.offered);
        EXPECT_EQ(added_names(before, dir.listing()), s.written);
    }
    (void)kel_set_file_chooser(previous);
    kel_file_tool_forget_list_types();
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

TEST(PageRunDialog, AFailedExportSaysSoAndKeepsTheOldFile) {
    nc_canvas map;
    page_dialog page(map);
    set_comment(page, "a comment");
    scratch_folder dir;
    save_answers chooser;
    message_answers messages;
    // Nothing visible on the page: no export can be made of it.
    for (std::uint16_t n = 1; n <= 3; ++n) page->page_view->hide_layer(n);
    const std::string old = dir.write("old.png", "the old picture");
    chooser.add(old, offered("filtool_ext_png"));
    page.press(id::run);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"An error has occurred while exporting"}));
    EXPECT_EQ(read_bytes(old), "the old picture");
    EXPECT_EQ(dir.listing(), "old.png;") << "no comment, no world file";
}

TEST(PageRunDialog, NoFileOfTheExportIsReplacedUnasked) {
    nc_canvas map;
    page_dialog page(map);
    set_comment(page, "a comment");
    scratch_folder dir;
    save_answers chooser;
    message_answers messages;
    const std::string world = dir.write("plan.pgw", "an old world file");
    const std::string note = dir.write("plan.txt", "an old note");

    // No to the first question: the save dialog comes again, and is
    // cancelled.
    chooser.add(dir / "plan.png", offered("filtool_ext_png"));
    messages.answers = {wxID_NO};
    page.press(id::run);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("plan.pgw"), std::string::npos) << messages.texts[0];
    EXPECT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(dir.listing(), "plan.pgw;plan.txt;");
    EXPECT_EQ(read_bytes(world), "an old world file");

    // Yes to both: written.
    chooser.add(dir / "plan.png", offered("filtool_ext_png"));
    messages.texts.clear();
    page.press(id::run);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_NE(messages.texts[1].find("plan.txt"), std::string::npos) << messages.texts[1];
    EXPECT_EQ(read_bytes(note), "a comment");
    EXPECT_NE(read_bytes(world), "an old world file");
    EXPECT_TRUE(std::filesystem::exists(dir / "plan.png"));
}

TEST(PageRunDialog, PrintingToAPdfFile) {
    nc_canvas map;
    page_dialog page(map, true);
    set_comment(page, "a<b>c\nnext line");
    scratch_folder dir;
    printer_answer printer(dir / "page.pdf");
    message_answers messages;
    // The printer chosen first: the warning, then the printer dialog.
    page.press(id::printer_button);
    EXPECT_EQ(printer.calls, 1);
    EXPECT_TRUE(page->print_size_known);
    EXPECT_EQ(page->print_width, 1240u);  // A4 at 150 dots per inch
    EXPECT_EQ(page->print_height, 1754u);
    EXPECT_NEAR(page->page_view->page_bounds.width() / page->page_view->page_bounds.height(), 1240.0 / 1754, 1e-12);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind("You must choose a printer", 0), 0u);

    page->page_view->select_all(false, true, true);
    const view_mapping before(*page->page_view);
    page.press(id::run);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1], "Do you want to print the text comment associated with this map?");
    EXPECT_EQ(page->page_view->selected_count(), 0u) << "nothing stays selected on the printed page";
    EXPECT_TRUE(view_mapping(*page->page_view) == before) << "the printout gave the view back";

    ASSERT_TRUE(std::filesystem::exists(dir / "page.pdf")) << dir.listing();
    output_of("qpdf --check '" + dir / "page.pdf" + "'");
    const std::string info = output_of("pdfinfo '" + dir / "page.pdf" + "'");
    EXPECT_EQ(number_after(info, "Pages:"), 1);
    EXPECT_NEAR(number_after(info, "Page size:"), 595.276, 0.01) << info;
    output_of("pdftoppm -scale-to-x 1240 -scale-to-y 1754 -png -singlefile '" + dir / "page.pdf" + "' '" +
              dir / "printed" + "'");
    kel_image printed, exported;
    ASSERT_TRUE(printed.load_png(dir / "printed.png"));
    EXPECT_EQ(printed.get_width(), 1240);
    EXPECT_EQ(printed.get_height(), 1754);
    kel_path png;
    ASSERT_TRUE(png.set_native_text((dir / "exported.png").c_str()));
    ASSERT_TRUE(export_view_as_png(*page->page_view, 1240, 1754, png, page->page_view->get_layers()));
    ASSERT_TRUE(exported.load_png(dir / "exported.png"));
    keep_render(dir / "printed.png");
    keep_render(dir / "exported.png");
    expect_rasters_close(exported, printed, "printed page against its PNG export", 0.02, 0.1);

    // The comment, its markup characters and its line break printed as
    // such.
    // It went beside the page, not over it.
    ASSERT_TRUE(std::filesystem::exists(dir / "page_comment.pdf")) << dir.listing();
    keep_render(dir / "page_comment.pdf");
    keep_render(dir / "page.pdf");
    EXPECT_EQ(output_of("pdftotext '" + dir / "page.pdf" + "' -").find("next line"), std::string::npos);
    EXPECT_EQ(kel_print_output_file(page->print_dialog_data.GetPrintData()), dir / "page.pdf");
    const std::string text = output_of("pdftotext '" + dir / "page_comment.pdf" + "' -");
    EXPECT_NE(text.find("a<b>c\nnext line"), std::string::npos) << text;
}

TEST(PageRunDialog, APrintThatFailsIsReportedAndTheViewKeepsItsMapping) {
    nc_canvas map;
    page_dialog page(map, true);
    set_comment(page, "a comment");
    scratch_folder dir;
    printer_answer printer(dir / "no such folder/page.pdf");
    message_answers messages;
    wxCommandEvent none;
    page->on_configure_printer(none);
    ASSERT_TRUE(page->print_size_known);
    messages.texts.clear();
    const view_mapping before(*page->page_view);
    page.press(id::run);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"An error has occurred while printing"}))
        << "reported, and no comment offered";
    EXPECT_TRUE(view_mapping(*page->page_view) == before);
    EXPECT_TRUE(page.enabled(id::run));

    // A cancel is no failure: nothing said.
    kel_print_runner previous =
        kel_set_print_runner([](wxWindow*, wxPrintout&, wxPrintDialogData&) { return kel_print_result::cancelled; });
    messages.texts.clear();
    page.press(id::run);
    EXPECT_TRUE(messages.texts.empty());
    (void)kel_set_print_runner(previous);

    // A printer dialog cancelled before the size is known prints nothing.
    page_dialog other(map, true);
    printer.confirm = false;
    messages.texts.clear();
    other.press(id::run);
    EXPECT_FALSE(other->print_size_known);
    EXPECT_EQ(messages.texts.size(), 1u) << "the warning only";
}

TEST(PageRunDialog, TheSettingsTheRunWritesComeBackInAFreshPageSetup) {
    nc_canvas map;
    scratch_folder dir;
    kel_path settings;
    ASSERT_TRUE(settings.set_native_text((dir / "nc.tq.pagesetup").c_str()));
    message_answers messages;
    printer_answer printer(dir / "page.pdf");
    kel_bounds page_rect;
    std::vector<std::string> history_map;
    double used_scale = 0;
    {
        page_dialog page(map, true);
        page->settings_path = &settings;
        wxCommandEvent none;
        page->on_configure_printer(none);
        page.type_into(id::scale_field, "0.004");
        page.press(id::apply_scale);
        page.press(id::grid_check);
        kel_wxdom& view = *page->page_view;
        view.select_all(false, true, true);
        view.key_down(key_arrow_right, false, false);
        view.key_down(key_arrow_up, false, false);
        view.undo_step();
        page_rect = view.page_bounds;
        history_map = map_of(view);
        used_scale = page->scale;
        page.press(id::run);  // writes the settings, then prints
        EXPECT_EQ(view.selected_count(), 0u);
    }
    kel_owned<kel_data_tree> tree(kel_read_page_settings(&settings));
    ASSERT_TRUE(tree);

    page_dialog fresh(map, true);
    fresh->load_settings(tree.get());
    EXPECT_TRUE(fresh->in_print_mode());
    EXPECT_TRUE(fresh->print_size_known);
    EXPECT_EQ(fresh->print_width, 1240u);
    EXPECT_EQ(fresh->print_height, 1754u);
    EXPECT_EQ(fresh->print_data.GetPrinterName().utf8_string(), "Print to File");
    EXPECT_EQ(fresh->print_data.GetPaperId(), wxPAPER_A4);
    EXPECT_NE(fresh->printer_text->GetValue().utf8_string().find("Print to File - "), std::string::npos);
    EXPECT_DOUBLE_EQ(fresh->scale, used_scale);
    EXPECT_EQ(fresh.field(id::scale_field), "0.004");
    expect_box(fresh->page_view->page_bounds, page_rect, 1e-9);
    EXPECT_TRUE(fresh->grid_check->GetValue());
    EXPECT_TRUE(fresh->page_view->show_grid);
    EXPECT_EQ(fresh->page_view->get_undo_list().count(), 3u);
    EXPECT_EQ(fresh->page_view->get_undo_list().position(), 2u);
    EXPECT_EQ(map_of(*fresh->page_view), history_map);

    // A printer this machine lacks gives way to the default one.
    kel_data_tree* name = tree->find_child_named("export_settings")->find_child_named("printer_name");
    ASSERT_TRUE(name->set_text("Printer of another office", 3));
    page_dialog elsewhere(map, true);
    elsewhere->load_settings(tree.get());
    EXPECT_EQ(elsewhere->print_data.GetPrinterName().utf8_string(), "");
    EXPECT_TRUE(elsewhere->print_size_known);

    // The settings are written before the export starts, also when it is
    // then cancelled.
    std::filesystem::remove(dir / "nc.tq.pagesetup");
    save_answers chooser;
    page_dialog exporting(map);
    exporting->settings_path = &settings;
    exporting.press(id::run);
    EXPECT_EQ(chooser.asked.size(), 1u);
    kel_owned<kel_data_tree> written(kel_read_page_settings(&settings));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->find_child_named("export_settings")->get_child_integer("image_width"), 600);
}

}  // namespace
