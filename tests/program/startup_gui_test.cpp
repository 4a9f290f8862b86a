// The program as a user starts it: a fresh home folder, the first start
// makes the data folder and "prefdb" and stays up with its frame; a second
// start of the same user ends by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/io/zip.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/system/object.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using program_test::started_program;

namespace {

// The version row of the preferences database once it can be read; 0 when
// none came within the time.
std::int32_t wait_for_prefdb_version(const std::string& file, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(file)) {
            kel_owned<kel_db> db = kel_make<kel_db>();
            std::int32_t version = 0;
            if (db && db->open_file(file.c_str(), 0) && kel_db_read_version(db.get(), &version) && version != 0)
                return version;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

TEST(ProgramStartup, FirstStartMakesPrefdbAndSecondStartEndsByItself) {
    scratch_folder home;
    started_program first(home);
    const std::string prefdb = home / "venmark/tq_5.6/prefdb";
    EXPECT_EQ(wait_for_prefdb_version(prefdb, std::chrono::seconds(60)), 1);
    EXPECT_FALSE(first.ended_within(std::chrono::seconds(2))) << "the first instance stays up with its frame";

    {
        kel_owned<kel_db> db = kel_make<kel_db>();
        ASSERT_TRUE(db && db->open_file(prefdb.c_str(), 0));
        kel_owned<kel_prefman> prefs = kel_make<kel_prefman>(db.get());
        EXPECT_TRUE(prefs->get_bool("tq_diagautosave"));
        EXPECT_TRUE(prefs->found) << "the defaults are written on the first start";
        EXPECT_EQ(prefs->get_int("tq_diagdiaghue"), 361);
    }

    started_program second(home);
    EXPECT_TRUE(second.ended_within(std::chrono::seconds(60))) << "a second instance of the user ends by itself";
    EXPECT_FALSE(first.ended_within(std::chrono::milliseconds(200)));
}

TEST(ProgramStartup, DamagedPrefdbIsMovedAsideAndMadeAgain) {
    scratch_folder home;
    const std::string prefdb = home.write("venmark/tq_5.6/prefdb", "this is no database at all, just text\n");
    started_program program(home);
    EXPECT_EQ(wait_for_prefdb_version(prefdb, std::chrono::seconds(60)), 1);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home / "venmark/tq_5.6"))
        if (entry.path().filename().string().rfind("prefdb.bad-", 0) == 0) ++kept;
    EXPECT_EQ(kept, 1) << "the damaged file is kept aside";
}

}  // namespace

namespace {

// A "prefdb" that can be neither opened nor made (a folder stands in its
// place): the start says so, opens no frame and ends with a failure.
TEST(ProgramStartup, PreferencesNeitherOpenedNorMadeEndTheStartWithAMessage) {
    scratch_folder home;
    std::filesystem::create_directories(home / "venmark/tq_5.6/prefdb");
    started_program program(home);
    ASSERT_TRUE(program_test::came_true([&] { return !program_test::windows_of(program.pid()).empty(); },
                                        std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(program_test::windows_named("^Ostrel : ").empty()) << "no frame";
    for (const std::string& id : program_test::windows_of(program.pid())) {
        program_test::xdotool("windowfocus --sync " + id);
        program_test::xdotool("key Return");
    }
    ASSERT_TRUE(program.ended_within(std::chrono::seconds(30)));
    EXPECT_NE(program.exit_status(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home / "venmark/tq_5.6/prefdb")) << "nothing of the user's is removed";
}

}  // namespace

namespace {

// The built program installed in a folder of its own (a hard link, or a
// copy where the folders lie on different file systems), so that a
// "mapdb.zip" can lie beside it; empty when it could not be placed.
std::string installed_program(const scratch_folder& folder) {
    const std::string program = folder / "ostrel";
    std::error_code error;
    std::filesystem::create_hard_link(OSTREL_PROGRAM, program, error);
    if (error) std::filesystem::copy_file(OSTREL_PROGRAM, program, error);
    return error ? std::string() : program;
}

// First-run data: "mapdb.zip" beside the program is unpacked into the user
// data folder while that has no "symbols" folder. An archive with names
// that climb out of the folder ("../x") or are absolute ("/abs") is
// refused whole (not even its harmless first entry is written), and the
// program starts all the same.
TEST(ProgramStartup, FirstRunDataIsUnpackedOnlyWithoutSymbolsAndNeverOutsideTheDataFolder) {
    scratch_folder install;
    const std::string program = installed_program(install);
    ASSERT_FALSE(program.empty());
    scratch_folder tree;
    tree.write("symbols/readme.txt", "symbols\n");
    tree.write("first_run.txt", "first run\n");
    const std::string clean = install / "clean.zip";
    ASSERT_TRUE(kel_zip::zip_folder(tree.path(), clean, true, true));

    const struct {
        const char* what;
        std::string archive;
        bool symbols_before;  // the user data folder already has "symbols"
        bool unpacked;
    } rows[] = {
        {"first start", clean, false, true},
        {"symbols already there", clean, true, false},
        {"climbing and absolute names", ostrel_test::fixture_file("zip/climb_and_absolute.zip"), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::copy_file(row.archive, install / "mapdb.zip",
                                   std::filesystem::copy_options::overwrite_existing);
        scratch_folder home;
        const std::string data = home / "venmark/tq_5.6";
        if (row.symbols_before) std::filesystem::create_directories(data + "/symbols");
        started_program started(home, {}, program);
        // The preferences come after the first-run data: once they can be
        // read, the unpacking is over.
        EXPECT_EQ(wait_for_prefdb_version(data + "/prefdb", std::chrono::seconds(60)), 1);
        EXPECT_TRUE(program_test::came_true([] { return !program_test::windows_named("^Ostrel : ").empty(); },
                                            std::chrono::seconds(60)))
            << "the frame comes up";
        EXPECT_EQ(std::filesystem::exists(data + "/symbols/readme.txt"), row.unpacked);
        EXPECT_EQ(std::filesystem::exists(data + "/first_run.txt"), row.unpacked);
        EXPECT_FALSE(std::filesystem::exists(data + "/ok.txt")) << "a refused archive writes nothing";
        EXPECT_FALSE(std::filesystem::exists(home / "venmark/x")) << "nothing above the data folder";
        EXPECT_FALSE(std::filesystem::exists("/abs")) << "nothing at an absolute name";
        started.end(SIGTERM);
    }
}

}  // namespace

// A map given on the command line opens during the start with its column
// wizard. The splash screen closes itself at the first key the wizard
// gets; the start then goes on to the frame and the program stays up.
TEST(ProgramStartup, AMapOnTheCommandLineOpensThroughItsColumnWizard) {
    using program_test::came_true;
    using program_test::windows_named;
    using program_test::xdotool;
    scratch_folder home;
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/world110") + ext),
                                   home / (std::string("world110") + ext));
    started_program program(home, {home / "world110.shp"});
    ASSERT_TRUE(came_true([] { return !windows_named("^Columns choice$").empty(); }, std::chrono::seconds(90)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    xdotool("windowfocus --sync " + windows_named("^Columns choice$").front());
    xdotool("key alt+n");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    xdotool("key alt+f");
    EXPECT_TRUE(came_true([] { return windows_named("^Columns choice$").empty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(came_true([] { return !windows_named("^Ostrel").empty(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(program.ended_within(std::chrono::seconds(3))) << "the program ended during its start";
}

// A document opened on the command line by a relative name, from a folder
// that holds it with its map and table but is not the working folder, in
// which the document's relative file names are looked for: the document
// opens (the name taken in the folder the program was started in), its
// modules fail for want of the map, and one box says so over the frame;
// its Yes shows the error report. The document file is left as it was.
TEST(ProgramStartup, ADocumentWhoseFilesAreNotInTheWorkingFolderOpensAndSaysItsModulesFailed) {
    using program_test::came_true;
    using program_test::windows_named;
    using program_test::windows_of;
    using program_test::xdotool;
    scratch_folder home;
    const std::string folder = home / "maps";
    std::filesystem::create_directories(folder);
    const std::string fixture = ostrel_test::fixture_path("program/nc_road.tq");
    std::filesystem::copy_file(fixture, folder + "/nc_road.tq");
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/nc") + ext), folder + "/nc" + ext);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/area/nc_births.txt"), folder + "/nc_births.txt");
    started_program program(home, {"nc_road.tq"}, OSTREL_PROGRAM, folder);
    ASSERT_TRUE(came_true([] { return !windows_named("^Message$").empty(); }, std::chrono::seconds(90)))
        << "the failures are said";
    EXPECT_TRUE(
        came_true([] { return !windows_named("^Ostrel : .*maps/nc_road.tq$").empty(); }, std::chrono::seconds(30)))
        << "the document is open behind the box";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(windows_named("^Message$").size(), 1u) << "one box for the whole cascade";
    const std::size_t before = windows_of(program.pid()).size();
    xdotool("windowfocus --sync " + windows_named("^Message$").front());
    xdotool("key Return");  // Yes, the default
    EXPECT_TRUE(came_true([] { return windows_named("^Message$").empty(); }, std::chrono::seconds(30)));
    // The report stands in the box's place, and nothing else is asked.
    EXPECT_TRUE(came_true([&] { return windows_of(program.pid()).size() == before; }, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(windows_named("^Message$").empty());
    EXPECT_FALSE(windows_named("^Ostrel : .*maps/nc_road.tq$").empty());
    EXPECT_FALSE(program.ended_within(std::chrono::milliseconds(200)));
    if (const char* shots = std::getenv("OSTREL_SHOTS"))
        (void)std::system(("import -window root '" + std::string(shots) + "/failed_modules_report.png'").c_str());
    program.end(SIGTERM);
    std::ifstream kept(folder + "/nc_road.tq", std::ios::binary), original(fixture, std::ios::binary);
    const std::string kept_text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    const std::string original_text((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept_text, original_text) << "the document is not rewritten";
}
