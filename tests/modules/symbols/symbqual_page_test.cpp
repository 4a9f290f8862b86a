// A finished qualitative-symbol map: the world's countries
// (tests/fixtures/world110) drawn by the outlines module, a symbol per
// country chosen by its continent (the library's three pictures for the
// first three continents, shapes for the others) over them, composed by
// the Displaying module on its worker and exported to PDF, PNG and EPS.
// pdftotext finds the title and the continents of the "qual" legend, and
// poppler's picture of the PDF agrees with the PNG. With
// OSTREL_KEEP_RENDERS naming a folder the pages are kept to be looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/symbols/mod_symbqual.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/symbols/symbqual_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace symbqual_page_test {

using ostrel_test::native_path;

// world110 -> outlines, and world110 -> continent -> qualitative symbols,
// both composed (the symbols above).
struct continents_map {
    symbqual_library library;
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_symbqual* symb = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    continents_map() {
        library.fill();
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* map = make_in<tq_mod_map>(g);
        auto* continent = make_in<tq_mod_dat>(g);
        auto* dress = make_in<tq_mod_dress>(g);
        symb = make_in<tq_mod_symbqual>(g);
        composer = make_in<tq_mod_export>(g);
        if (!map || !continent || !dress || !symb || !composer) return;
        map->set_path(native_path(ostrel_test::fixture_file("world110/world110.shp")).get(), true, nullptr);
        continent->set_output_type(dg_data_type::qualitative);
        continent->set_file_path(native_path(ostrel_test::fixture_file("world110/world110_indicators.txt")).get(), true,
                                 nullptr);
        continent->link_to_file(true);
        continent->has_header = true;
        continent->column_nb = 2;
        kel_owned<kel_data_tree> tree(symb->save_parameters());
        if (!tree) return;
        put_integers(*tree, "symbols", {-1, -1, -1, 6, 3, 8, 12, 9});
        put_texts(*tree, "name_symbols", {"a.png", "B.JPG", "c.gif"});
        if (!symb->load_parameters(tree.get())) return;
        (void)symb->prj_title_string()->set_utf8("Continents");
        (void)composer->title_text.set_utf8("The world by continent");
        composer->map_back_square = true;
        if (!map->link_child(dress) || !map->link_child(continent) || !continent->link_child(symb) ||
            !dress->link_child(composer) || !symb->link_child(composer))
            return;
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = composer->is_done();
    }
    ~continents_map() {
        if (composer) composer->set_view(nullptr);
    }
};

TEST(QualSymbolsPage, ContinentsOverTheOutlinesWithTheirLegend) {
    continents_map d;
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.symb))
                         << ::testing::PrintToString(messages_of(*d.composer));
    EXPECT_GT(d.symb->map_drawing()->count(), 170u);
    kel_data_tree* qual = d.symb->legend_tree()->find_child_named("qual");
    ASSERT_NE(qual, nullptr);
    std::vector<std::string> names;
    for (const auto& name : d.symb->user_qual) names.push_back(utf8(name.get()));
    EXPECT_GE(names.size(), 6u);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "continents", 1200, renders));
    for (const std::string& wanted :
         std::vector<std::string>{"The world by continent", "Continents", names[0], names[1], names[2], names[3]})
        EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

}  // namespace symbqual_page_test
