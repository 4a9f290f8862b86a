/*
 * Runs a filling module on a tiny map and checks the legend it leaves in two places: the tree
 * element that holds title, texts and layout, and the list of swatch drawings. Each test sets up
 * the input and the module's options, calls run, and only then reads the results through the
 * helpers below. Rows are expected from the highest class down when the input is quantified and in
 * category order when it is qualitative, while the module's user labels stay in ascending order.
 * Several tests run the same module again after changing an option, so a legend must replace the
 * one before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/area/fill/mod_fill.h"
#include "tests/modules/area/fill/fill_test_support.h"
#include "tests/modules/area/web_package.h"

namespace fill_legend_test {

namespace {

using texts = std::vector<std::string>;

// Gives null unless the tree holds exactly one element, so a hidden legend and a doubled one both
// fail the callers' checks. Children are numbered from 1.
kel_data_tree* element_of(tq_mod_fill* m) {
    return m->legend_tree()->child_count() == 1 ? m->legend_tree()->child_at(1) : nullptr;
}

// Reads the row texts from top to bottom. A missing element or list gives an empty result, which
// then shows up as a failed comparison and not as a crash.
texts strings_of(tq_mod_fill* m) {
    texts out;
    kel_data_tree* e = element_of(m);
    kel_data_tree* list = e ? e->find_child_named("strings") : nullptr;
    // The loop condition tests the list as well, since the lookup above may have given null.
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(utf8(list->child_at(i)->get_string()));
    return out;
}

// Same walk as strings_of, over the class numbers that tie the swatches to the rows.
std::vector<int> positions_of(tq_mod_fill* m) {
    std::vector<int> out;
    kel_data_tree* e = element_of(m);
    kel_data_tree* list = e ? e->find_child_named("symb_pos") : nullptr;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_integer());
    return out;
}

// Replaces the labels and does not add to them, because a run writes its own completed labels back
// into the same list.
void set_labels(tq_mod_fill* m, const texts& labels) {
    m->user_labels().clear();
    for (const std::string& l : labels) m->user_labels().push_back(kel_make<kel_string>(l.c_str()));
}

// Three quantified classes, thresholds 0, 10, 20, 30, on a 3 x 1 map.
struct three_classes : fill_setup {
    // Four thresholds bound three classes: class 1 goes from 0 to 10, class 2 from 10 to 20, class
    // 3 from 20 to 30. The automatic palette is off so that the fills a test adds are the ones
    // drawn.
    three_classes() {
        parent->ids = {"a", "b", "c"};
        parent->classes = {1, 2, 3};
        parent->thresholds = {0, 10, 20, 30};
        fill->auto_palette = false;
    }
};

// The element's keys in their order, quantified and qualitative.
TEST(FillLegend, ElementKeysInOrder) {
    three_classes q;
    ASSERT_TRUE(q.run());
    ASSERT_NE(element_of(q.fill), nullptr);
    EXPECT_EQ(utf8(element_of(q.fill)->name), "quant");
    EXPECT_EQ(element_of(q.fill)->type_index(), kel_dt_untyped_list);
    // The comparison covers order as well as presence, so a key added or moved in the legend has
    // to be changed here too.
    EXPECT_EQ(child_names(element_of(q.fill)),
              (texts{"title", "symb_pos", "strings", "symb_auto_size", "text_color", "font", "back_square",
                     "auto_height", "height", "space", "col_nb", "invert_order", "right_pos", "inset", "halign"}));
    // Each key is looked up by name, so the order of this table does not matter; the key is
    // printed when its type differs.
    const std::vector<std::pair<const char*, kel_dt_type>> types = {
        {"title", kel_dt_string},           {"symb_pos", kel_dt_integer_list}, {"strings", kel_dt_string_list},
        {"symb_auto_size", kel_dt_boolean}, {"text_color", kel_dt_stroke},     {"font", kel_dt_string},
        {"back_square", kel_dt_boolean},    {"auto_height", kel_dt_boolean},   {"height", kel_dt_double},
        {"space", kel_dt_integer},          {"col_nb", kel_dt_integer},        {"invert_order", kel_dt_boolean},
        {"right_pos", kel_dt_boolean},      {"inset", kel_dt_boolean},         {"halign", kel_dt_integer}};
    for (const auto& [key, type] : types)
        EXPECT_EQ(element_of(q.fill)->find_child_named(key)->type_index(), type) << key;
    EXPECT_EQ(utf8(element_of(q.fill)->get_child_string("title")), "Filling");
    EXPECT_EQ(utf8(element_of(q.fill)->get_child_string("font")), "family:Arial-face:medium-size:12");
    EXPECT_EQ(boolean_child(element_of(q.fill), "symb_auto_size"), 1);
    EXPECT_EQ(boolean_child(element_of(q.fill), "inset"), 0);
    EXPECT_EQ(boolean_child(element_of(q.fill), "back_square"), 1);
    EXPECT_EQ(element_of(q.fill)->get_child_integer("halign"), 1);  // 0 is shown as 1
    EXPECT_EQ(element_of(q.fill)->get_child_integer("space"), 1);
    EXPECT_EQ(element_of(q.fill)->get_child_integer("col_nb"), 1);

    // The qualitative element has neither invert_order nor inset, and its rows are not reversed:
    // North, class 1, stays first.
    fill_setup c(true);
    c.parent->ids = {"a", "b"};
    c.parent->classes = {1, 2};
    c.parent->names = {"North", "South"};
    ASSERT_TRUE(c.run());
    ASSERT_NE(element_of(c.fill), nullptr);
    EXPECT_EQ(utf8(element_of(c.fill)->name), "qual");
    EXPECT_EQ(child_names(element_of(c.fill)),
              (texts{"title", "symb_pos", "strings", "symb_auto_size", "text_color", "font", "back_square",
                     "auto_height", "height", "space", "col_nb", "right_pos", "halign"}));
    EXPECT_EQ(strings_of(c.fill), (texts{"North", "South"}));
    EXPECT_EQ(positions_of(c.fill), (std::vector<int>{1, 2}));
    EXPECT_EQ(texts_of(c.fill->user_labels()), (texts{"North", "South"}));
}

// One label form with the texts expected in two orders, because the legend lists rows from the top
// and the module keeps labels from the lowest class.
struct form_case {
    tq_fill_label_form form;
    texts strings;      // highest class first
    texts user_labels;  // ascending
};

// The label forms; the automatic labels go into the user labels in
// ascending order.
TEST(FillLegend, LabelForms) {
    // With brackets only the highest class is closed at its upper bound, so 20 belongs to the top
    // class and 30 is still inside it. The between form labels the bounds themselves, which makes
    // four texts for three classes.
    const std::vector<form_case> cases = {
        {tq_fill_label_form::brackets,
         {"[ 20 ; 30 ]", "[ 10 ; 20 [", "[ 0 ; 10 ["},
         {"[ 0 ; 10 [", "[ 10 ; 20 [", "[ 20 ; 30 ]"}},
        {tq_fill_label_form::from_to,
         {"from 20 to 30", "from 10 to 20", "from 0 to 10"},
         {"from 0 to 10", "from 10 to 20", "from 20 to 30"}},
        {tq_fill_label_form::dash, {"20 - 30", "10 - 20", "0 - 10"}, {"0 - 10", "10 - 20", "20 - 30"}},
        {tq_fill_label_form::between, {"30", "20", "10", "0"}, {"0", "10", "20", "30"}},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form));
        three_classes s;
        s.fill->caption_text = c.form;
        // A leftover label must vanish: with automatic texts the run overwrites the list, and a
        // run that only appended would leave one entry too many.
        set_labels(s.fill, {"stale"});
        ASSERT_TRUE(s.run());
        EXPECT_EQ(strings_of(s.fill), c.strings);
        EXPECT_EQ(positions_of(s.fill), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(texts_of(s.fill->user_labels()), c.user_labels);
        // Only this form sets the inset flag, and class_nb then counts the four bounds. The
        // positions checked above remain three, one per class.
        const bool between = c.form == tq_fill_label_form::between;
        EXPECT_EQ(boolean_child(element_of(s.fill), "inset"), between ? 1 : 0);
        EXPECT_EQ(s.fill->class_nb(), between ? 4 : 3);
    }
}

// One swatch per fill, the highest class first, as wide as high or twice
// as wide; the outline and the hatch of the drawing.
TEST(FillLegend, Swatches) {
    for (tq_fill_swatch shape : {tq_fill_swatch::square, tq_fill_swatch::wide}) {
        three_classes s;
        s.fill->caption_symb = shape;
        // The outline widens the bounds of each swatch by half its thickness, 0.05, on each side,
        // so a square of side 1 measures 1.1.
        s.fill->has_stroke = true;
        s.fill->thickness = 0.1;
        s.fill->stroke()->color = kel_color_green;
        // Fills are added from the lowest class up: red for class 1, grey for class 2, blue for
        // class 3. The legend is expected to list them the other way round.
        s.add_fill(kel_color_red);
        s.add_fill(kel_color_grey);
        s.add_fill(kel_color_blue);
        ASSERT_TRUE(s.run());
        kel_vect_list* graphics = s.fill->legend_graphics();
        ASSERT_EQ(graphics->count(), 3u);
        std::vector<rgb> colours;
        for (kel_vect_object* o : *graphics) {
            colours.push_back(rgb_of(o->get_fill_color()->color));
            EXPECT_EQ(o->get_stroke_color()->color, kel_color_green);
            EXPECT_EQ(o->get_thickness()->width, 0.1);
            // The box holds the stroke margin of 0.05 on each side.
            const double width = o->bounds.width() - 0.1;
            const double height = o->bounds.height() - 0.1;
            EXPECT_NEAR(height, 1.0, 1e-12);
            EXPECT_NEAR(width, shape == tq_fill_swatch::wide ? 2.0 : 1.0, 1e-12);
            // Minimum and maximum cancel out only when the swatch is centred on the origin, which
            // is checked on both axes.
            EXPECT_NEAR(o->bounds.min.x + o->bounds.max.x, 0.0, 1e-12);
            EXPECT_NEAR(o->bounds.min.y + o->bounds.max.y, 0.0, 1e-12);
        }
        EXPECT_EQ(colours, (std::vector<rgb>{rgb_of(kel_color_blue), rgb_of(kel_color_grey), rgb_of(kel_color_red)}));
    }
}

// One set of labels typed by the user. The given and kept lists are ascending, the strings run
// from the top row down; kept is the module's list after the run, with what it completed and any
// surplus label.
struct user_label_case {
    const char* name;
    tq_fill_label_form form;
    std::vector<double> thresholds;
    texts given;
    texts strings;
    texts kept;
};

// Labels of the user's own, highest class first. Too few labels are
// completed at their own classes: the user's labels stay with the classes
// they were written for.
TEST(FillLegend, UserLabels) {
    const std::vector<user_label_case> cases = {
        {"as many as classes",
         tq_fill_label_form::brackets,
         {0, 10, 20, 30},
         {"A", "B", "C"},
         {"C", "B", "A"},
         {"A", "B", "C"}},
        {"more than classes",
         tq_fill_label_form::brackets,
         {0, 10, 20, 30},
         {"A", "B", "C", "D"},
         {"C", "B", "A"},
         {"A", "B", "C", "D"}},
        {"two for four classes",
         tq_fill_label_form::brackets,
         {0, 10, 20, 30, 40},
         {"A", "B"},
         {"[ 30 ; 40 ]", "[ 20 ; 30 [", "B", "A"},
         {"A", "B", "[ 20 ; 30 [", "[ 30 ; 40 ]"}},
        {"between, one per class: an empty top label",
         tq_fill_label_form::between,
         {0, 10, 20, 30},
         {"A", "B", "C"},
         {"", "C", "B", "A"},
         {"A", "B", "C", ""}},
        {"between, one label",
         tq_fill_label_form::between,
         {0, 10, 20, 30},
         {"low"},
         {"30", "20", "10", "low"},
         {"low", "10", "20", "30"}},
    };
    // In the between form with bounds 0, 10, 20, 30, three labels match the three classes, so the
    // fourth bound gets an empty text. A single label leaves three bounds to complete, and these
    // take their numbers 10, 20 and 30.
    for (const user_label_case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_setup s;
        s.parent->ids = {"a", "b", "c"};
        // The data uses classes 1 to 3 in every case; the number of rows follows the thresholds,
        // so five of them give four rows even though no object is in class 4.
        s.parent->classes = {1, 2, 3};
        s.parent->thresholds = c.thresholds;
        s.fill->caption_text = c.form;
        // Without this the run would replace the given labels by automatic ones, as LabelForms
        // shows.
        s.fill->auto_strings = false;
        set_labels(s.fill, c.given);
        ASSERT_TRUE(s.run());
        EXPECT_EQ(strings_of(s.fill), c.strings);
        EXPECT_EQ(texts_of(s.fill->user_labels()), c.kept);
    }

    // Qualitative: a missing label is the category's name, at its place.
    fill_setup q(true);
    q.parent->ids = {"a", "b", "c"};
    q.parent->classes = {1, 2, 3};
    q.parent->names = {"North", "South", "East"};
    q.fill->auto_strings = false;
    set_labels(q.fill, {"N"});
    ASSERT_TRUE(q.run());
    EXPECT_EQ(strings_of(q.fill), (texts{"N", "South", "East"}));
    EXPECT_EQ(texts_of(q.fill->user_labels()), (texts{"N", "South", "East"}));
}

// Numbers in the automatic display form, rounded alike to the digits the
// bounds need (1 234.5 moves by 4.5, under a hundredth of its distance to
// 10), or with the digits chosen; the user labels always keep the
// automatic form.
TEST(FillLegend, NumberForms) {
    three_classes s;
    s.parent->thresholds = {0.5, 10, 1234.5, 20000};
    s.fill->caption_text = tq_fill_label_form::dash;
    ASSERT_TRUE(s.run());
    // The value 1234.5 appears as 1 230 in both classes that share it, so neighbouring rows still
    // meet at the same number.
    const texts automatic = strings_of(s.fill);
    EXPECT_EQ(automatic, (texts{"1 230 - 20 000", "10 - 1 230", "0.5 - 10"}));

    // With one digit after the point every bound gets a decimal, so 10 becomes 10.0 and 1234.5 is
    // no longer rounded.
    s.fill->is_prec_auto = false;
    s.fill->precision_before = 5;
    s.fill->precision_after = 1;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(strings_of(s.fill), (texts{"1 234.5 - 20 000.0", "10.0 - 1 234.5", "0.5 - 10.0"}));
    // The chosen digits change the legend rows only; the stored labels are the same texts as in
    // the first run, in ascending order.
    EXPECT_EQ(texts_of(s.fill->user_labels()), (texts{"0.5 - 10", "10 - 1 230", "1 230 - 20 000"}));
}

// Title, text height and alignment; no legend when it is not shown.
TEST(FillLegend, TitleHeightAlignment) {
    three_classes s;  // a map 3 wide and 1 high
    // An emptied title must still give a title key with an empty text, not drop the key.
    s.fill->title()->clear();
    s.fill->halign = 2;
    s.fill->class_invert = true;
    ASSERT_TRUE(s.run());
    kel_data_tree* e = element_of(s.fill);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(string_child(e, "title"), "");
    EXPECT_NEAR(e->find_child_named("height")->get_double(), 0.051, 1e-15);
    // The automatic height is written back to the module as well as to the element, so the two
    // must agree.
    EXPECT_NEAR(s.fill->caption_height, 0.051, 1e-15);
    EXPECT_EQ(boolean_child(e, "auto_height"), 1);
    EXPECT_EQ(e->get_child_integer("halign"), 2);
    // Reversing is the reader's business: the rows stay.
    EXPECT_EQ(boolean_child(e, "invert_order"), 1);
    EXPECT_EQ(strings_of(s.fill).front(), "[ 20 ; 30 ]");

    // The automatic height has to be off first, since a run with it on stores its own value in
    // caption_height. The typed 2.5 then passes through unchanged and is compared exactly.
    s.fill->caption_auto_height = false;
    s.fill->caption_height = 2.5;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(element_of(s.fill)->find_child_named("height")->get_double(), 2.5);

    s.fill->show_caption = false;
    ASSERT_TRUE(s.run());
    // The runs before this one left an element and swatches, so empty results also show that a run
    // clears the old legend.
    EXPECT_EQ(s.fill->legend_tree()->child_count(), 0u);
    EXPECT_EQ(s.fill->legend_graphics()->count(), 0u);
}

}  // namespace

}  // namespace fill_legend_test
