/*
 * Checks that preferences written through kel_prefman come back with their type and value, both
 * from the same store and from the file opened anew. Setters store a value under a text tag,
 * getters return it and report in found, which has to be read before the next getter call. The
 * db_test queries look at the file through a connection of their own, so they see committed data
 * only, while the getters also see pending changes. Closing and reopening is how the tests show
 * that a value really reached the disk.
 */
#include "base/storage/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/storage/record_store.h"
#include "base/system/date.h"
#include "base/text/string.h"
#include "tests/base/storage/db_test_support.h"
#include "tests/support/kel_values.h"

namespace {

class Prefs : public ::testing::Test {
protected:
    // Only the path is chosen here; no database exists until a test calls open.
    void SetUp() override { file = folder.file("prefdb"); }

    // A store over the file and preferences over the store.
    bool open(std::uint8_t mode = 1) {
        // The preferences keep using the store through a plain pointer, so they go before the
        // store is replaced. Mode 1 makes a missing database, while mode 0 fails on one.
        prefs.reset();
        db = kel_make<kel_db>();
        if (!db || !db->open_file(file.c_str(), mode)) return false;
        prefs = kel_make<kel_prefman>(db.get());
        return prefs != nullptr;
    }
    void close() {
        prefs.reset();
        db.reset();
    }
    long long rows() { return db_test::query_int(file, "SELECT count(*) FROM prefs"); }

    // Members are destroyed in reverse order: the preferences, then the store, and last the
    // folder, so the database is closed before its file is removed.
    db_test::scratch_folder folder;
    std::string file;
    kel_owned<kel_db> db;
    kel_owned<kel_prefman> prefs;
};

using ostrel_test::utf8_of;

}  // namespace

TEST_F(Prefs, EachTypeSurvivesClosingAndReopening) {
    ASSERT_TRUE(open());
    kel_string text("C:\\data \xCE\xA9 \xC3\xA9t\xC3\xA9");  // omega is no cp1252 character
    kel_global_date date;
    // The last three values are the day, month and year, 29 February 2024, a date only a leap year
    // has.
    date.set_all(5, 4, 3, 29, 2, 2024);
    const kel_color colour(12, 200, 7);
    kel_path path;
    ASSERT_TRUE(path.set_native_text("/home/ana/\xCE\xA9 cartes"));
    EXPECT_TRUE(prefs->set_path("tq_lastdir", &path));
    EXPECT_TRUE(prefs->set_string("tq_prefpath", &text));
    EXPECT_TRUE(prefs->set_int("tq_diagautosave", -123456));
    EXPECT_TRUE(prefs->set_bool("tq_updatecheck", true));
    EXPECT_TRUE(prefs->set_date("last_run", &date));
    EXPECT_TRUE(prefs->set_color("kel_pref_col3", &colour));
    close();

    // The writing mode and the read-only mode must both give back everything stored above.
    for (std::uint8_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(open(mode));
        EXPECT_EQ(utf8_of(prefs->get_string("tq_prefpath")), "C:\\data \xCE\xA9 \xC3\xA9t\xC3\xA9");
        EXPECT_EQ(prefs->found, 1);
        // The omega has no place in this charset and comes out as a blank. With the blanks on
        // either side of it, that makes three in a row.
        EXPECT_EQ(std::string(prefs->get_string("tq_prefpath")->get_text(kel_charset_win)), "C:\\data   \xE9t\xE9");
        kel_path* p = prefs->get_path("tq_lastdir");
        EXPECT_EQ(prefs->found, 1);
        EXPECT_TRUE(p->equals(&path));
        EXPECT_EQ(std::string(p->get_native_text()), "/home/ana/\xCE\xA9 cartes");
        EXPECT_EQ(prefs->get_int("tq_diagautosave"), -123456);
        EXPECT_EQ(prefs->found, 1);
        EXPECT_TRUE(prefs->get_bool("tq_updatecheck"));
        EXPECT_EQ(prefs->found, 1);
        kel_global_date* d = prefs->get_date("last_run");
        EXPECT_EQ(prefs->found, 1);
        EXPECT_TRUE(d->equals(date));
        const kel_color* c = prefs->get_color("kel_pref_col3");
        EXPECT_EQ(prefs->found, 1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->red, 12);
        EXPECT_EQ(c->green, 200);
        EXPECT_EQ(c->blue, 7);
        close();
    }
    // The file's table is prefs(tag, value) of byte cells; the tag is a
    // text cell: version 10, big-endian, type 5, charset 1, length 14,
    // one 32-bit unit per character, flag 0.
    std::string tag_cell =
        "0A0100050001"
        "0000000E";
    // Each letter fills four bytes: "t", 74 in hexadecimal, becomes 00000074. The 14 letters match
    // the length 0000000E above.
    for (const char* c = "tq_updatecheck"; *c; ++c) tag_cell += "000000" + db_test::hex(c, 1);
    tag_cell += "00";
    // The value cell has the same start, 0A for the version and 01 for the byte order, then type
    // 0003, the value 01 and the flag 00.
    EXPECT_EQ(db_test::query_hex(file, "SELECT value FROM prefs WHERE tag = x'" + tag_cell + "'"),
              std::vector<std::string>{"0A0100030100"});
    EXPECT_EQ(db_test::query_int(file,
                                 "SELECT count(*) FROM pragma_table_info('prefs') "
                                 "WHERE name IN ('tag', 'value') AND type = 'BLOB'"),
              2);
}

TEST_F(Prefs, FoundTellsWhetherTheTagHeldAValueOfTheGettersType) {
    ASSERT_TRUE(open());
    kel_string text("12");
    ASSERT_TRUE(prefs->set_int("zero", 0));
    ASSERT_TRUE(prefs->set_string("text", &text));

    // Text, path, colour and date getters set found only for a value of their own type. The int
    // and bool getters set it for the text too, yet return 0 and false; "12" is not read as a
    // number.
    struct {
        const char* what;
        std::function<bool(kel_prefman&)> result_is_empty;
        std::uint8_t found;
    } cases[] = {
        {"int of an absent tag", [](kel_prefman& p) { return p.get_int("absent") == 0; }, 0},
        {"int 0", [](kel_prefman& p) { return p.get_int("zero") == 0; }, 1},
        {"int of a text", [](kel_prefman& p) { return p.get_int("text") == 0; }, 1},
        {"bool of a text", [](kel_prefman& p) { return !p.get_bool("text"); }, 1},
        {"bool of an absent tag", [](kel_prefman& p) { return !p.get_bool("absent"); }, 0},
        {"text of an integer", [](kel_prefman& p) { return p.get_string("zero")->length() == 0; }, 0},
        {"text of an absent tag", [](kel_prefman& p) { return p.get_string("absent")->length() == 0; }, 0},
        {"path of a text", [](kel_prefman& p) { return p.get_path("text")->get_component_count() == 0; }, 0},
        {"colour of an integer", [](kel_prefman& p) { return p.get_color("zero") == nullptr; }, 0},
        {"colour of an absent tag", [](kel_prefman& p) { return p.get_color("absent") == nullptr; }, 0},
        {"date of a text",
         [](kel_prefman& p) {
             kel_global_date reset;
             reset.set_all(0, 0, 0, 1, 1, 0);
             return p.get_date("text")->equals(reset);
         },
         0},
        {"null tag", [](kel_prefman& p) { return p.get_int(nullptr) == 0; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 7 is neither of the two expected values, so a getter that left found alone would be
        // noticed.
        prefs->found = 7;
        EXPECT_TRUE(c.result_is_empty(*prefs));
        EXPECT_EQ(prefs->found, c.found);
    }
    // The buffers are emptied by a lookup that finds nothing.
    EXPECT_EQ(utf8_of(prefs->get_string("text")), "12");
    EXPECT_EQ(utf8_of(prefs->get_string("absent")), "");
}

TEST_F(Prefs, SettingATagAgainReplacesItsRow) {
    ASSERT_TRUE(open());
    kel_string text("now text");
    ASSERT_TRUE(prefs->set_int("x", 1));
    ASSERT_TRUE(prefs->set_int("y", 2));
    ASSERT_TRUE(prefs->set_string("x", &text));
    // Three settings leave two rows, because the text took the place of the number under "x"
    // although its type differs.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(utf8_of(prefs->get_string("x")), "now text");
    EXPECT_EQ(prefs->get_int("x"), 0);
    EXPECT_EQ(prefs->found, 1);

    // A value that cannot be stored is refused and the old one stays.
    EXPECT_FALSE(prefs->set_string("x", nullptr));
    EXPECT_FALSE(prefs->set_date("x", nullptr));
    EXPECT_FALSE(prefs->set_int(nullptr, 3));
    EXPECT_EQ(utf8_of(prefs->get_string("x")), "now text");
    EXPECT_EQ(prefs->found, 1);
    EXPECT_EQ(rows(), 2);
    // A removal without a tag does not fall on the row found last.
    EXPECT_TRUE(prefs->remove(nullptr));
    EXPECT_EQ(rows(), 2);
}

TEST_F(Prefs, SuspendedCommitsWaitForCommit) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(prefs->set_int("kept", 1));
    prefs->suspend_commit();
    ASSERT_TRUE(prefs->set_int("a", 10));
    ASSERT_TRUE(prefs->set_int("kept", 2));
    ASSERT_TRUE(prefs->remove("kept"));
    // The getters see the changes at once; the file does not.
    EXPECT_EQ(prefs->get_int("a"), 10);
    EXPECT_EQ(prefs->get_int("kept"), 0);
    EXPECT_EQ(prefs->found, 0);
    // The one row in the file is still "kept" with its first value, as neither the new tag, the
    // change nor the removal has been committed.
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(prefs->commit());
    EXPECT_EQ(rows(), 1);
    // The count is one before and after the commit, so the value tells the rows apart: 0000000A is
    // the 10 stored under "a", and "kept" is gone.
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM prefs WHERE value = x'0A0100010000000A00'"), 1);

    // Commits are automatic again; removing an absent tag changes nothing.
    ASSERT_TRUE(prefs->set_int("b", 11));
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(prefs->remove("absent"));
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(prefs->remove("b"));
    EXPECT_EQ(rows(), 1);

    // Changes left uncommitted are lost with the store.
    prefs->suspend_commit();
    ASSERT_TRUE(prefs->set_int("lost", 1));
    close();
    ASSERT_TRUE(open());
    prefs->get_int("lost");
    EXPECT_EQ(prefs->found, 0);
    EXPECT_EQ(prefs->get_int("a"), 10);
}

TEST_F(Prefs, AFailedCommitIsReported) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(prefs->set_int("a", 1));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // BEGIN alone takes no lock; the SELECT starts the read and holds a shared lock until COMMIT,
    // which keeps the store from finishing its own commit.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(prefs->set_int("a", 2));  // written, but not durable yet
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    // The failed call did not undo the change: the store still holds 2, and commit can be called
    // again once the reader has let go.
    EXPECT_EQ(prefs->get_int("a"), 2);
    EXPECT_TRUE(prefs->commit());
    close();
    ASSERT_TRUE(open(0));
    EXPECT_EQ(prefs->get_int("a"), 2);
}

TEST_F(Prefs, VersionTable) {
    ASSERT_TRUE(open());
    std::int32_t version = 0;
    // A fresh database has no version to read, which is reported as a failure, not as version 0.
    EXPECT_FALSE(kel_db_read_version(db.get(), &version));
    ASSERT_TRUE(kel_db_write_version(db.get(), 1));
    close();
    ASSERT_TRUE(open(0));
    EXPECT_TRUE(kel_db_read_version(db.get(), &version));
    EXPECT_EQ(version, 1);
    // An integer cell: type 0001, then 1 in four bytes and the flag.
    EXPECT_EQ(db_test::query_hex(file, "SELECT version FROM version"), std::vector<std::string>{"0A0100010000000100"});
}

TEST_F(Prefs, MissingDatabaseOpensReadOnlyNowhere) {
    EXPECT_FALSE(open(0));
    kel_db closed;
    // Preferences over a closed store find nothing and store nothing.
    kel_owned<kel_prefman> p = kel_make<kel_prefman>(&closed);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->get_int("a"), 0);
    EXPECT_EQ(p->found, 0);
    EXPECT_FALSE(p->set_int("a", 1));
    // Without any store no preferences object is made at all, unlike the closed store above, which
    // still gives one that answers with defaults.
    EXPECT_EQ(kel_make<kel_prefman>(nullptr), nullptr);
}
