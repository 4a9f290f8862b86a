/*
 * Feeds small series to a linear record, has kel_build_linear_chart turn it into drawing objects,
 * and checks them without opening a window. Values are set after the count, and compute() must
 * succeed before the builder will draw. The builder appends to a list in a fixed order that the
 * checks index by position: axes at 0, six texts from 1, the direction line at 7 and the points
 * from 8. Coordinates are the values divided by the largest of their series. A record that was not
 * computed must leave the list empty.
 */
#include "data/charts/linear_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "data/math/linear_info.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"

namespace linear_chart_test {

// The destructor body runs before the members are released, so delete_all still has a live list to
// work on. The pointers from objects() must not outlive this struct.
struct chart_list {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    ~chart_list() { list->delete_all(); }
    std::vector<kel_vect_object*> objects() const {
        std::vector<kel_vect_object*> out;
        for (kel_vect_object* o : *list) out.push_back(o);
        return out;
    }
};

// Works on a local copy and returns a std::string, so nothing points into the copy after it is
// gone. A null string comes back as empty text, the same as an empty one.
std::string words(const kel_string* s) {
    kel_string copy;
    if (s) (void)copy.assign(s);
    const char* t = copy.get_utf8();
    return t ? t : "";
}

// Pairs (1000, 4000), (2500, 1000), (3000, 3000): X0 = 1/3, Y0 = 1/4.
TEST(LinearChart, AxesTextsDirectionAndNamedPoints) {
    kel_owned<kel_linear_info> info = kel_make<kel_linear_info>();
    const std::vector<double> x{1000, 2500, 3000}, y{4000, 1000, 3000};
    info->set_count(3);
    info->set_data(x, y);
    kel_string data("Data"), surface("Surface");
    info->set_series_names(&data, &surface);
    const char* ids[] = {"37001", "37003", "37005"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        kel_string id(ids[i]);
        // String positions count from 1, hence i + 1.
        ASSERT_TRUE(info->identifiers()->set_string_copy(i + 1, &id));
    }
    kel_string name("Alamance");
    // Only the first item gets a name, so that the end of the test can tell a named point from an
    // unnamed one.
    ASSERT_TRUE(info->names()->set_string_copy(1, &name));
    ASSERT_TRUE(info->compute());

    chart_list chart;
    ASSERT_TRUE(kel_build_linear_chart(*info, *chart.list));
    const auto objects = chart.objects();
    ASSERT_EQ(objects.size(), 1u + 6u + 1u + 3u);
    // The axes cross at the scaled minimums: 1000 / 3000 = 1/3 and 1000 / 4000 = 1/4.
    const double x0 = 1.0 / 3, y0 = 0.25;

    ASSERT_TRUE(objects[0]->is_poly());
    const auto* axes = static_cast<const kel_vpoly*>(objects[0]);
    ASSERT_EQ(axes->count(), 3u);
    // One polyline in the shape of an L: from the right end of the X axis to the crossing, then up
    // the Y axis.
    const kel_vector corners[] = {{1, y0}, {x0, y0}, {x0, 1}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(axes->get_point(k).x, corners[k].x, 1e-15);
        EXPECT_NEAR(axes->get_point(k).y, corners[k].y, 1e-15);
    }
    EXPECT_EQ(axes->get_stroke_color()->color, kel_color_black);

    struct expected_text {
        std::string text;
        kel_vector at;
        std::uint16_t anchor;
    };
    // Minimum and maximum of X, then of Y, then the two series names. The X values sit 0.2 below
    // the axis, at 0.05, and the Y values 0.1 to its left, at about 0.233; thousands are set apart
    // by a space.
    const expected_text texts[] = {
        {"1 000", {x0, y0 - 0.2}, 3}, {"3 000", {1, y0 - 0.2}, 3}, {"1 000", {x0 - 0.1, y0}, 2},
        {"4 000", {x0 - 0.1, 1}, 2},  {"Data", {1.1, y0}, 0},      {"Surface", {x0, 1.1}, 0},
    };
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(objects[1 + k]->is_text());
        const auto* text = static_cast<const kel_vtext*>(objects[1 + k]);
        EXPECT_EQ(words(text->get_text()), texts[k].text);
        EXPECT_EQ(text->get_anchor(), texts[k].anchor);
        EXPECT_DOUBLE_EQ(text->get_size(), 0.06);
        EXPECT_NEAR(text->get_position().x, texts[k].at.x, 1e-12);
        EXPECT_NEAR(text->get_position().y, texts[k].at.y, 1e-12);
    }

    // The direction through the barycenter, inside the grown box.
    ASSERT_TRUE(objects[7]->is_poly());
    const auto* line = static_cast<const kel_vpoly*>(objects[7]);
    ASSERT_GE(line->count(), 2u);
    const kel_vector b = info->barycenter(), d = info->direction();
    bool reaches_edge = false;
    // Each point must lie in the box from 0.233 to 1.1 in X and 0.15 to 1.1 in Y, that is, the
    // axes grown by 0.1 on each side.
    for (std::uint32_t k = 0; k < line->count(); ++k) {
        const kel_vector p = line->get_point(k);
        EXPECT_GE(p.x, x0 - 0.1 - 1e-12);
        EXPECT_LE(p.x, 1.1 + 1e-12);
        EXPECT_GE(p.y, y0 - 0.1 - 1e-12);
        EXPECT_LE(p.y, 1.1 + 1e-12);
        // The cross product of p - b with the direction is zero exactly when p is on the line
        // through the barycenter.
        EXPECT_NEAR((p.x - b.x) * d.y - (p.y - b.y) * d.x, 0.0, 1e-12);
        // Touching the right or the top edge once is enough; it rules out a line that stops short
        // inside the box.
        reaches_edge = reaches_edge || std::fabs(p.x - 1.1) < 1e-12 || std::fabs(p.y - 1.1) < 1e-12;
    }
    EXPECT_TRUE(reaches_edge);

    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(objects[8 + i]->is_point());
        const auto* point = static_cast<const kel_vpoint*>(objects[8 + i]);
        // The points keep the record's order; the second, (2500, 1000), lands at (0.833, 0.25).
        EXPECT_DOUBLE_EQ(point->position.x, x[i] / 3000);
        EXPECT_DOUBLE_EQ(point->position.y, y[i] / 4000);
        EXPECT_EQ(words(point->get_id()->text), ids[i]);
        EXPECT_EQ(point->get_fill_color()->color, kel_color_pool_get_rgb(0, 0, 255));
    }
    EXPECT_EQ(words(objects[8]->get_name()->text), "Alamance");
    // An item without a name gets no name attribute at all, rather than an empty one.
    EXPECT_EQ(objects[9]->get_name(), nullptr);
}

TEST(LinearChart, NothingForARecordNotComputed) {
    kel_owned<kel_linear_info> info = kel_make<kel_linear_info>();
    chart_list chart;
    // A record that was never given values is refused.
    EXPECT_FALSE(kel_build_linear_chart(*info, *chart.list));
    const std::vector<double> x{1, -1}, y{1, -1};
    info->set_count(2);
    info->set_data(x, y);
    EXPECT_FALSE(info->compute());
    EXPECT_FALSE(kel_build_linear_chart(*info, *chart.list));
    // Both refused builds used this same list, so a count of zero shows that neither left a
    // partial chart behind.
    EXPECT_EQ(chart.list->count(), 0u);
}

}  // namespace linear_chart_test
