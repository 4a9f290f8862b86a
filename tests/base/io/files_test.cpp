/*
 * Checks the kel_fs functions, which work on plain path strings, and then the same services
 * offered through kel_path objects. Tests that touch the disk work in a scratch folder and confirm
 * results by reading files back or listing folders. The process-wide folder settings follow a
 * fixed order: initialise, query or replace, then clean up, after which the queries give empty or
 * null results. The current directory is also shared by the whole process, so tests that change it
 * put it back. Returned kel_path objects and directory listings are released by the tests, while
 * the font folder table is not.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>

#include "base/containers/hash_table.h"
#include "base/containers/table.h"
#include "base/containers/typed_array.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/system/date.h"
#include "base/text/string.h"
#include "tests/support/scratch_folder.h"

namespace {

// Directory order is unspecified, so the names are sorted before a comparison.
std::vector<std::string> names_of(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(kel_fs::last_component(p));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Files, ListingKeepsWhatTheFilterAsksFor) {
    scratch_folder t;
    t.write("a.txt", "a");
    ASSERT_TRUE(kel_fs::create_directories(t / "sub"));
    struct {
        std::uint8_t filter;
        // The filter is a pair of bits: 1 keeps folders, 2 keeps files, 3 keeps both. 0 is still a
        // successful listing, with nothing in it.
        std::vector<std::string> expected;
    } cases[] = {{3, {"a.txt", "sub"}}, {2, {"a.txt"}}, {1, {"sub"}}, {0, {}}};
    for (const auto& c : cases) {
        auto listing = kel_fs::list_directory(t.path(), c.filter);
        ASSERT_TRUE(listing) << int(c.filter);
        EXPECT_EQ(names_of(*listing), c.expected) << int(c.filter);
        for (const auto& p : *listing) EXPECT_EQ(kel_fs::parent_of(p), t.path());
    }
    // Relative paths, files and missing folders give no listing.
    std::string cwd = *kel_fs::current_directory();
    // From inside the scratch folder the name "sub" does exist, so the refusal that follows is due
    // to the path being relative and not to a missing folder.
    ASSERT_TRUE(kel_fs::change_directory(t.path()));
    EXPECT_FALSE(kel_fs::list_directory("sub", 3));
    ASSERT_TRUE(kel_fs::change_directory(cwd));
    EXPECT_FALSE(kel_fs::list_directory(t / "a.txt", 3));
    EXPECT_FALSE(kel_fs::list_directory(t / "missing", 3));
    auto empty = kel_fs::list_directory(t / "sub", 3);
    // An empty folder gives a listing without entries, which callers can tell from the failed
    // result of the cases above.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Files, CreateDirectoriesMakesEveryMissingParent) {
    scratch_folder t;
    ASSERT_TRUE(kel_fs::create_directories(t / "a"));
    EXPECT_TRUE(kel_fs::create_directories(t / "a/b/c"));
    EXPECT_TRUE(kel_fs::is_directory(t / "a/b"));
    EXPECT_TRUE(kel_fs::is_directory(t / "a/b/c"));
    EXPECT_TRUE(kel_fs::create_directories(t / "a/b/c"));  // already there
    t.write("file", "x");
    // A regular file in the middle of the path cannot become a parent, so the call fails.
    EXPECT_FALSE(kel_fs::create_directories(t / "file/below"));
    EXPECT_FALSE(kel_fs::create_directories(""));
}

TEST(Files, CopyReplacesTheDestinationAndRefusesFoldersAndItself) {
    scratch_folder t;
    std::string big(250001, 'q');  // more than two copy blocks
    // A zero byte at the start would make a copy that treats the data as text stop at once.
    big[0] = '\0';
    std::string from = t.write("from.bin", big);
    std::string to = t.write("to.bin", "old content that is longer than nothing");
    ASSERT_TRUE(kel_fs::copy_file(from, to));
    EXPECT_EQ(read_bytes(to), big);
    EXPECT_FALSE(kel_fs::copy_file(t.path(), t / "dir-copy"));
    EXPECT_FALSE(kel_fs::copy_file(t / "missing", t / "x"));
    // Missing parents of the destination are not created by a copy.
    EXPECT_FALSE(kel_fs::copy_file(from, t / "no/such/folder/x"));

    // Onto itself, by the same name, a hard link, a symbolic link or a
    // name with a detour: refused, content kept.
    ASSERT_EQ(::link(from.c_str(), (t / "hard").c_str()), 0);
    ASSERT_EQ(::symlink(from.c_str(), (t / "soft").c_str()), 0);
    // The folder must exist for the detour through "d/.." to resolve.
    ASSERT_TRUE(kel_fs::create_directories(t / "d"));
    for (const std::string& same : {from, t / "hard", t / "soft", t / "d/../from.bin"}) {
        EXPECT_FALSE(kel_fs::copy_file(from, same)) << same;
        EXPECT_EQ(read_bytes(from), big) << same;
    }
}

// A copy that cannot be finished (here the file-size limit stops it, as a
// full disk would) leaves the old destination as it was and no stray file.
TEST(Files, AFailedCopyKeepsTheOldDestination) {
    scratch_folder t;
    std::string from = t.write("from.bin", std::string(300000, 'n'));
    std::string to = t.write("to.bin", "the old destination");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Half the size of the source, so the copy gets under way before it is stopped.
    small.rlim_cur = 150000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool copied = kel_fs::copy_file(from, to);
    // Lifted before any expectation runs, since the limit holds for the whole process.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(copied);
    std::string kept = read_bytes(to);
    EXPECT_TRUE(kept == "the old destination") << kept.size() << " bytes";
    auto listing = kel_fs::list_directory(t.path(), kel_fs::list_all);
    ASSERT_TRUE(listing);
    // Just the two known names may remain, so a partly written helper file would be noticed here.
    EXPECT_EQ(names_of(*listing), (std::vector<std::string>{"from.bin", "to.bin"}));
}

TEST(Files, RemoveDeletesFilesAndEmptyFoldersOnly) {
    scratch_folder t;
    std::string f = t.write("sub/f.txt", "x");
    // Folders are not removed recursively: the file inside has to go first, after which the same
    // call succeeds.
    EXPECT_FALSE(kel_fs::remove(t / "sub"));  // not empty
    EXPECT_TRUE(kel_fs::remove(f));
    EXPECT_FALSE(kel_fs::is_file(f));
    EXPECT_TRUE(kel_fs::remove(t / "sub"));
    EXPECT_FALSE(kel_fs::is_directory(t / "sub"));
    EXPECT_FALSE(kel_fs::remove(t / "missing"));
    // Relative and empty paths: nothing done, reported as success.
    EXPECT_TRUE(kel_fs::remove("relative.txt"));
    EXPECT_TRUE(kel_fs::remove(""));
}

TEST(Files, TimesAndSizes) {
    scratch_folder t;
    std::string f = t.write("f.txt", "12345");
    std::uint64_t size = 0;
    EXPECT_TRUE(kel_fs::get_file_size(f, &size));
    EXPECT_EQ(size, 5u);
    // A size is given for regular files; a folder is refused.
    EXPECT_FALSE(kel_fs::get_file_size(t.path(), &size));

    EXPECT_TRUE(kel_fs::set_modification_time(f, 1'000'000'000));
    std::int64_t seconds = 0;
    EXPECT_TRUE(kel_fs::get_modification_time(f, &seconds));
    EXPECT_EQ(seconds, 1'000'000'000);
    struct stat info;
    ASSERT_EQ(::stat(f.c_str(), &info), 0);
    EXPECT_EQ(info.st_atime, 1'000'000'000);  // access time too
    // Times before 1970 are refused, and so is setting the time of a folder.
    EXPECT_FALSE(kel_fs::set_modification_time(f, -1));
    EXPECT_FALSE(kel_fs::set_modification_time(t.path(), 5));
    EXPECT_FALSE(kel_fs::get_modification_time(t / "missing", &seconds));
}

TEST(Files, ChangingFolders) {
    scratch_folder t;
    ASSERT_TRUE(kel_fs::create_directories(t / "a/b"));
    // Kept so that the last line can return there; otherwise the process would be left in a
    // scratch folder that goes away with the test.
    std::string cwd = *kel_fs::current_directory();
    EXPECT_FALSE(kel_fs::change_directory("a"));
    EXPECT_TRUE(kel_fs::change_directory(t / "a/b"));
    std::string here = *kel_fs::current_directory();
    EXPECT_EQ(kel_fs::last_component(here), "b");
    // The target is the parent of the path passed in, so from ".../a/b" the process ends up in
    // "a". A bare name such as "b" has no parent part and is refused.
    EXPECT_TRUE(kel_fs::change_to_parent_directory(here));
    EXPECT_EQ(kel_fs::last_component(*kel_fs::current_directory()), "a");
    EXPECT_FALSE(kel_fs::change_to_parent_directory("b"));
    EXPECT_TRUE(kel_fs::change_directory(cwd));
}

TEST(Files, PathPieces) {
    // A trailing slash does not count as a component. The root and a bare name both give an empty
    // string, so a walk upwards ends there: "/a/b", "/a", "/", "".
    EXPECT_EQ(kel_fs::parent_of("/a/b"), "/a");
    EXPECT_EQ(kel_fs::parent_of("/a/b/"), "/a");
    EXPECT_EQ(kel_fs::parent_of("/a"), "/");
    EXPECT_EQ(kel_fs::parent_of("/"), "");
    EXPECT_EQ(kel_fs::parent_of("a"), "");
    EXPECT_EQ(kel_fs::last_component("/a/b.txt"), "b.txt");
    // A slash is inserted just when the first part does not already end with one.
    EXPECT_EQ(kel_fs::join("/a/", "b"), "/a/b");
    EXPECT_EQ(kel_fs::join("/a", "b"), "/a/b");
}

namespace {
// The lookup is a plain function that receives nothing but a name, so the map it searches is
// reached through this pointer. A test sets it before the first lookup and resets it before its
// local map is gone.
std::map<std::string, std::string>* fake_env = nullptr;
const char* read_fake_env(const char* name) {
    auto it = fake_env->find(name);
    // Like getenv, returns null for an unknown name. Otherwise the pointer refers to the text
    // inside the map and is valid until that entry changes.
    return it == fake_env->end() ? nullptr : it->second.c_str();
}
}  // namespace

TEST(Files, UserFoldersComeFromTheXdgSettings) {
    scratch_folder t;
    ASSERT_TRUE(kel_fs::create_directories(t / "home/.config"));
    ASSERT_TRUE(kel_fs::create_directories(t / "home/Desktop"));
    t.write("home/.config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n");
    std::map<std::string, std::string> env{{"HOME", t / "home"}};
    fake_env = &env;
    // user-dirs.dirs, then the usual folder when it exists, then home.
    EXPECT_EQ(kel_fs::find_xdg_folder("XDG_DOCUMENTS_DIR", "Documents", read_fake_env), t / "home/Mes documents");
    EXPECT_EQ(kel_fs::find_xdg_folder("XDG_DESKTOP_DIR", "Desktop", read_fake_env), t / "home/Desktop");
    EXPECT_EQ(kel_fs::find_xdg_folder("XDG_MUSIC_DIR", "Music", read_fake_env), t / "home");
    // The environment variable wins.
    env["XDG_DOCUMENTS_DIR"] = "/srv/docs";
    EXPECT_EQ(kel_fs::find_xdg_folder("XDG_DOCUMENTS_DIR", "Documents", read_fake_env), "/srv/docs");
    // With no HOME there is neither a settings file to find nor a home to fall back on, so the
    // result is empty.
    env.clear();
    EXPECT_EQ(kel_fs::find_xdg_folder("XDG_DOCUMENTS_DIR", "Documents", read_fake_env), "");
    fake_env = nullptr;
}

TEST(Files, FontFoldersExistAndDoNotNest) {
    // An empty environment keeps the result independent of the variables of the account that runs
    // the test.
    std::map<std::string, std::string> env;
    fake_env = &env;
    auto folders = kel_fs::find_font_folders(read_fake_env);
    fake_env = nullptr;
    ASSERT_FALSE(folders.empty());
    for (const auto& f : folders) {
        EXPECT_TRUE(kel_fs::is_directory(f)) << f;
        for (const auto& o : folders)
            if (&o != &f) {
                // rfind with position 0 can match only at the start, so 0 means that f begins with
                // o. The added slash keeps "/fonts2" from counting as inside "/fonts".
                EXPECT_NE(f.rfind(o + "/", 0), 0u) << f << " inside " << o;
            }
    }
    // The system fonts are reachable from one of them.
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [](const std::string& f) {
        // The test is turned round here: the folder found must be a prefix of the known path. This
        // compares texts and does not need that path to exist.
        return std::string("/usr/share/fonts/truetype/liberation").rfind(f, 0) == 0;
    }));
}

TEST(Files, StartUpFindsTheProgramAndTheUserFolders) {
    // The argument names a program that is not the one running. The results must match
    // /proc/self/exe instead, so the argument does not decide the folder.
    ASSERT_TRUE(kel_fs::init_folders("/opt/elsewhere/prog"));
    char exe[4096];
    // readlink does not add a terminating zero, so the string below is built from the returned
    // count.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string self(exe, static_cast<std::size_t>(n));
    EXPECT_EQ(kel_fs::program_folder(), kel_fs::parent_of(self));
    EXPECT_EQ(kel_fs::program_file_name(), kel_fs::last_component(self));
    // Until one is set, the user folder is the program folder.
    EXPECT_EQ(kel_fs::user_folder(), kel_fs::program_folder());
    EXPECT_FALSE(kel_fs::documents_folder().empty());
    EXPECT_FALSE(kel_fs::cache_folder().empty());
    EXPECT_FALSE(kel_fs::desktop_folder().empty());
    {
        // The lock is held while the shared font list is looked at.
        std::lock_guard<std::recursive_mutex> hold(kel_fs::font_folders_mutex());
        EXPECT_FALSE(kel_fs::font_folders().empty());
    }
    kel_fs::set_user_folder("/data/ostrel");
    EXPECT_EQ(kel_fs::user_folder(), "/data/ostrel");
    kel_fs::cleanup_folders();
    EXPECT_EQ(kel_fs::program_folder(), "");
    // A null program name is refused; the clean-up is still called afterwards.
    EXPECT_FALSE(kel_fs::init_folders(nullptr));
    kel_fs::cleanup_folders();
}

// ------------------------------------------------------------ on kel_path

namespace {

// A path that cannot be set is reported together with its text, and the caller owns the object
// returned.
kel_owned<kel_path> path_of(const std::string& text) {
    auto p = kel_make<kel_path>();
    EXPECT_TRUE(p->set_native_text(text.c_str())) << text;
    return p;
}

// Tables count from 1, so the loop runs up to and including count(). The paths belong to whoever
// asked for the listing and are discarded before the table that leads to them.
void free_listing(kel_table* t) {
    for (std::uint32_t i = 1; i <= t->count(); ++i) kel_object::discard(static_cast<kel_path*>(t->get(i)));
    kel_object::discard(t);
}

}  // namespace

TEST(PathFiles, TestsListingsAndTimes) {
    scratch_folder t;
    t.write("a.txt", "abc");
    EXPECT_TRUE(kel_fs::create_directories(t / "sub"));
    auto folder = path_of(t.path());
    EXPECT_TRUE(folder->is_directory());
    EXPECT_FALSE(folder->is_file());
    auto file = path_of(t / "a.txt");
    EXPECT_TRUE(file->is_file());
    EXPECT_FALSE(kel_make<kel_path>()->is_file());  // no components

    for (std::uint8_t filter : {1, 2, 3}) {
        kel_table* listing = folder->list_directory(filter);
        ASSERT_NE(listing, nullptr);
        std::vector<std::string> names;
        for (std::uint32_t i = 1; i <= listing->count(); ++i)
            names.push_back(kel_fs::last_component(static_cast<kel_path*>(listing->get(i))->get_native_text()));
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = filter == 1   ? std::vector<std::string>{"sub"}
                                            : filter == 2 ? std::vector<std::string>{"a.txt"}
                                                          : std::vector<std::string>{"a.txt", "sub"};
        EXPECT_EQ(names, expected) << int(filter);
        free_listing(listing);
    }
    auto relative = kel_make<kel_path>();
    ASSERT_TRUE(relative->set_utf8_text("sub", kel_path::slash_style));
    EXPECT_TRUE(relative->is_relative());
    EXPECT_EQ(relative->list_directory(3), nullptr);
    // As with the string function, removing a relative path does nothing and reports success.
    EXPECT_TRUE(relative->remove());  // nothing done

    std::uint64_t size = 0;
    EXPECT_TRUE(file->get_file_size(&size));
    EXPECT_EQ(size, 3u);
    kel_date date;
    // The date object carries the seconds both ways, so the value read back must equal the one
    // set.
    date.set_time(1'600'000'000);
    EXPECT_TRUE(file->set_modification_time(&date));
    kel_date back;
    EXPECT_TRUE(file->get_modification_time(&back));
    EXPECT_EQ(back.get_time(), 1'600'000'000u);

    auto copy = path_of(t / "sub/copy.txt");
    EXPECT_TRUE(file->copy_file_to(copy.get()));
    EXPECT_EQ(read_bytes(t / "sub/copy.txt"), "abc");
    // The refusal to copy a file onto itself holds for path objects too, and the content is read
    // again to prove it.
    EXPECT_FALSE(file->copy_file_to(file.get()));
    EXPECT_EQ(read_bytes(t / "a.txt"), "abc");
    EXPECT_TRUE(copy->remove());
    auto deep = path_of(t / "x/y/z");
    EXPECT_TRUE(deep->create_directories());
    EXPECT_TRUE(kel_fs::is_directory(t / "x/y/z"));
}

TEST(PathFiles, ZipWithANameTableAndExcludedSuffixes) {
    scratch_folder t;
    t.write("base/maps/a.vxf", "a");
    t.write("base/maps/old.bak", "x");
    t.write("base/other/b.vxf", "b");
    t.write("base/c.txt", "c");
    kel_hash_table names;
    kel_string maps("maps", kel_charset_win);
    // The table is used as a set of names, and the value stored is merely an address that is not
    // null.
    static int present = 1;
    ASSERT_TRUE(names.insert_object_key(&maps, &present));
    kel_array suffixes;
    // Written in capitals while the file ends in ".bak": the suffix is matched without regard to
    // case.
    kel_string bak(".BAK", kel_charset_win);
    ASSERT_TRUE(suffixes.set_string_copy(1, &bak));
    auto base = path_of(t / "base");
    auto archive = path_of(t / "out.zip");
    std::string message;
    ASSERT_TRUE(base->zip_to(archive.get(), true, true, &names, &suffixes, &message)) << message;
    auto destination = path_of(t / "out");
    ASSERT_TRUE(archive->unzip_to(destination.get(), &message)) << message;
    // The entries are stored relative to the base folder, so "maps" appears directly below the
    // destination. Of the top-level names only "maps" is in the table; "other" and "c.txt" are
    // left out, and not even an empty "other" folder is made.
    EXPECT_TRUE(kel_fs::is_file(t / "out/maps/a.vxf"));
    EXPECT_FALSE(kel_fs::is_file(t / "out/maps/old.bak"));
    EXPECT_FALSE(kel_fs::is_directory(t / "out/other"));
    EXPECT_FALSE(kel_fs::is_file(t / "out/c.txt"));
}

TEST(PathFiles, ProcessFoldersAsPaths) {
    ASSERT_TRUE(kel_path_init("/opt/ostrel/ostrel"));
    kel_path* program = kel_get_program_folder();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(std::string(program->get_native_text()), kel_fs::program_folder());
    kel_path* user = kel_get_user_folder();
    ASSERT_NE(user, nullptr);
    // Before any user folder is set, the two getters return separate objects with equal paths;
    // both are discarded at the end.
    EXPECT_TRUE(user->equals(program));
    auto data = path_of("/srv/ostrel-data");
    kel_set_user_folder(data.get());
    // Fetched again, because the new setting is seen through a new object. The path passed to the
    // setter is still owned by this test.
    kel_path* user2 = kel_get_user_folder();
    EXPECT_STREQ(user2->get_native_text(), "/srv/ostrel-data");
    for (kel_path* p : {kel_get_documents_folder(), kel_get_internet_cache_folder(), kel_get_desktop_folder(),
                        kel_get_current_directory()}) {
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->is_relative());
        // These getters hand over a new path that the caller must discard.
        kel_object::discard(p);
    }
    kel_table* fonts = kel_get_font_folders();
    ASSERT_NE(fonts, nullptr);
    // The font table is shared and has its own mutex, so counting and reading an entry are done
    // under one lock.
    EXPECT_TRUE(fonts->has_mutex());
    fonts->lock();
    ASSERT_GT(fonts->count(), 0u);
    EXPECT_TRUE(static_cast<kel_path*>(fonts->get(1))->is_directory());
    fonts->unlock();
    kel_fs::set_font_folders({"/usr/share/fonts/truetype"});
    // The pointer obtained earlier shows the new count, so replacing the folders updates the same
    // table and not a copy.
    EXPECT_EQ(fonts->count(), 1u);
    for (kel_path* p : {program, user, user2}) kel_object::discard(p);
    // After this the font table is no longer available from its getter, and the old pointer is not
    // used again.
    kel_path_cleanup();
    EXPECT_EQ(kel_get_font_folders(), nullptr);
}
