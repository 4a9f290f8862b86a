/*
 * Checks the order in which kel_library_init starts its services, what kel_library_cleanup takes
 * down again, and that a failed start ends the process. The observer set by observe_steps receives
 * the name of each step; the first test gathers the names in trace, while the death tests, which
 * run in a child process, print them to stderr.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/files.h"
#include "base/font_catalogue.h"
#include "base/library.h"

namespace {

std::string trace;
void record(const char* step) { trace += std::string(step) + ";"; }
// EXPECT_EXIT matches its pattern against the child's stderr; changes to trace would be lost with
// the child.
void print(const char* step) { std::fprintf(stderr, "[%s]", step); }

char program[] = "/usr/local/bin/ostrel";
char* argv[] = {program, nullptr};

}  // namespace

TEST(Library, StartsEveryServiceInOrderAndStopsThem) {
    trace.clear();
    kel_library_testing::observe_steps(record);
    ASSERT_TRUE(kel_library_init(argv));
    // The observer is global, so it is taken off once the start is over.
    kel_library_testing::observe_steps(nullptr);
    EXPECT_EQ(trace, "charset tables;string pool;colour pool;paths;font catalogue;sockets;");
    // The services are up: the program folder is known, the user folder is
    // that folder, and the catalogue answers.
    EXPECT_TRUE(kel_fs::is_directory(kel_fs::program_folder()));
    EXPECT_EQ(kel_fs::user_folder(), kel_fs::program_folder());
    EXPECT_NE(kel_get_font_files(), nullptr);
    kel_library_cleanup();
    EXPECT_EQ(kel_get_font_files(), nullptr);
    EXPECT_EQ(kel_fs::program_folder(), "");
    kel_library_cleanup();  // nothing left to stop
}

TEST(LibraryDeathTest, AFailingStepEndsTheProcessBeforeTheNextOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* failing : {"colour pool", "paths"}) {
        // The failing step is itself announced, and the anchored pattern allows no step after it.
        EXPECT_EXIT(
            {
                kel_library_testing::observe_steps(print);
                kel_library_testing::fail_step(failing);
                kel_library_init(argv);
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
    EXPECT_EXIT(kel_library_init(no_program), ::testing::ExitedWithCode(255), "");
}
