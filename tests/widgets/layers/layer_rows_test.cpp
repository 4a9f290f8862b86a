// The texts of the layer windows without a display: rows of the panel and
// the delete dialog, the type of a layer's objects, the thickness in its
// short form and as typed, and the colour cells of the layers manager.
#include "widgets/layers/layer_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "tests/view/view_test_support.h"

namespace {

using namespace view_test;

// A null name sets no name at all, which is how the tests get a layer whose row shows its position
// only.
kel_vlayer* named_layer(kel_view_model& view, const std::vector<kel_vect_object*>& objects, const char* name,
                        bool html = false) {
    kel_vlayer* layer = add_layer(view, objects);
    if (name) {
        kel_string text(name);
        layer->set_name(&text);
    }
    // The arguments are locked, selectable, html, visible and the layer's two numbers, so html is
    // the one thing that differs between the layers made here.
    layer->set_state(0, 1, html, 1, 0, 0);
    return layer;
}

kel_vect_object* point_at(double x, double y) {
    auto* p = kel_create<kel_vpoint>();
    p->move_to(kel_vector(x, y, 0));
    return p;
}

kel_vect_object* text_at(double x, double y) {
    auto* t = kel_create<kel_vtext>();
    kel_string words("w");
    t->set_text(&words);
    t->move_to(kel_vector(x, y, 0));
    return t;
}

kel_vect_object* arrow() {
    auto* a = kel_create<kel_varrow>();
    const double pts[] = {0, 0, 10, 10};
    // The count is of points, not of doubles: the four numbers are the two points (0, 0) and (10,
    // 10).
    EXPECT_TRUE(a->add_points_xy(pts, 2));
    return a;
}

kel_vect_object* rectangle() {
    auto* r = kel_create<kel_vrect>();
    r->set_box(kel_bounds({0, 0, 0}, {5, 5, 0}));
    return r;
}

TEST(LayerRows, PanelAndDeleteDialogRows) {
    test_view view;
    // The expected rows hold English words such as "has 3 objects", so the language is set before
    // any text is asked for.
    language english("en");
    kel_vlayer* rivers = named_layer(view, {square(0, 0, 1), square(2, 2, 1), square(4, 4, 1)}, "Rivers");
    kel_vlayer* unnamed = named_layer(view, {}, nullptr);
    kel_vlayer* html = named_layer(view, {square(0, 0, 1)}, "Towns", true);
    // The position printed is the one the caller passes, not one read from the layer: rivers is
    // row 1 here and row 2 in the delete dialog's text below.
    EXPECT_EQ(kel_layer_row_text(1, *rivers), "1 : Rivers");
    EXPECT_EQ(kel_layer_row_text(2, *unnamed), "2");
    EXPECT_EQ(kel_layer_row_text(3, *html), "3 : Towns (html)");
    EXPECT_EQ(kel_layer_kill_row_text(2, *rivers), "2 : Rivers (has 3 objects)");
    // The count picks the word: 0 takes the plural like 3, and 1 alone takes the singular.
    EXPECT_EQ(kel_layer_kill_row_text(1, *unnamed), "1 (has 0 objects)");
    EXPECT_EQ(kel_layer_kill_row_text(3, *html), "3 : Towns (html) (has 1 object)");
}

TEST(LayerRows, TypeOfTheObjects) {
    // The objects come from a function and not as a ready list, so that they are created when
    // their case runs, for the view of that case.
    struct type_case {
        const char* what;
        std::function<std::vector<kel_vect_object*>()> objects;
        const char* key;
    };
    const type_case cases[] = {
        {"empty", [] { return std::vector<kel_vect_object*>{}; }, "uid_layerd_misc"},
        {"points",
         [] {
             return std::vector<kel_vect_object*>{point_at(1, 1), point_at(2, 2)};
         },
         "uid_layerd_point"},
        {"polygons",
         [] {
             return std::vector<kel_vect_object*>{square(0, 0, 1), square(3, 3, 1)};
         },
         "uid_layerd_poly"},
        // An arrow is a line too; the last flag set wins.
        {"arrows",
         [] {
             return std::vector<kel_vect_object*>{arrow(), arrow()};
         },
         "uid_layerd_poly"},
        {"a polygon after an arrow",
         [] {
             return std::vector<kel_vect_object*>{arrow(), square(0, 0, 1)};
         },
         "uid_layerd_misc"},
        {"an arrow after a polygon",
         [] {
             // The same two objects as in the case before, in the other order. The arrow now comes
             // last and the key changes from misc to poly, so the result depends on the order of
             // the objects and not just on their types.
             return std::vector<kel_vect_object*>{square(0, 0, 1), arrow()};
         },
         "uid_layerd_poly"},
        {"text and point",
         [] {
             return std::vector<kel_vect_object*>{text_at(1, 1), point_at(2, 2)};
         },
         "uid_layerd_misc"},
        {"texts", [] { return std::vector<kel_vect_object*>{text_at(1, 1)}; }, "uid_layerd_text"},
        {"rectangles",
         [] {
             return std::vector<kel_vect_object*>{rectangle(), rectangle()};
         },
         "uid_layerd_rect"},
    };
    for (const auto& c : cases) {
        test_view view;
        kel_vlayer* layer = add_layer(view, c.objects());
        EXPECT_STREQ(kel_layer_type_key(layer->objects), c.key) << c.what;
    }
    // A missing list of objects reads as an empty one does.
    EXPECT_STREQ(kel_layer_type_key(nullptr), "uid_layerd_misc");
}

TEST(LayerRows, ThicknessShownAndTyped) {
    test_view view;
    kel_vlayer* layer = add_layer(view, {});
    EXPECT_EQ(kel_layer_thickness_text(*layer), "0") << "no thickness";
    // The short form drops what a fixed number of decimals would add: 2 gives "2", not "2.0",
    // while 12.125 keeps its three decimals. A width of 0 reads the same as no thickness.
    for (const auto& [width, shown] : std::vector<std::pair<double, std::string>>{
             {0.5, "0.5"}, {2, "2"}, {0.25, "0.25"}, {12.125, "12.125"}, {0, "0"}}) {
        layer->set_thickness(width);
        EXPECT_EQ(kel_layer_thickness_text(*layer), shown) << width;
    }
    struct typed {
        const char* text;
        std::optional<double> value;
    };
    // A leading space is skipped, a comma counts as the decimal point and a minus sign is
    // accepted. Text without a number gives no value instead of 0, so a caller can tell "abc" from
    // a typed zero.
    for (const typed& t : {typed{"2", 2.0}, typed{" 0.5", 0.5}, typed{"1,5", 1.5}, typed{"-3", -3.0},
                           typed{"abc", std::nullopt}, typed{"", std::nullopt}}) {
        // Exact comparison works because 2, 0.5, 1.5 and -3 have exact binary forms.
        EXPECT_EQ(kel_parse_thickness(t.text), t.value) << '"' << t.text << '"';
    }
}

TEST(LayerRows, ColourCells) {
    EXPECT_EQ(kel_colour_hex(kel_color_pool_get_rgb(255, 0, 16)), "FF0010");
    EXPECT_EQ(kel_colour_hex(nullptr), "000000");
    struct cell {
        const char* text;
        bool read;
        int r, g, b;
    };
    // Only the length decides whether a text is read: six characters are, three, seven or none are
    // not. A character that is no hex digit counts as 0, so "zz10x1" splits into zz = 0, 10 = 16
    // and x1 = 1.
    for (const cell& c : {cell{"ff0000", true, 255, 0, 0}, cell{"FF0000", true, 255, 0, 0},
                          cell{"0a0B0c", true, 10, 11, 12}, cell{"zz10x1", true, 0, 16, 1}, cell{"fff", false, 0, 0, 0},
                          cell{"ff00000", false, 0, 0, 0}, cell{"", false, 0, 0, 0}}) {
        const auto rgb = kel_parse_colour_hex(c.text);
        ASSERT_EQ(rgb.has_value(), c.read) << c.text;
        // The cells that are not read have nothing to compare; their zeros are only fillers.
        if (!rgb) continue;
        EXPECT_EQ((std::vector<int>{rgb->red, rgb->green, rgb->blue}), (std::vector<int>{c.r, c.g, c.b})) << c.text;
    }
}

}  // namespace
