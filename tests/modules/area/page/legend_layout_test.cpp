// The arrangement of legend elements: the list layouts (texts right of or
// under the symbols, in columns, thresholds between swatches), the curve
// and the proportional presentations, the title, the back square and the
// kept positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/objects/vrect.h"
#include "tests/modules/area/page/page_test_support.h"

using namespace page_test;

namespace {

// A Displaying module with a view and a legend layer, and a
// representation whose legend tree and graphics the test fills.
struct legend_setup : module_on_page {
    drawing_parent* prj = make_in<drawing_parent>(g.get(), std::uint16_t{602}, "Filling \"A\"");
    // u = 1 by default: a map 100 wide.
    kel_bounds map{{0, 0, 0}, {100, 50, 0}};
    std::uint16_t layer = 0;
    double right_edge = 100;
    kel_vector position{102, 1, 0};

    legend_setup() {
        EXPECT_NE(prj, nullptr);
        page.view.set_map_extent(kel_bounds({-100, -100, 0}, {200, 150, 0}));
        layer = page.view.add_layer(nullptr, false, true, false, true)->number;
    }
    kel_data_tree* element(const std::vector<double>& sides, const std::vector<std::string>& strings,
                           const char* kind = "quant") {
        return add_element(*prj, kind, sides, strings);
    }
    // Arranges the element into the layer; the group made (null: none).
    kel_vgroup* arrange(kel_data_tree* e, double u = 1.0, std::int32_t previous = -1) {
        const std::uint32_t before = page.view.find_layer(layer)->objects->count();
        m->arrange_legend_element(layer, previous, right_edge, position, u, prj->graphics(), e, prj->get_name(), map);
        kel_vect_list* objects = page.view.find_layer(layer)->objects;
        if (objects->count() == before) return nullptr;
        return dynamic_cast<kel_vgroup*>(kel_vect_list::get_node_data(objects->last_node()));
    }
};

std::vector<kel_vpoly*> symbols_of(kel_vgroup* g) {
    std::vector<kel_vpoly*> out;
    for (kel_vpoly* p : members_of<kel_vpoly>(g))
        if (p->is_closed()) out.push_back(p);
    return out;
}

kel_vector centre(const kel_vect_object* o) {
    return {(o->bounds.min.x + o->bounds.max.x) / 2, (o->bounds.min.y + o->bounds.max.y) / 2, 0};
}

// A text's extent above its position, as placed with anchor 0.
double extent_of(kel_vtext* t) {
    const std::uint16_t anchor = t->get_anchor();
    const kel_vector p = t->get_position();
    t->move_to_with_anchor(kel_anchor_baseline_left, p);
    const double e = t->bounds.max.y - p.y;
    t->move_to_with_anchor(anchor, p);
    return e;
}

// The example: u = 1, h = s = 1.7, two symbols scaled to 3.4, texts to the
// right; a row step of 1.7 + 3.4/2 + 3.4/2 = 5.1; the group moved so that
// its minimum corner (-1.7, -6.8) lands on the position.
TEST(LegendLayout, WorkedExampleWithTextsToTheRight) {
    legend_setup s;
    kel_data_tree* e = s.element({1, 1}, {"first", "second row"});
    ASSERT_TRUE(e->set_child_boolean("symb_auto_size", 1));
    const kel_vector start = s.position;
    kel_vgroup* g = s.arrange(e);
    ASSERT_NE(g, nullptr);
    const kel_vector shift = start - kel_vector(-1.7, -6.8, 0);
    const auto symbols = symbols_of(g);
    const auto texts = members_of<kel_vtext>(g);
    ASSERT_EQ(symbols.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(symbols[0]->bounds.width(), 3.4, 1e-9);
    EXPECT_TRUE(near(centre(symbols[0]), kel_vector(0, 0, 0) + shift, 1e-9));
    EXPECT_TRUE(near(centre(symbols[1]), kel_vector(0, -5.1, 0) + shift, 1e-9));
    EXPECT_TRUE(near(texts[0]->get_position(), kel_vector(3.4, -0.3 * extent_of(texts[0]), 0) + shift, 1e-9));
    EXPECT_TRUE(near(texts[1]->get_position(), kel_vector(3.4, -5.1 - 0.3 * extent_of(texts[1]), 0) + shift, 1e-9));
    for (kel_vtext* t : texts) EXPECT_DOUBLE_EQ(t->get_size(), 1.7);
    // The reference point, named after the element, at the position; the
    // next element goes s above the group; the right edge is its side.
    kel_vect_object* ref = reference_in(g);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(utf8(ref->get_id()->text), "quant");
    EXPECT_TRUE(near(ref->get_anchor_point(), start));
    EXPECT_TRUE(near(g->kel_vect_object::bounds.min, start, 1e-9));
    EXPECT_NEAR(s.position.y, g->kel_vect_object::bounds.max.y + 1.7, 1e-9);
    EXPECT_DOUBLE_EQ(s.position.x, start.x);
    EXPECT_DOUBLE_EQ(s.right_edge, g->kel_vect_object::bounds.max.x);
}

// Without rows nothing is made and both in-and-out arguments stay.
TEST(LegendLayout, ElementsWithoutRowsMakeNothing) {
    legend_setup s;
    kel_data_tree* no_texts = s.element({1, 1}, {});
    kel_data_tree* no_symbols = s.element({}, {"a"});
    kel_data_tree* missing = tq_legend_add_element(s.prj->tree(), "qual");
    for (kel_data_tree* e : {no_texts, no_symbols, missing}) {
        EXPECT_EQ(s.arrange(e), nullptr);
        EXPECT_TRUE(near(s.position, {102, 1, 0}));
        EXPECT_DOUBLE_EQ(s.right_edge, 100);
    }
}

// "height", "space" and "halign": the text height (1.7 u when 0 or
// absent), the title at 1.3 times it, the gap between a symbol and its
// text, the left alignment for any value but 2, 3 and 4.
TEST(LegendLayout, SizesSpacingAndAlignmentFromTheKeys) {
    struct row {
        const char* height_key;  // "none", "zero" or a value
        double height;
        std::int32_t space;  // -1: absent
        double spacing;
        std::int32_t halign;  // -1: absent
    };
    const std::vector<row> rows = {
        {"none", 1.7, -1, 1.7, -1}, {"zero", 1.7, 0, 1.7 / 3, 0}, {"value", 2.5, 2, 5.0, 1},
        {"value", 2.5, 1, 2.5, 5},  {"value", 2.0, 7, 2.0, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.height_key) + " " + std::to_string(r.space));
        legend_setup s;
        kel_data_tree* e = s.element({2}, {"row"});
        ASSERT_TRUE(e->set_child_text("title", "Legend", kel_charset_win));
        if (std::string(r.height_key) == "zero") {
            ASSERT_TRUE(e->set_child_double("height", 0));
        }
        if (std::string(r.height_key) == "value") {
            ASSERT_TRUE(e->set_child_double("height", r.height));
        }
        if (r.space >= 0) {
            ASSERT_TRUE(e->set_child_integer("space", r.space));
        }
        if (r.halign >= 0) {
            ASSERT_TRUE(e->set_child_integer("halign", r.halign));
        }
        kel_vgroup* g = s.arrange(e);
        ASSERT_NE(g, nullptr);
        const auto texts = members_of<kel_vtext>(g);
        ASSERT_EQ(texts.size(), 2u);  // the title, then the row
        EXPECT_NEAR(texts[0]->get_size(), 1.3 * r.height, 1e-9);
        EXPECT_NEAR(texts[1]->get_size(), r.height, 1e-9);
        EXPECT_EQ(texts[1]->get_anchor(), kel_anchor_baseline_left);
        const auto symbol = symbols_of(g).at(0);
        EXPECT_NEAR(texts[1]->get_position().x - symbol->bounds.max.x, r.spacing, 1e-9);
        // The title stands two spacings above everything else, its own
        // box as made (at the origin of the layout) counted.
        kel_bounds others = symbol->bounds;
        others.extend_to_bounds(texts[1]->bounds);
        const double shift_y = texts[1]->get_position().y + 0.3 * extent_of(texts[1]);
        const double title_top = shift_y + extent_of(texts[0]);
        EXPECT_NEAR(texts[0]->get_position().y, std::max(others.max.y, title_top) + 2 * r.spacing, 1e-9);
        EXPECT_NEAR(texts[0]->get_position().x, others.min.x, 1e-9);
    }
}

// Seven symbols in three columns: three rows, the last holding one symbol
// in the first column; each row step uses the heights of both rows.
TEST(LegendLayout, SevenSymbolsInThreeColumns) {
    legend_setup s;
    kel_data_tree* e = s.element({2, 2, 2, 6, 6, 6, 4}, {"a", "b", "c", "d", "e", "f", "g"});
    ASSERT_TRUE(e->set_child_integer("col_nb", 3));
    kel_vgroup* g = s.arrange(e);
    const auto symbols = symbols_of(g);
    const auto texts = members_of<kel_vtext>(g);
    ASSERT_EQ(symbols.size(), 7u);
    const double sp = 1.7;
    std::vector<double> row_h(3, 0);
    for (std::size_t k = 0; k < 7; ++k)
        row_h[k / 3] = std::max({row_h[k / 3], symbols[k]->bounds.height(), texts[k]->bounds.height()});
    const double y0 = centre(symbols[0]).y;
    EXPECT_NEAR(centre(symbols[3]).y, y0 - (sp + row_h[0] / 2 + row_h[1] / 2), 1e-9);
    EXPECT_NEAR(centre(symbols[6]).y, y0 - (sp + row_h[0] / 2 + row_h[1] / 2) - (sp + row_h[1] / 2 + row_h[2] / 2),
                1e-9);
    EXPECT_NEAR(centre(symbols[6]).x, centre(symbols[0]).x, 1e-9);
    // Columns: each starts right of the previous column's widest text.
    double text_w0 = 0;
    for (std::size_t k : {0u, 3u, 6u}) text_w0 = std::max(text_w0, texts[k]->bounds.width());
    const double col_s0 = 6, col_s1 = 6;
    EXPECT_NEAR(centre(symbols[1]).x - centre(symbols[0]).x, col_s0 / 2 + sp + text_w0 + sp + col_s1 / 2, 1e-9);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_NEAR(texts[k]->get_position().x, centre(symbols[k]).x + 3 + sp, 1e-9);
}

// Texts under the symbols: centred under each symbol, one spacing and a
// half between rows of texts and symbols.
TEST(LegendLayout, TextsUnderTheSymbols) {
    legend_setup s;
    kel_data_tree* e = s.element({2, 4, 2}, {"one", "two", "three"});
    ASSERT_TRUE(e->set_child_integer("col_nb", 2));
    ASSERT_TRUE(e->set_child_boolean("right_pos", 0));
    kel_vgroup* g = s.arrange(e);
    const auto symbols = symbols_of(g);
    const auto texts = members_of<kel_vtext>(g);
    ASSERT_EQ(texts.size(), 3u);
    const double sp = 1.7;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(texts[k]->get_anchor(), kel_anchor_baseline_centre);
        EXPECT_NEAR(texts[k]->get_position().x, centre(symbols[k]).x, 1e-9);
    }
    const double row_s0 = 4;
    EXPECT_NEAR(texts[0]->get_position().y, centre(symbols[0]).y - row_s0 / 2 - sp / 2 - extent_of(texts[0]), 1e-9);
    const double row_t0 = std::max(texts[0]->bounds.height(), texts[1]->bounds.height());
    const double row_t1 = texts[2]->bounds.height();
    EXPECT_NEAR(centre(symbols[2]).y,
                centre(symbols[0]).y - (row_t0 / 2 + row_s0 / 2 + 2.0 / 2 + row_t1 / 2 + 1.5 * sp), 1e-9);
}

// Pairing: "invert_order" reverses symbols and texts alike; a symbol
// position naming no graphic drops the symbol, not its text, so the
// texts after it pair with the symbols after it.
TEST(LegendLayout, PairsOfSymbolsAndTexts) {
    {
        legend_setup s;
        kel_data_tree* e = s.element({2, 3, 4}, {"two", "three", "four"});
        ASSERT_TRUE(e->set_child_boolean("invert_order", 1));
        kel_vgroup* g = s.arrange(e);
        const auto symbols = symbols_of(g);
        EXPECT_EQ(texts_of(g), (std::vector<std::string>{"four", "three", "two"}));
        ASSERT_EQ(symbols.size(), 3u);
        EXPECT_NEAR(symbols[0]->bounds.width(), 4, 1e-9);
        const auto texts = members_of<kel_vtext>(g);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(texts[k]->get_position().y, centre(symbols[k]).y - 0.3 * extent_of(texts[k]), 1e-9);
    }
    {
        legend_setup s;
        kel_data_tree* e = s.element({2, 3}, {"a", "b", "c"});
        ASSERT_TRUE(tq_tree_append_integer(e->find_child_named("symb_pos"), 4));  // no such graphic
        kel_data_tree* list = e->find_child_named("symb_pos");
        // Positions 1, 4, 2: the missing one in the middle.
        ASSERT_TRUE(list->child_at(2)->set_integer(4));
        ASSERT_TRUE(list->child_at(3)->set_integer(2));
        kel_vgroup* g = s.arrange(e);
        const auto symbols = symbols_of(g);
        const auto texts = members_of<kel_vtext>(g);
        ASSERT_EQ(symbols.size(), 2u);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_NEAR(symbols[1]->bounds.width(), 3, 1e-9);
        // "b" pairs with the second symbol; "c" stays where it was made.
        EXPECT_NEAR(texts[1]->get_position().y, centre(symbols[1]).y - 0.3 * extent_of(texts[1]), 1e-9);
        EXPECT_EQ(utf8(texts[1]->get_text()), "b");
    }
    // More symbols than texts (fills beyond the qualities): every symbol
    // has a row of its own, the last ones without label, texts right of or
    // under the symbols.
    for (const bool right : {true, false}) {
        legend_setup s;
        kel_data_tree* e = s.element({2, 2, 2}, {"a"});
        ASSERT_TRUE(e->set_child_boolean("right_pos", right ? 1 : 0));
        kel_vgroup* g = s.arrange(e);
        ASSERT_NE(g, nullptr);
        const auto symbols = symbols_of(g);
        ASSERT_EQ(symbols.size(), 3u);
        EXPECT_GT(centre(symbols[0]).y, centre(symbols[1]).y + 2) << right;
        EXPECT_GT(centre(symbols[1]).y, centre(symbols[2]).y + 2) << right;
        EXPECT_NEAR(centre(symbols[1]).x, centre(symbols[0]).x, 1e-9) << right;
        EXPECT_EQ(texts_of(g), (std::vector<std::string>{"a"}));
    }
}

// Column counts below 1 lay the rows out in one column (no division by
// zero); "pres" 4 leaves symbols and texts where they were made and still
// places the title, the back square and the reference point.
TEST(LegendLayout, OddColumnCountsAndUnknownPresentations) {
    for (const std::int32_t columns : {0, -3}) {
        legend_setup s;
        kel_data_tree* e = s.element({2, 2}, {"a", "b"});
        ASSERT_TRUE(e->set_child_integer("col_nb", columns));
        kel_vgroup* g = s.arrange(e);
        ASSERT_NE(g, nullptr);
        const auto symbols = symbols_of(g);
        EXPECT_NEAR(centre(symbols[0]).x, centre(symbols[1]).x, 1e-9);
        EXPECT_LT(centre(symbols[1]).y, centre(symbols[0]).y);
    }
    legend_setup s;
    kel_data_tree* e = s.element({2, 4}, {"a", "b"});
    ASSERT_TRUE(e->set_child_integer("pres", 4));
    ASSERT_TRUE(e->set_child_boolean("back_square", 1));
    ASSERT_TRUE(e->set_child_text("title", "T", kel_charset_win));
    const kel_vector start = s.position;
    kel_vgroup* g = s.arrange(e);
    ASSERT_NE(g, nullptr);
    const auto symbols = symbols_of(g);
    // Made around the origin, moved with the group: still concentric.
    EXPECT_TRUE(near(centre(symbols[0]), centre(symbols[1]), 1e-9));
    const auto texts = members_of<kel_vtext>(g);
    EXPECT_TRUE(near(texts[1]->get_position(), texts[2]->get_position(), 1e-9));
    auto* square = dynamic_cast<kel_vrect*>(static_cast<kel_vect_list&>(*g).first_object());
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->get_fill_color()->color, kel_color_white);
    EXPECT_TRUE(near(square->bounds.min, start, 1e-9));
    EXPECT_NE(reference_in(g), nullptr);
    EXPECT_GT(texts[0]->get_position().y, symbols[0]->bounds.max.y);
}

// Thresholds between the swatches: n symbols and n + 1 texts give a text
// above the first symbol, one between every two and the last under the
// last symbol.
TEST(LegendLayout, InsetThresholds) {
    legend_setup s;
    kel_data_tree* e = s.element({2, 2, 2}, {"40", "30", "20", "10"});
    ASSERT_TRUE(e->set_child_boolean("inset", 1));
    kel_vgroup* g = s.arrange(e);
    const auto symbols = symbols_of(g);
    const auto texts = members_of<kel_vtext>(g);
    ASSERT_EQ(texts.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_GT(texts[k]->bounds.min.y, symbols[k]->bounds.max.y - 1e-9) << k;
        EXPECT_LT(texts[k + 1]->bounds.max.y, symbols[k]->bounds.min.y + 1e-9) << k;
        EXPECT_NEAR(centre(symbols[k]).x, centre(symbols[0]).x, 1e-9);
        EXPECT_NEAR(texts[k]->get_position().x, centre(symbols[0]).x + 1 + 1.7, 1e-9);
    }
}

// Right, decimal and range alignments line the texts up at their right
// end, at their decimal point, at their range separator.
TEST(LegendLayout, TextAlignments) {
    {
        legend_setup s;
        kel_data_tree* e = s.element({2, 2}, {"1.5", "1000.25"});
        ASSERT_TRUE(e->set_child_integer("halign", 2));
        const auto texts = members_of<kel_vtext>(s.arrange(e));
        EXPECT_NEAR(texts[0]->get_position().x, texts[1]->get_position().x, 1e-9);
        EXPECT_EQ(texts[0]->get_anchor(), kel_anchor_baseline_right);
    }
    {
        legend_setup s;
        kel_data_tree* e = s.element({2, 2}, {"1.5", "1000.25"});
        ASSERT_TRUE(e->set_child_integer("halign", 3));
        const auto texts = members_of<kel_vtext>(s.arrange(e));
        EXPECT_EQ(texts[0]->get_anchor(), kel_anchor_decimal);
        EXPECT_NEAR(texts[0]->get_position().x, texts[1]->get_position().x, 1e-9);
        // The decimal column lies past the widest lead part ("1000").
        kel_bounds lead;
        texts[1]->measure_substring(1, 4, lead);
        EXPECT_GT(lead.width(), 0);
        EXPECT_NEAR(texts[1]->get_position().x - lead.width(), texts[1]->get_full_line().bottom_left.x + 2.0 / 8 * 0,
                    texts[1]->get_size() / 2);
    }
    {
        legend_setup s;
        kel_data_tree* e = s.element({2, 2, 2}, {"1 ; 20", "100 ; 3000", "no separator"});
        ASSERT_TRUE(e->set_child_integer("halign", 4));
        const auto texts = members_of<kel_vtext>(s.arrange(e));
        kel_bounds a, b;
        texts[0]->measure_substring(1, 1, a);
        texts[1]->measure_substring(1, 3, b);
        EXPECT_EQ(texts[0]->get_anchor(), kel_anchor_baseline_left);
        EXPECT_NEAR(texts[0]->get_position().x + a.width(), texts[1]->get_position().x + b.width(), 1e-9);
        // A text without a separator starts at the separator column.
        EXPECT_NEAR(texts[2]->get_position().x, texts[1]->get_position().x + b.width(), 1e-9);
    }
}

// The curve: symbols standing on an axis under a square-root curve; a
// single symbol stands at the right end of the axis with its label
// centred under it.
TEST(LegendLayout, CurvePresentation) {
    {
        legend_setup s;
        kel_data_tree* e = s.element({4}, {"only"});
        ASSERT_TRUE(e->set_child_integer("pres", 1));
        kel_vgroup* g = s.arrange(e);
        const auto lines = members_of<kel_vpoly>(g);
        ASSERT_EQ(lines.size(), 3u);  // the symbol, the curve, the axis
        const kel_vpoly* curve = lines[1];
        const kel_vpoly* axis = lines[2];
        EXPECT_EQ(curve->count(), 101u);
        const double w = 16;
        EXPECT_NEAR(axis->get_point(1).x - axis->get_point(0).x, w, 1e-9);
        EXPECT_NEAR(centre(lines[0]).x, axis->get_point(1).x, 1e-9);
        EXPECT_NEAR(lines[0]->bounds.min.y, axis->get_point(0).y, 1e-9);
        const auto texts = members_of<kel_vtext>(g);
        EXPECT_EQ(texts[0]->get_anchor(), kel_anchor_baseline_centre);
        EXPECT_NEAR(texts[0]->get_position().x, axis->get_point(1).x, 1e-9);
        EXPECT_NEAR(texts[0]->get_position().y, axis->get_point(0).y - (extent_of(texts[0]) + 1.7), 1e-9);
    }
    {
        // Labels that would overlap go down by e + s and get a leader.
        legend_setup s;
        kel_data_tree* e = s.element({8, 7.9, 7.8}, {"large label", "middle label", "small label"});
        ASSERT_TRUE(e->set_child_integer("pres", 1));
        kel_vgroup* g = s.arrange(e);
        const auto texts = members_of<kel_vtext>(g);
        ASSERT_EQ(texts.size(), 3u);
        for (std::size_t a = 0; a < 3; ++a)
            for (std::size_t b = a + 1; b < 3; ++b) EXPECT_FALSE(texts[a]->bounds.intersects(texts[b]->bounds));
        EXPECT_GE(members_of<kel_vpoly>(g).size(), 3u + 2 + 1);
    }
    {
        // Symbols without height and texts missing: nothing divides by zero.
        legend_setup s;
        kel_data_tree* e = s.element({0, 0}, {"a"});
        ASSERT_TRUE(e->set_child_integer("pres", 1));
        EXPECT_NE(s.arrange(e), nullptr);
        kel_data_tree* f = s.element({4, 2}, {"a"}, "prop");
        ASSERT_TRUE(f->set_child_integer("pres", 1));
        EXPECT_EQ(texts_of(s.arrange(f)), (std::vector<std::string>{"a"}));
    }
}

// Nested symbols and symbols side by side: the labels rise from the
// smallest symbol to the largest, each at least half a spacing above the
// previous one; a label moved up gets a bent leader line.
TEST(LegendLayout, NestedAndSideBySide) {
    for (const std::int32_t pres : {2, 3}) {
        SCOPED_TRACE(pres);
        legend_setup s;
        kel_data_tree* e = s.element({10, 6, 5.5, 2}, {"big", "medium", "close", "small"});
        ASSERT_TRUE(e->set_child_integer("pres", pres));
        kel_vgroup* g = s.arrange(e);
        auto texts = members_of<kel_vtext>(g);
        ASSERT_EQ(texts.size(), 4u);
        // Smallest to largest: small, close, medium, big.
        const std::vector<kel_vtext*> rising = {texts[3], texts[2], texts[1], texts[0]};
        for (std::size_t k = 1; k < 4; ++k)
            EXPECT_GE(rising[k]->get_position().y, rising[k - 1]->bounds.max.y - 1e-9) << k;
        std::size_t bent = 0, straight = 0;
        for (kel_vpoly* p : members_of<kel_vpoly>(g)) {
            if (p->is_closed()) continue;
            (p->count() == 3 ? bent : straight) += 1;
        }
        EXPECT_EQ(bent + straight, 4u);
        EXPECT_GE(bent, 1u);  // "close" (5.5) is too near "medium" (6)
        const auto symbols = symbols_of(g);
        if (pres == 2) {
            // Sharing the axis x = 0 and the base line.
            for (auto* o : symbols) {
                EXPECT_NEAR(centre(o).x, centre(symbols[0]).x, 1e-9);
                EXPECT_NEAR(o->bounds.min.y, symbols[0]->bounds.min.y, 1e-9);
            }
        } else {
            // Touching, the smallest at the right end.
            std::vector<kel_vpoly*> by_x(symbols.begin(), symbols.end());
            std::sort(by_x.begin(), by_x.end(), [](auto* a, auto* b) { return a->bounds.min.x < b->bounds.min.x; });
            for (std::size_t k = 1; k < by_x.size(); ++k)
                EXPECT_NEAR(by_x[k]->bounds.min.x, by_x[k - 1]->bounds.max.x, 1e-9);
            EXPECT_NEAR(by_x.back()->bounds.width(), 2, 1e-9);
        }
    }
}

// Kept positions: the reference point in the previous legend layer, inside
// the accepting zone, wins and leaves the right edge alone; a position of
// the table outside the zone is ignored.
TEST(LegendLayout, KeptPositions) {
    {
        legend_setup s;
        kel_data_tree* e = s.element({2}, {"a"});
        kel_vgroup* first = s.arrange(e);
        ASSERT_NE(first, nullptr);
        first->move_to({-20, 30, 0});  // the user drags it (inside the zone)
        const kel_vector dragged = reference_in(first)->get_anchor_point();
        const std::uint16_t previous = s.layer;
        s.layer = s.page.view.add_layer(nullptr, false, true, false, true)->number;
        s.position = {102, 1, 0};
        s.right_edge = 100;
        kel_vgroup* again = s.arrange(e, 1.0, previous);
        EXPECT_TRUE(near(again->kel_vect_object::bounds.min, dragged, 1e-9));
        EXPECT_DOUBLE_EQ(s.right_edge, 100);
        EXPECT_NEAR(s.position.x, dragged.x, 1e-9);
        EXPECT_NEAR(s.position.y, again->kel_vect_object::bounds.max.y + 1.7, 1e-9);
    }
    for (const bool inside : {true, false}) {
        legend_setup s;
        kel_data_tree* e = s.element({2}, {"a"});
        // The table's key: the module name with its double quotes made single.
        const kel_vector saved = inside ? kel_vector(-70, 90, 0) : kel_vector(-80, 0, 0);
        s.m->legend_positions()["Filling 'A':quant"] = {false, saved};
        kel_vgroup* g = s.arrange(e);
        if (inside) {
            EXPECT_TRUE(near(g->kel_vect_object::bounds.min, saved, 1e-9));
            EXPECT_DOUBLE_EQ(s.right_edge, 100);
        } else {
            EXPECT_TRUE(near(g->kel_vect_object::bounds.min, {102, 1, 0}, 1e-9));
            EXPECT_DOUBLE_EQ(s.right_edge, g->kel_vect_object::bounds.max.x);
        }
    }
}

}  // namespace
