// The multi-map choices and their ".multimap" file: the node order, the
// round trip through the file, the lenient read, the page sides, the stems
// and the file list.
#include "app/multimap/multimap_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "tests/support/scratch_folder.h"

namespace {

// The path is returned even when setting its text fails; the expectation only notes the failure.
// Used as native(...).get(), the temporary lives until the end of that statement.
kel_owned<kel_path> native(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    EXPECT_TRUE(p && p->set_native_text(text.c_str()));
    return p;
}

// Children are numbered from 1. A null node gives an empty list, so a missing node shows as a
// failed comparison, not a crash.
std::vector<std::string> child_names(kel_data_tree* node) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; node && i <= node->child_count(); ++i)
        out.push_back(node->child_at(i)->name ? node->child_at(i)->name->to_utf8() : "");
    return out;
}

std::vector<std::string> keys(const tq_multimap_settings& s) {
    std::vector<std::string> out;
    for (const tq_multimap_file& f : s.files) out.push_back(f.key);
    return out;
}

// Choices other than the first ones in every field.
void fill(tq_multimap_settings& s, const scratch_folder& dir) {
    s.type_code = tq_multimap_data_type;
    // The literal is cut in two because a hex escape takes in all hex digits that follow it:
    // unsplit, the "e" of "es" would join \xa9.
    s.module_name =
        "Donn\xc3\xa9"
        "es 2";
    // Added out of name order, with a second dot, a space and an ampersand in the paths, so the
    // round trip covers the order and characters of the keys.
    EXPECT_TRUE(s.add_file(native(dir / "b/sales.dbf").get()));
    EXPECT_TRUE(s.add_file(native(dir / "a/region.2008.txt").get()));
    EXPECT_TRUE(s.add_file(native(dir / "c d/x & y.xls").get()));
    s.dynamic_titles = false;
    // Alternating flags, so a list read back shifted by one place would not compare equal.
    s.formats = {false, true, false, true, false, true, false, true};
    // The sides differ from each other as well as from the initial 500, so exchanged sides would
    // show.
    s.width = 800;
    s.height = 600;
    s.output_folder = native(dir.path());
}

}  // namespace

TEST(MultimapSettings, WritesItsNodesInOrderAndReadsThemBack) {
    scratch_folder dir;
    tq_multimap_settings s;
    fill(s, dir);
    kel_owned<kel_data_tree> tree(s.make_settings());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->name->to_utf8(), "multimap");
    EXPECT_EQ(child_names(tree.get()),
              (std::vector<std::string>{"charset", "version", "module", "files", "export", "outpath"}));
    EXPECT_EQ(child_names(tree->find_child_named("module")), (std::vector<std::string>{"mod_type", "mod_name"}));
    kel_data_tree* files = tree->find_child_named("files");
    EXPECT_EQ(child_names(files), (std::vector<std::string>{"selected_files", "dynamic_titles"}));
    // The three files become three children that share the name "?", so a name cannot tell them
    // apart.
    EXPECT_EQ(child_names(files->find_child_named("selected_files")), (std::vector<std::string>(3, "?")));
    kel_data_tree* e = tree->find_child_named("export");
    EXPECT_EQ(child_names(e->find_child_named("format")),
              (std::vector<std::string>{"png", "jpg", "gif", "pdf", "swf", "ps", "emf", "html"}));
    EXPECT_EQ(child_names(e->find_child_named("dimension")), (std::vector<std::string>{"map_width", "map_height"}));

    // Through the file beside a document "study.tq".
    kel_owned<kel_path> settings_file = tq_multimap_settings::settings_path(native(dir / "study.tq").get());
    ASSERT_NE(settings_file, nullptr);
    EXPECT_EQ(std::string(settings_file->get_native_text()), dir / "study.tq.multimap");
    ASSERT_TRUE(s.write_file(settings_file.get()));
    // Opened as binary so that CR LF pairs reach the check untranslated.
    std::ifstream in(dir / "study.tq.multimap", std::ios::binary);
    // The first iterator has parentheses of its own, or this line would declare a function instead
    // of building a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\r\n"), std::string::npos) << "line ends of charset win";
    // The two UTF-8 bytes c3 a9 from fill() must arrive as the single byte e9.
    EXPECT_NE(text.find("Donn\xe9"), std::string::npos) << "the name in code page 1252: " << text;

    // Starts from the first values, so what matches s below was read from the file.
    tq_multimap_settings back;
    ASSERT_TRUE(back.read_file(settings_file.get()));
    EXPECT_EQ(back.type_code, s.type_code);
    EXPECT_EQ(back.module_name, s.module_name);
    EXPECT_EQ(keys(back), keys(s));
    EXPECT_EQ(back.dynamic_titles, false);
    EXPECT_EQ(back.formats, s.formats);
    EXPECT_EQ(back.width, 800u);
    EXPECT_EQ(back.height, 600u);
    EXPECT_EQ(std::string(back.output_folder->get_native_text()), dir.path());

    // A missing file leaves the choices as they were.
    tq_multimap_settings untouched;
    EXPECT_FALSE(untouched.read_file(native(dir / "none.multimap").get()));
    EXPECT_EQ(untouched.type_code, tq_multimap_map_type);
    EXPECT_TRUE(untouched.formats[0]);
}

// Each case spoils one node of a written tree; only that choice keeps its
// first value, the rest is read.
TEST(MultimapSettings, ReadsLenientlyNodeByNode) {
    scratch_folder dir;
    tq_multimap_settings source;
    fill(source, dir);
    struct spoil_case {
        const char* what;
        void (*spoil)(kel_data_tree* root);
        bool (*kept)(const tq_multimap_settings& s);
    };
    // The string "102" holds the number the source has, so it is the node's type that makes
    // mod_type stay at 101. Spoiling "module" itself loses both its type and its name, while the
    // width of 800 under "export" is still read.
    const spoil_case cases[] = {
        {"another root", [](kel_data_tree* r) { r->set_name("diagram"); },
         [](const tq_multimap_settings& s) { return s.files.empty() && s.type_code == 101 && s.width == 500; }},
        {"mod_type as a string",
         [](kel_data_tree* r) { (void)r->find_child_named("module")->set_child_text("mod_type", "102", 3); },
         [](const tq_multimap_settings& s) { return s.type_code == 101 && !s.module_name.empty(); }},
        {"module as a string list",
         [](kel_data_tree* r) { (void)r->find_child_named("module")->set_list_type(kel_dt_string_list); },
         [](const tq_multimap_settings& s) { return s.type_code == 101 && s.module_name.empty() && s.width == 800; }},
        {"format as an untyped list",
         [](kel_data_tree* r) {
             (void)r->find_child_named("export")->find_child_named("format")->set_list_type(kel_dt_untyped_list);
         },
         [](const tq_multimap_settings& s) { return s.formats[0] && !s.formats[1] && s.height == 600; }},
        {"map_width missing",
         [](kel_data_tree* r) {
             // Without map_width the width stays at 500, while its sibling map_height still gives
             // 600.
             kel_data_tree* d = r->find_child_named("export")->find_child_named("dimension");
             (void)d->delete_child(d->find_child_named("map_width"));
         },
         [](const tq_multimap_settings& s) { return s.width == 500 && s.height == 600; }},
        {"outpath as a string", [](kel_data_tree* r) { (void)r->set_child_text("outpath", "/nowhere", 3); },
         [](const tq_multimap_settings& s) { return std::string(s.output_folder->get_native_text()) != "/nowhere"; }},
    };
    for (const spoil_case& c : cases) {
        // A new tree for each case, so one spoiled node does not carry over into the next.
        kel_owned<kel_data_tree> tree(source.make_settings());
        ASSERT_NE(tree, nullptr);
        c.spoil(tree.get());
        tq_multimap_settings s;
        s.load_settings(tree.get());
        EXPECT_TRUE(c.kept(s)) << c.what;
    }
    // A type code outside 101 and 102 is kept (its low 16 bits).
    kel_owned<kel_data_tree> tree(source.make_settings());
    // 65536 + 7 is 0x10007, whose low 16 bits are 7. The odd code does not stop the rest from
    // loading: the three files are still there.
    ASSERT_TRUE(tree->find_child_named("module")->set_child_integer("mod_type", 65536 + 7));
    tq_multimap_settings s;
    s.load_settings(tree.get());
    EXPECT_EQ(s.type_code, 7);
    EXPECT_EQ(s.files.size(), 3u);
}

// A number below ten is raised, not refused: "5" gives 10. The last two rows sit at the edge of 32
// bits: 4294967295 still parses and is too large, 4294967296 no longer fits and counts as no
// number.
TEST(MultimapSettings, TakesSidesOfTenToTenThousand) {
    const struct {
        const char* text;
        tq_side_check check;
        std::uint32_t value;
    } cases[] = {
        {"abc", tq_side_check::not_a_number, 0},        {"-5", tq_side_check::not_a_number, 0},
        {"", tq_side_check::not_a_number, 0},           {"5", tq_side_check::accepted, 10},
        {" +600", tq_side_check::accepted, 600},        {"10000", tq_side_check::accepted, 10000},
        {"10001", tq_side_check::too_large, 0},         {"4294967295", tq_side_check::too_large, 0},
        {"4294967296", tq_side_check::not_a_number, 0},
    };
    for (const auto& c : cases) {
        // Set to 0 for each case, the value a refused text must leave behind.
        std::uint32_t value = 0;
        EXPECT_EQ(tq_multimap_check_side(c.text, value), c.check) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

// A dot at the very start does not end the stem, so ".hidden" keeps its whole name instead of
// becoming empty.
TEST(MultimapSettings, StemIsTheNameUpToItsFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"region.2008.txt", "region"}, {".hidden", ".hidden"}, {"plain", "plain"}, {"a.vxf", "a"}, {"b.", "b"}};
    for (const auto& [name, stem] : cases) EXPECT_EQ(tq_multimap_stem(name), stem) << name;
}

TEST(MultimapSettings, ListsFilesOnceSortedByName) {
    scratch_folder dir;
    tq_multimap_settings s;
    for (const char* name : {"B.txt", "a.txt", "A.txt"}) EXPECT_TRUE(s.add_file(native(dir / name).get()));
    EXPECT_FALSE(s.add_file(native(dir / "a.txt").get())) << "the same file twice";
    std::vector<std::string> names;
    for (const tq_multimap_filename_sort& line : s.sorted_names()) names.push_back(line.name);
    // Sorted by character code, capitals first: A is 65, B is 66, a is 97.
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "B.txt", "a.txt"}));
    EXPECT_EQ(keys(s), (std::vector<std::string>{dir / "B.txt", dir / "a.txt", dir / "A.txt"})) << "added order";
    // "a.txt" and "A.txt" differ in case and so do not count as the same name.
    EXPECT_FALSE(s.has_same_names());
    // Another folder makes another key, so the file is accepted although its name now occurs
    // twice.
    EXPECT_TRUE(s.add_file(native(dir / "sub/a.txt").get()));
    EXPECT_TRUE(s.has_same_names());
    EXPECT_TRUE(s.remove_file(dir / "B.txt"));
    EXPECT_FALSE(s.remove_file(dir / "B.txt"));
    // Three files, plus the one in "sub", less "B.txt".
    EXPECT_EQ(s.files.size(), 3u);
}
