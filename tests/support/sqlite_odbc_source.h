// An ODBC data source for tests: a SQLite database made from a SQL fixture
// in a scratch folder, reached through unixODBC and the SQLite ODBC driver,
// declared in a driver list and a data source list of that folder, which
// ODBCSYSINI and ODBCINI point to for the rest of the process. The driver
// manager keeps what it read of those lists, so a test program makes one
// such source (a function-local static) and keeps it until exit.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <glob.h>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

class sqlite_odbc_source {
public:
    // The source `name` over a database made from the SQL fixture (a path
    // below tests/fixtures); ready says whether it could be made.
    sqlite_odbc_source(std::string name, const std::string& sql_fixture) : name_(std::move(name)) {
        const std::string driver = driver_path();
        if (driver.empty() || folder_.path().empty()) return;
        folder_.write("odbcinst.ini", "[SQLite3]\nDriver=" + driver + "\n");
        folder_.write("odbc.ini", "[" + name_ + "]\nDriver=SQLite3\nDatabase=" + folder_.file("source.db") + "\n");
        sqlite3* db = nullptr;
        if (sqlite3_open(folder_.file("source.db").c_str(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        const std::string sql = read_bytes(ostrel_test::fixture_file(sql_fixture));
        const bool loaded = !sql.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!loaded) return;
        setenv("ODBCSYSINI", folder_.path().c_str(), 1);
        setenv("ODBCINI", folder_.file("odbc.ini").c_str(), 1);
        ready_ = true;
    }
    sqlite_odbc_source(const sqlite_odbc_source&) = delete;
    sqlite_odbc_source& operator=(const sqlite_odbc_source&) = delete;

    const std::string& name() const { return name_; }
    bool ready() const { return ready_; }

    // The SQLite driver as Debian installs it, whatever the architecture.
    static std::string driver_path() {
        glob_t found{};
        std::string path;
        if (glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
            path = found.gl_pathv[0];
        globfree(&found);
        return path;
    }

private:
    std::string name_;
    scratch_folder folder_;
    bool ready_ = false;
};
