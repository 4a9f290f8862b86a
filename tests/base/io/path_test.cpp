/*
 * Checks kel_path from text to components and back, through parsing, editing, comparing and
 * relating paths in the Windows and slash styles. A tab-separated fixture drives the parse,
 * relative and resolve cases, while hand-written tests cover null arguments, refused edits,
 * encodings and failed allocations. The helpers turn text into a path, and a path into one string
 * that a single expectation can compare. Paths handed back as new objects go into kel_owned at
 * once, so a failing assertion that leaves the test still frees them.
 */
#include "base/io/path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/support/fixtures.h"

namespace {

// A failed parse is recorded with EXPECT, since gtest's ASSERT macros can't be used in a function
// that returns a value. The caller still gets a path and carries on.
kel_owned<kel_path> parsed(const std::string& text, std::int16_t style) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path->set_utf8_text(text.c_str(), style));
    return path;
}

// Component numbers start at 1, so the loop runs up to and including the count. A path without
// components gives an empty string; "/a/b" gives "a|b".
std::string components_of(kel_path* path) {
    std::string out;
    for (std::uint32_t i = 1; i <= path->get_component_count(); ++i) {
        if (i > 1) out += "|";
        out += path->get_component(i)->get_utf8();
    }
    return out;
}

// A null result becomes a marker text, so a failed build shows up as a mismatch in the caller's
// expectation rather than as a null dereference.
std::string built(kel_path* path, std::int16_t style) {
    kel_string* text = path->build_string(style);
    return text ? text->get_utf8() : "<build failed>";
}

// A fixture that can't be opened yields no rows instead of an error here; the row count check in
// ReferenceTable is what turns that into a failure.
std::vector<std::vector<std::string>> table_rows() {
    std::ifstream in(ostrel_test::fixture_file("path/path_table.tsv"));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream split(line);
        std::string cell;
        while (std::getline(split, cell, '\t')) cells.push_back(cell);
        // getline yields no cell after a final tab, so the empty last cell is added by hand:
        // "a<tab>b<tab>" splits into "a" and "b", and this makes it three cells. Without it, rows
        // with an empty last column would fail the size checks.
        if (!line.empty() && line.back() == '\t') cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace

// The reference table: Windows and slash rows cross-checked with Python's
// ntpath and posixpath, classic Mac rows and deliberate differences
// written by hand (see gen_path_table.py).
TEST(Path, ReferenceTable) {
    auto rows = table_rows();
    ASSERT_GT(rows.size(), 40u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0] + " " + row[1] + " [" + row[2] + "] " + row.back());
        std::int16_t style = static_cast<std::int16_t>(std::stoi(row[1]));
        if (row[0] == "parse") {
            ASSERT_EQ(row.size(), 10u);
            // This doesn't go through parsed(), which would report a failure for rows whose cell 3
            // expects the parse to be refused. The flags, components and texts are compared after
            // a refused parse too.
            kel_owned<kel_path> path = kel_make<kel_path>();
            bool ok = path->set_utf8_text(row[2].c_str(), style);
            EXPECT_EQ(ok, row[3] == "1");
            EXPECT_EQ(path->relative, std::stoi(row[4]));
            EXPECT_EQ(path->unc, std::stoi(row[5]));
            EXPECT_EQ(components_of(path.get()), row[6]);
            EXPECT_EQ(built(path.get(), style), row[7]);
            // The same path is also built in the slash style, whatever style it was parsed in.
            EXPECT_EQ(built(path.get(), kel_path::slash_style), row[8]);
        } else if (row[0] == "rel") {
            ASSERT_EQ(row.size(), 6u);
            auto base = parsed(row[2], style);
            auto target = parsed(row[3], style);
            kel_owned<kel_path> result(base->relative_path_to(target.get()));
            // The cell text "<null>" stands for no path returned, which keeps it apart from an
            // empty cell.
            if (row[4] == "<null>") {
                EXPECT_FALSE(result);
            } else {
                ASSERT_TRUE(result);
                EXPECT_TRUE(result->is_relative());
                EXPECT_EQ(built(result.get(), style), row[4]);
                // Resolving the result leads back to the target.
                kel_owned<kel_path> back(base->resolve(result.get()));
                ASSERT_TRUE(back);
                EXPECT_TRUE(back->equals(target.get()));
            }
        } else {
            // Any kind other than "parse" and "rel" lands here and is taken as a resolve row:
            // base, relative path, expected result.
            ASSERT_EQ(row.size(), 6u);
            auto base = parsed(row[2], style);
            auto relative = parsed(row[3], style);
            kel_owned<kel_path> result(base->resolve(relative.get()));
            if (row[4] == "<null>") {
                EXPECT_FALSE(result);
            } else {
                ASSERT_TRUE(result);
                EXPECT_FALSE(result->is_relative());
                EXPECT_EQ(built(result.get(), style), row[4]);
            }
        }
    }
}

TEST(Path, NativeTextIsUtf8InTheSlashStyle) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    // A new path is already usable: it is the absolute slash-style root, with no components.
    EXPECT_EQ(path->get_style(), kel_path::slash_style);
    EXPECT_FALSE(path->is_relative());
    EXPECT_STREQ(path->get_native_text(), "/");
    ASSERT_TRUE(path->append_component_text("home", 3));
    kel_owned<kel_string> name = kel_make<kel_string>();
    ASSERT_TRUE(name->set_utf8("\u4E2D\u6587.txt"));
    ASSERT_TRUE(path->append_component(name.get()));
    EXPECT_STREQ(path->get_native_text(), "/home/\u4E2D\u6587.txt");
    // The Windows text in code page 1252 has no room for those characters.
    EXPECT_STREQ(path->get_windows_text(), "home\\  .txt");
    ASSERT_TRUE(path->set_native_text("/tmp/caf\u00E9"));
    EXPECT_STREQ(path->get_text(kel_path::slash_style, 3), "/tmp/caf\xE9");
    // This text uses backslashes even though the path was set from slash text, whereas get_text
    // above is told its style.
    EXPECT_STREQ(path->get_utf8_text(), "tmp\\caf\u00E9");
    EXPECT_FALSE(path->set_native_text(nullptr));
    EXPECT_FALSE(path->set_windows_text(nullptr));
}

TEST(Path, ComponentRules) {
    // An absolute Windows path without components takes only a drive.
    kel_owned<kel_path> drive = parsed("\\\\", kel_path::windows_style);
    EXPECT_FALSE(drive->is_relative());
    EXPECT_EQ(drive->get_component_count(), 0u);
    EXPECT_FALSE(drive->append_component_text("data", 3));
    EXPECT_TRUE(drive->append_component_text("d:", 3));
    // The drive letter was given in lower case and is stored in upper case.
    EXPECT_EQ(components_of(drive.get()), "D:");
    EXPECT_FALSE(drive->append_component_text("", 3));
    EXPECT_TRUE(drive->append_component_text("..", 3));  // "." and ".." are accepted
    // The replacement is a plain pointer because replace_component takes it over even when it
    // refuses. It must not be used or freed after the call, so the second try creates a new
    // string.
    kel_string* replacement = kel_create<kel_string>();
    replacement->set_text("x", 3);
    EXPECT_FALSE(drive->replace_component(replacement, 1));  // not a drive: refused and freed
    replacement = kel_create<kel_string>();
    replacement->set_text("e:", 3);
    EXPECT_TRUE(drive->replace_component(replacement, 1));
    EXPECT_EQ(components_of(drive.get()), "E:|..");
    // Taking out the drive would leave ".." in first place, which is not a drive. Component 2 can
    // go, and after that the number 2 is out of range.
    EXPECT_FALSE(drive->remove_component(1));
    EXPECT_TRUE(drive->remove_component(2));
    EXPECT_FALSE(drive->remove_component(2));
    EXPECT_FALSE(drive->remove_component(0));
    EXPECT_EQ(drive->get_component(0), nullptr);
    EXPECT_EQ(drive->get_component(2), nullptr);

    // Elsewhere any non-empty component goes.
    kel_owned<kel_path> slash = parsed("/a", kel_path::slash_style);
    EXPECT_TRUE(slash->remove_component(1));
    EXPECT_FALSE(slash->append_component(nullptr));
    kel_owned<kel_path> copy = kel_make<kel_path>();
    ASSERT_TRUE(copy->assign(drive.get()));
    EXPECT_TRUE(copy->equals(drive.get()));
    // assign carries the style over as well: the copy started out in the slash style.
    EXPECT_EQ(copy->get_style(), kel_path::windows_style);
}

TEST(Path, ExtensionsAndSuffixes) {
    // Only the part from the last dot is replaced. A dot that starts the name doesn't begin an
    // extension, so ".profile" gains one, while the final dot of "x." counts as an empty extension
    // and isn't doubled.
    const struct {
        const char* name;
        const char* result;
    } cases[] = {{"a.tar.gz", "a.tar.zip"}, {"readme", "readme.zip"}, {".profile", ".profile.zip"}, {"x.", "x.zip"}};
    for (const auto& c : cases) {
        auto path = parsed(std::string("/d/") + c.name, kel_path::slash_style);
        EXPECT_TRUE(path->replace_extension_text(".zip", 3));
        EXPECT_EQ(built(path.get(), kel_path::slash_style), std::string("/d/") + c.result);
    }
    // Without components there is no name to change or to compare.
    kel_owned<kel_path> empty = kel_make<kel_path>();
    EXPECT_FALSE(empty->replace_extension_text(".zip", 3));
    EXPECT_FALSE(empty->name_ends_with_text(".shp", 3));

    auto shape = parsed("C:\\maps\\x.shp", kel_path::windows_style);
    // Suffixes match regardless of case and may cover the whole name, but one longer than the name
    // never matches, even if it ends the same way.
    EXPECT_TRUE(shape->name_ends_with_text(".SHP", 3));
    EXPECT_TRUE(shape->name_ends_with_text("x.shp", 3));
    EXPECT_FALSE(shape->name_ends_with_text(".shx", 3));
    EXPECT_FALSE(shape->name_ends_with_text("long name x.shp", 3));
    auto accented = parsed("/d/caf\u00E9", kel_path::slash_style);
    EXPECT_TRUE(accented->name_ends_with_text("F\xC9", 3));  // win É against a Unicode é
}

TEST(Path, ComparisonAndContainment) {
    auto x_win = kel_make<kel_path>();
    // The same character is one byte here and two in the UTF-8 path. Equality has to hold across
    // the encodings, and from either side.
    ASSERT_TRUE(x_win->set_windows_text("C:\\x\\\xE9"));
    auto x_utf8 = parsed("C:\\x\\\u00E9", kel_path::windows_style);
    EXPECT_TRUE(x_win->equals(x_utf8.get()));
    EXPECT_TRUE(x_utf8->equals(x_win.get()));
    // Unlike the suffix test, equality respects case, even in the Windows style.
    auto upper = parsed("C:\\X\\\u00E9", kel_path::windows_style);
    EXPECT_FALSE(x_win->equals(upper.get()));
    EXPECT_FALSE(x_win->equals(nullptr));

    auto a = parsed("C:\\a", kel_path::windows_style);
    auto ab = parsed("C:\\a\\b", kel_path::windows_style);
    auto relative = parsed("a\\b", kel_path::windows_style);
    EXPECT_TRUE(ab->is_within(a.get()));
    // A path counts as within itself.
    EXPECT_TRUE(ab->is_within(ab.get()));
    EXPECT_FALSE(a->is_within(ab.get()));
    EXPECT_FALSE(relative->is_within(a.get()));
    EXPECT_FALSE(ab->is_within(relative.get()));
    kel_owned<kel_path> root = kel_make<kel_path>();
    auto deep = parsed("/home/u/x", kel_path::slash_style);
    EXPECT_TRUE(deep->is_within(root.get()));
    auto unc = parsed("\\\\srv\\share\\d", kel_path::windows_style);
    auto unc_empty = parsed("\\\\", kel_path::windows_style);
    // Having no components is not enough to contain everything, as the slash root does above.
    EXPECT_FALSE(unc->is_within(unc_empty.get()));  // the unc flags differ

    // Other styles and relative starts have no relative path between them.
    EXPECT_EQ(a->relative_path_to(deep.get()), nullptr);
    EXPECT_EQ(relative->relative_path_to(a.get()), nullptr);
    EXPECT_EQ(a->relative_path_to(nullptr), nullptr);
    EXPECT_EQ(a->resolve(a.get()), nullptr);  // not relative
    // Here the argument is fine and the base is at fault: resolve needs an absolute base and a
    // relative argument.
    EXPECT_EQ(relative->resolve(relative.get()), nullptr);
}

TEST(Path, OutOfMemoryLeavesTheComponents) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    text->set_text("/x/y/z", 3);
    for (unsigned long n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        auto path = parsed("/a/b", kel_path::slash_style);
        bool ok;
        {
            // The scope closes before anything is checked, so reading the components back is not
            // subject to the forced failure.
            kel_alloc::fail_scope no_memory(n);
            ok = path->set_string(text.get(), kel_path::slash_style);
        }
        EXPECT_FALSE(ok);
        // The old components must survive whole, with no mix of "a|b" and the new "x|y|z".
        EXPECT_EQ(components_of(path.get()), "a|b");
        // Created ahead of the scope, so that its own allocation succeeds. Both paths are absolute
        // and slash-style, so the null result below doesn't come from mismatched styles or a
        // relative start.
        kel_owned<kel_path> copy = kel_make<kel_path>();
        {
            kel_alloc::fail_scope no_memory(n);
            EXPECT_EQ(path->relative_path_to(copy.get()), nullptr);
        }
    }
}
