// The scatter chart's geometry, built without a window, against places
// worked by hand: the frame spans 100 to 950 in a world of 1000 units, so a
// range's ends land on 100 and 950 and its middle on 525.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "data/charts/reg_chart.h"
#include "data/math/reg_info.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"

namespace reg_chart_test {

using points = std::vector<std::pair<double, double>>;

struct placed_text {
    std::string text;
    double x, y;
    int anchor;
    double height;
    friend bool operator==(const placed_text&, const placed_text&) = default;
};

std::ostream& operator<<(std::ostream& out, const placed_text& t) {
    return out << '"' << t.text << "\" (" << t.x << ", " << t.y << ") anchor " << t.anchor << " height " << t.height;
}

struct labelled_point {
    double x, y;
    std::string id, name;
};

// A record of the series, computed, with the items' labels "i<n>" and
// "name <n>" on the complete pairs and the titles.
kel_owned<kel_reg_info> record_of(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<std::uint8_t>& mask, bool fit = true) {
    auto r = kel_make<kel_reg_info>();
    r->set_count(static_cast<std::uint32_t>(x.size()));
    r->set_values(x, y);
    r->set_mask(mask);
    for (std::uint32_t i = 0; i < x.size(); ++i) {
        if (!mask.empty() && mask[i] != 0) continue;
        kel_string id(("i" + std::to_string(i + 1)).c_str());
        kel_string name(("name " + std::to_string(i + 1)).c_str());
        EXPECT_TRUE(r->set_item_labels(i + 1, &id, &name));
    }
    kel_string tx("BIR79"), ty("SID79");
    EXPECT_TRUE(r->set_titles(&tx, &ty));
    if (fit) {
        EXPECT_TRUE(r->compute());
    }
    return r;
}

struct built_chart {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    bool drawn = false;
    explicit built_chart(const kel_reg_info& r) { drawn = kel_build_reg_chart(r, *list); }
    ~built_chart() { list->delete_all(); }

    std::vector<kel_vect_object*> objects() const {
        std::vector<kel_vect_object*> out;
        for (kel_vect_object* o : kel_list_view<kel_vect_object>(*list)) out.push_back(o);
        return out;
    }
    std::vector<points> lines() const {
        std::vector<points> out;
        for (kel_vect_object* o : objects())
            if (auto* poly = dynamic_cast<kel_vpoly*>(o)) {
                EXPECT_EQ(o->get_stroke_color()->color, kel_color_black);
                points p;
                for (std::uint32_t i = 0; i < poly->count(); ++i)
                    p.emplace_back(poly->get_point(i).x, poly->get_point(i).y);
                out.push_back(p);
            }
        return out;
    }
    std::vector<placed_text> texts() const {
        std::vector<placed_text> out;
        for (kel_vect_object* o : objects())
            if (auto* t = dynamic_cast<kel_vtext*>(o))
                out.push_back({t->get_text() ? t->get_text()->to_utf8() : "", t->get_position().x, t->get_position().y,
                               t->get_anchor(), t->get_size()});
        return out;
    }
    std::vector<labelled_point> dots() const {
        std::vector<labelled_point> out;
        for (kel_vect_object* o : objects())
            if (auto* p = dynamic_cast<kel_vpoint*>(o)) {
                EXPECT_EQ(o->get_fill_color() ? o->get_fill_color()->color : nullptr, kel_color_blue);
                const kel_gid* id = o->get_id();
                const kel_gname* name = o->get_name();
                out.push_back(
                    {p->position.x, p->position.y, id ? id->text->to_utf8() : "", name ? name->text->to_utf8() : ""});
            }
        return out;
    }
};

void expect_points(const points& got, const points& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << "point " << i;
    }
}

const points axes = {{100, 950}, {90, 950}, {100, 950}, {100, 100}, {90, 100}, {100, 100},
                     {100, 100}, {100, 90}, {100, 100}, {950, 100}, {950, 90}, {950, 100}};

// Every object of two fits, in the order drawn: the axes, the four range
// values, the two titles, the line, one point per complete pair. The
// pairs with a missing value lie far outside the complete ones: they are
// neither drawn nor widen a range.
TEST(RegressionChart, GeometryOfTheDrawing) {
    struct {
        const char* name;
        std::vector<double> x, y;
        std::vector<std::uint8_t> mask;
        std::vector<std::string> range_texts;  // min x, max x, min y, max y
        points line;
        std::vector<labelled_point> dots;
    } const cases[] = {
        {"Y = 2X",
         {1, 2, 3, 100},
         {2, 4, 6, -50},
         {0, 0, 0, 1},
         {"1", "3", "2", "6"},
         {{100, 100}, {950, 950}},
         {{100, 100, "i1", "name 1"}, {525, 525, "i2", "name 2"}, {950, 950, "i3", "name 3"}}},
        // a = 1/4, b = 2.5 over X 0 .. 20 and Y 0 .. 10: the line from Y = 2.5
        // to Y = 7.5, 85 units per unit of Y.
        {"scattered",
         {-40, 0, 10, 20, 7},
         {3, 0, 10, 5, 400},
         {2, 0, 0, 0, 1},
         {"0", "20", "0", "10"},
         {{100, 312.5}, {950, 737.5}},
         {{100, 100, "i2", "name 2"}, {525, 950, "i3", "name 3"}, {950, 525, "i4", "name 4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_reg_info> r = record_of(c.x, c.y, c.mask);
        built_chart b(*r);
        ASSERT_TRUE(b.drawn);
        const std::vector<kel_vect_object*> all = b.objects();
        ASSERT_EQ(all.size(), 1 + 6 + 1 + c.dots.size());
        EXPECT_NE(dynamic_cast<kel_vpoly*>(all[0]), nullptr);
        EXPECT_NE(dynamic_cast<kel_vtext*>(all[1]), nullptr);
        EXPECT_NE(dynamic_cast<kel_vpoly*>(all[7]), nullptr);

        const std::vector<points> lines = b.lines();
        ASSERT_EQ(lines.size(), 2u);
        expect_points(lines[0], axes);
        expect_points(lines[1], c.line);

        const std::vector<placed_text> want_texts = {
            {c.range_texts[0], 100, 40, kel_anchor_centre, 40},
            {c.range_texts[1], 950, 40, kel_anchor_centre, 40},
            {c.range_texts[2], 80, 80, kel_anchor_baseline_right, 40},
            {c.range_texts[3], 80, 930, kel_anchor_baseline_right, 40},
            {"BIR79", 1045, 100, kel_anchor_baseline_left, 40},
            {"SID79", 100, 1045, kel_anchor_centre, 40},
        };
        EXPECT_EQ(b.texts(), want_texts);

        const std::vector<labelled_point> dots = b.dots();
        ASSERT_EQ(dots.size(), c.dots.size());
        for (std::size_t i = 0; i < dots.size(); ++i) {
            EXPECT_NEAR(dots[i].x, c.dots[i].x, 1e-9) << i;
            EXPECT_NEAR(dots[i].y, c.dots[i].y, 1e-9) << i;
            EXPECT_EQ(dots[i].id, c.dots[i].id);
            EXPECT_EQ(dots[i].name, c.dots[i].name);
        }
    }
}

// Nothing to scale, nothing drawn: no series, no complete pair, complete
// pairs whose X (or Y) are all equal, however much the missing ones
// differ.
TEST(RegressionChart, NothingDrawnWithoutARange) {
    struct {
        const char* name;
        std::vector<double> x, y;
        std::vector<std::uint8_t> mask;
    } const cases[] = {
        {"no item", {}, {}, {}},
        {"no complete pair", {1, 2, 3}, {3, 1, 2}, {1, 2, 1}},
        {"X equal on the complete pairs", {4, 4, 9, 4}, {1, 2, 3, 5}, {0, 0, 1, 0}},
        {"Y equal on the complete pairs", {1, 2, 3}, {7, -7, 7}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_reg_info> r = record_of(c.x, c.y, c.mask, false);
        (void)r->compute();
        built_chart b(*r);
        EXPECT_FALSE(b.drawn);
        EXPECT_EQ(b.list->count(), 0u);
    }
    // A record never given values.
    auto empty = kel_make<kel_reg_info>();
    built_chart b(*empty);
    EXPECT_FALSE(b.drawn);
}

}  // namespace reg_chart_test
