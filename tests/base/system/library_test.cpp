/*
 * Checks that library start-up runs its steps in a fixed order, that cleanup takes the services
 * down again, and that a failing step ends the process. Step names reach the tests through an
 * observer hook: one test gathers them in a string, while a death test prints them to stderr for
 * gtest to match. The first test starts the library inside the test process itself, so it removes
 * what was made earlier and makes it again at the end for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/system/library.h"
#include "base/system/socket.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/text/string.h"

namespace {

std::string trace;
// The semicolon closes each name, so a missing, repeated or swapped step shows up in a single
// string comparison.
void record(const char* step) { trace += std::string(step) + ";"; }
// A death test runs in a child process whose memory the parent cannot read; stderr is what gtest
// compares.
void print(const char* step) { std::fprintf(stderr, "[%s]", step); }

char program[] = "/usr/local/bin/ostrel";
char* argv[] = {program, nullptr};

}  // namespace

TEST(Library, StartsEveryServiceInOrderAndStopsThem) {
    // The test program's own start-up made some of the services already.
    kel_destroy_string_pool();
    kel_destroy_charset_tables();
    trace.clear();
    kel_library_testing::observe_steps(record);
    ASSERT_TRUE(kel_library_init(argv));
    kel_library_testing::observe_steps(nullptr);
    EXPECT_EQ(trace, "charset tables;string pool;colour pool;paths;font catalogue;sockets;");
    // The services are up: text converts between charsets, names are
    // interned once, the standard colours exist, the program folder is
    // known (and is the user folder), and the catalogue answers.
    kel_string text("caf\xC3\xA9", kel_charset_unicode);
    text.convert_to_charset(kel_charset_win);
    EXPECT_STREQ(text.get_text(kel_charset_win), "caf\xE9");
    EXPECT_EQ(kel_intern_string("name"), kel_intern_string("name"));
    ASSERT_NE(kel_color_black, nullptr);
    EXPECT_EQ(kel_color_black->red, 0);
    EXPECT_TRUE(kel_fs::is_directory(kel_fs::program_folder()));
    EXPECT_EQ(kel_fs::user_folder(), kel_fs::program_folder());
    EXPECT_NE(kel_get_font_files(), nullptr);
    kel_library_cleanup();
    EXPECT_EQ(kel_get_font_files(), nullptr);
    EXPECT_EQ(kel_fs::program_folder(), "");
    EXPECT_EQ(kel_color_black, nullptr);
    EXPECT_EQ(kel_string_pool_global, nullptr);
    kel_library_cleanup();  // nothing left to stop
    ASSERT_TRUE(kel_create_charset_tables());
    ASSERT_TRUE(kel_create_string_pool());
}

TEST(LibraryDeathTest, AFailingStepEndsTheProcessBeforeTheNextOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* failing : {"colour pool", "paths"}) {
        // Both patterns are anchored at each end: with "colour pool" failing, a printed [paths]
        // would break the match, so the step after the failing one is known not to have begun.
        EXPECT_EXIT(
            {
                kel_library_testing::observe_steps(print);
                kel_library_testing::fail_step(failing);
                ASSERT_TRUE(kel_library_init(argv));
            },
            ::testing::ExitedWithCode(255),
            failing == std::string("colour pool")
                ? "^\\[charset tables\\]\\[string pool\\]\\[colour pool\\]$"
                : "^\\[charset tables\\]\\[string pool\\]\\[colour pool\\]\\[paths\\]$");
    }
}

TEST(LibraryDeathTest, ABadProgramPathEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char* no_program[] = {nullptr};
    EXPECT_EXIT((void)kel_library_init(no_program), ::testing::ExitedWithCode(255), "");  // never returns
}
