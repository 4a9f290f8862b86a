// The tree itself: names, structure, setters and getters, the deep
// comparison and the copies.
#include <cmath>
#include <cstring>

#include "base/containers/hash_table.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/system/date.h"
#include "base/text/intern.h"
#include "tests/base/tree/data_tree_support.h"

using namespace dt_test;

namespace {

// Builds small trees in memory and checks what their nodes hold, how they compare and how they are
// copied. Roots are made by node() and owned by a tree_ptr; children come from add() or from the
// child setters and are read through plain pointers. Level is the state that ties the tests
// together: it moves with a node, its subtree and its attributes, and equals() takes it into
// account, so two trees with the same contents can still differ. The fixture must have filled the
// colour pool and the type table before a node is built.
class DataTree : public data_tree_test {};

TEST_F(DataTree, TypeTableHoldsTheTwentyEightNamesInOrder) {
    const char* expected[] = {
        "none",         "character", "integer",      "double",         "boolean",      "string",      "path",
        "xmltag",       "date",      "untyped_list", "character_list", "integer_list", "double_list", "boolean_list",
        "string_list",  "path_list", "fill_list",    "date_list",      "fill",         "stroke",      "fill_color",
        "stroke_color", "hatch",     "dash",         "symbol",         "vector",       "bounds",      "space"};
    // The index is the numeric type, so the check runs both ways: number to interned name and
    // back. A type added to the table needs its name at the same place in the array, because the
    // loop runs to kel_dt_type_count.
    for (int i = 0; i < kel_dt_type_count; ++i) {
        EXPECT_EQ(kel_data_tree_type_name(i), kel_intern_string(expected[i])) << i;
        EXPECT_EQ(kel_data_tree_type_of(kel_intern_string(expected[i])), i);
    }
    EXPECT_EQ(kel_data_tree_type_of(kel_intern_string("integers")), kel_dt_unknown);
}

TEST_F(DataTree, NamesAndStructure) {
    tree_ptr root = node("root");
    EXPECT_EQ(kel_make<kel_data_tree>()->name, kel_intern_string("?"));
    root->set_name("a b\tc");
    // The blank and the tab each become "_", which keeps a name one token in the line form. The
    // empty and the null name that follow are ignored, so the earlier name stays.
    EXPECT_EQ(root->name, kel_intern_string("a_b_c"));
    root->set_name("");
    root->set_name(nullptr);
    EXPECT_EQ(root->name, kel_intern_string("a_b_c"));

    root->set_list_type(kel_dt_untyped_list);
    kel_data_tree* a = add(root.get(), "a");
    kel_data_tree* b = add(root.get(), "b");
    a->set_list_type(kel_dt_integer_list);
    kel_data_tree* deep = add(a, "deep");
    // Root is at level 0 and a at 1, so deep lands at 2. Raising root to 5 below shifts the whole
    // subtree by five, to 6 and 7.
    EXPECT_EQ(deep->level, 2);
    EXPECT_EQ(deep->parent, a);

    // Lookups go by the interned pointer: another string of the same text
    // finds nothing.
    EXPECT_EQ(root->find_child(kel_intern_string("b")), b);
    EXPECT_EQ(root->find_child(utf8_text("b").get()), nullptr);

    root->set_level(5);
    EXPECT_EQ(a->level, 6);
    EXPECT_EQ(deep->level, 7);

    EXPECT_EQ(root->delete_child(deep), nullptr);  // not a direct child
    root->delete_child(a);
    EXPECT_EQ(root->child_count(), 1u);
    // child_at counts from 1: with a gone, b has moved from second to first place.
    EXPECT_EQ(root->child_at(1), b);

    // A setter clears the node: its children go.
    root->set_integer(3);
    EXPECT_EQ(root->child_count(), 0u);
    EXPECT_TRUE(root->is_type(kel_dt_integer));
    EXPECT_EQ(root->get_integer(), 3);
}

TEST_F(DataTree, StringsAreStoredOnOneLineAndComeBackWhole) {
    struct {
        const char* text;
        const char* stored;
        const char* back;
    } cases[] = {
        {"say \"hi\"\n", "say 'hi'\\n", "say 'hi'\n"},
        {"two\r\nlines", "two \\nlines", "two \nlines"},
        // A backslash is doubled, so a Windows folder name keeps its "\n".
        {"C:\\new\\table.txt", "C:\\\\new\\\\table.txt", "C:\\new\\table.txt"},
        {"ends with \\", "ends with \\\\", "ends with \\"},
        {"", "", ""},
    };
    // Storing loses two things for good. A double quote would close the value in a line, so it
    // becomes a single one, and CR becomes a blank. LF is kept as backslash and n: "two\r\nlines"
    // is stored with a blank and a two-character \n, and comes back with the blank and a real line
    // feed.
    for (auto& c : cases) {
        tree_ptr n = node("s");
        ASSERT_TRUE(n->set_string(utf8_text(c.text).get()));
        EXPECT_EQ(utf8_of(n->string_value()), c.stored) << c.text;
        EXPECT_EQ(utf8_of(n->get_string()), c.back) << c.text;
    }
    // A stored text from an older file, with a lone backslash, keeps it.
    kel_owned<kel_error> error = kel_make<kel_error>();
    // The text in the line is C:\data\x\n. Neither \d nor \x is an escape, so these backslashes
    // stay as they are, while the final \n is read as a line feed.
    tree_ptr old = read_lines({"0  s string \"C:\\data\\x\\n\""}, error.get());
    ASSERT_TRUE(old);
    EXPECT_EQ(utf8_of(old->get_string()), "C:\\data\\x\n");

    // The charset of the text is kept.
    tree_ptr mac = node("m");
    ASSERT_TRUE(mac->set_text("\x8e", kel_charset_mac));  // é in Mac OS Roman
    EXPECT_EQ(mac->string_value()->charset_id(), kel_charset_mac);
    EXPECT_EQ(utf8_of(mac->get_string()), "\xc3\xa9");
}

TEST_F(DataTree, ChildSettersFindOrMakeTheirChild) {
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    ASSERT_TRUE(root->set_child_integer("n", 1));
    ASSERT_TRUE(root->set_child_double("n", 2.5));  // same child, retyped
    ASSERT_TRUE(root->set_child_text("t", "x y", 3));
    ASSERT_TRUE(root->set_child_boolean_at(7, 2));
    // Four calls leave three children: "n" was found again and changed its type, and the number 7
    // became the name "7".
    EXPECT_EQ(root->child_count(), 3u);
    EXPECT_TRUE(root->find_child_named("n")->is_type(kel_dt_double));
    // A getter asked for the wrong type gives 0 for an integer and null for a string; it does not
    // convert the 2.5 that "n" holds.
    EXPECT_EQ(root->get_child_integer("n"), 0);  // not an integer any more
    EXPECT_EQ(utf8_of(root->get_child_string("t")), "x y");
    EXPECT_EQ(root->get_child_string("n"), nullptr);
    EXPECT_EQ(root->find_child_named("7")->get_boolean(), 2);  // the byte as given
    ASSERT_TRUE(root->set_child_integer_at(-3, 9));
    EXPECT_EQ(root->get_child_integer("-3"), 9);
}

TEST_F(DataTree, XmltagTakesOnlyAStringList) {
    tree_ptr n = node("x");
    n->set_integer(4);
    tree_ptr wrong = node("attributes");
    wrong->set_list_type(kel_dt_untyped_list);
    // A refused list must leave the node as it was, so both its type and its value are checked
    // afterwards.
    EXPECT_FALSE(n->set_xmltag(wrong.get()));
    EXPECT_TRUE(n->is_type(kel_dt_integer));
    EXPECT_EQ(n->get_integer(), 4);

    tree_ptr attributes = node("attributes");
    attributes->set_list_type(kel_dt_string_list);
    ASSERT_TRUE(attributes->set_child_text("href", "a.html", 3));
    // The level is set before the attributes are attached, which puts them at 3, one below their
    // node. The caller's own list is a separate object, as the failed comparison below shows.
    n->set_level(2);
    ASSERT_TRUE(n->set_xmltag(attributes.get()));
    ASSERT_NE(n->get_xmltag(), nullptr);
    EXPECT_EQ(n->get_xmltag()->level, 3);
    EXPECT_TRUE(n->get_xmltag()->equals(attributes.get()) == false);  // levels differ
    EXPECT_EQ(utf8_of(n->get_xmltag()->get_child_string("href")), "a.html");
}

// An element node moved under a parent takes its attributes along to the
// new depth, so that a tree read from XML equals its own copy.
TEST_F(DataTree, ElementAttributesFollowTheirNodesLevel) {
    tree_ptr attributes = node("attributes");
    attributes->set_list_type(kel_dt_string_list);
    ASSERT_TRUE(attributes->set_child_text("href", "a.html", 3));
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    kel_data_tree* element = kel_create<kel_data_tree>();
    element->set_name("link");
    ASSERT_TRUE(element->set_xmltag(attributes.get()));
    // While detached, the element is at 0, its attributes at 1 and "href" at 2. Adding it under
    // root moves each of them one level down.
    ASSERT_TRUE(root->add_child(element));
    EXPECT_EQ(element->get_xmltag()->level, 2);
    EXPECT_EQ(element->get_xmltag()->child_at(1)->level, 3);

    // Attributes on both the outer and the inner element make the copy prove the levels at two
    // depths.
    const char* xml = "<ab k=\"1\"><cd m=\"2\"/></ab>";
    kel_owned<kel_error> error = kel_make<kel_error>();
    tree_ptr read(kel_data_tree_read_xml_memory(xml, std::strlen(xml), error.get()));
    ASSERT_TRUE(read);
    tree_ptr copy(read->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->equals(read.get()));
}

// ---------------------------------------------------------------- comparison

tree_ptr double_node(double v) {
    // The name is the same for each value, so a comparison of two such nodes turns on the number
    // alone.
    tree_ptr n = node("d");
    n->set_double(v);
    return n;
}

TEST_F(DataTree, ComparisonOfScalarsAndObjects) {
    struct {
        double a, b;
        bool equal;
    } doubles[] = {{1.0, 1.0000009, true}, {1.0, 1.00001, false}, {0.0, 0.0, true}, {-2.0, -2.0000001, true}};
    // Doubles compare with a small tolerance: a difference of 0.0000009 passes and one of 0.00001
    // does not.
    for (auto& d : doubles) EXPECT_EQ(double_node(d.a)->equals(double_node(d.b).get()), d.equal) << d.a << " " << d.b;

    auto color_node = [](int r, int g, int b) {
        tree_ptr n = node("c");
        kel_gfill_color c;
        c.set_color(kel_color_pool_get_rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
        EXPECT_TRUE(n->set_fill_color(&c));
        return n;
    };
    // Channels may differ by 5, as 10 against 15 and 10 against 5 do here; a difference of 6 in
    // one channel is enough to make the colours unequal.
    EXPECT_TRUE(color_node(10, 10, 10)->equals(color_node(15, 5, 10).get()));
    EXPECT_FALSE(color_node(10, 10, 10)->equals(color_node(16, 10, 10).get()));

    auto space_node = [](double teta) {
        tree_ptr n = node("s");
        kel_space s;
        s.set_view(0, teta, 2);
        EXPECT_TRUE(n->set_space(&s));
        return n;
    };
    // The angle has its own, wider tolerance: 0.05 passes, 0.2 does not.
    EXPECT_TRUE(space_node(45)->equals(space_node(45.05).get()));
    EXPECT_FALSE(space_node(45)->equals(space_node(45.2).get()));

    // Names and levels take part; "none" nodes ignore their children.
    tree_ptr a = node("a"), b = node("a");
    add(a.get(), "child");
    EXPECT_TRUE(a->equals(b.get()));
    b->set_level(1);
    EXPECT_FALSE(a->equals(b.get()));
    EXPECT_FALSE(node("a")->equals(node("b").get()));
}

TEST_F(DataTree, ListComparisonWithAnIgnoreSet) {
    // Makes an integer list whose entries are named "1" to "n" and hold their own number, so
    // list(3) is list(2) plus an entry "3".
    auto list = [](int n) {
        tree_ptr l = node("l");
        l->set_list_type(kel_dt_integer_list);
        for (int i = 1; i <= n; ++i) EXPECT_TRUE(l->set_child_integer_at(i, i));
        return l;
    };
    tree_ptr two = list(2), three = list(3);
    EXPECT_FALSE(two->equals(three.get()));
    kel_owned<kel_hash_table> ignore = kel_make<kel_hash_table>(false, 16u);
    // Names are matched by interned pointer, so the key must be interned too. The entry "3" then
    // drops out of the comparison whichever side holds it.
    ASSERT_TRUE(ignore->insert_object_key(kel_intern_string("3"), nullptr));
    EXPECT_TRUE(two->equals(three.get(), ignore.get()));
    EXPECT_TRUE(three->equals(two.get(), ignore.get()));
    three->find_child_named("2")->set_integer(5);
    EXPECT_FALSE(two->equals(three.get(), ignore.get()));
    // A node whose own name is ignored equals only another ignored one.
    ASSERT_TRUE(ignore->insert_object_key(kel_intern_string("l"), nullptr));
    // Both roots are named "l" and now ignored, so they count as equal even though their entries
    // "2" still differ.
    EXPECT_TRUE(two->equals(three.get(), ignore.get()));
    EXPECT_FALSE(two->equals(node("x").get(), ignore.get()));
}

// ---------------------------------------------------------------- copies

TEST_F(DataTree, CloneOfADeepNodeStartsAtLevelZero) {
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    kel_data_tree* l1 = add(root.get(), "l1");
    l1->set_list_type(kel_dt_untyped_list);
    kel_data_tree* l2 = add(l1, "l2");
    l2->set_list_type(kel_dt_untyped_list);
    kel_data_tree* l3 = add(l2, "l3");
    l3->set_list_type(kel_dt_double_list);
    // 1.0000000000000002 is the next double above 1.0. The copy is checked with an exact
    // comparison further down, because equals() would accept a rounded 1.0.
    ASSERT_TRUE(l3->set_child_double("x", 1.0000000000000002));
    ASSERT_TRUE(l3->set_child_double("y", 0.000123456));

    tree_ptr copy(l3->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->level, 0);
    EXPECT_EQ(copy->child_at(1)->level, 1);
    EXPECT_EQ(l3->level, 3);
    EXPECT_EQ(l3->child_at(1)->level, 4);
    EXPECT_FALSE(copy->equals(l3));  // levels differ
    EXPECT_EQ(copy->child_at(1)->get_double(), 1.0000000000000002);
    EXPECT_EQ(copy->child_at(2)->get_double(), 0.000123456);

    tree_ptr target = node("other");
    target->set_integer(1);
    // The target takes the name and children of l3 and loses its own integer. Its level stays 0,
    // so its children are at 1 and must point to it as their parent.
    ASSERT_TRUE(target->assign_clone(l3));
    EXPECT_EQ(target->name, kel_intern_string("l3"));
    EXPECT_EQ(target->child_count(), 2u);
    EXPECT_EQ(target->child_at(2)->parent, target.get());
    EXPECT_EQ(target->child_at(2)->level, 1);
    EXPECT_TRUE(target->equals(copy.get()));
}

TEST_F(DataTree, CopiesFailCleanlyWhenMemoryRunsOut) {
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(root->set_child_text(std::to_string(i).c_str(), "value", 3));
    kel_vector v{1, 2, 3};
    ASSERT_TRUE(root->set_child_vector("v", v));
    bool succeeded = false;
    // Each round lets the failures begin one allocation later, until a clone gets through. The
    // bound stops the loop if none does, and the check after it then fails.
    for (unsigned long n = 1; n < 2000 && !succeeded; ++n) {
        kel_data_tree* copy = nullptr;
        {
            // The scope ends before the checks, which may allocate memory themselves.
            kel_alloc::fail_scope failing(n);
            copy = root->clone();
        }
        if (copy) {
            EXPECT_TRUE(copy->equals(root.get()));
            kel_object::discard(copy);
            succeeded = true;
        }
        tree_ptr target = node("t");
        target->set_integer(7);
        bool assigned;
        {
            kel_alloc::fail_scope failing(n);
            assigned = target->assign_clone(root.get());
        }
        if (!assigned) {
            // A failed assignment must leave the target with its old value, so the copy has to be
            // complete before the target is changed.
            EXPECT_EQ(target->get_integer(), 7);
        }
    }
    EXPECT_TRUE(succeeded);
}

// ---------------------------------------------------------------- charsets

TEST_F(DataTree, ConvertCharsetsDecodesUtf8AndConvertsOthers) {
    // As read from a file: one unit per byte, labelled charset 3.
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    ASSERT_TRUE(root->set_child_text("utf8", "caf\xc3\xa9 \xe2\x82\xac \xce\xb1", kel_charset_win));
    kel_path p;
    ASSERT_TRUE(p.set_native_text("/tmp/x"));
    kel_string* bytes = kel_create<kel_string>();
    bytes->set_text("d\xc3\xa9j\xc3\xa0", kel_charset_win);
    // Component 2 is the "x" of /tmp/x. It is replaced by UTF-8 bytes still labelled as win text,
    // the same state as the string above it.
    ASSERT_TRUE(p.replace_component(bytes, 2));
    ASSERT_TRUE(root->set_child_path("p", &p));

    // With unicode as the source charset, the bytes are decoded as UTF-8: C3 A9 becomes the one
    // character é, and E2 82 AC the euro sign.
    root->convert_charsets(kel_charset_unicode, kel_charset_unicode);
    EXPECT_EQ(utf8_of(root->get_child_string("utf8")), "caf\xc3\xa9 \xe2\x82\xac \xce\xb1");
    EXPECT_EQ(utf8_of(root->find_child_named("p")->path_value()->get_component(2)), "d\xc3\xa9j\xc3\xa0");

    // From Mac OS Roman to win: é is 0x8E in one and 0xE9 in the other.
    tree_ptr m = node("m");
    m->set_list_type(kel_dt_untyped_list);
    ASSERT_TRUE(m->set_child_text("t", "\x8e", kel_charset_win));
    // The source charset comes from the first argument and not from the text's label, which says
    // win although the byte 0x8E is meant as Mac OS Roman.
    m->convert_charsets(kel_charset_mac, kel_charset_win);
    EXPECT_EQ(m->get_child_string("t")->charset_id(), kel_charset_win);
    EXPECT_EQ(m->get_child_string("t")->get_code_unit(1), 0xE9u);
}

}  // namespace
