// The start-up steps without windows: the data folder of "param.txt" and
// the defaults of the preferences.
#include "app/frame/startup.h"
#include "app/frame/window_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "geometry/screen/file_tool.h"
#include "tests/support/scratch_folder.h"

namespace {

// Kept outside the function because environment_of is a plain function and can carry no state. The
// pointer it returns is valid only until this string changes.
std::string variable_value;

// Null stands for a variable that is not set; an emptied variable_value still gives an empty text,
// not null.
const char* environment_of(const char* name) {
    if (std::strcmp(name, "DATAROOT") == 0) return variable_value.c_str();
    return nullptr;
}

TEST(ParamFolder, FirstLineNamesTheDataFolder) {
    scratch_folder folder;
    std::filesystem::create_directories(folder / "root/maps");
    // A folder with the variable's bare name, needed for the last case with a relative name below.
    std::filesystem::create_directories(folder / "DATAROOT/maps");
    variable_value = folder / "root";
    struct row {
        const char* content;
        std::string expected;
    };
    // An empty result covers an empty file, an empty first line and a folder that does not exist,
    // so a caller cannot tell them apart.
    const row rows[] = {
        {"%DATAROOT%\\maps\r\nsecond line\n", folder / "root/maps"},  // CR LF, a variable, Windows separators
        {"%DATAROOT%/maps  \t\n", folder / "root/maps"},              // trailing blanks
        {"%DATAROOT%/maps", folder / "root/maps"},                    // no line end at all
        {"%UNSETVAR%/maps\n", ""},                                    // the bare name, no such folder
        {"", ""},
        {"\n", ""},
        {"/no/such/folder\n", ""},
    };
    for (const row& r : rows) {
        const std::string file = folder.write("param.txt", r.content);
        EXPECT_EQ(tq_param_folder(file, environment_of), r.expected) << r.content;
    }
    // A missing variable keeps its bare name: a folder of that name counts.
    const std::string relative = folder.write("param.txt", folder.path() + "/%DATAROOT%/maps\n");
    variable_value.clear();
    // Only the percent signs go: "%DATAROOT%/maps" under the scratch folder becomes
    // "DATAROOT/maps" there, which was made above.
    EXPECT_EQ(tq_param_folder(relative, nullptr), folder.path() + "/DATAROOT/maps");
    EXPECT_EQ(tq_param_folder(folder / "missing.txt", environment_of), "");
}

TEST(HelpMap, SixtyTopicsWithTheirPagesByLanguage) {
    kel_owned<kel_path> program = kel_make<kel_path>();
    ASSERT_TRUE(program->set_utf8_text("/opt/ostrel", kel_path::slash_style));
    // The pages are compared as path text below the program folder and the language code; the test
    // creates none of them.
    tq_help_map english(program.get(), "en");
    EXPECT_EQ(english.size(), 60u);
    struct row {
        const char* topic;
        const char* page;
    };
    for (const row& r : {row{"main_graphhelp", "/opt/ostrel/en/doc/tq/docuk/stats.htm#graph"},
                         row{"module1010", "/opt/ostrel/en/doc/tqref/docuk/map.htm"},
                         row{"module104617", "/opt/ostrel/en/doc/tqref/docuk/agaft.htm"}}) {
        const kel_path* page = english.page(r.topic);
        ASSERT_NE(page, nullptr) << r.topic;
        // The map hands out const paths, while get_native_text needs a non-const one, hence the
        // cast.
        EXPECT_EQ(std::string(const_cast<kel_path*>(page)->get_native_text()), r.page);
    }
    // An unknown topic gives null, so callers must check before they use the page.
    EXPECT_EQ(english.page("module103509"), nullptr);
    tq_help_map french(program.get(), "fr");
    ASSERT_NE(french.page("main_beginner"), nullptr);
    // The language changes more than the "en" or "fr" folder: this page lies in "doc", the English
    // ones above in "docuk".
    EXPECT_EQ(std::string(const_cast<kel_path*>(french.page("main_beginner"))->get_native_text()),
              "/opt/ostrel/fr/doc/tq/doc/aide.htm");
}

class DefaultPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        db = kel_make<kel_db>();
        ASSERT_TRUE(db && db->open_file((folder / "prefdb").c_str(), 1));
        prefs = kel_make<kel_prefman>(db.get());
        user = kel_make<kel_path>();
        ASSERT_TRUE(user->set_utf8_text(folder.path().c_str(), kel_path::slash_style));
    }
    // The order matters for the teardown: members are destroyed in reverse, so the preferences go
    // before the store they were given, and the store before the folder holding its file.
    scratch_folder folder;
    kel_owned<kel_db> db;
    kel_owned<kel_prefman> prefs;
    kel_owned<kel_path> user;
};

TEST_F(DefaultPreferences, AbsentKeysGetTheirDefaultsAndStoredOnesSurvive) {
    // Stored before the defaults are written, so that both runs below find these two keys and have
    // to leave them alone.
    ASSERT_TRUE(prefs->set_bool("tq_diagautosave", false));
    ASSERT_TRUE(prefs->set_int("tq_diagdiaghue", 120));
    ASSERT_TRUE(tq_write_default_preferences(prefs.get(), user.get(), 0));
    ASSERT_TRUE(tq_write_default_preferences(prefs.get(), user.get(), 0));  // a later start

    EXPECT_FALSE(prefs->get_bool("tq_diagautosave"));
    EXPECT_EQ(prefs->get_int("tq_diagdiaghue"), 120);
    struct flag {
        const char* tag;
        bool value;
    };
    for (const flag& f :
         {flag{"tq_diagnewempty", false}, flag{"tq_updatecheck", true}, flag{"tq_diagcheckexitlastclose", true},
          flag{"tq_diagexitlastclose", true}, flag{"tq_diagcheckstartupdocs", true}}) {
        EXPECT_EQ(prefs->get_bool(f.tag), f.value) << f.tag;
        // The value alone proves little, since an absent key may read as false too; "found" shows
        // that the default was really stored.
        EXPECT_TRUE(prefs->found) << f.tag;
    }
    for (const char* tag : {"tq_diaglibhue", "tq_diaguserhue"}) EXPECT_EQ(prefs->get_int(tag), 361) << tag;
    (void)prefs->get_date("tq_updatecheckdate");
    // Only the presence of the date is checked, not its value.
    EXPECT_TRUE(prefs->found);
    kel_path* working = prefs->get_path("tq_prefpath");
    ASSERT_TRUE(prefs->found);
    EXPECT_EQ(std::string(working->get_native_text()), folder.path() + "/samples");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "samples")) << "the default working folder is made";
}

// The working folder becomes the process's current folder and the folder
// the file choosers open in, wherever the program was started; a working
// folder that does not exist changes neither.
TEST_F(DefaultPreferences, TheFileChoosersStartInTheWorkingFolder) {
    // The current folder and the choosers' folder belong to the whole process, so both are noted
    // here and put back for the tests that follow.
    const std::filesystem::path started = std::filesystem::current_path();
    kel_owned<kel_path> before(kel_file_tool_get_folder());
    ASSERT_TRUE(before);
    const std::string before_text = before->get_native_text();

    // This must come first: it stores the working folder under "tq_prefpath" and creates it, and
    // the next call enters it.
    ASSERT_TRUE(tq_write_default_preferences(prefs.get(), user.get(), 0));
    tq_enter_working_folder(prefs.get());
    const std::filesystem::path entered = std::filesystem::current_path();
    kel_owned<kel_path> chooser(kel_file_tool_get_folder());
    ASSERT_TRUE(chooser);
    const std::string chooser_text = chooser->get_native_text();

    kel_owned<kel_path> missing = kel_make<kel_path>();
    // "gone" is never created, so the second call meets a stored folder that does not exist.
    ASSERT_TRUE(missing->set_utf8_text((folder / "gone").c_str(), kel_path::slash_style));
    ASSERT_TRUE(prefs->set_path("tq_prefpath", missing.get()));
    tq_enter_working_folder(prefs.get());
    kel_owned<kel_path> kept(kel_file_tool_get_folder());
    const std::string kept_text = kept ? kept->get_native_text() : "";

    // The results are already copied, so both folders are put back before the comparisons, and the
    // scratch folder is no longer the current one when it is removed.
    std::filesystem::current_path(started);
    ASSERT_TRUE(kel_file_tool_set_folder(before.get()));
    EXPECT_EQ(entered, std::filesystem::path(folder / "samples"));
    EXPECT_EQ(chooser_text, folder / "samples");
    EXPECT_EQ(kept_text, folder / "samples");
}

}  // namespace

namespace {

TEST(WindowGeometry, TextRoundTripsAndBadItemsKeepTheWindowsValues) {
    const tq_window_geometry window{10, 20, 800, 600, false};
    EXPECT_EQ(window.format(), "posx=10,posy=20,width=800,height=600,max=0");
    struct row {
        const char* text;
        tq_window_geometry expected;
    };
    // Each row is read over the same 10, 20, 800, 600. In the third, "abc", "12px" and the empty
    // width keep 10, 20 and 800, while "+50" counts as a number and sets the height to 50. Unknown
    // names and items without "=" are passed over.
    const row rows[] = {
        {"posx=-5,posy=7,width=640,height=480,max=1", {-5, 7, 640, 480, true}},
        {"max=1,width=300", {10, 20, 300, 600, true}},                       // any order, items missing
        {"posx=abc,posy=12px,width=,height=+50", {10, 20, 800, 50, false}},  // not numbers
        {"max=yes,other=3,posy", {10, 20, 800, 600, false}},                 // max only for "1"
        {"", {10, 20, 800, 600, false}},
    };
    for (const row& r : rows) {
        // read_over returns a new geometry and leaves "window" as it is, so no row affects the
        // next.
        const tq_window_geometry read = window.read_over(r.text);
        EXPECT_EQ(read.format(), r.expected.format()) << r.text;
    }
}

}  // namespace
