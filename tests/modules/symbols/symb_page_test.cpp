// A finished proportional-symbol map: the world's countries
// (tests/fixtures/world110) filled by five Jenks classes of gdp_md_est,
// with circles sized by pop_est over them, composed by the Displaying
// module on its worker and exported to PDF, PNG and EPS. pdftotext finds
// the reference value R (China's population), R / 2 and R / 4 in the
// proportional legend laid out as an abacus and as encased circles, and
// poppler's picture of the PDF agrees with the PNG. With
// OSTREL_KEEP_RENDERS naming a folder the pages are kept to be looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/symbols/mod_symb.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace symb_page_test {

using ostrel_test::native_path;

// world110 -> pop_est -> symbols, and world110 -> gdp_md_est -> Jenks
// classes -> filling, both composed (the circles above).
struct world_map {
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_fill* fill = nullptr;
    tq_mod_symb* symb = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    explicit world_map(tq_prop_legend_pres pres) {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* map = make_in<tq_mod_map>(g);
        auto* population = make_in<tq_mod_dat>(g);
        auto* product = make_in<tq_mod_dat>(g);
        auto* quant = make_in<tq_mod_quant>(g);
        fill = make_in<tq_mod_fill>(g);
        symb = make_in<tq_mod_symb>(g);
        composer = make_in<tq_mod_export>(g);
        if (!map || !population || !product || !quant || !fill || !symb || !composer) return;
        map->set_path(native_path(ostrel_test::fixture_file("world110/world110.shp")).get(), true, nullptr);
        const std::string table = ostrel_test::fixture_file("world110/world110_indicators.txt");
        for (auto [data, column] : {std::pair{population, 3}, std::pair{product, 4}}) {
            data->set_output_type(dg_data_type::numeric);
            data->set_file_path(native_path(table).get(), true, nullptr);
            data->link_to_file(true);
            data->has_header = true;
            data->column_nb = static_cast<std::int16_t>(column);
        }
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        (void)fill->title()->set_utf8("GDP (million USD)");
        (void)symb->prop_title()->set_utf8("Population");
        symb->caption_pres = pres;
        (void)composer->title_text.set_utf8("People and wealth");
        composer->map_back_square = true;
        if (!map->link_child(population) || !map->link_child(product) || !product->link_child(quant) ||
            !quant->link_child(fill) || !population->link_child(symb) || !fill->link_child(composer) ||
            !symb->link_child(composer))
            return;
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = composer->is_done();
    }
    ~world_map() {
        if (composer) composer->set_view(nullptr);
    }
};

struct pres_case {
    const char* name;
    tq_prop_legend_pres pres;
};

class WorldPage : public ::testing::TestWithParam<pres_case> {};

TEST_P(WorldPage, CirclesOverTheFillingWithTheirLegend) {
    world_map d(GetParam().pres);
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.symb))
                         << ::testing::PrintToString(messages_of(*d.composer));
    // One circle per country with a population; the legend's three values.
    EXPECT_GT(d.symb->map_drawing()->count(), 150u);
    EXPECT_EQ(page_test::layer_names(d.page.view),
              (std::vector<std::string>{"Filling", "Symbols", "Filling (Caption)", "Symbols (Caption)", "", "Title"}));
    kel_data_tree* prop = d.symb->legend_tree()->find_child_named("prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->get_child_integer("pres"), static_cast<std::int32_t>(GetParam().pres));
    // R is China's 1 338 612 970 people; the legend's values rounded to the
    // digits they need to read apart.
    const std::vector<std::string> values{"1 340 000 000", "669 000 000", "335 000 000"};
    std::vector<std::string> strings;
    kel_data_tree* list = prop->find_child_named("strings");
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) strings.push_back(utf8(list->child_at(i)->get_string()));
    EXPECT_EQ(strings, values);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(
        page_test::export_and_render(d.page.view, folder, std::string("world_") + GetParam().name, 1200, renders));
    for (const std::string& wanted : {std::string("People and wealth"), std::string("Population"),
                                      std::string("GDP (million USD)"), values[0], values[1], values[2]})
        EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

INSTANTIATE_TEST_SUITE_P(Legends, WorldPage,
                         ::testing::Values(pres_case{"abacus", tq_prop_legend_pres::abacus},
                                           pres_case{"encased", tq_prop_legend_pres::encased}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace symb_page_test
