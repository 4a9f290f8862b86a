// The files of tests/fixtures, as every test reaches them. A test never
// passes on a fixture that did not load: fixture_file fails the running
// test, naming the file, when the file is not there, and the loaders of the
// support headers fail it (fixture_loaded) when a file that is there gives
// nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ostrel_test {

// The path of a file below tests/fixtures, without a check: for files a
// test expects to be missing, and for folders.
inline std::string fixture_path(const std::string& relative) { return std::string(OSTREL_FIXTURES) + "/" + relative; }

// The path of a file below tests/fixtures that the test reads: the running
// test fails, naming the file, when it is not there.
inline std::string fixture_file(const std::string& relative) {
    const std::string path = fixture_path(relative);
    if (!std::filesystem::is_regular_file(path)) ADD_FAILURE() << "fixture missing: " << path;
    return path;
}

// What a loader made of a fixture: the running test fails, naming the
// file, when nothing came of it. Answers loaded.
inline bool fixture_loaded(bool loaded, const std::string& path) {
    if (!loaded) ADD_FAILURE() << "fixture did not load: " << path;
    return loaded;
}

// The bytes of a fixture file (at a path made by fixture_file or another
// helper); the running test fails, naming it, when it does not open or is
// empty.
inline std::string fixture_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    (void)fixture_loaded(in.good() || in.eof() ? !bytes.empty() : false, path);
    return bytes;
}

// A record of what the code gives (lines of text below tests/fixtures)
// compared with what it gives now: the running test fails on a count that
// differs and names the first lines that differ. With
// OSTREL_WRITE_FIXTURES=1 in the environment the record is first written
// from the lines given, so that a test run once so records the code as it
// is.
inline void expect_recorded_lines(const std::string& relative, const std::vector<std::string>& now) {
    if (const char* asked = std::getenv("OSTREL_WRITE_FIXTURES"); asked && std::string(asked) == "1") {
        std::ofstream out(fixture_path(relative), std::ios::binary);
        for (const std::string& line : now) out << line << '\n';
    }
    std::ifstream in(fixture_file(relative), std::ios::binary);
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);) recorded.push_back(line);
    if (!fixture_loaded(!recorded.empty(), fixture_path(relative))) return;
    EXPECT_EQ(now.size(), recorded.size());
    int told = 0;
    for (std::size_t i = 0; i < now.size() && i < recorded.size() && told < 5; ++i)
        if (now[i] != recorded[i]) {
            ADD_FAILURE() << "line " << i + 1 << " differs:\n now " << now[i].substr(0, 300) << "\n was "
                          << recorded[i].substr(0, 300);
            ++told;
        }
}

}  // namespace ostrel_test
