// Pies of the North Carolina counties composed by the Displaying module on
// its worker and exported to PDF, PNG and EPS, read back by other tools:
// Ghostscript's box of a lone pie is round and fills the page as its
// diameter says; poppler's picture of the PDF shows each slice's colour in
// the share of its value; pdftotext finds the legend's values; poppler
// agrees with the PNG. With OSTREL_KEEP_RENDERS naming a folder the pages
// are kept to be looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "engine/group/diagram_thread.h"
#include "modules/area/page/mod_export.h"
#include "modules/charts/pie/mod_pie.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"

namespace pie_page_test {

namespace {

// counties -> BIR74, SID74, NWBIR74 -> proportional pies -> Displaying;
// with `alone`, every county but Mecklenburg (37119) lacks its births.
struct county_page {
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_pie* pie = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    explicit county_page(bool alone) {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* map = make_in<county_map>(g);
        pie = make_in<tq_mod_pie>(g);
        composer = make_in<tq_mod_export>(g);
        if (!map || !pie || !composer) return;
        for (const char* column : {"BIR74", "SID74", "NWBIR74"}) {
            auto* data = make_in<county_indicator>(g, column);
            const kel_string name(column);
            if (!data || !data->set_name(&name) || !map->link_child(data) || !data->link_child(pie)) return;
            if (alone && std::string(column) == "BIR74")
                for (const std::string& fips : nc_table().at("FIPS"))
                    if (fips != "37119") data->missing[fips] = 1;
        }
        pie->proportionnal = true;
        if (alone) {
            pie->prj_show_caption = false;
            composer->display_title = false;
        } else {
            pie->is_auto_values = false;
            pie->user_values = {20000, 1000};
            pie->prj_steps = 2;
            (void)pie->prop_title()->set_utf8("Births 1974");
            (void)composer->title_text.set_utf8("Births in North Carolina");
        }
        if (!pie->link_child(composer)) return;
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = composer->is_done();
    }
    ~county_page() {
        if (composer) composer->set_view(nullptr);
    }
};

}  // namespace

TEST(PiePage, ALonePieIsRoundAndItsSlicesTakeTheirShares) {
    county_page d(true);
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.pie))
                         << ::testing::PrintToString(messages_of(*d.composer));
    ASSERT_EQ(d.pie->map_drawing()->count(), 1u);
    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "lone_pie", 600, renders));

    // The page is the pie's box grown by 2 % of its side each way.
    std::string box;
    ASSERT_EQ(run_command("gs -q -dBATCH -dNOPAUSE -sDEVICE=bbox '" + folder.file("lone_pie.eps") + "' 2>&1", &box), 0);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::size_t at = box.find("%%HiResBoundingBox:");
    ASSERT_NE(at, std::string::npos) << box;
    ASSERT_EQ(std::sscanf(box.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4) << box;
    const double page_width = renders.picture.get_width();
    EXPECT_NEAR((x1 - x0) / (y1 - y0), 1.0, 0.01) << box;
    EXPECT_NEAR((x1 - x0) / page_width, 1 / 1.04, 0.01) << box;

    // Births 21588, sudden deaths 44, non-white births 8027 of 29659.
    const double shares[3] = {21588 / 29659.0, 44 / 29659.0, 8027 / 29659.0};
    double counts[3] = {};
    double inside = 0;
    kel_color pixel;
    for (std::uint16_t row = 0; row < renders.from_pdf.get_height(); ++row)
        for (std::uint16_t column = 0; column < renders.from_pdf.get_width(); ++column) {
            renders.from_pdf.get_pixel(column, row, &pixel);
            for (int k = 0; k < 3; ++k) {
                const kel_color* c = tq_mod_prj::default_class_colour(k);
                if (pixel.red == c->red && pixel.green == c->green && pixel.blue == c->blue) {
                    counts[k] += 1;
                    inside += 1;
                }
            }
        }
    ASSERT_GT(inside, 1000);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(counts[k] / inside, shares[k], 0.01) << k;
}

TEST(PiePage, CountiesWithTheirLegend) {
    county_page d(false);
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.pie))
                         << ::testing::PrintToString(messages_of(*d.composer));
    EXPECT_EQ(d.pie->map_drawing()->count(), 100u);
    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "county_pies", 1200, renders));
    for (const std::string wanted : {"Births in North Carolina", "Births 1974", "20 000", "1 000", "BIR74", "SID74"})
        EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

}  // namespace pie_page_test
