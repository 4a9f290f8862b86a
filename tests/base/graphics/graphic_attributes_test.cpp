// The graphic attribute records: defaults, the switching of the composed
// flags, copies and comparisons.
#include <gtest/gtest.h>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/system/alloc.h"
#include "base/text/string.h"

namespace {

// The colour pool is created once before the first test of the suite and cleaned up after the
// last. The records are locals of the tests, so they are gone before the pool is.
class GraphicAttributes : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(kel_color_pool_init()); }
    static void TearDownTestSuite() { kel_color_pool_cleanup(); }
};

TEST_F(GraphicAttributes, FillSwitchesItsHatchOn) {
    kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->color, kel_color_white);
    EXPECT_EQ(fill->is_weft, 1);
    EXPECT_EQ(fill->desc_list1->count(), 0u);
    EXPECT_EQ(fill->desc_list2->count(), 0u);
    EXPECT_EQ(fill->has_hatch, 0);

    // Setting the weft to 0 leaves the hatch off. Setting it to 1 turns the hatch on, although 1
    // is also the default: it is the call that counts, not a change of value.
    fill->set_is_weft(0);
    EXPECT_EQ(fill->has_hatch, 0);
    fill->set_is_weft(1);
    EXPECT_EQ(fill->has_hatch, 1);

    // Each row is one operation that must turn the hatch on by itself. The loop gives every row a
    // new fill, so a flag set by an earlier row cannot hide a failure.
    struct {
        const char* what;
        void (*act)(kel_gfill&);
    } switches[] = {
        {"add_line1", [](kel_gfill& f) { f.add_line1(2.0f); }},
        {"add_line2", [](kel_gfill& f) { f.add_line2(2.0f); }},
        {"set_angles", [](kel_gfill& f) { f.set_angles(10, 20); }},
        {"assign hatch",
         [](kel_gfill& f) {
             // The hatch assigned is untouched, with nothing added to it; assigning it is enough
             // to switch the flag.
             kel_ghatch h;
             ASSERT_TRUE(f.assign(&h));
         }},
    };
    for (auto& s : switches) {
        kel_gfill f;
        s.act(f);
        EXPECT_EQ(f.has_hatch, 1) << s.what;
    }

    // Through the base, the fill's own operations run.
    kel_gfill f;
    // A call through the base reference has to reach the fill's version, or the line would be
    // added with has_hatch still 0.
    kel_ghatch& as_hatch = f;
    as_hatch.add_line1(1.5f);
    EXPECT_EQ(f.has_hatch, 1);
    // The list holds the float as a word, so it is converted back before comparing. 1.5 has an
    // exact binary form, which makes plain equality sound.
    EXPECT_EQ(kel_word_to_float(f.desc_list1->first_node()->data), 1.5f);

    // A whole fill copies the flag, off included.
    kel_gfill plain;
    // Setting a colour does not touch the hatch, so plain still has has_hatch 0 and an empty list,
    // and both must replace what f holds.
    plain.set_color(kel_color_red);
    ASSERT_TRUE(f.assign(&plain));
    EXPECT_EQ(f.has_hatch, 0);
    EXPECT_EQ(f.color, kel_color_red);
    EXPECT_EQ(f.desc_list1->count(), 0u);
}

TEST_F(GraphicAttributes, StrokeSwitchesItsDashOn) {
    kel_gstroke s;
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.color, kel_color_black);
    EXPECT_EQ(s.length_count(), 0u);
    EXPECT_EQ(s.has_dash, 0);
    s.add_length(3.0f);
    EXPECT_EQ(s.has_dash, 1);
    // Switched off by hand so that the next check shows the assignment turning it on again.
    s.set_has_dash(0);
    kel_gdash d;
    d.add_length(1);
    d.add_length(2);
    // Assigning a dash replaces the lengths and does not add to them: the 3 added earlier goes,
    // leaving 1 and 2, so the count is 2 and the sum 3, not 6. length_at counts from 1, so index 2
    // is the last length.
    ASSERT_TRUE(s.assign(static_cast<const kel_gdash*>(&d)));
    EXPECT_EQ(s.has_dash, 1);
    EXPECT_EQ(s.length_count(), 2u);
    EXPECT_EQ(s.length_at(2), 2.0f);
    EXPECT_EQ(s.length_sum(), 3.0f);

    kel_gstroke other;
    other.set_color(kel_color_blue);
    // Assigning a whole stroke copies the flag as it stands, here 0, while assigning a dash turns
    // it on.
    ASSERT_TRUE(s.assign(&other));
    EXPECT_EQ(s.has_dash, 0);
    EXPECT_EQ(s.length_count(), 0u);
    EXPECT_EQ(s.color, kel_color_blue);
    // Copies share the colour, not the list.
    EXPECT_NE(s.desc_list, other.desc_list);
}

TEST_F(GraphicAttributes, DashAndHatchComparison) {
    // Returns an owned dash. In the checks below the temporaries live until the end of the full
    // expression, so the pointer from get() stays valid during equals.
    auto dash = [](std::initializer_list<float> lengths) {
        auto d = kel_make<kel_gdash>();
        for (float f : lengths) d->add_length(f);
        return d;
    };
    // The first two lengths agree, so this fails on the count alone.
    EXPECT_FALSE(dash({2, 1})->equals(dash({2, 1, 2}).get(), 30000));
    EXPECT_TRUE(dash({2, 1})->equals(dash({2, 1}).get(), 30000));
    // With 30000 as second argument, a difference of 0.01 in one length already makes the dashes
    // unequal.
    EXPECT_FALSE(dash({2, 1})->equals(dash({2, 1.01f}).get(), 30000));

    auto hatch = [](double angle, std::uint8_t weft) {
        auto h = kel_make<kel_ghatch>();
        h->set_angles(angle, 0);
        h->add_line1(1);
        h->add_line2(2);
        h->set_is_weft(weft);
        return h;
    };
    // With 10000, angles 0.05 apart still count as equal and angles 0.2 apart do not. The third
    // check keeps the angles the same, so only the weft can make the difference.
    EXPECT_TRUE(hatch(45.0, 1)->equals(hatch(45.05, 1).get(), 10000));
    EXPECT_FALSE(hatch(45.0, 1)->equals(hatch(45.2, 1).get(), 10000));
    EXPECT_FALSE(hatch(45.0, 1)->equals(hatch(45.0, 0).get(), 10000));

    // Built with values away from the defaults (angle 30, weft 0, one line in each list), so that
    // each check after reset sees a real change.
    auto h = hatch(30, 0);
    h->reset();
    EXPECT_EQ(h->angle1, 0.0);
    EXPECT_EQ(h->is_weft, 1);
    EXPECT_EQ(h->desc_list2->count(), 0u);
}

TEST_F(GraphicAttributes, TextRecordsAndOneValueRecords) {
    kel_gfont font;
    kel_owned<kel_string> text = kel_make<kel_string>("family:Arial-face:medium-size:12", kel_charset_mac);
    ASSERT_TRUE(font.set_text(text.get()));
    EXPECT_TRUE(font.text->equals(text.get()));
    EXPECT_EQ(font.text->charset_id(), kel_charset_mac);

    kel_gstate state;
    state.set_flags(1, 0, 1, 1);
    state.set_numbers(3, 4);
    EXPECT_EQ(state.visible, 1);
    EXPECT_EQ(state.number2, 4);
    kel_gcentroid centroid;
    kel_vector p{1, 2, 3};
    centroid.set_point(&p);
    EXPECT_EQ(centroid.point, p);
}

// A record's text is a copy of what it is given, in storage of its size
// (a map holds one per object); a record given another record's text
// shares it, and the shared text outlives the record that made it; a copy
// that runs out of memory leaves the text it had.
TEST_F(GraphicAttributes, RecordTextsAreFittedCopiesSharedBetweenRecords) {
    kel_owned<kel_string> short_text = kel_make<kel_string>("C1234", kel_charset_win);
    kel_owned<kel_string> long_text = kel_make<kel_string>("commune-de-Saint-Remy-de-Provence", kel_charset_mac);
    kel_owned<kel_string> empty = kel_make<kel_string>();
    auto id = kel_make<kel_gid>();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text->length(), 0u);
    // The same record takes a short, a long and an empty text in turn, so its storage has to grow
    // and then shrink again.
    for (const kel_string* source : {short_text.get(), long_text.get(), empty.get()}) {
        ASSERT_TRUE(id->set_text(source));
        EXPECT_NE(id->text, source);
        EXPECT_TRUE(id->text->equals(source));
        EXPECT_EQ(id->text->charset_id(), source->charset_id());
        // The capacity follows the length exactly: five characters give 7 and the empty text gives
        // 2.
        EXPECT_EQ(id->text->capacity(), source->length() + 2);
        EXPECT_EQ(id->text->to_utf8(), source->to_utf8());
    }
    ASSERT_TRUE(id->set_text(short_text.get()));
    // Changing the source afterwards must not show in the record, which proves that the characters
    // were copied.
    ASSERT_TRUE(short_text->set_utf8("changed"));
    EXPECT_EQ(id->text->to_utf8(), "C1234");

    kel_gid copy;
    kel_gname other;
    // The argument is the text of another record, so this call shares it, unlike the calls above
    // that were given free strings and copied them.
    ASSERT_TRUE(copy.set_text(id->text));
    other.share_text(copy);
    EXPECT_EQ(copy.text, id->text);
    EXPECT_EQ(other.text, id->text);
    // Destroys the record that made the text; the two others must keep it alive.
    id.reset();
    EXPECT_EQ(copy.text->to_utf8(), "C1234");
    EXPECT_EQ(other.text->to_utf8(), "C1234");
    // A new text replaces the one copy refers to and does not write into the shared string, so
    // other still reads the old value.
    ASSERT_TRUE(copy.set_text(long_text.get()));
    EXPECT_EQ(other.text->to_utf8(), "C1234");
    // Clearing leaves an empty text, not a null pointer, so text can still be used without a
    // check.
    other.clear_text();
    EXPECT_EQ(other.text->length(), 0u);

    kel_gname name;
    ASSERT_TRUE(name.set_text(long_text.get()));
    // Makes set_text run out of memory. The setting is put back to 0 right after the call, so that
    // the failure stays with this one step.
    kel_alloc::fail_at(1);
    EXPECT_FALSE(name.set_text(short_text.get()));
    kel_alloc::fail_at(0);
    EXPECT_TRUE(name.text->equals(long_text.get()));
    // A null text is refused and, like the failed copy, leaves the previous text in place.
    EXPECT_FALSE(name.set_text(nullptr));
    EXPECT_TRUE(name.text->equals(long_text.get()));
}

TEST_F(GraphicAttributes, DataValuesAndGradient) {
    kel_gdata data;
    // The array does not exist until a value is appended, yet get_count and get_item can be called
    // on the new record.
    EXPECT_EQ(data.values, nullptr);
    EXPECT_EQ(data.get_count(), 0u);
    EXPECT_EQ(data.get_item(1), nullptr);
    kel_owned<kel_string> a = kel_make<kel_string>("Paris", kel_charset_win);
    kel_owned<kel_string> b = kel_make<kel_string>("Lyon", kel_charset_win);
    EXPECT_TRUE(data.append_value(a.get()));
    EXPECT_TRUE(data.append_value(b.get()));
    EXPECT_EQ(data.get_count(), 2u);
    // Items count from 1: with two values, 0 and 3 are both outside and give null.
    EXPECT_EQ(data.get_item(0), nullptr);
    EXPECT_EQ(data.get_item(3), nullptr);
    EXPECT_TRUE(data.get_item(2)->equals(b.get()));
    EXPECT_NE(data.get_item(2), b.get());  // a copy

    kel_gdata other;
    EXPECT_TRUE(other.set_values(data.values));
    EXPECT_EQ(other.get_count(), 2u);
    // Different pointers for the same item: set_values copies the strings as well as the array.
    EXPECT_NE(other.get_item(1), data.get_item(1));
    kel_array empty;
    EXPECT_TRUE(other.set_values(&empty));
    // An empty array given as values still leaves an array behind, unlike a new record, where
    // values is null.
    ASSERT_NE(other.values, nullptr);
    EXPECT_EQ(other.get_count(), 0u);

    kel_ggrad grad;
    EXPECT_TRUE(grad.valid);
    EXPECT_EQ(grad.kind, kel_ggrad::top_to_bottom);
    EXPECT_EQ(grad.positions->count(), 0u);
    EXPECT_EQ(grad.colors->count(), 0u);
}

}  // namespace
