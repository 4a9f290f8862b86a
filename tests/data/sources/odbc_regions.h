// A data source named "ostrel_regions" for the ODBC tests: a SQLite
// database made from tests/fixtures/data/sources/odbc/regions.sql in a
// scratch folder, reached through unixODBC and the SQLite ODBC driver,
// declared in a driver list and a data source list of that folder, which
// ODBCSYSINI and ODBCINI point to for the rest of the process. The driver
// manager keeps what it read of those lists, so there is one such source
// per process (instance()), made on first use and removed at exit.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <glob.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

class odbc_regions {
public:
    static constexpr const char* name = "ostrel_regions";
    // Every column of the table, in the order of its rows.
    static constexpr const char* all_columns =
        "SELECT id, name, population, density, share, note FROM regions ORDER BY rowid";

    static odbc_regions& instance() {
        static odbc_regions source;
        return source;
    }

private:
    odbc_regions() {
        const std::string driver = driver_path();
        if (driver.empty() || folder.path().empty()) return;
        folder.write("odbcinst.ini", "[SQLite3]\nDriver=" + driver + "\n");
        folder.write("odbc.ini",
                     std::string("[") + name + "]\nDriver=SQLite3\nDatabase=" + folder.file("regions.db") + "\n");
        sqlite3* db = nullptr;
        if (sqlite3_open(folder.file("regions.db").c_str(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        const std::string sql = read_bytes(ostrel_test::fixture_file("data/sources/odbc/regions.sql"));
        const bool loaded = !sql.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!loaded) return;
        setenv("ODBCSYSINI", folder.path().c_str(), 1);
        setenv("ODBCINI", folder.file("odbc.ini").c_str(), 1);
        ready = true;
    }

public:
    // The SQLite driver as Debian installs it, whatever the architecture.
    static std::string driver_path() {
        glob_t found{};
        std::string path;
        if (glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
            path = found.gl_pathv[0];
        globfree(&found);
        return path;
    }

    // The rows of a reference file made by isql: lines of tab-separated
    // UTF-8 fields.
    static std::vector<std::vector<std::string>> reference(const std::string& file) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(read_bytes(ostrel_test::fixture_file(std::string("data/sources/odbc/") + file)));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                fields.push_back(line.substr(start, tab - start));
            fields.push_back(line.substr(start));
            rows.push_back(fields);
        }
        return rows;
    }

    scratch_folder folder;
    bool ready = false;
};
