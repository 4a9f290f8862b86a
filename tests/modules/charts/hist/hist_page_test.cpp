// Histograms on a finished page: the North Carolina counties with bars of
// three indicators, composed by the Displaying module on its worker and
// exported to PDF, PNG and EPS; pdftotext finds both legends' texts and
// poppler's picture of the PDF agrees with the PNG. One chart alone on a
// page, read by Ghostscript's bbox device, is n bar widths wide and as high
// as its longest bar. With OSTREL_KEEP_RENDERS naming a folder the pages
// are kept to be looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "geometry/objects/vgroup.h"
#include "modules/area/page/mod_export.h"
#include "modules/charts/hist/mod_hist.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/charts/hist/hist_test_support.h"

namespace hist_page_test {

// counties -> BIR74, SID74, NWBIR74 -> histograms -> Displaying.
struct county_page {
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_hist* hist = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    county_page(bool horizontal, bool scale) {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* counties = make_in<county_map>(g);
        hist = make_in<tq_mod_hist>(g);
        composer = make_in<tq_mod_export>(g);
        if (!counties || !hist || !composer) return;
        for (const char* column : {"BIR74", "SID74", "NWBIR74"}) {
            auto* input = make_in<county_indicator>(g, column);
            kel_string name(column);
            if (!input || !input->set_name(&name) || !counties->link_child(input) || !input->link_child(hist)) return;
        }
        hist->is_horizontal = horizontal;
        hist->has_scale = scale;
        (void)hist->prop_title()->set_utf8("Births");
        (void)composer->title_text.set_utf8("North Carolina");
        if (!hist->link_child(composer)) return;
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = composer->is_done();
    }
    ~county_page() {
        if (composer) composer->set_view(nullptr);
    }
};

std::vector<std::string> strings_of(kel_data_tree* element) {
    std::vector<std::string> out;
    kel_data_tree* list = element->find_child_named("strings");
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(utf8(list->child_at(i)->get_string()));
    return out;
}

TEST(HistogramPage, CountiesWithBarsAndBothLegends) {
    struct look {
        const char* name;
        bool horizontal;
        bool scale;
    };
    for (const look& c : {look{"vertical_scale", false, true}, look{"horizontal", true, false}}) {
        SCOPED_TRACE(c.name);
        county_page d(c.horizontal, c.scale);
        ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.hist))
                             << ::testing::PrintToString(messages_of(*d.composer));
        EXPECT_EQ(d.hist->map_drawing()->count(), 100u);
        const std::vector<std::string> values = strings_of(d.hist->legend_tree()->find_child_named("prop"));
        // The largest of the three is Mecklenburg's 21 588 births; the
        // steps rounded to the digits they need.
        ASSERT_EQ(values, (std::vector<std::string>{"21 600", "13 500", "5 400"}));
        scratch_folder folder;
        page_test::page_renders renders;
        ASSERT_NO_FATAL_FAILURE(
            page_test::export_and_render(d.page.view, folder, std::string("nc_hist_") + c.name, 1200, renders));
        for (const std::string& wanted :
             {std::string("North Carolina"), std::string("Births"), values[0], values[1], values[2],
              std::string("BIR74"), std::string("SID74"), std::string("NWBIR74")})
            EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;
        expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
    }
}

// One chart of three bars (2 wide, the longest 10 long) alone on a page:
// what Ghostscript finds drawn is 6 wide for 10 high.
TEST(HistogramPage, OneChartIsThreeBarWidthsWideAndAsHighAsItsLongestBar) {
    hist_test::hist_setup s;
    s.map->boxes = {{"a", test_box::kind::closed_poly, 0, 0, 100, 100}};
    s.add_input("one")->list = {40};
    s.add_input("two")->list = {10};
    s.add_input("three")->list = {25};
    s.hist->is_auto_size = false;
    s.hist->max_size = 10;
    s.hist->width = 2;
    ASSERT_TRUE(s.run()) << s.error();
    ASSERT_EQ(s.hist->map_drawing()->count(), 1u);
    const kel_bounds chart = s.hist->map_drawing()->first_object()->bounds;

    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {1000, 1000, 0}));
    // The view takes the objects; the list stays the test's.
    kel_owned<kel_vect_list> objects = kel_make<kel_vect_list>();
    ASSERT_TRUE(objects);
    objects->append_object(s.hist->map_drawing()->first_object()->clone());
    ASSERT_NE(view.add_layer(objects.get(), false, true, false, true), nullptr);
    (void)objects->remove_all();
    kel_bounds page = chart;
    page.inflate_2d(10);
    view.set_page_bounds(page);
    scratch_folder folder;
    const std::string file = folder.file("one_chart.eps");
    kel_path eps;
    ASSERT_TRUE(eps.set_native_text(file.c_str()));
    {
        kel_layers_lock lock(view);
        ASSERT_TRUE(export_view_as_eps(view, 600, 600, eps, kel_eps_variant::win, view.get_layers()));
    }
    page_test::keep(file);
    std::string bbox;
    ASSERT_EQ(run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + file + "'", &bbox), 0) << bbox;
    const std::size_t at = bbox.find("%%HiResBoundingBox:");
    ASSERT_NE(at, std::string::npos) << bbox;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(bbox.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4) << bbox;
    // The hairline outlines add at most a point on each side.
    EXPECT_GT(x1 - x0, 50) << bbox;
    EXPECT_NEAR((y1 - y0) / (x1 - x0), 10.0 / 6.0, 0.05) << bbox;
}

}  // namespace hist_page_test
