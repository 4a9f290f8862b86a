// The counties' names written over their Jenks-class filling, composed by
// the Displaying module on its worker with the labels' legend, and
// exported to PDF, PNG and EPS: pdftotext's boxes put every name at its
// label's point (within half a text height, through the one scale and
// offset that take the map onto the page), and find the legend's sample
// and caption; poppler's picture of the PDF agrees with the PNG. With
// OSTREL_KEEP_RENDERS naming a folder the pages are kept to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "geometry/objects/vtext.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/labels/value/mod_value.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"

namespace value_page_test {

// counties -> births -> Jenks classes -> filling, and births -> names
// as labels, both composed (the labels above).
struct labelled_map {
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_value* labels = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    labelled_map() {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* counties = make_in<county_map>(g);
        auto* births = make_in<county_indicator>(g, "BIR74");
        auto* quant = make_in<tq_mod_quant>(g);
        auto* fill = make_in<tq_mod_fill>(g);
        labels = make_in<tq_mod_value>(g);
        composer = make_in<tq_mod_export>(g);
        if (!counties || !births || !quant || !fill || !labels || !composer) return;
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        fill->show_caption = false;
        labels->val_data = false;
        labels->val_name = true;
        labels->is_auto_size = false;
        labels->val_size = 0.07;
        labels->prj_show_caption = true;
        (void)labels->prj_title_string()->set_utf8("Wake");
        (void)labels->prj_user_string()->set_utf8("County names");
        (void)composer->title_text.set_utf8("North Carolina");
        if (!counties->link_child(births) || !births->link_child(quant) || !quant->link_child(fill) ||
            !births->link_child(labels) || !fill->link_child(composer) || !labels->link_child(composer))
            return;
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = composer->is_done();
    }
    ~labelled_map() {
        if (composer) composer->set_view(nullptr);
    }
};

// A word of pdftotext's boxes.
struct text_word {
    std::string text;
    double x_min, y_min, x_max, y_max;
};

std::vector<text_word> page_words(const std::string& pdf) {
    std::string xml;
    EXPECT_EQ(run_command("pdftotext -bbox '" + pdf + "' -", &xml), 0);
    std::vector<text_word> out;
    const std::regex word_re(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word_re); it != std::sregex_iterator(); ++it)
        out.push_back(
            {(*it)[5].str(), std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return out;
}

// The least-squares line b + a·u through the pairs (u, v).
std::pair<double, double> fit(const std::vector<std::pair<double, double>>& pairs) {
    double su = 0, sv = 0, suu = 0, suv = 0;
    for (const auto& [u, v] : pairs) {
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
    }
    const double n = double(pairs.size());
    const double a = (n * suv - su * sv) / (n * suu - su * su);
    return {a, (sv - a * su) / n};
}

TEST(ValuePage, EveryNameAtItsPointAndTheLegend) {
    labelled_map d;
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.labels))
                         << ::testing::PrintToString(messages_of(*d.composer));
    ASSERT_EQ(d.labels->map_drawing()->count(), 100u);
    std::map<std::string, kel_vector> points;  // name -> label point on the map
    for (const kel_vect_object* o : *d.labels->map_drawing()) {
        const auto* t = dynamic_cast<const kel_vtext*>(o);
        ASSERT_NE(t, nullptr);
        points[utf8(t->get_text())] = t->get_position();
    }

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "nc_names", 1400, renders));
    for (const char* wanted : {"North Carolina", "County names", "Wake"})
        EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;

    // The words that are one county's whole name, each found once, with
    // the centre of its box.
    std::map<std::string, std::vector<text_word>> found;
    for (const text_word& l : page_words(folder.file("nc_names.pdf")))
        if (points.count(l.text)) found[l.text].push_back(l);
    std::vector<std::pair<double, double>> xs, ys;
    for (const auto& [name, lines] : found) {
        if (lines.size() != 1) continue;  // "Wake" is also the legend's sample
        xs.emplace_back(points[name].x, (lines[0].x_min + lines[0].x_max) / 2);
        ys.emplace_back(points[name].y, (lines[0].y_min + lines[0].y_max) / 2);
    }
    // Every name of one word but the few whose boxes touch a neighbour's
    // (joined into one word) stands alone.
    EXPECT_GE(xs.size(), 90u);
    ASSERT_GE(xs.size(), 10u);
    const auto [ax, bx] = fit(xs);
    const auto [ay, by] = fit(ys);
    EXPECT_GT(ax, 0);
    EXPECT_LT(ay, 0);  // the page's y runs down
    for (const auto& [name, lines] : found) {
        if (lines.size() != 1) continue;
        const text_word& l = lines[0];
        const double half_height = (l.y_max - l.y_min) / 2;
        SCOPED_TRACE(name);
        EXPECT_NEAR((l.x_min + l.x_max) / 2, bx + ax * points[name].x, half_height);
        EXPECT_NEAR((l.y_min + l.y_max) / 2, by + ay * points[name].y, half_height);
        // The text's height is the labels' size on the page's scale.
        EXPECT_NEAR(l.y_max - l.y_min, std::fabs(ay) * d.labels->val_size, 0.5 * std::fabs(ay) * d.labels->val_size);
    }
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

}  // namespace value_page_test
