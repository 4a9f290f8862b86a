// The data source description: its settings and column maps, the
// "data_import" tree and its partial loads, id keys and the known-id check,
// the display text, and the closing of an open source whatever became of
// its type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/io/path.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "tests/data/sources/data_import_support.h"
#include "tests/support/scratch_folder.h"

using namespace data_import_test;

namespace {

// Checks a data source description on its own and while it holds a file open. The helpers build a
// description whose settings differ from the defaults, pass its tree through the text form and
// compare the result setting by setting, including the column maps derived from the selection.
// Further tests cover the id keys, the check of a column against a table of known ids, and the
// display text. The later ones count the process's file descriptors around open, reopen, clear,
// reset and destruction, so a file left open shows up as a difference. Reads come after a
// successful open and refuse otherwise.
class DataImport : public ::testing::Test {
protected:
    // Registers the tree types and makes sure a catalogue is current before the test body runs. It
    // is a member so that it outlives the descriptions and trees, which are locals of the tests.
    catalogue_scope catalogue;
    scratch_folder folder;
};

// The tree through its file form (code page 1252 with CR LF) and back.
kel_owned<kel_data_tree> through_text(kel_data_tree* tree, std::string* text = nullptr) {
    // write_memory allocates this buffer and the caller releases it with std::free. The tree is
    // used after that, so it must not point into the buffer.
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    kel_owned<kel_error> error = kel_make<kel_error>();
    EXPECT_TRUE(tree->write_memory(&buffer, &length, error.get()));
    // The length is passed explicitly, so nothing here depends on a terminating zero.
    if (text) *text = std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length));
    kel_owned<kel_data_tree> back(kel_data_tree_read_memory(buffer, static_cast<std::uint32_t>(length), error.get()));
    std::free(buffer);
    return back;
}

// A description with every setting away from its default.
kel_owned<kel_data_import> full_description() {
    kel_owned<kel_data_import> d = kel_make<kel_data_import>();
    d->set_type(3);
    EXPECT_TRUE(d->set_path(native_path("/srv/données/table 1.txt").get()));
    // The backslash here, the accents in the path and password and the line break in the request
    // are characters the text form has to carry through unchanged.
    EXPECT_TRUE(d->set_sheet_name(str("Feuille 1 \\ b").get()));
    EXPECT_TRUE(d->set_login(str("anne").get()));
    EXPECT_TRUE(d->set_password(str("s3cr\xc3\xa8t").get()));
    EXPECT_TRUE(d->set_select(str("SELECT id, value FROM t\nWHERE value > 2").get()));
    EXPECT_TRUE(d->set_database(str("stats").get()));
    d->set_has_header(true);
    d->set_is_matrix(true);
    d->set_separator(';');
    d->set_read_charset(4);
    d->set_id_column(2);
    // Flags become 0, 1, 1, 0, 1: five entries with three columns selected, so the table-to-source
    // map is {2, 3, 5}. The counts 5 and 3 in expect_defaults_from rest on this line.
    choose(d.get(), {0, 5, 2, 0, 17});
    EXPECT_TRUE(d->column_labels()->set_string_copy(1, str("Région").get()));
    // An empty label between two filled ones must keep its place; if it were dropped on the way,
    // "taux" would move from position 3 to 2.
    EXPECT_TRUE(d->column_labels()->set_string_copy(2, str("").get()));
    EXPECT_TRUE(d->column_labels()->set_string_copy(3, str("taux").get()));
    return d;
}

// A missing string gives "<null>" and an empty one gives "", so a comparison can tell the two
// apart.
std::string text_of(kel_string* s) { return s ? s->get_utf8() : "<null>"; }

void expect_same_settings(kel_data_import* a, kel_data_import* b) {
    EXPECT_EQ(a->type(), b->type());
    EXPECT_TRUE(a->path()->equals(b->path())) << a->path()->get_native_text() << " / " << b->path()->get_native_text();
    EXPECT_EQ(text_of(a->sheet_name()), text_of(b->sheet_name()));
    EXPECT_EQ(text_of(a->login()), text_of(b->login()));
    EXPECT_EQ(text_of(a->password()), text_of(b->password()));
    EXPECT_EQ(text_of(a->select()), text_of(b->select()));
    EXPECT_EQ(text_of(a->database()), text_of(b->database()));
    EXPECT_EQ(a->has_header(), b->has_header());
    EXPECT_EQ(a->is_matrix(), b->is_matrix());
    EXPECT_EQ(a->separator(), b->separator());
    EXPECT_EQ(a->read_charset(), b->read_charset());
    EXPECT_EQ(a->id_column(), b->id_column());
    // The flags are compared by their exact character values, so a 1 that came back as another
    // nonzero value would fail even though it selects the same column.
    std::vector<int> flags_a, flags_b;
    for (std::uint32_t i = 1; i <= a->column_selection()->count(); ++i)
        flags_a.push_back(a->column_selection()->get_char(i));
    for (std::uint32_t i = 1; i <= b->column_selection()->count(); ++i)
        flags_b.push_back(b->column_selection()->get_char(i));
    EXPECT_EQ(flags_a, flags_b);
    EXPECT_EQ(ints_of(a->column_types()), ints_of(b->column_types()));
    EXPECT_EQ(strings_of(a->column_labels()), strings_of(b->column_labels()));
    // The maps are not children of the tree. Equal maps here mean that loading rebuilt them from
    // the selection.
    EXPECT_EQ(ints_of(a->source_to_table()), ints_of(b->source_to_table()));
    EXPECT_EQ(ints_of(a->table_to_source()), ints_of(b->table_to_source()));
}

// Each line compares first_default with the 0-based position of its setting among the tree's
// children: at or below it the setting was not loaded and has its default, above it the value from
// full_description is expected. With 11, the separator is ';' and the charset 4, but the id column
// is 0 and all the lists are empty.
void expect_defaults_from(kel_data_import* d, int first_default) {
    // first_default: 0 type ... 11 colid, 12 colnb, 13 coltype, 14 collabel
    EXPECT_EQ(d->separator(), first_default <= 9 ? 9u : std::uint32_t(';'));
    EXPECT_EQ(d->read_charset(), first_default <= 10 ? 3 : 4);
    EXPECT_EQ(d->id_column(), first_default <= 11 ? 0 : 2);
    EXPECT_EQ(d->column_selection()->count(), first_default <= 12 ? 0u : 5u);
    // Uses the position of the selection, 12, because this map is derived from it and has no child
    // of its own.
    EXPECT_EQ(d->table_to_source()->count(), first_default <= 12 ? 0u : 3u);
    EXPECT_EQ(d->column_types()->count(), first_default <= 13 ? 0u : 5u);
    EXPECT_EQ(d->column_labels()->count(), first_default <= 14 ? 0u : 3u);
}

TEST_F(DataImport, SelectionBuildsBothColumnMaps) {
    kel_owned<kel_data_import> d = kel_make<kel_data_import>();
    ASSERT_TRUE(d->set_column_selection(chars({1, 0, 1, 1, 0}).get()));
    // Both maps count columns from 1, and 0 marks a source column that is not read. Source column
    // 4 is the third one selected, so its entry is 3; the map ends at the last selected column,
    // which is why the unselected fifth has no entry.
    EXPECT_EQ(ints_of(d->source_to_table()), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(ints_of(d->table_to_source()), (std::vector<int>{1, 3, 4}));
    // A new selection replaces both maps.
    ASSERT_TRUE(d->set_column_selection(chars({0, 0, 7}).get()));
    // Any nonzero flag selects: 7 counts like 1, and the map holds the table position 1 rather
    // than the flag.
    EXPECT_EQ(ints_of(d->source_to_table()), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(ints_of(d->table_to_source()), (std::vector<int>{3}));
    // Null is accepted and empties the selection instead of being refused.
    ASSERT_TRUE(d->set_column_selection(nullptr));
    EXPECT_EQ(d->table_to_source()->count(), 0u);
}

TEST_F(DataImport, TreeRoundTripsEverySetting) {
    kel_owned<kel_data_import> d = full_description();
    kel_owned<kel_data_tree> tree(d->to_tree());
    ASSERT_TRUE(tree);
    std::string text;
    kel_owned<kel_data_tree> back = through_text(tree.get(), &text);
    ASSERT_TRUE(back);

    // The children, their names, order and types as documents keep them.
    const char* expected[][2] = {{"type", "integer"},         {"path", "path"},
                                 {"sheet_name", "string"},    {"login", "string"},
                                 {"passwd", "string"},        {"select", "string"},
                                 {"database", "string"},      {"has_header", "boolean"},
                                 {"is_matrix", "boolean"},    {"sep_char", "character"},
                                 {"read_charset", "integer"}, {"colid", "integer"},
                                 {"colnb", "boolean_list"},   {"coltype", "integer_list"},
                                 {"collabel", "string_list"}};
    EXPECT_TRUE(back->name->equals_text("data_import", 3));
    EXPECT_TRUE(back->type->equals_text("untyped_list", 3));
    ASSERT_EQ(back->child_count(), 15u) << text;
    // The order matters as much as the names, because loading stops at the first child that is
    // missing or has another type.
    for (std::uint32_t i = 1; i <= 15; ++i) {
        EXPECT_TRUE(back->child_at(i)->name->equals_text(expected[i - 1][0], 3)) << i;
        EXPECT_TRUE(back->child_at(i)->type->equals_text(expected[i - 1][1], 3)) << i;
    }
    EXPECT_EQ(back->find_child_named("colnb")->child_count(), 5u);
    // The è is two bytes in UTF-8, c3 a8, and the single byte e8 in the code page 1252 text.
    EXPECT_NE(text.find("passwd string \"s3cr\xe8t\""), std::string::npos) << text;

    kel_owned<kel_data_import> loaded = kel_make<kel_data_import>();
    loaded->from_tree(back.get());
    expect_same_settings(d.get(), loaded.get());

    // A fresh description saves and loads its defaults.
    kel_owned<kel_data_import> fresh = kel_make<kel_data_import>();
    kel_owned<kel_data_tree> fresh_tree(fresh->to_tree());
    // The target still holds the full description, so this also shows that loading replaces
    // earlier values, lists included, and does not merge with them.
    loaded->from_tree(through_text(fresh_tree.get()).get());
    expect_same_settings(fresh.get(), loaded.get());
    EXPECT_EQ(loaded->type(), 0);
    EXPECT_EQ(std::string(loaded->path()->get_native_text()), "/");
}

TEST_F(DataImport, LoadingStopsAtTheFirstMissingOrMistypedChild) {
    struct {
        const char* child;
        int first_default;  // the setting whose default stays (see expect_defaults_from)
    } cases[] = {{"sep_char", 9}, {"read_charset", 10}, {"colid", 11},
                 {"colnb", 12},   {"coltype", 13},      {"collabel", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.child);
        // Both ways of breaking the child must end alike: first it stays with the wrong type, then
        // it is removed.
        for (bool remove : {false, true}) {
            kel_owned<kel_data_import> d = full_description();
            kel_owned<kel_data_tree> tree(d->to_tree());
            // This pointer belongs to the tree and is not used again once delete_child has removed
            // the child.
            kel_data_tree* child = tree->find_child_named(c.child);
            ASSERT_TRUE(child);
            if (remove)
                tree->delete_child(child);
            else
                ASSERT_TRUE(child->set_text("x", kel_charset_win));  // a string where another type belongs
            kel_owned<kel_data_import> loaded = kel_make<kel_data_import>();
            loaded->from_tree(through_text(tree.get()).get());
            // What came before was read ...
            EXPECT_EQ(loaded->type(), 3);
            EXPECT_EQ(text_of(loaded->select()), "SELECT id, value FROM t\nWHERE value > 2");
            EXPECT_TRUE(loaded->has_header());
            EXPECT_TRUE(loaded->is_matrix());
            // ... and from the child on every setting keeps its default.
            expect_defaults_from(loaded.get(), c.first_default);
        }
    }
    // A tree of another name or type loads nothing.
    kel_owned<kel_data_import> d = full_description();
    kel_owned<kel_data_tree> tree(d->to_tree());
    tree->set_name("other");
    // Starts from a full description, not a fresh one. Type 0 and the empty login below therefore
    // show that from_tree restores the defaults even when it refuses the tree.
    kel_owned<kel_data_import> loaded = full_description();
    loaded->from_tree(tree.get());
    EXPECT_EQ(loaded->type(), 0);
    EXPECT_EQ(loaded->login()->length(), 0u);
    expect_defaults_from(loaded.get(), 9);
    loaded->from_tree(nullptr);
    EXPECT_EQ(loaded->type(), 0);
}

TEST_F(DataImport, ListEntriesCountByPosition) {
    kel_owned<kel_data_import> d = kel_make<kel_data_import>();
    choose(d.get(), {2, 0, 5});
    kel_owned<kel_data_tree> tree(d->to_tree());
    // Entry names are not read: renamed entries keep their places.
    kel_data_tree* flags = tree->find_child_named("colnb");
    // If names were taken as positions, the first flag would go to 9 and the third to 1, and the
    // map would no longer be {1, 3}.
    flags->child_at(1)->set_name("9");
    flags->child_at(3)->set_name("1");
    kel_owned<kel_data_import> loaded = kel_make<kel_data_import>();
    loaded->from_tree(through_text(tree.get()).get());
    EXPECT_EQ(ints_of(loaded->table_to_source()), (std::vector<int>{1, 3}));
    EXPECT_EQ(ints_of(loaded->column_types()), (std::vector<int>{2, 0, 5}));
}

TEST_F(DataImport, IdKeys) {
    struct {
        const char* text;
        const char* trimmed;
        const char* untrimmed;
    } cases[] = {
        {"75-Paris", "75", "75"},
        {"-12", "-12", "-12"},
        {" 44 ", "44", " 44 "},
        {"2A", "2A", "2A"},
        {"", "", ""},
        {"a-b-c", "a", "a"},
        {" -3", "", " "},
        {"13 - Marseille", "13", "13 "},
    };
    // The key ends before the first hyphen, unless that hyphen is the first character, as in
    // "-12". Trimming comes after the cut: " -3" is cut to a single blank and then trimmed to "",
    // whereas trimming first would have left "-3" whole.
    for (const auto& c : cases) {
        kel_owned<kel_string> trimmed(kel_data_import::make_id_key(str(c.text).get(), true));
        kel_owned<kel_string> untrimmed(kel_data_import::make_id_key(str(c.text).get(), false));
        EXPECT_EQ(text_of(trimmed.get()), c.trimmed) << '"' << c.text << '"';
        EXPECT_EQ(text_of(untrimmed.get()), c.untrimmed) << '"' << c.text << '"';
    }
}

TEST_F(DataImport, KnownIdCheckOnAPreviewColumn) {
    // Three columns separated by tabs, the separator a new description starts with. The third
    // holds a leading hyphen and a leading blank, the two cases where the key differs from the
    // bare number.
    const std::string file = folder.write("ids.txt", "75-Paris\t1\t-75\n13\t2\t 44\n");
    kel_owned<kel_data_import> d = file_source(kel_source_type::text, file);
    ASSERT_TRUE(d->open_source());
    kel_owned<kel_array_set> preview(d->read_first_rows(10));
    ASSERT_TRUE(preview);
    const id_table paris({"75"});
    EXPECT_TRUE(d->column_has_known_id(paris.get(), 1));
    // "-75" is its own key, and " 44" keeps its blank.
    EXPECT_FALSE(d->column_has_known_id(paris.get(), 3));
    EXPECT_FALSE(d->column_has_known_id(id_table({"44"}).get(), 3));
    EXPECT_TRUE(d->column_has_known_id(id_table({" 44"}).get(), 3));
    // Columns count from 1 and the preview has three, so 0 and 4 lie just outside on either side.
    // Both give false, as does a null id table.
    EXPECT_FALSE(d->column_has_known_id(paris.get(), 0));
    EXPECT_FALSE(d->column_has_known_id(paris.get(), 4));
    EXPECT_FALSE(d->column_has_known_id(nullptr, 1));
    // After a full read, a numeric column is not an id column.
    choose(d.get(), {5, 1});
    ASSERT_TRUE(d->read_selected(nullptr, 0));
    EXPECT_TRUE(d->column_has_known_id(id_table({"13"}).get(), 1));
    // The column holds the values 1 and 2, so the id "1" would be found if it were read as text.
    // The integer type alone makes the answer false.
    EXPECT_FALSE(d->column_has_known_id(id_table({"1"}).get(), 2));
}

TEST_F(DataImport, DisplayText) {
    kel_owned<kel_data_import> d = kel_make<kel_data_import>();
    // Nothing to show for the root path.
    EXPECT_EQ(text_of(kel_owned<kel_string>(d->describe(nullptr)).get()), "");

    d->set_type(1);
    EXPECT_TRUE(d->set_path(native_path("/data/maps/régions/pop.txt").get()));
    EXPECT_EQ(text_of(kel_owned<kel_string>(d->describe(nullptr)).get()), "File : /data/maps/régions/pop.txt");
    kel_owned<kel_path> base = native_path("/data/maps");
    // A path below the base is shortened to the part after it, while one outside, as with /home
    // further down, is shown in full.
    EXPECT_EQ(text_of(kel_owned<kel_string>(d->describe(base.get())).get()), "File : ...  régions/pop.txt");
    kel_owned<kel_path> elsewhere = native_path("/home");
    EXPECT_EQ(text_of(kel_owned<kel_string>(d->describe(elsewhere.get())).get()), "File : /data/maps/régions/pop.txt");

    d->set_type(4);
    // Greek letters do not fit code page 1252, so the sheet name keeps another charset than the
    // rest, and the joined text must hold both without loss.
    EXPECT_TRUE(d->set_sheet_name(str("Δεδομένα").get()));
    EXPECT_EQ(text_of(kel_owned<kel_string>(d->describe(base.get())).get()),
              "File : ...  régions/pop.txt\nSheet : Δεδομένα");

    // An ODBC source shows its three lines, also with an empty login.
    d->set_type(3);
    EXPECT_TRUE(d->set_database(str("stats").get()));
    EXPECT_TRUE(d->set_select(str("SELECT * FROM t").get()));
    EXPECT_EQ(text_of(kel_owned<kel_string>(d->describe(base.get())).get()),
              "Database : stats\nLogin : \nQuery : SELECT * FROM t");
}

// Each kind of file source, opened, then closed after its type changed:
// the file it opened must be closed all the same.
TEST_F(DataImport, ASourceClosesAsTheTypeItWasOpened) {
    const std::string text_file = folder.write("t.txt", "a\t1\n");
    const std::string dbf_file = folder.file("t.dbf");
    ASSERT_TRUE(write_dbf(dbf_file, {"ID", "V"}, {{"a", "1"}}));
    struct {
        kel_source_type type;
        std::string file;
    } cases[] = {
        {kel_source_type::text, text_file},
        {kel_source_type::dbase, dbf_file},
        {kel_source_type::mapinfo, fixture("data/sources/mapinfo/regions.tab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        kel_owned<kel_data_import> d = file_source(c.type, c.file);
        // The count includes the directory entries and the handle used for listing, so only
        // differences between two counts mean anything.
        const int before = open_descriptors();
        ASSERT_TRUE(d->open_source());
        EXPECT_GT(open_descriptors(), before);
        // Closing has to go by the type the source was opened with. If it followed the current
        // type, it would look for an ODBC connection and leave the file open.
        d->set_type(static_cast<std::int32_t>(kel_source_type::odbc));
        // Reads refuse a source whose type changed since it was opened.
        choose(d.get(), {5});
        EXPECT_EQ(d->read_first_rows(5), nullptr);
        EXPECT_FALSE(d->read_selected(nullptr, 0));
        d->close_source();
        EXPECT_FALSE(d->is_open());
        EXPECT_EQ(open_descriptors(), before);
    }
}

TEST_F(DataImport, ResetClearReopenAndDestructionClose) {
    const std::string file = folder.write("t.txt", "a\t1\nb\t2\n");
    const int before = open_descriptors();
    kel_owned<kel_data_import> d = file_source(kel_source_type::text, file);
    ASSERT_TRUE(d->open_source());
    const int opened = open_descriptors();
    EXPECT_GT(opened, before);

    ASSERT_TRUE(d->open_source());  // closes first: one file open, not two
    EXPECT_EQ(open_descriptors(), opened);
    // The returned preview is released at once, yet the description's own data table still has its
    // two columns afterwards.
    kel_owned<kel_array_set>(d->read_first_rows(5));
    EXPECT_EQ(d->data_table()->count(), 2u);

    d->clear();
    EXPECT_FALSE(d->is_open());
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(d->data_table()->count(), 0u);
    EXPECT_EQ(d->type(), 1);  // settings stay

    ASSERT_TRUE(d->open_source());
    kel_owned<kel_array_set>(d->read_first_rows(5));
    // The counterpart of clear: both close the source, but clear empties the tables and keeps the
    // settings, while reset restores the default settings and keeps the tables.
    d->reset();
    EXPECT_FALSE(d->is_open());
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(d->type(), 0);
    EXPECT_EQ(d->data_table()->count(), 2u);  // tables stay
    EXPECT_FALSE(d->open_source());           // type 0 opens nothing

    // Reset put both the type and the path back to their defaults, so both are set again before
    // opening.
    d->set_type(1);
    EXPECT_TRUE(d->set_path(native_path(file).get()));
    ASSERT_TRUE(d->open_source());
    // This is the owning pointer's reset, not the description's: it releases the object, and
    // destruction has to close the file.
    d.reset();
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(DataImport, OpenFailures) {
    struct {
        kel_source_type type;
        std::string file;
    } cases[] = {
        {kel_source_type::none, folder.write("t.txt", "a\n")},
        {kel_source_type::text, folder.file("missing.txt")},
        {kel_source_type::dbase, folder.file("missing.dbf")},
        {kel_source_type::excel, folder.write("not.xls", "not a workbook")},
        {kel_source_type::mapinfo, folder.write("not.tab", "!table\n")},
        {kel_source_type::odbc, ""},
        {static_cast<kel_source_type>(9), folder.file("t.txt")},
    };
    // The rows fail for different reasons. The first and last name a file that exists, since the
    // first row writes t.txt, so there the type is at fault; others have a missing file or content
    // that does not match the type.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The ODBC row has no file and gets the root path instead; it fails because no database
        // name or request was set.
        kel_owned<kel_data_import> d = file_source(c.type, c.file.empty() ? "/" : c.file);
        EXPECT_FALSE(d->open_source());
        EXPECT_FALSE(d->is_open());
        EXPECT_EQ(d->read_first_rows(5), nullptr);
        choose(d.get(), {5});
        EXPECT_FALSE(d->read_selected(nullptr, 0));
    }
}

}  // namespace
