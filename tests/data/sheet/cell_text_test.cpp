// The texts of cells and the values of typed texts, by holder type: the
// conversions the data sheet and the input matrix dialog share.
#include <gtest/gtest.h>

#include <memory>

#include "data/sheet/cell_text.h"
#include "tests/data/sheet/fake_holder.h"

namespace {

// The setter is a plain function pointer, so the lambdas in the table cannot capture anything;
// what they need must come through the holder.
struct shown_case {
    const char* name;
    std::int16_t type;
    void (*set)(fake_holder&);
    const char* text;
};

// The setter has to match the store that fake_holder reads for the type: set_real for 2 and 11,
// set_byte for 3 and 18, set_text for 5, set_path_text for 17, set_int for the others here. With
// set_int on type 2 the cell would show the untouched real, 0. Boolean 7 shows that a byte other
// than 1 also counts as set, and code 0xE9 comes out as its two UTF-8 bytes.
const shown_case shown_cases[] = {
    {"integer", 1, [](fake_holder& h) { h.set_int(1, -42); }, "-42"},
    {"numeric", 2, [](fake_holder& h) { h.set_real(1, 3.5); }, "3.5"},
    {"numeric whole", 2, [](fake_holder& h) { h.set_real(1, 1091.0); }, "1091"},
    {"numeric tiny", 2, [](fake_holder& h) { h.set_real(1, 0.00001234); }, "1.234e-05"},
    {"boolean set", 3, [](fake_holder& h) { h.set_byte(1, 7); }, "X"},
    {"boolean clear", 3, [](fake_holder& h) { h.set_byte(1, 0); }, ""},
    {"character", 4, [](fake_holder& h) { h.set_int(1, 'q'); }, "q"},
    {"character above 127", 4, [](fake_holder& h) { h.set_int(1, 0xE9); }, "\xC3\xA9"},
    {"text", 5, [](fake_holder& h) { h.set_text(1, "Alleghany"); }, "Alleghany"},
    {"class number", 9, [](fake_holder& h) { h.set_int(1, 3); }, "3"},
    {"qualitative", 10,
     [](fake_holder& h) {
         // Class numbers start at 1, so 2 picks the second label.
         h.labels = {"low", "high"}, h.set_int(1, 2);
     },
     "high"},
    {"file", 17, [](fake_holder& h) { h.set_path_text(1, "/home/ann/maps/nc.shp"); }, "/home/ann/maps/nc.shp"},
    {"byte", 18, [](fake_holder& h) { h.set_byte(1, 200); }, "200"},
    {"missing", 2, [](fake_holder&) {}, "----"},
    {"numeric matrix", 11, [](fake_holder& h) { h.set_real(1, 12.5); }, "12.5"},
    {"quantified matrix", 12, [](fake_holder& h) { h.set_int(1, 4); }, "4"},
    {"qualitative matrix", 13,
     [](fake_holder& h) {
         h.labels = {"rail", "road"}, h.set_int(1, 1);
     },
     "rail"},
};

TEST(SheetCellText, EachTypeShowsItsValueAndMissingShowsDashes) {
    for (const shown_case& c : shown_cases) {
        // A new holder per case, so no value or label carries over. The "missing" case relies on
        // this: its setter does nothing, get_value returns null and the text becomes "----".
        fake_holder h("h", c.type, 1);
        c.set(h);
        EXPECT_EQ(kel_sheet_cell_text(h, c.type, h.get_value(1)), c.text) << c.name;
    }
    // Types without a text form give nothing, not even "----".
    fake_holder none("h", 7, 1);
    kel_string work;
    std::string out;
    // The null value would give "----" for a type that has a text form, so false with nothing
    // appended shows that the type is looked at before the value.
    EXPECT_FALSE(kel_sheet_append_cell_text(none, 7, nullptr, work, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(kel_sheet_type_shown(18));
    // Type 11 does have a text form, as the table above shows, so this answer must not be used to
    // decide whether a value can be turned into text.
    EXPECT_FALSE(kel_sheet_type_shown(11));
    EXPECT_TRUE(kel_sheet_type_is_matrix(13));
}

// One typed text with the expected outcome and the text read back afterwards. For no_rule the last
// field is not compared.
struct parse_case {
    const char* name;
    std::int16_t type;
    const char* typed;
    kel_sheet_parse kind;
    const char* stored;  // the cell text of the value stored, or "----"
};

// The edges worth keeping: class numbers run from 1 to 16384, with 0 and 16385 becoming missing; a
// byte keeps the low eight bits, so 258 - 256 = 2; a real takes comma or point but needs a digit
// before it. An empty boolean is a stored value shown as an empty text, whereas "----" makes it
// missing.
const parse_case parse_cases[] = {
    {"integer", 1, "-17", kel_sheet_parse::value, "-17"},
    {"integer unreadable", 1, "abc", kel_sheet_parse::missing, "----"},
    {"integer digits up to the point", 1, "12.5", kel_sheet_parse::value, "12"},
    {"numeric comma", 2, "1,5", kel_sheet_parse::value, "1.5"},
    {"numeric point", 2, "3.50", kel_sheet_parse::value, "3.5"},
    {"numeric unreadable", 2, "abc", kel_sheet_parse::missing, "----"},
    {"numeric bare point", 2, ".5", kel_sheet_parse::missing, "----"},
    {"boolean text", 3, "yes", kel_sheet_parse::value, "X"},
    {"boolean empty", 3, "", kel_sheet_parse::value, ""},
    {"boolean dashes", 3, "----", kel_sheet_parse::missing, "----"},
    {"character", 4, "qrs", kel_sheet_parse::value, "q"},
    {"character empty", 4, "", kel_sheet_parse::missing, "----"},
    {"text", 5, "New Hanover", kel_sheet_parse::value, "New Hanover"},
    {"text dashes", 5, "----", kel_sheet_parse::missing, "----"},
    {"class 0", 9, "0", kel_sheet_parse::missing, "----"},
    {"class 16385", 9, "16385", kel_sheet_parse::missing, "----"},
    {"class 16384", 9, "16384", kel_sheet_parse::value, "16384"},
    {"file", 17, "/data/t.txt", kel_sheet_parse::value, "/data/t.txt"},
    {"byte low byte", 18, "258", kel_sheet_parse::value, "2"},
    {"matrix numeric", 11, "2,25", kel_sheet_parse::value, "2.25"},
    {"no rule", 6, "anything", kel_sheet_parse::no_rule, ""},
};

// Each typed text stored and shown back: the stored form is what the cell
// shows after an edit.
TEST(SheetCellText, TypedTextsGiveTheValuesTheirTypesRead) {
    for (const parse_case& c : parse_cases) {
        fake_holder h("h", c.type, 1);
        const kel_sheet_value v = kel_sheet_value_of_text(h, c.type, c.typed);
        EXPECT_EQ(v.kind, c.kind) << c.name;
        if (v.kind == kel_sheet_parse::no_rule) continue;
        // The pointer is null exactly when there is no value, which is what lets the next line
        // pass it on unchecked: set_value takes null as missing.
        EXPECT_EQ(v.pointer() == nullptr, v.kind != kel_sheet_parse::value) << c.name;
        h.set_value(1, v.pointer());
        EXPECT_EQ(kel_sheet_cell_text(h, c.type, h.get_value(1)), c.stored) << c.name;
    }
}

// A typed character above 127 is widened unsigned: "é" (233 in code page
// 1252) is code 233, not -23, and shows as itself again.
TEST(SheetCellText, ACharacterAbove127IsWidenedUnsigned) {
    fake_holder h("h", 4, 1);
    // Three characters are typed, and only the first is kept.
    const kel_sheet_value v = kel_sheet_value_of_text(h, 4, "\xC3\xA9t\xC3\xA9");
    ASSERT_EQ(v.kind, kel_sheet_parse::value);
    // Characters are held as 32-bit integers, so the pointer must be read at that width. A signed
    // byte would have given 233 - 256 = -23.
    EXPECT_EQ(*static_cast<const std::int32_t*>(v.pointer()), 233);
    h.set_value(1, v.pointer());
    EXPECT_EQ(kel_sheet_cell_text(h, 4, h.get_value(1)), "\xC3\xA9");
}

// A class number above the holder's classes first makes them: 7 with 5
// classes sets threshold 8 to 0.0; 3 sets nothing.
TEST(SheetCellText, AClassNumberAboveTheClassesAddsThresholds) {
    fake_holder h("h", 9, 1);
    // Classes lie between neighbouring thresholds, so n classes need n + 1 of them.
    h.thresholds = {0, 1, 2, 3, 4, 5};  // 5 classes
    const kel_sheet_value seven = kel_sheet_value_of_text(h, 9, "7");
    ASSERT_EQ(seven.kind, kel_sheet_parse::value);
    // Exactly one call is expected, for threshold 7 + 1 = 8. The holder itself fills the skipped
    // threshold 7 with 0.0, and eight thresholds make the seven classes checked next.
    EXPECT_EQ(h.threshold_calls, (std::vector<std::pair<std::int16_t, double>>{{8, 0.0}}));
    EXPECT_EQ(h.get_class_count(), 7);
    // Emptied so that the last check sees only what typing 3 does.
    h.threshold_calls.clear();
    (void)kel_sheet_value_of_text(h, 9, "3");
    EXPECT_TRUE(h.threshold_calls.empty());
}

// Open classes: a label gives its class, "----" and the empty text a
// missing value, a new text a new class. Closed classes: only labels; the
// rest is refused, never made class 1.
TEST(SheetCellText, TheClassRuleWithOpenAndClosedClasses) {
    fake_holder open("h", 10, 1);
    // "mid" stands twice on purpose: the first match, class 2, must win.
    open.labels = {"low", "mid", "mid", "high"};
    struct rule_case {
        const char* typed;
        kel_sheet_parse kind;
        std::int32_t value;
        bool created;
    };
    // The order matters, as all cases share one holder. The first "very high" is appended as class
    // 5 after the four labels; the second must find that class and not make a sixth.
    const rule_case open_cases[] = {
        {"mid", kel_sheet_parse::value, 2, false},       {"----", kel_sheet_parse::missing, 0, false},
        {"", kel_sheet_parse::missing, 0, false},        {"very high", kel_sheet_parse::value, 5, true},
        {"very high", kel_sheet_parse::value, 5, false},
    };
    for (const rule_case& c : open_cases) {
        const kel_sheet_value v = kel_sheet_value_of_text(open, 10, c.typed);
        EXPECT_EQ(v.kind, c.kind) << c.typed;
        EXPECT_EQ(v.new_class, c.created) << c.typed;
        if (v.kind == kel_sheet_parse::value) {
            EXPECT_EQ(v.integer, c.value) << c.typed;
        }
    }
    EXPECT_EQ(open.labels.size(), 5u);
    EXPECT_EQ(open.labels.back(), "very high");

    fake_holder closed("h", 13, 4);
    closed.labels = {"rail", "road"};
    closed.set_flag(kel_dt_column_closed_classes, true);
    // "----" and the empty text are refused here although open classes take them as missing, so a
    // closed column cannot be cleared by typing.
    for (const char* typed : {"air", "----", ""}) {
        const kel_sheet_value v = kel_sheet_value_of_text(closed, 13, typed);
        EXPECT_EQ(v.kind, kel_sheet_parse::refused) << typed;
        EXPECT_EQ(v.pointer(), nullptr);
    }
    // A refusal must leave the labels as they were.
    EXPECT_EQ(closed.labels.size(), 2u);
    const kel_sheet_value road = kel_sheet_value_of_text(closed, 13, "road");
    ASSERT_EQ(road.kind, kel_sheet_parse::value);
    EXPECT_EQ(road.integer, 2);

    // No class beyond 16384.
    fake_holder full("h", 10, 1);
    // All classes are taken, so the new text finds neither a label nor a free number. The result
    // is missing and not refused, because the classes are open.
    full.labels.resize(kel_sheet_max_class, "same");
    EXPECT_EQ(kel_sheet_value_of_text(full, 10, "another").kind, kel_sheet_parse::missing);
}

}  // namespace
