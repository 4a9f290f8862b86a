// The ODBC client against a real driver (unixODBC with the SQLite ODBC
// driver): the values of every column as reals, integers and texts compared
// with what unixODBC's isql reads from the same table, whole long texts,
// NULLs, accents, and the failures of connecting and executing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "data/sources/sql_client.h"
#include "tests/data/sources/odbc_regions.h"
#include "tests/data/sources/table_test_support.h"

namespace {

kel_owned<kel_string> text(const char* utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    EXPECT_TRUE(s->set_utf8(utf8));
    return s;
}

class SqlClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(odbc_regions::instance().ready) << "the SQLite ODBC driver or the scratch database is missing";
    }

    kel_owned<kel_sql> connected() {
        kel_owned<kel_sql> sql = kel_make<kel_sql>();
        EXPECT_TRUE(sql);
        sql->set_source(text(odbc_regions::name).get());
        EXPECT_TRUE(sql->connect()) << utf8_of(kel_owned<kel_string>(sql->diagnostics()).get());
        return sql;
    }
};

TEST_F(SqlClient, ReadsEveryColumnAsIsqlDoes) {
    const auto values = odbc_regions::reference("regions_values.tsv");
    const auto nulls = odbc_regions::reference("regions_nulls.tsv");
    ASSERT_EQ(values.size(), 7u);
    ASSERT_EQ(nulls.size(), values.size());

    kel_owned<kel_sql> sql = connected();
    ASSERT_TRUE(sql->execute(text(odbc_regions::all_columns).get()));
    EXPECT_EQ(sql->column_count(), 6);
    for (std::size_t row = 0; row < values.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1));
        ASSERT_EQ(sql->fetch(), 1);
        for (std::uint16_t column = 1; column <= 6; ++column) {
            SCOPED_TRACE("column " + std::to_string(column));
            const std::string& expected = values[row][column - 1];
            const bool expected_null = nulls[row][column - 1] == "1";
            // Texts come whole, whatever their length (300 and 6,000
            // characters here).
            kel_owned<kel_string> value(sql->get_text(column));
            ASSERT_TRUE(value);
            EXPECT_EQ(value->get_utf8(), expected);
            if (column == 3) {
                bool is_null = false;
                const std::int32_t n = sql->get_long(column, &is_null);
                EXPECT_EQ(is_null, expected_null);
                EXPECT_EQ(n, expected_null ? 0 : std::int32_t(std::strtoll(expected.c_str(), nullptr, 10)));
            }
            if (column == 4) {
                bool is_null = false;
                const double x = sql->get_double(column, &is_null);
                EXPECT_EQ(is_null, expected_null);
                EXPECT_EQ(x, expected_null ? 0.0 : std::strtod(expected.c_str(), nullptr));
            }
        }
    }
    EXPECT_EQ(sql->fetch(), 0);
}

TEST_F(SqlClient, TextsKeepTheirCharactersInTheSystemCharsetWhenTheyFit) {
    kel_owned<kel_sql> sql = connected();
    ASSERT_TRUE(sql->execute(text("SELECT name, note FROM regions WHERE id = '2A' OR id = '13' ORDER BY rowid").get()));
    ASSERT_EQ(sql->fetch(), 1);
    kel_owned<kel_string> name(sql->get_text(1));
    EXPECT_EQ(name->charset_id(), kel_charset_win);
    EXPECT_TRUE(name->equals_text("Provence-Alpes-C\xF4te d'Azur", kel_charset_win));
    ASSERT_EQ(sql->fetch(), 1);
    // "Ł" has no place in code page 1252: the text stays in Unicode.
    kel_owned<kel_string> note(sql->get_text(2));
    EXPECT_EQ(note->charset_id(), kel_charset_unicode);
    EXPECT_EQ(note->length(), 13u);
    EXPECT_EQ(note->get_code_unit(1), 0x141u);
}

TEST_F(SqlClient, NullsAndTextNumbers) {
    kel_owned<kel_sql> sql = connected();
    ASSERT_TRUE(sql->execute(text("SELECT density, population, share, note FROM regions WHERE id = '75-Paris'").get()));
    ASSERT_EQ(sql->fetch(), 1);
    bool is_null = true;
    EXPECT_EQ(sql->get_double(3, &is_null), 12.5);  // the text "12.5", converted by the driver
    EXPECT_FALSE(is_null);
    EXPECT_EQ(sql->get_double(4, &is_null), 0.0);  // NULL
    EXPECT_TRUE(is_null);
    EXPECT_EQ(sql->get_long(4, &is_null), 0);
    EXPECT_TRUE(is_null);
    kel_owned<kel_string> none(sql->get_text(4));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->length(), 0u);
    // A reader may leave out the flag.
    EXPECT_EQ(sql->get_long(2, nullptr), 2165423);
}

TEST_F(SqlClient, RequestsFollowOneAnotherWithoutClosingTheCursor) {
    kel_owned<kel_sql> sql = connected();
    ASSERT_TRUE(sql->execute(text(odbc_regions::all_columns).get()));
    ASSERT_EQ(sql->fetch(), 1);
    // The first request's cursor is still open; the next request closes it.
    ASSERT_TRUE(sql->execute(text("SELECT count(*) FROM regions").get()));
    ASSERT_EQ(sql->fetch(), 1);
    EXPECT_EQ(sql->get_long(1, nullptr), 7);
    EXPECT_EQ(sql->fetch(), 0);
    sql->close_cursor();
    ASSERT_TRUE(sql->execute(text("SELECT id FROM regions WHERE population > 5000000").get()));
    ASSERT_EQ(sql->fetch(), 1);
    EXPECT_EQ(utf8_of(kel_owned<kel_string>(sql->get_text(1)).get()), "13");
}

TEST_F(SqlClient, FailedRequestGivesTheStatementDiagnostics) {
    kel_owned<kel_sql> sql = connected();
    // Nothing executed yet: no row to fetch.
    EXPECT_EQ(sql->fetch(), -1);
    EXPECT_FALSE(sql->execute(text("SELECT * FROM no_such_table").get()));
    kel_owned<kel_string> why(sql->diagnostics());
    ASSERT_TRUE(why);
    EXPECT_NE(std::string(why->get_utf8()).find("no such table"), std::string::npos) << why->get_utf8();
    sql->close_cursor();
    // The object stays usable.
    ASSERT_TRUE(sql->execute(text("SELECT count(*) FROM regions").get()));
    EXPECT_EQ(sql->fetch(), 1);
}

TEST_F(SqlClient, ConnectionFailures) {
    kel_owned<kel_sql> sql = kel_make<kel_sql>();
    ASSERT_TRUE(sql);
    // No data source name: the driver manager is not even asked.
    EXPECT_FALSE(sql->connect());
    EXPECT_FALSE(sql->is_connected());
    EXPECT_EQ(kel_owned<kel_string>(sql->diagnostics())->length(), 0u);
    EXPECT_EQ(sql->fetch(), -1);
    EXPECT_EQ(sql->column_count(), 0);
    EXPECT_EQ(kel_owned<kel_string>(sql->get_text(1))->length(), 0u);

    sql->set_source(text("ostrel_no_such_source").get());
    EXPECT_FALSE(sql->connect());
    EXPECT_FALSE(sql->is_connected());
    kel_owned<kel_string> why(sql->diagnostics());
    EXPECT_NE(std::string(why->get_utf8()).find("Data source name not found"), std::string::npos) << why->get_utf8();
    sql->disconnect();

    // After a failure and a disconnection, the same object connects.
    sql->set_source(text(odbc_regions::name).get());
    sql->set_login(text("").get());
    sql->set_password(nullptr);
    ASSERT_TRUE(sql->connect());
    EXPECT_TRUE(sql->is_connected());
    // Connecting again replaces the connection.
    ASSERT_TRUE(sql->connect());
    ASSERT_TRUE(sql->execute(text("SELECT count(*) FROM regions").get()));
    EXPECT_EQ(sql->fetch(), 1);
    sql->disconnect();
    EXPECT_FALSE(sql->is_connected());
    sql->disconnect();
}

}  // namespace
