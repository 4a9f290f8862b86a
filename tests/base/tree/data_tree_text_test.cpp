// The line text form: the lines written, the values read back, every load
// error with its key and line, and files.
#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <sstream>

#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/system/date.h"
#include "base/text/intern.h"
#include "tests/base/tree/data_tree_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using namespace dt_test;

namespace {

// Checks the line text form in both directions: trees are written as lines or files, read back and
// compared with what went in. Most tests go through lines_of() and reread() in memory; the file
// tests add the charset, where a read leaves raw bytes in the texts until convert_charsets()
// decodes them, so that call has to come before a comparison with the original. every_type()
// supplies the large tree shared by the round-trip, file and memory-failure tests. The failure
// tests build their input first and limit memory just around the call under test, which must give
// a whole result or report an error.
class DataTreeText : public data_tree_test {};

// Gives what stands between the quotes of the node's first line. In 0  d double "2.5" the opening
// quote is at 12 and the size is 17, so 17 - 12 - 2 leaves 3 characters. It relies on the line
// ending with its closing quote.
std::string value_text(kel_data_tree* n) {
    std::string line = lines_of(n)[0];
    const auto open = line.find('"');
    return line.substr(open + 1, line.size() - open - 2);
}

// The node read back from its own lines.
tree_ptr reread(kel_data_tree* n, kel_error* error) {
    std::vector<std::string> lines = lines_of(n);
    kel_owned<kel_list> list = kel_make<kel_list>(false);
    for (const std::string& t : lines) {
        kel_string* s = kel_create<kel_string>();
        // lines_of() gives UTF-8, so the lines are set as UTF-8 here; read_lines() would take the
        // same bytes as charset 3 and split each character beyond ASCII into several.
        EXPECT_TRUE(s->set_utf8(t.c_str()));
        EXPECT_TRUE(list->append(s));
    }
    // The reader takes the strings off the list, so they are not discarded here.
    return tree_ptr(kel_data_tree_parse_lines(list.get(), error, true));
}

TEST_F(DataTreeText, LinesCarryLevelBlanksNameTypeAndQuotedValue) {
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    ASSERT_TRUE(root->set_child_text("name", "Map of France", 3));
    kel_data_tree* list = add(root.get(), "values");
    list->set_list_type(kel_dt_integer_list);
    // This entry gets no name and is therefore written with the default "?", as list entries
    // usually are in these tests.
    kel_data_tree* entry = kel_create<kel_data_tree>();
    entry->set_integer(-7);
    ASSERT_TRUE(list->add_child(entry));
    // The number of blanks after the level is twice the level plus two: 2 at level 0, 4 at level 1
    // and 6 at level 2. Lists have an empty value and put their contents on the lines below.
    EXPECT_EQ(lines_of(root.get()), (std::vector<std::string>{
                                        "0  root untyped_list \"\"",
                                        "1    name string \"Map of France\"",
                                        "1    values integer_list \"\"",
                                        "2      ? integer \"-7\"",
                                    }));

    // Children of scalar nodes write nothing; neither does a node of a
    // type outside the table, nor its subtree.
    tree_ptr scalar = node("n");
    scalar->set_integer(1);
    add(scalar.get(), "hidden")->set_integer(2);
    EXPECT_EQ(lines_of(scalar.get()).size(), 1u);
    kel_owned<kel_error> error = kel_make<kel_error>();
    // The last argument turns collapsing off, so the unknown type does not fail the load. The
    // writer then leaves the node "x" out, and one line, the root's, remains.
    tree_ptr unknown = read_lines({"0  r untyped_list \"\"", "1    x widget \"1\""}, error.get(), false);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(lines_of(unknown.get()).size(), 1u);
}

TEST_F(DataTreeText, ScalarValuesWrittenAndReadBack) {
    struct {
        double value;
        const char* text;
    } doubles[] = {
        {0.1, "0.1"},
        {2.5, "2.5"},
        {0.0, "0"},
        {-7.0, "-7"},
        {1e-5, "1e-05"},
        {12345678901.5, "12345678901.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.000123456, "0.000123456"},
        {1.0000000000000002, "1.0000000000000002"},
        {1e300, "1e+300"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    kel_owned<kel_error> error = kel_make<kel_error>();
    // Each number is written with as few digits as bring back the same double: 0.1 needs one
    // decimal, 1/3 needs sixteen. The value read back is compared exactly, without the tolerance
    // of equals().
    for (auto& d : doubles) {
        tree_ptr n = node("d");
        n->set_double(d.value);
        EXPECT_EQ(value_text(n.get()), d.text);
        tree_ptr back = reread(n.get(), error.get());
        ASSERT_TRUE(back) << d.text;
        EXPECT_EQ(back->get_double(), d.value) << d.text;
    }
    // The tiniest numbers, which the exponent rule of the number parser
    // refuses, are written in full and still read back exactly.
    for (double tiny : {5e-324, 1e-310, 2.2250738585072014e-308}) {
        tree_ptr n = node("d");
        n->set_double(tiny);
        tree_ptr back = reread(n.get(), error.get());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->get_double(), tiny);
    }
    tree_ptr nan = node("d");
    nan->set_double(std::nan(""));
    // NaN is not equal to itself, so the value read back is tested with isnan.
    EXPECT_TRUE(std::isnan(reread(nan.get(), error.get())->get_double()));

    // Integers, booleans and characters.
    tree_ptr i = node("i");
    // The lowest 32-bit integer is written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    i->set_integer(-2147483647 - 1);
    EXPECT_EQ(value_text(i.get()), "-2147483648");
    EXPECT_EQ(reread(i.get(), error.get())->get_integer(), -2147483647 - 1);
    tree_ptr b = node("b");
    // A boolean holds a byte, but its text is just T or F: 2 is written as "T" and comes back as
    // 1.
    b->set_boolean(2);
    EXPECT_EQ(value_text(b.get()), "T");
    EXPECT_EQ(reread(b.get(), error.get())->get_boolean(), 1);
    // An upper-case "T" is what reads as true. These other texts give 0, and without an error, as
    // the check at the end of the test shows; an empty value, by contrast, fails a load.
    for (const char* text : {"t", "true", "1", "F"}) {
        tree_ptr r = read_lines({std::string("0  b boolean \"") + text + "\""}, error.get());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_boolean(), 0) << text;
    }
    tree_ptr c = node("c");
    c->set_character(';');
    EXPECT_EQ(value_text(c.get()), ";");
    EXPECT_EQ(reread(c.get(), error.get())->get_character(), unsigned(';'));
    // A character of code page 1252 beyond ASCII survives a copy, whose
    // lines are held in Unicode.
    c->set_character(0x94);
    tree_ptr quote(c->clone());
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->get_character(), 0x94u);
    // A character 0 is written empty and reads back as 0.
    c->set_character(0);
    EXPECT_EQ(value_text(c.get()), "");
    tree_ptr zero = reread(c.get(), error.get());
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->get_character(), 0u);
    // All the reads above share one error object, so this single check covers every one of them.
    EXPECT_FALSE(error->has_error) << report(error.get());
}

// ---------------------------------------------------------------- round trip

// A tree with a node of every type, texts in several charsets and doubles
// that the six-decimal form used to lose.
tree_ptr every_type() {
    tree_ptr root = node("diagram");
    root->set_list_type(kel_dt_untyped_list);
    EXPECT_TRUE(root->set_child_character("separator", '\t'));
    EXPECT_TRUE(root->set_child_integer("count", 42));
    EXPECT_TRUE(root->set_child_double("small", 0.000123456));
    EXPECT_TRUE(root->set_child_double("next", 1.0000000000000002));
    EXPECT_TRUE(root->set_child_boolean("flag", 1));
    // This one text needs each of the stored forms: double quotes, a line feed, a character beyond
    // ASCII and a backslash followed by n that must not be read as a line feed.
    EXPECT_TRUE(root->set_child_string("title", utf8_text("Population \"2024\"\nby r\xc3\xa9gion, C:\\new").get()));
    EXPECT_TRUE(root->set_child_text("mac", "Caf\x8e", kel_charset_mac));
    EXPECT_TRUE(root->set_child_string("greek", utf8_text("\xce\xb1\xce\xb2\xce\xb3 \xe2\x82\xac").get()));
    // The byte 0x82 is é in the DOS code pages 437 and 850, and a low curly quote in code page
    // 1252, so a lost charset label would show in the text.
    EXPECT_TRUE(root->set_child_text("dos", "\x82t\x82", kel_charset_dos));
    kel_path path;
    EXPECT_TRUE(path.set_native_text("/home/user/maps/r\xc3\xa9gions.shp"));
    EXPECT_TRUE(root->set_child_path("map", &path));
    kel_data_tree* none = add(root.get(), "nothing");
    (void)none;

    kel_data_tree* date = add(root.get(), "when");
    kel_global_date d;
    // 29 February is a valid day because 2024 is a leap year.
    d.set_all(5, 4, 3, 29, 2, 2024);
    EXPECT_TRUE(date->set_date(&d));

    kel_data_tree* thresholds = add(root.get(), "thresholds");
    thresholds->set_list_type(kel_dt_double_list);
    // The entries have no names of their own, so the tests reach them by position: child_at(2) is
    // 12.345678901234 and child_at(3) is 1e-7.
    for (double v : {0.1, 12.345678901234, 1e-7, 98765.4321}) {
        kel_data_tree* e = kel_create<kel_data_tree>();
        e->set_double(v);
        EXPECT_TRUE(thresholds->add_child(e));
    }
    const std::pair<kel_dt_type, const char*> lists[] = {
        {kel_dt_character_list, "chars"}, {kel_dt_integer_list, "ints"}, {kel_dt_boolean_list, "bools"},
        {kel_dt_string_list, "strings"},  {kel_dt_path_list, "paths"},   {kel_dt_fill_list, "fills"},
        {kel_dt_date_list, "dates"},
    };
    // The lists are added empty and found again by name below, each to receive an entry of its own
    // type. An entry of another type would make the load fail.
    for (auto& l : lists) add(root.get(), l.second)->set_list_type(l.first);
    EXPECT_TRUE(root->find_child_named("chars")->set_child_character("?", 'x'));
    EXPECT_TRUE(root->find_child_named("ints")->set_child_integer_at(1, 7));
    EXPECT_TRUE(root->find_child_named("bools")->set_child_boolean_at(1, 0));
    EXPECT_TRUE(root->find_child_named("strings")->set_child_string_at(1, utf8_text("un \xc3\xa9t\xc3\xa9").get()));
    kel_path windows;
    EXPECT_TRUE(windows.set_windows_text("C:\\data\\map.shp"));
    EXPECT_TRUE(root->find_child_named("paths")->set_child_path("1", &windows));
    EXPECT_TRUE(add(root->find_child_named("dates"), "1")->set_date(&d));

    kel_gfill fill;
    fill.set_color(kel_color_pool_get_rgb(200, 30, 40));
    // The angles, the line lengths and the weft flag belong to the hatch. The same object is
    // therefore used again below for the "hatch" node, as the stroke is for "dash".
    fill.set_angles(45, 135);
    fill.add_line1(0.1f);
    fill.add_line1(2.5f);
    fill.add_line2(1.25f);
    fill.set_is_weft(0);
    EXPECT_TRUE(add(root.get(), "fill")->set_fill(&fill));
    EXPECT_TRUE(add(root->find_child_named("fills"), "1")->set_fill(&fill));
    kel_gstroke stroke;
    stroke.set_color(kel_color_pool_get_rgb(0, 0, 255));
    stroke.add_length(3);
    stroke.add_length(0.3f);
    EXPECT_TRUE(add(root.get(), "stroke")->set_stroke(&stroke));
    kel_gfill_color fc;
    fc.set_color(kel_color_pool_get_rgb(1, 2, 3));
    EXPECT_TRUE(add(root.get(), "fc")->set_fill_color(&fc));
    kel_gstroke_color sc;
    EXPECT_TRUE(add(root.get(), "sc")->set_stroke_color(&sc));
    EXPECT_TRUE(add(root.get(), "hatch")->set_hatch(&fill));
    EXPECT_TRUE(add(root.get(), "dash")->set_dash(&stroke));
    // The last coordinate is far smaller than six decimals can hold and would become 0 in such a
    // form.
    EXPECT_TRUE(root->set_child_vector("v", kel_vector{1.5, -2.25, 1e-9}));
    EXPECT_TRUE(add(root.get(), "box")->set_bounds(kel_bounds(kel_vector{-1, -2, 0}, kel_vector{3, 4.000001, 5})));
    kel_space space;
    space.center2d = {1, 2, 0};
    space.center3d = {3, 4, 5};
    // The third number is given as -7, but the ray is kept without its sign: the round trip below
    // expects 7.0.
    space.set_view(30, 45, -7);
    EXPECT_TRUE(add(root.get(), "space")->set_space(&space));

    // An element node has both attributes and an ordinary child, here its text, so the two have to
    // stay apart when the lines are read.
    kel_data_tree* element = add(root.get(), "a");
    tree_ptr attributes = node("attributes");
    attributes->set_list_type(kel_dt_string_list);
    EXPECT_TRUE(attributes->set_child_text("href", "x.html", 3));
    EXPECT_TRUE(element->set_xmltag(attributes.get()));
    EXPECT_TRUE(add(element, "?")->set_text("link", 3));
    return root;
}

TEST_F(DataTreeText, EveryTypeWritesAndReadsBackEqual) {
    tree_ptr root = every_type();
    kel_owned<kel_error> error = kel_make<kel_error>();
    tree_ptr back = reread(root.get(), error.get());
    ASSERT_TRUE(back) << report(error.get());
    EXPECT_TRUE(back->equals(root.get()));
    // The lines are compared as well because equals() forgives small differences in numbers, which
    // would hide a double that lost its last digits.
    EXPECT_EQ(lines_of(back.get()), lines_of(root.get()));
    EXPECT_EQ(back->find_child_named("next")->get_double(), 1.0000000000000002);
    EXPECT_EQ(back->find_child_named("thresholds")->child_at(2)->get_double(), 12.345678901234);
    // The quotes come back single because they were changed when the text was stored; the line
    // feed and the \n of the folder name come back as they were.
    EXPECT_EQ(utf8_of(back->get_child_string("title")), "Population '2024'\nby r\xc3\xa9gion, C:\\new");
    EXPECT_EQ(utf8_of(back->get_child_string("greek")), "\xce\xb1\xce\xb2\xce\xb3 \xe2\x82\xac");
    EXPECT_EQ(back->find_child_named("fill")->fill_value()->color, kel_color_pool_get_rgb(200, 30, 40));
    // The dash lengths are floats packed into the list's data word and have to be unpacked before
    // they are compared.
    EXPECT_EQ(kel_word_to_float(back->find_child_named("dash")->dash_value()->desc_list->last_node()->data), 0.3f);
    EXPECT_EQ(back->find_child_named("space")->space_value()->ray, 7.0);

    tree_ptr copy(root->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->equals(root.get()));
    EXPECT_EQ(copy->find_child_named("small")->get_double(), 0.000123456);
    EXPECT_EQ(utf8_of(copy->find_child_named("paths")->child_at(1)->path_value()->get_component(1)), "C:");
}

TEST_F(DataTreeText, ObjectSubLines) {
    tree_ptr v = node("v");
    ASSERT_TRUE(v->set_vector(kel_vector{1, 2, 3}));
    // An object has an empty value on its own line and writes its fields as typed child nodes, one
    // level deeper.
    EXPECT_EQ(lines_of(v.get()), (std::vector<std::string>{"0  v vector \"\"", "1    x_val double \"1\"",
                                                           "1    y_val double \"2\"", "1    z_val double \"3\""}));
    tree_ptr d = node("d");
    kel_gdash dash;
    dash.add_length(0.1f);
    ASSERT_TRUE(d->set_dash(&dash));
    // The length is a float and is written with the digits a float needs: "0.1", where the same
    // number taken as a double would show as 0.10000000149011612. Reading it gives back the same
    // float.
    EXPECT_EQ(lines_of(d.get()), (std::vector<std::string>{"0  d dash \"\"", "1    desc_list double_list \"\"",
                                                           "2      ? double \"0.1\""}));
    kel_owned<kel_error> error = kel_make<kel_error>();
    EXPECT_EQ(kel_word_to_float(reread(d.get(), error.get())->dash_value()->desc_list->first_node()->data), 0.1f);

    tree_ptr c = node("c");
    kel_gstroke_color sc;
    sc.set_color(kel_color_pool_get_rgb(255, 0, 0));
    ASSERT_TRUE(c->set_stroke_color(&sc));
    // Hue, light and saturation are written beside the three channels. For pure red the light is
    // half of 255, cut to 127. A reader does not need them, as colours with three channels load
    // too.
    EXPECT_EQ(lines_of(c.get()), (std::vector<std::string>{"0  c stroke_color \"\"", "1    red255 integer \"255\"",
                                                           "1    green255 integer \"0\"", "1    blue255 integer \"0\"",
                                                           "1    hue360 integer \"0\"", "1    light255 integer \"127\"",
                                                           "1    saturation255 integer \"255\""}));
}

TEST_F(DataTreeText, PathValues) {
    struct {
        const char* text;
        std::int16_t style;
        std::vector<std::string> lines;
    } cases[] = {
        {"C:\\data\\map.shp",
         kel_path::windows_style,
         {"0  p path \"\"", "1    file_type integer \"-1\"", "1    type integer \"2\"", "1    win32_net boolean \"F\"",
          "1    volume string \"C\"", "1    path_elem string_list \"\"", "2      ? string \"data\"",
          "2      ? string \"map.shp\""}},
        {"..\\maps",
         kel_path::windows_style,
         {"0  p path \"\"", "1    file_type integer \"-1\"", "1    type integer \"4\"", "1    win32_net boolean \"F\"",
          "1    volume string \"\"", "1    path_elem string_list \"\"", "2      ? string \"<<..>>\"",
          "2      ? string \"maps\""}},
        {"\\\\server\\share\\a.txt",
         kel_path::windows_style,
         {"0  p path \"\"", "1    file_type integer \"-1\"", "1    type integer \"2\"", "1    win32_net boolean \"T\"",
          "1    volume string \"\\\\\\\\server\\\\share\"", "1    path_elem string_list \"\"",
          "2      ? string \"a.txt\""}},
        {"/home/ann/maps/r\xc3\xa9gions.shp",
         kel_path::slash_style,
         {"0  p path \"\"", "1    file_type integer \"-1\"", "1    type integer \"2\"", "1    win32_net boolean \"F\"",
          "1    volume string \"\"", "1    path_elem string_list \"\"", "2      ? string \"home\"",
          "2      ? string \"ann\"", "2      ? string \"maps\"", "2      ? string \"r\xc3\xa9gions.shp\""}},
    };
    kel_owned<kel_error> error = kel_make<kel_error>();
    // The drive letter or the network share goes into "volume" and the remaining parts into
    // "path_elem". For \\server\share\a.txt the volume is \\server\share, its backslashes doubled
    // in the line, and a.txt is the one element. A step up is written as <<..>>.
    for (auto& c : cases) {
        kel_path path;
        ASSERT_TRUE(path.set_utf8_text(c.text, c.style)) << c.text;
        tree_ptr n = node("p");
        ASSERT_TRUE(n->set_path(&path));
        EXPECT_EQ(lines_of(n.get()), c.lines) << c.text;
        tree_ptr back = reread(n.get(), error.get());
        ASSERT_TRUE(back) << c.text << report(error.get());
        EXPECT_TRUE(back->path_value()->equals(&path)) << c.text;
        // No line records the style; the volume tells it. A relative Windows path such as ..\maps
        // has an empty volume, so it comes back in the slash style, while C:\data\map.shp keeps
        // its own.
        EXPECT_EQ(back->path_value()->style,
                  c.style == kel_path::windows_style && path.relative ? kel_path::slash_style : c.style);
    }
    // A volume with two backslashes is a network path even without
    // "win32_net".
    tree_ptr unc = read_lines(
        {"0  p path \"\"", "1    type integer \"2\"",
         // written by an older version: backslashes not doubled
         "1    volume string \"\\\\srv\\share\"", "1    path_elem string_list \"\"", "2      ? string \"x\""},
        error.get());
    ASSERT_TRUE(unc);
    // The text in the line is \\srv\share. "file_type" is left out too, and the path still loads
    // without an error.
    EXPECT_EQ(unc->path_value()->unc, 1);
    EXPECT_FALSE(error->has_error) << report(error.get());
}

// ---------------------------------------------------------------- load errors

struct load_case {
    // Names the case in the output of a failed check and plays no part in the load.
    const char* what;
    std::vector<std::string> lines;
    const char* report;  // messages, "--", details
};

// A load fails in one of two ways. A wrong level stops the reading at its line, given twice in the
// details. A wrong value is found when the nodes are collapsed, and the error then climbs to the
// root, adding a message and a node name at each step: for the bad integer these are 'n' and then
// 'r', with the line of 'n' in front.
TEST_F(DataTreeText, LoadErrorsGiveTheirKeyAndLine) {
    const std::string head = "0  r untyped_list \"\"";
    const load_case cases[] = {
        {"first line not at level 0",
         {"1    r untyped_list \"\""},
         "dtt_bad_level\ndtt_err_load\n--\nline_position 1\ndtt_stop_line_nb 1\n"},
        {"jump of two levels",
         {head, "1    a untyped_list \"\"", "3        b integer \"1\""},
         "dtt_bad_level\ndtt_err_load\n--\nline_position 3\ndtt_stop_line_nb 3\n"},
        {"second root",
         {head, "1    a integer \"1\"", "0  r2 integer \"1\""},
         "dtt_bad_level\ndtt_err_load\n--\nline_position 3\ndtt_stop_line_nb 3\n"},
        {"level beyond 16 bits",
         {head, "65537    a integer \"1\""},
         "dtt_bad_level\ndtt_err_load\n--\nline_position 2\ndtt_stop_line_nb 2\n"},
        {"level 5000",
         {head, "5000    a integer \"1\""},
         "dtt_bad_level\ndtt_err_load\n--\nline_position 2\ndtt_stop_line_nb 2\n"},
        {"empty file", {}, "dtt_no_data_found\ndtt_err_load\n--\n"},
        {"unknown type",
         {head, "1    a untyped_list \"\"", "2      w widget \"\""},
         "dtt_undefined_type\ndtt_bad_ulistval\ndtt_bad_ulistval\ndtt_error_collapse\ndtt_err_load\n--\n"
         "line_position 3\ndtt_err_collapse 'w'\ndtt_err_collapse 'a'\ndtt_err_collapse 'r'\n"},
        {"bad integer",
         {head, "1    n integer \"x1\""},
         "dtt_bad_intval\ndtt_bad_ulistval\ndtt_error_collapse\ndtt_err_load\n--\n"
         "line_position 2\ndtt_err_collapse 'n'\ndtt_err_collapse 'r'\n"},
        {"bad double",
         {head, "1    n double \"1.\""},
         "dtt_bad_dblval\ndtt_bad_ulistval\ndtt_error_collapse\ndtt_err_load\n--\n"
         "line_position 2\ndtt_err_collapse 'n'\ndtt_err_collapse 'r'\n"},
        {"empty boolean",
         {head, "1    n boolean \"\""},
         "dtt_bad_boolval\ndtt_bad_ulistval\ndtt_error_collapse\ndtt_err_load\n--\n"
         "line_position 2\ndtt_err_collapse 'n'\ndtt_err_collapse 'r'\n"},
        {"double in an integer list",
         {"0  l integer_list \"\"", "1    ? integer \"1\"", "1    ? double \"2\""},
         "dtt_bad_ilistval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 3\ndtt_err_collapse 'l'\n"},
        {"vector without z",
         {"0  v vector \"\"", "1    x_val double \"1\"", "1    y_val double \"2\""},
         "dtt_bad_vectval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 'v'\n"},
        {"vector with a bad z",
         {"0  v vector \"\"", "1    x_val double \"1\"", "1    y_val double \"2\"", "1    z_val double \"z\""},
         "dtt_bad_dblval\ndtt_bad_vectval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 4\n"
         "dtt_err_collapse 'z_val'\ndtt_err_collapse 'v'\n"},
        {"vector with an integer x",
         {"0  v vector \"\"", "1    x_val integer \"1\"", "1    y_val double \"2\"", "1    z_val double \"3\""},
         "dtt_bad_vectval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 2\ndtt_err_collapse 'v'\n"},
        {"colour with four children",
         {"0  c fill_color \"\"", "1    red255 integer \"1\"", "1    green255 integer \"1\"",
          "1    blue255 integer \"1\"", "1    hue360 integer \"1\""},
         "dtt_bad_filcval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 'c'\n"},
        {"stroke colour without blue",
         {"0  c stroke_color \"\"", "1    red255 integer \"1\"", "1    green255 integer \"1\"",
          "1    blue integer \"1\""},
         "dtt_bad_stkcval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 'c'\n"},
        {"date in month 13",
         {"0  d date \"\"", "1    year integer \"2024\"", "1    month integer \"13\"", "1    day integer \"1\""},
         "dtt_bad_dateval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 3\ndtt_err_collapse 'd'\n"},
        {"date at hour -1",
         {"0  d date \"\"", "1    year integer \"2024\"", "1    month integer \"1\"", "1    day integer \"1\"",
          "1    hour integer \"-1\""},
         "dtt_bad_dateval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 5\ndtt_err_collapse 'd'\n"},
        {"hatch without its second list",
         {"0  h hatch \"\"", "1    angle1 double \"1\"", "1    angle2 double \"2\"",
          "1    desc_list1 double_list \"\""},
         "dtt_bad_hatchval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 'h'\n"},
        {"dash with a string entry",
         {"0  d dash \"\"", "1    desc_list double_list \"\"", "2      ? string \"1\""},
         "dtt_bad_dlistval\ndtt_bad_dashval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 3\n"
         "dtt_err_collapse 'desc_list'\ndtt_err_collapse 'd'\n"},
        {"fill without has_hatch",
         {"0  f fill \"\"", "1    fill_color fill_color \"\"", "2      red255 integer \"1\"",
          "2      green255 integer \"1\"", "2      blue255 integer \"1\"", "1    hatch hatch \"\"",
          "2      angle1 double \"1\"", "2      angle2 double \"2\"", "2      desc_list1 double_list \"\"",
          "2      desc_list2 double_list \"\""},
         "dtt_bad_filval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 'f'\n"},
        {"stroke with a bad colour",
         {"0  s stroke \"\"", "1    stroke_color stroke_color \"\"", "2      red255 integer \"1\"",
          "1    dash dash \"\"", "2      desc_list double_list \"\"", "1    has_dash boolean \"T\""},
         "dtt_bad_stkcval\ndtt_bad_stkval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 2\n"
         "dtt_err_collapse 'stroke_color'\ndtt_err_collapse 's'\n"},
        {"bounds without top_right",
         {"0  b bounds \"\"", "1    bottom_left vector \"\"", "2      x_val double \"1\"", "2      y_val double \"1\"",
          "2      z_val double \"1\""},
         "dtt_bad_bndsval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 'b'\n"},
        {"space without ray",
         {"0  s space \"\"", "1    center2d vector \"\"", "2      x_val double \"1\"", "2      y_val double \"1\"",
          "2      z_val double \"1\"", "1    center3d vector \"\"", "2      x_val double \"1\"",
          "2      y_val double \"1\"", "2      z_val double \"1\"", "1    teta double \"1\"", "1    phi double \"1\""},
         "dtt_bad_spaceval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 's'\n"},
        {"path with two children",
         {"0  p path \"\"", "1    type integer \"2\"", "1    volume string \"C\""},
         "dtt_bad_pathval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 1\ndtt_err_collapse 'p'\n"},
        {"xmltag without attributes",
         {"0  x xmltag \"\"", "1    ? string \"text\""},
         "dtt_bad_xmlval\ndtt_error_collapse\ndtt_err_load\n--\nline_position 2\ndtt_err_collapse 'x'\n"},
    };
    for (const load_case& c : cases) {
        // A new error object for each case keeps the messages of one case out of the next report.
        kel_owned<kel_error> error = kel_make<kel_error>();
        tree_ptr tree = read_lines(c.lines, error.get());
        EXPECT_FALSE(tree) << c.what;
        // The whole report is compared, so the order of the messages counts as well: the innermost
        // comes first and dtt_err_load last.
        EXPECT_EQ(report(error.get()), c.report) << c.what;
    }
}

// Unlike the level errors of the test above, a line that cannot be split into its parts ends the
// reading there and keeps what came before. An empty line does so without a message; the others
// leave one message and their line number, but no dtt_err_load.
TEST_F(DataTreeText, LinesThatEndTheTreeWithoutFailingTheLoad) {
    const std::string head = "0  r untyped_list \"\"";
    const load_case cases[] = {
        {"empty line", {head, "1    a integer \"1\"", "", "1    b integer \"2\""}, "--\n"},
        {"no closing quote",
         {head, "1    a integer \"1\"", "1    b integer \"2"},
         "dtt_invalid_line\n--\nline_position 3\n"},
        {"two tokens", {head, "1    a integer \"1\"", "1    b"}, "dtt_invalid_line\n--\nline_position 3\n"},
        {"no quote at all",
         {head, "1    a integer \"1\"", "1    b integer 2"},
         "dtt_invalid_line\n--\nline_position 3\n"},
        {"level not a number",
         {head, "1    a integer \"1\"", "x    b integer \"2\""},
         "dtt_bad_level\n--\nline_position 3\n"},
    };
    for (const load_case& c : cases) {
        kel_owned<kel_error> error = kel_make<kel_error>();
        tree_ptr tree = read_lines(c.lines, error.get());
        ASSERT_TRUE(tree) << c.what;
        // The one child is "a" from the second line. In the first case the "b" after the empty
        // line is well formed and is still not read.
        EXPECT_EQ(tree->child_count(), 1u) << c.what;
        EXPECT_EQ(report(error.get()), c.report) << c.what;
    }
    // Text between the type and the quote, and after the closing quote, is
    // ignored; so are lines under a scalar node.
    kel_owned<kel_error> error = kel_make<kel_error>();
    // Tabs separate the parts as well as blanks do. The value is the text between the two quotes,
    // 12, and the level 2 line under the integer is passed over.
    tree_ptr tree =
        read_lines({head, "1\ta\tinteger  junk \"12\" trailing", "2      under integer \"3\""}, error.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->get_child_integer("a"), 12);
    EXPECT_EQ(tree->find_child_named("a")->child_count(), 0u);
    EXPECT_FALSE(error->has_error);
}

TEST_F(DataTreeText, OptionalAndOlderSubNodes) {
    kel_owned<kel_error> error = kel_make<kel_error>();
    // Colours of older files: channels from 0 to 1, no hue.
    tree_ptr old = read_lines(
        {"0  c fill_color \"\"", "1    red double \"1.0\"", "1    green double \"0.5\"", "1    blue double \"0\""},
        error.get());
    ASSERT_TRUE(old) << report(error.get());
    const kel_color* c = old->fill_color_value()->color;
    // The old channels are scaled by 255 and cut, not rounded: 1.0 gives 255 and 0.5 gives 127
    // from 127.5.
    EXPECT_EQ(c->red, 255);
    EXPECT_EQ(c->green, 127);
    EXPECT_EQ(c->blue, 0);
    kel_color expected(255, 127, 0);
    // The file has no hue, so the reader must work it out from the channels. A colour built from
    // the same three numbers gives the expected value.
    EXPECT_EQ(c->hue, expected.hue);

    // A date without its time reads as midnight.
    tree_ptr date = read_lines(
        {"0  d date \"\"", "1    year integer \"2024\"", "1    month integer \"2\"", "1    day integer \"29\""},
        error.get());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->date_value()->hour, 0);
    EXPECT_EQ(date->date_value()->day, 29);

    // is_weft missing, or of another type, gives 0 without an error.
    for (const char* weft : {"", "1    is_weft integer \"1\""}) {
        std::vector<std::string> lines = {"0  h hatch \"\"", "1    angle1 double \"1\"", "1    angle2 double \"2\"",
                                          "1    desc_list1 double_list \"\"", "1    desc_list2 double_list \"\""};
        if (*weft) lines.push_back(weft);
        tree_ptr h = read_lines(lines, error.get());
        ASSERT_TRUE(h);
        EXPECT_EQ(h->hatch_value()->is_weft, 0);
    }
    // A space reads its angles into the sines and cosines.
    kel_space s;
    // The lines carry the angles in degrees, not their sines and cosines. The reader has to derive
    // those again, or the space would come back with the right angle and a wrong view.
    s.set_view(0, 45, 1);
    tree_ptr n = node("s");
    ASSERT_TRUE(n->set_space(&s));
    tree_ptr back = reread(n.get(), error.get());
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->space_value()->sin_teta, std::sin(45 * 3.141592653589793 / 180));
    EXPECT_DOUBLE_EQ(back->space_value()->cos_teta, std::cos(45 * 3.141592653589793 / 180));
    EXPECT_FALSE(error->has_error) << report(error.get());
}

// ---------------------------------------------------------------- files

TEST_F(DataTreeText, FilesInTheirCharset) {
    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("doc.tq").c_str()));

    // A document whose texts fit code page 1252 is written in it, CR LF.
    tree_ptr doc = node("diagram");
    doc->set_list_type(kel_dt_untyped_list);
    // The "charset" child is an ordinary string of the document. Here the file can stay in code
    // page 1252, so it is written unchanged.
    ASSERT_TRUE(doc->set_child_text("charset", "win", 3));
    ASSERT_TRUE(doc->set_child_string("title", utf8_text("r\xc3\xa9gion").get()));
    kel_owned<kel_error> error = kel_make<kel_error>();
    ASSERT_TRUE(doc->write_file(&path, error.get(), kel_charset_win));
    // é is the single byte E9 here, and the last line has its line end too.
    EXPECT_EQ(read_bytes(folder.file("doc.tq")),
              "0  diagram untyped_list \"\"\r\n1    charset string \"win\"\r\n1    title string \"r\xe9gion\"\r\n");
    tree_ptr back(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(back);
    // This comparison needs no conversion first: the bytes are read as win text, which is what the
    // file holds.
    EXPECT_TRUE(back->equals(doc.get()));

    // One character outside it: the file goes to UTF-8 (lines end with LF)
    // and says so.
    ASSERT_TRUE(doc->set_child_string("title", utf8_text("\xce\xb1 r\xc3\xa9gion").get()));
    // The caller still asks for win. The Greek alpha has no place in code page 1252, so the writer
    // changes the charset of the whole file and the "charset" line in it.
    ASSERT_TRUE(doc->write_file(&path, error.get(), kel_charset_win));
    EXPECT_EQ(read_bytes(folder.file("doc.tq")),
              "0  diagram untyped_list \"\"\n1    charset string \"unicode\"\n"
              "1    title string \"\xce\xb1 r\xc3\xa9gion\"\n");
    EXPECT_EQ(utf8_of(doc->get_child_string("charset")), "win");  // the tree is unchanged
    back.reset(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(utf8_of(back->get_child_string("charset")), "unicode");
    // Until this call the title holds the UTF-8 bytes one by one, labelled as win text. The
    // charset named in the file is not applied by the read itself.
    back->convert_charsets(kel_charset_unicode, kel_charset_unicode);
    EXPECT_EQ(utf8_of(back->get_child_string("title")), "\xce\xb1 r\xc3\xa9gion");

    // A character node beyond ASCII in a UTF-8 file comes back whole.
    tree_ptr letter = node("letter");
    letter->set_character(0xE9);  // e acute in code page 1252
    // The parent takes the node over, so the tree_ptr has to give it up or it would be freed
    // twice.
    ASSERT_TRUE(doc->add_child(letter.release()));
    ASSERT_TRUE(doc->write_file(&path, error.get(), kel_charset_win));
    back.reset(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(back);
    kel_data_tree* letter_back = back->find_child_named("letter");
    ASSERT_NE(letter_back, nullptr);
    // The letter takes the two bytes C3 A9 in the file, yet the node must hold one character. It
    // is checked without convert_charsets(), so the read alone has to get this right.
    EXPECT_EQ(letter_back->get_character(), 0xE9u);

    // Mac files end lines with CR.
    tree_ptr small = node("s");
    small->set_integer(1);
    ASSERT_TRUE(small->write_file(&path, error.get(), kel_charset_mac));
    EXPECT_EQ(read_bytes(folder.file("doc.tq")), "0  s integer \"1\"\r");
    EXPECT_FALSE(error->has_error) << report(error.get());

    kel_path missing;
    ASSERT_TRUE(missing.set_native_text(folder.file("none.tq").c_str()));
    EXPECT_EQ(kel_data_tree_read_file(&missing, error.get()), nullptr);
    // The same error object is used to the end of the test and gathers the messages, so the report
    // is searched for the expected part instead of being compared whole.
    EXPECT_NE(report(error.get()).find("err_open_read '"), std::string::npos);
    // The file named as the system names it, leading "/" and all.
    EXPECT_NE(report(error.get()).find(folder.file("none.tq")), std::string::npos) << report(error.get());
    kel_path nowhere;
    // The folder no/such does not exist, so the file cannot be opened for writing.
    ASSERT_TRUE(nowhere.set_native_text(folder.file("no/such/folder.tq").c_str()));
    EXPECT_FALSE(small->write_file(&nowhere, error.get(), kel_charset_win));
    EXPECT_NE(report(error.get()).find("err_open_write '"), std::string::npos);
    EXPECT_NE(report(error.get()).find(folder.file("no/such/folder.tq")), std::string::npos) << report(error.get());
}

// The attributes of an element node are texts of the document like any
// other: in a UTF-8 file they are decoded with the rest.
TEST_F(DataTreeText, ElementAttributesInAUtf8FileReadBackWhole) {
    // Alpha and beta lie outside code page 1252 and é inside it. The attribute mixes both kinds,
    // so it comes back right only if it is decoded as UTF-8 along with the other texts.
    const char* xml = "<ab k=\"\xce\xb1 \xc3\xa9\">\xce\xb2</ab>";
    kel_owned<kel_error> error = kel_make<kel_error>();
    // The XML reader puts a document node above the outermost element. The "charset" text can
    // therefore be added beside "ab", and "ab" is looked up as a child below.
    tree_ptr doc(kel_data_tree_read_xml_memory(xml, std::strlen(xml), error.get()));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->set_child_text("charset", "win", 3));
    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("doc.tq").c_str()));
    ASSERT_TRUE(doc->write_file(&path, error.get(), kel_charset_win));
    tree_ptr back(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(back) << report(error.get());
    EXPECT_EQ(utf8_of(back->get_child_string("charset")), "unicode");
    back->convert_charsets(kel_charset_unicode, kel_charset_unicode);
    kel_data_tree* attributes = back->find_child_named("ab")->get_xmltag();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(utf8_of(attributes->get_child_string("k")), "\xce\xb1 \xc3\xa9");
    // The file says "unicode" where the original document says "win". The text is set back so that
    // the comparison tests the rest of the tree.
    ASSERT_TRUE(back->set_child_text("charset", "win", 3));
    EXPECT_TRUE(back->equals(doc.get()));
}

// Node names beyond ASCII are written in the file's charset like the
// values; once the file's charset is known they read back as they were.
TEST_F(DataTreeText, NamesBeyondAsciiReadBackInAUtf8OrMacFile) {
    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("doc.tq").c_str()));
    tree_ptr doc = node("diagram");
    doc->set_list_type(kel_dt_untyped_list);
    ASSERT_TRUE(doc->set_child_text("charset", "win", 3));
    ASSERT_TRUE(doc->set_child_integer("r\xe9gion", 5));  // code page 1252 bytes
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // the b and e of "bersicht" would join \xdc.
    ASSERT_TRUE(
        doc->set_child_integer("\xdc"
                               "bersicht",
                               6));
    kel_owned<kel_error> error = kel_make<kel_error>();
    // One text outside code page 1252 makes the file UTF-8.
    ASSERT_TRUE(doc->set_child_string("title", utf8_text("\xce\xb1").get()));
    ASSERT_TRUE(doc->write_file(&path, error.get(), kel_charset_win));
    tree_ptr back(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(back) << report(error.get());
    // The conversion renames nodes too. Before it, the name holds the two UTF-8 bytes of é, and a
    // lookup with the code page 1252 spelling would find nothing.
    back->convert_charsets(kel_charset_unicode, kel_charset_unicode);
    ASSERT_NE(back->find_child_named("r\xe9gion"), nullptr);
    EXPECT_EQ(back->find_child_named("r\xe9gion")->get_integer(), 5);
    ASSERT_NE(back->find_child_named("\xdc"
                                     "bersicht"),
              nullptr);

    // A Mac file, read and then converted from the Mac charset.
    ASSERT_TRUE(doc->set_child_string("title", utf8_text("plain").get()));
    ASSERT_TRUE(doc->write_file(&path, error.get(), kel_charset_mac));
    back.reset(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(back) << report(error.get());
    // The Mac file has é as 8E. Naming the Mac charset as the source turns it into E9, the byte
    // the lookup uses.
    back->convert_charsets(kel_charset_mac, kel_charset_win);
    ASSERT_NE(back->find_child_named("r\xe9gion"), nullptr);
    ASSERT_TRUE(back->set_child_text("charset", "win", 3));
    EXPECT_TRUE(back->equals(doc.get()));
}

TEST_F(DataTreeText, AFailedSaveKeepsTheOldFile) {
    scratch_folder folder;
    const std::string name = folder.file("doc.tq");
    write_bytes(name, "0  old integer \"1\"\r\n");
    kel_path path;
    ASSERT_TRUE(path.set_native_text(name.c_str()));
    tree_ptr big = node("big");
    big->set_list_type(kel_dt_string_list);
    kel_owned<kel_string> text = utf8_text(std::string(1000, 'x'));
    // 500 texts of 1,000 characters make more than 500,000 bytes, well over the limit of 100,000
    // set below, so the save fails partway through and not at its start.
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(big->set_child_string_at(i, text.get()));

    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write returns an error instead, which is what the test needs.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    kel_owned<kel_error> error = kel_make<kel_error>();
    const bool saved = big->write_file(&path, error.get(), kel_charset_win);
    // The limit holds for the whole process, so it is lifted right after the save and before any
    // check that could end the test.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(report(error.get()), "error_writing\n--\n");
    EXPECT_EQ(read_bytes(name), "0  old integer \"1\"\r\n");
    // The old file is alone in the folder: a failed save may not leave an unfinished file behind
    // either.
    EXPECT_EQ(folder.listing(), "doc.tq;");
}

}  // namespace

namespace {

TEST_F(DataTreeText, NamesStayOneTokenAndDeepTreesLoad) {
    // A byte that code page 1252 lacks would be written as a blank inside
    // the name; it is taken as "_" like a blank.
    kel_owned<kel_error> error = kel_make<kel_error>();
    // The literal is split after \x81 because the b that follows is a hex digit and would become
    // part of the escape.
    tree_ptr odd = read_lines({"0  r untyped_list \"\"",
                               "1    a\x81"
                               "b integer \"1\""},
                              error.get());
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->child_at(1)->name, kel_intern_string("a_b"));

    // The deepest tree the levels allow: 5,000 nested lists.
    std::vector<std::string> lines;
    // The levels run from 0 to 4999, each line with two blanks more than the one before it.
    for (int level = 0; level < 5000; ++level)
        lines.push_back(std::to_string(level) + std::string(2 * (level + 1), ' ') + "n untyped_list \"\"");
    // 10,000 blanks are 2 * (4999 + 1), the indent of level 4999. This integer therefore stands
    // beside the innermost list, not inside it.
    lines.push_back("4999" + std::string(10000, ' ') + "x integer \"1\"");
    tree_ptr deep = read_lines(lines, error.get());
    ASSERT_TRUE(deep) << report(error.get());
    // Copying and comparing go down the same 5,000 levels as the read, so each must manage that
    // depth on the normal stack.
    tree_ptr copy(deep->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->equals(deep.get()));
    // This is a step of one level, and a line under an integer is otherwise passed over. The
    // refusal can thus come only from the limit: 4999 is the last level allowed.
    lines.push_back("5000" + std::string(10002, ' ') + "y integer \"1\"");
    EXPECT_FALSE(read_lines(lines, error.get()));
}

}  // namespace

namespace {

// A document as an older version wrote it: code page 1252 with CR LF,
// six-decimal doubles with three exponent digits, backslashes not doubled,
// a Windows drive path and a network path, a colour in the 0-to-1 layout.
TEST_F(DataTreeText, DocumentOfAnOlderVersionLoads) {
    kel_path path;
    ASSERT_TRUE(path.set_native_text(ostrel_test::fixture_file("data_tree/old_document.tq").c_str()));
    kel_owned<kel_error> error = kel_make<kel_error>();
    tree_ptr doc(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(doc) << report(error.get());
    // The older forms must load without any message, the lone backslashes among them.
    EXPECT_FALSE(error->has_error) << report(error.get());
    doc->convert_charsets(kel_charset_win, kel_charset_win);
    EXPECT_EQ(utf8_of(doc->get_child_string("title")), "Densit\xc3\xa9 de population\nen 1999");
    EXPECT_EQ(utf8_of(doc->get_child_string("folder")), "C:\\data\\cartes");
    // The digits lost when the file was written are not guessed back: the value is exactly
    // 0.333333, not 1/3.
    EXPECT_EQ(doc->find_child_named("threshold")->get_double(), 0.333333);
    EXPECT_EQ(doc->find_child_named("tiny")->get_double(), 1e-5);
    EXPECT_EQ(doc->find_child_named("huge")->get_double(), 1.23457e10);
    EXPECT_EQ(doc->find_child_named("comma")->get_double(), 2.5);
    EXPECT_EQ(doc->find_child_named("separator")->get_character(), unsigned(';'));

    kel_path* map = doc->find_child_named("map")->path_value();
    ASSERT_NE(map, nullptr);
    // The style follows from the drive letter stored as the volume.
    EXPECT_EQ(map->style, kel_path::windows_style);
    EXPECT_STREQ(map->get_windows_text(), "C:\\data\\france.vxf");
    kel_path* share = doc->find_child_named("share")->path_value();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->unc, 1);
    EXPECT_STREQ(share->get_windows_text(), "\\\\server\\maps\\europe.shp");

    const kel_color* c = doc->find_child_named("old_color")->fill_color_value()->color;
    EXPECT_EQ(c->red, 255);
    EXPECT_EQ(c->green, 127);
    EXPECT_EQ(doc->find_child_named("saved")->date_value()->minute, 5);

    // Saved again and reopened, it is the same document.
    scratch_folder folder;
    kel_path again;
    ASSERT_TRUE(again.set_native_text(folder.file("again.tq").c_str()));
    ASSERT_TRUE(doc->write_file(&again, error.get(), kel_charset_win));
    tree_ptr reopened(kel_data_tree_read_file(&again, error.get()));
    ASSERT_TRUE(reopened);
    // The new file is written with doubled backslashes and the present colour layout, so its bytes
    // may differ from the old one. What has to stay the same is the tree read from it.
    EXPECT_TRUE(reopened->equals(doc.get()));
    EXPECT_EQ(utf8_of(reopened->get_child_string("folder")), "C:\\data\\cartes");
}

TEST_F(DataTreeText, EveryTypeSavedAndReopened) {
    tree_ptr root = every_type();
    ASSERT_TRUE(root->set_child_text("charset", "win", 3));
    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("all.tq").c_str()));
    kel_owned<kel_error> error = kel_make<kel_error>();
    ASSERT_TRUE(root->write_file(&path, error.get(), kel_charset_win));
    tree_ptr back(kel_data_tree_read_file(&path, error.get()));
    ASSERT_TRUE(back) << report(error.get());
    // The Greek text made the file UTF-8, which its "charset" node says.
    EXPECT_EQ(utf8_of(back->get_child_string("charset")), "unicode");
    back->convert_charsets(kel_charset_unicode, kel_charset_unicode);
    ASSERT_TRUE(back->set_child_text("charset", "win", 3));
    // The "mac" and "dos" texts were written in the file's one charset and come back as Unicode.
    // The trees are still equal, so texts are compared by their characters and not by their bytes
    // or labels.
    EXPECT_TRUE(back->equals(root.get()));
    kel_data_tree* thresholds = back->find_child_named("thresholds");
    EXPECT_EQ(thresholds->child_at(2)->get_double(), 12.345678901234);
    EXPECT_EQ(thresholds->child_at(3)->get_double(), 1e-7);
    EXPECT_EQ(utf8_of(back->get_child_string("mac")), "Caf\xc3\xa9");
    EXPECT_FALSE(error->has_error) << report(error.get());
}

}  // namespace

namespace {

// Reading and writing with every allocation failing from one on.
TEST_F(DataTreeText, ReadingAndWritingUnderFailedAllocations) {
    tree_ptr root = every_type();
    const std::vector<std::string> text = lines_of(root.get());
    int loaded = 0;
    // The failures begin at allocation n and go on to the end of the scope. A step of 3 tries
    // every third starting point, and the last rounds have to lie beyond what a full read needs,
    // or nothing would load.
    for (unsigned long n = 1; n < 4000; n += 3) {
        std::vector<std::string> written;
        kel_owned<kel_list> lines = kel_make<kel_list>(false);
        // The input is built anew in each round, because the read empties the list, and before the
        // scope begins, so that it is complete whatever fails later.
        for (const std::string& t : text) {
            kel_string* s = kel_create<kel_string>();
            ASSERT_TRUE(s->set_utf8(t.c_str()));
            ASSERT_TRUE(lines->append(s));
        }
        kel_owned<kel_error> error = kel_make<kel_error>();
        kel_data_tree* tree;
        {
            kel_alloc::fail_scope failing(n);
            tree = kel_data_tree_parse_lines(lines.get(), error.get(), true);
            if (tree) written = lines_of(tree, error.get());
        }
        // The reader has taken all the lines even when it fails, so the caller has none left to
        // discard.
        EXPECT_EQ(lines->count(), 0u);
        if (tree) {
            // A tree given is the whole tree: a line that memory lacked
            // room for fails the load rather than ending the tree there.
            ++loaded;
            EXPECT_TRUE(tree->equals(root.get())) << "allocation " << n;
            kel_object::discard(tree);
        }
    }
    EXPECT_GT(loaded, 0);
}

// One allocation failing anywhere while a fill and a stroke are read: the
// read fails, or the values it gives are whole (the hatch lengths of the
// fill and the dash lengths of the stroke are not silently dropped).
TEST_F(DataTreeText, FillAndStrokeReadWholeOrNotAtAll) {
    kel_gfill fill;
    fill.set_color(kel_color_pool_get_rgb(200, 30, 40));
    fill.set_angles(45, 135);
    fill.add_line1(0.1f);
    fill.add_line1(2.5f);
    fill.add_line2(1.25f);
    kel_gstroke stroke;
    stroke.set_color(kel_color_pool_get_rgb(0, 0, 255));
    stroke.add_length(3);
    stroke.add_length(0.3f);
    tree_ptr root = node("styles");
    ASSERT_TRUE(root->set_list_type(kel_dt_untyped_list));
    ASSERT_TRUE(add(root.get(), "fill")->set_fill(&fill));
    ASSERT_TRUE(add(root.get(), "stroke")->set_stroke(&stroke));
    // The expected lines are taken once, before any allocation fails.
    const std::vector<std::string> text = lines_of(root.get());

    int loaded = 0;
    int refused = 0;
    for (unsigned long n = 1; n < 400; ++n) {
        kel_owned<kel_list> lines = kel_make<kel_list>(false);
        for (const std::string& t : text) {
            kel_string* s = kel_create<kel_string>();
            ASSERT_TRUE(s && s->set_utf8(t.c_str()) && lines->append(s));
        }
        kel_owned<kel_error> error = kel_make<kel_error>();
        tree_ptr tree;
        {
            // With false, just the one allocation n fails and later ones succeed again. This is
            // harder on the reader than lasting failure: a loss that is not passed on is followed
            // by normal work and would end in a tree that looks complete.
            kel_alloc::fail_scope failing(n, false);
            tree.reset(kel_data_tree_parse_lines(lines.get(), error.get(), true));
        }
        // A null tree is a correct outcome in any round, so it is counted and nothing more is
        // checked.
        if (!tree) {
            ++refused;
            continue;
        }
        ++loaded;
        const kel_data_tree* f = tree->find_child_named("fill");
        const kel_data_tree* s = tree->find_child_named("stroke");
        ASSERT_TRUE(f && f->fill_value() && s && s->stroke_value()) << "allocation " << n;
        EXPECT_TRUE(f->fill_value()->equals(&fill, 1.0)) << "allocation " << n;
        // The flags are compared separately from the equals() calls: a fill that lost its hatch,
        // or a stroke that lost its dash, must not pass as a plain one.
        EXPECT_EQ(f->fill_value()->has_hatch, fill.has_hatch) << "allocation " << n;
        EXPECT_TRUE(s->stroke_value()->equals(&stroke, 1.0)) << "allocation " << n;
        EXPECT_EQ(s->stroke_value()->has_dash, stroke.has_dash) << "allocation " << n;
    }
    // Both outcomes have to occur. Small values of n hit an allocation the read needs, large ones
    // lie beyond its last, and a range that gave just one of the two would prove little.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

// A save that runs out of memory anywhere reports it: a file it calls
// saved always reads back as the same document.
TEST_F(DataTreeText, ASaveUnderFailedAllocationsIsWholeOrReported) {
    tree_ptr root = every_type();
    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("doc.tq").c_str()));
    int saved = 0;
    // Each round writes over the same file. After a failed save the loop goes on without reading
    // it, since the file may still be that of an earlier round.
    for (unsigned long n = 1; n < 1500; ++n) {
        kel_owned<kel_error> error = kel_make<kel_error>();
        bool ok;
        {
            kel_alloc::fail_scope failing(n);
            ok = root->write_file(&path, error.get(), kel_charset_unicode);
        }
        if (!ok) continue;
        ++saved;
        // The file is read back with memory available again, so a difference can only come from
        // the save.
        tree_ptr back(kel_data_tree_read_file(&path, error.get()));
        ASSERT_TRUE(back) << n;
        back->convert_charsets(kel_charset_unicode, kel_charset_unicode);
        EXPECT_TRUE(back->equals(root.get())) << n;
    }
    EXPECT_GT(saved, 0);
}

}  // namespace

TEST_F(DataTreeText, ANulInsideAValueNeverCutsTheWrittenLine) {
    // A document line may carry a NUL byte inside a quoted value. Written
    // back, the line must keep its closing quote and read back as the same
    // tree (the NUL stored as a blank), whether the value came from a file
    // or was set by the program.
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    for (const char* t : {"0  root untyped_list \"\"", "1    name string \"ab#cd\"", "1    sym symbol \"x#y\""}) {
        kel_string* s = kel_create<kel_string>();
        // A C string cannot carry a NUL in its middle, so "#" holds the place and is overwritten
        // with 0 afterwards.
        ASSERT_TRUE(s->set_text(t, 3));
        for (std::uint32_t i = 0; i < s->length(); ++i)
            if (s->code_units()[i] == '#') s->writable_code_units()[i] = 0;
        ASSERT_TRUE(lines->append(s));
    }
    kel_owned<kel_error> error = kel_make<kel_error>();
    tree_ptr read = tree_ptr(kel_data_tree_parse_lines(lines.get(), error.get(), true));
    ASSERT_TRUE(read);
    kel_owned<kel_string> with_nul = kel_make<kel_string>();
    ASSERT_TRUE(with_nul->set_text("left#right", 3));
    // Index 4 is the "#" after "left": the code unit array counts from 0, unlike get_code_unit(),
    // which counts from 1.
    with_nul->writable_code_units()[4] = 0;
    // This value comes in through a setter, while the two above came through the reader, so both
    // ways into the tree are covered.
    ASSERT_TRUE(read->set_child_string("set", with_nul.get()));

    const std::vector<std::string> written = lines_of(read.get());
    EXPECT_EQ(written, (std::vector<std::string>{
                           "0  root untyped_list \"\"",
                           "1    name string \"ab cd\"",
                           "1    sym symbol \"x y\"",
                           "1    set string \"left right\"",
                       }));
    // Once the blanks have replaced the NULs, another round through the text changes nothing.
    tree_ptr again = read_lines(written, error.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(lines_of(again.get()), written);
}

namespace {

// The text form read as it always was: documents of each kind the program
// saves (the program's documents, a module library in code page 1252 and
// in the Mac charset, a page setup, the settings of a series of maps, a
// data module's own matrix, a document of every type in each charset, the
// memory form that module copies travel in) and damaged files, each
// compared with what the reader gave before it read line by line: the
// report, the tree's lines and each node's line number (a record per file,
// made then).
TEST_F(DataTreeText, FilesReadAsTheyAlwaysWere) {
    const std::vector<std::string> files = {
        "data_tree/old_document.tq",
        "program/flows_road.tq",
        "program/nc_classes.tq",
        "program/nc_pies.tq",
        "program/nc_poles.tq",
        "program/nc_potential.tq",
        "program/nc_road.tq",
        "program/nc_three.tq",
        "program/nc_urchins.tq",
        "data_tree/read/userlib_win",
        "data_tree/read/userlib_mac",
        "data_tree/read/map.tq.pagesetup",
        "data_tree/read/study.tq.multimap",
        "data_tree/read/own_matrix.tq",
        "data_tree/read/own_matrix.memory",
        "data_tree/read/every_type_win.tq",
        "data_tree/read/every_type_utf8.tq",
        "data_tree/read/every_type_mac.tq",
        "data_tree/read/every_type.memory",
        "data_tree/read/scalars.tq",
        "data_tree/read/bad_level.tq",
        "data_tree/read/bad_values.tq",
        "data_tree/read/blank_line.tq",
        "data_tree/read/cr_only.tq",
        "data_tree/read/empty.tq",
        "data_tree/read/empty_line.tq",
        "data_tree/read/invalid_line.tq",
        "data_tree/read/lf_only.tq",
        "data_tree/read/no_final_line_end.tq",
        "data_tree/read/nul_in_value.tq",
        "data_tree/read/only_blank_lines.tq",
        "data_tree/read/second_root.tq",
        "data_tree/read/unknown_type.tq",
        "data_tree/read/wrong_list_entry.tq",
    };
    for (const std::string& file : files) {
        // Adds the file name to the output of any failed check in this round, as the checks
        // themselves do not mention it.
        SCOPED_TRACE(file);
        kel_owned<kel_error> error = kel_make<kel_error>();
        tree_ptr tree;
        if (file.ends_with(".memory")) {
            // The memory form is passed with its length, so the read does not depend on a closing
            // NUL.
            const std::string bytes = ostrel_test::fixture_bytes(ostrel_test::fixture_file(file));
            tree.reset(kel_data_tree_read_memory(bytes.data(), std::uint32_t(bytes.size()), error.get()));
        } else {
            kel_path path;
            ASSERT_TRUE(path.set_native_text(ostrel_test::fixture_file(file).c_str()));
            tree.reset(kel_data_tree_read_file(&path, error.get()));
        }
        std::vector<std::string> dump;
        // A failed read is not skipped: read_dump() writes its report and "no tree", so the
        // damaged files are held to their exact messages as well.
        std::istringstream text(read_dump(tree.get(), error.get()));
        for (std::string line; std::getline(text, line);) dump.push_back(line);
        std::string record = file;
        // The records lie in one folder, so the path becomes part of the name:
        // data_tree/read/empty.tq is compared with data_tree_read_empty.tq.txt.
        std::replace(record.begin(), record.end(), '/', '_');
        ostrel_test::expect_recorded_lines("data_tree/read/records/" + record + ".txt", dump);
    }
}

}  // namespace
