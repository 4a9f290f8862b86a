/*
 * Drives zip_folder and unzip against real folders on disk and checks the outcome with the kel_fs
 * helpers, plain POSIX calls and, where installed, the unzip and zipinfo tools. The usual path is
 * to build a tree in a scratch_folder, pack it, unpack the archive into another folder of the same
 * scratch space and compare the files; archives with unusual entry names are read ready-made from
 * the fixtures folder. Two flags of zip_folder steer the tests: the third argument chooses between
 * a new archive and adding to one, the fourth whether subfolders are entered. Tests that expect a
 * failure also look at what is left on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/io/files.h"
#include "base/io/zip.h"
#include "tests/support/command_output.h"
#include "tests/support/scratch_folder.h"

namespace {

const std::string fixtures = std::string(OSTREL_FIXTURES) + "/zip";

// Seconds of a local date, as the archive stores local times.
std::int64_t local_time(int year, int month, int day, int hour, int minute, int second) {
    // The braces zero the fields that are not set below. tm_year counts from 1900 and tm_mon from
    // 0, so 4 March 2021 is passed on as year 121, month 2.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applied on that date; a fixed
    // 0 would move summer dates by an hour where it did.
    t.tm_isdst = -1;
    return mktime(&t);
}

bool have_tool(const char* name) {
    // The shell's own lookup gives exit status 0 when the tool is on the path. The name goes into
    // the command unquoted, so it has to be a plain word.
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A tree: x.txt, sub/y.txt, sub/deeper/z.bin, an empty folder, dated.
void make_tree(const scratch_folder& t) {
    t.write("tree/x.txt", "hello\n");
    t.write("tree/sub/y.txt", std::string(5000, 'y'));
    std::string z;
    // The bytes run 0, 7, 14 up to 245 and then 1 (36 * 7 = 252, less 251), so every value from 0
    // to 250 comes up, including zero bytes and bytes above 127. A text-mode or string-terminated
    // copy would not survive this.
    for (int i = 0; i < 300000; ++i) z += static_cast<char>(i * 7 % 251);
    t.write("tree/sub/deeper/z.bin", z);
    EXPECT_TRUE(kel_fs::create_directories(t / "tree/empty"));
    // The dates are set after the writes, since writing a file renews its date. All the seconds
    // are even because a zip entry counts them in steps of two; an odd second would not come back
    // equal.
    EXPECT_TRUE(kel_fs::set_modification_time(t / "tree/x.txt", local_time(2021, 3, 4, 5, 6, 8)));
    EXPECT_TRUE(kel_fs::set_modification_time(t / "tree/sub/y.txt", local_time(2019, 12, 31, 23, 58, 0)));
    EXPECT_TRUE(kel_fs::set_modification_time(t / "tree/sub/deeper/z.bin", local_time(2024, 2, 29, 12, 0, 2)));
}

}  // namespace

TEST(Zip, ArchiveLayoutPassesTheUnzipTools) {
    // The skip returns from the test, so nothing below runs without both tools.
    if (!have_tool("unzip") || !have_tool("zipinfo")) GTEST_SKIP() << "unzip/zipinfo missing";
    scratch_folder t;
    make_tree(t);
    std::string archive = t / "tree.zip";
    std::string message;
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", archive, true, true, {}, {}, &message)) << message;
    std::string test = ostrel_test::command_output("unzip -t '" + archive + "'");
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    // Name, method, local date and time; a folder's own files first, no
    // folder entries, no leading "/".
    std::string listing =
        ostrel_test::command_output("zipinfo -T '" + archive + "' | awk '$1 ~ /^-/ {print $(NF-1), $(NF-2), $NF}'");
    // The awk filter keeps the lines whose first field starts with "-", which are the files, and
    // drops the header and totals. Each date is one from make_tree in the form of -T: 4 March
    // 2021, 05:06:08 becomes 20210304.050608. defN is deflate, used even for the six bytes of
    // x.txt.
    EXPECT_EQ(listing,
              "20210304.050608 defN x.txt\n"
              "20191231.235800 defN sub/y.txt\n"
              "20240229.120002 defN sub/deeper/z.bin\n");
    // grep -c prints the number of matching lines, so 3 means one match for each of the three
    // entries.
    std::string versions = ostrel_test::command_output(
        "zipinfo -v '" + archive + "' | grep -c 'file system or operating system of origin: *MS-DOS'");
    EXPECT_EQ(versions, "3\n");
    std::string comments =
        ostrel_test::command_output("zipinfo -v '" + archive + "' | grep -c 'There is no file comment.'");
    EXPECT_EQ(comments, "3\n");
}

TEST(Zip, RoundTripRestoresContentAndDates) {
    scratch_folder t;
    make_tree(t);
    std::string archive = t / "tree.zip";
    // The slash at the end of the folder must not change the entry names; the loop below looks for
    // the same relative names as without it.
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree/", archive, true, true));
    std::string message;
    ASSERT_TRUE(kel_zip::unzip(archive, t / "out", &message)) << message;
    for (const char* name : {"x.txt", "sub/y.txt", "sub/deeper/z.bin"}) {
        // The / operator binds tighter than +, so t / "out/" is built first and the name is
        // appended to it. The slash inside the literal is therefore needed.
        EXPECT_EQ(read_bytes(t / "out/" + name), read_bytes(t / "tree/" + name)) << name;
        std::int64_t a = 0, b = 0;
        ASSERT_TRUE(kel_fs::get_modification_time(t / "out/" + name, &a));
        ASSERT_TRUE(kel_fs::get_modification_time(t / "tree/" + name, &b));
        EXPECT_EQ(a, b) << name;
    }
    EXPECT_FALSE(kel_fs::is_directory(t / "out/empty"));  // no trace of empty folders
    // Unzipping again replaces the files.
    t.write("out/x.txt", "changed and longer than before");
    ASSERT_TRUE(kel_zip::unzip(archive, t / "out"));
    // The file on disk was 30 bytes long and the stored one is 6, so an overwrite that did not cut
    // the old content off would leave a tail here.
    EXPECT_EQ(read_bytes(t / "out/x.txt"), "hello\n");
}

TEST(Zip, WithoutRecursionOnlyTheTopFilesAreStored) {
    scratch_folder t;
    make_tree(t);
    // With the last flag false, sub is not entered at all, so neither it nor the deeper folder can
    // appear after unzipping.
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", t / "a.zip", true, false));
    ASSERT_TRUE(kel_zip::unzip(t / "a.zip", t / "out"));
    EXPECT_TRUE(kel_fs::is_file(t / "out/x.txt"));
    EXPECT_FALSE(kel_fs::is_directory(t / "out/sub"));
}

TEST(Zip, EmptyFolderMakesNoArchive) {
    scratch_folder t;
    EXPECT_TRUE(kel_fs::create_directories(t / "empty"));
    // Nothing to store counts as success, yet no file is made. A caller cannot take true as proof
    // that the archive exists; a missing source folder, by contrast, is a failure.
    EXPECT_TRUE(kel_zip::zip_folder(t / "empty", t / "e.zip", true, true));
    EXPECT_FALSE(kel_fs::is_file(t / "e.zip"));
    EXPECT_FALSE(kel_zip::zip_folder(t / "missing", t / "m.zip", true, true));
}

TEST(Zip, NameFilterAndExcludedSuffixes) {
    scratch_folder t;
    t.write("base/maps/a.vxf", "a");
    t.write("base/maps/old.bak", "old");
    t.write("base/maps/deep/old.BaK", "old");
    t.write("base/maps/deep/keep.txt", "k");
    t.write("base/other/b.vxf", "b");
    t.write("base/c.txt", "c");
    // The filter says no to "deep" and "keep.txt", but maps/deep/keep.txt is still expected in the
    // archive. It decides only about names directly in the zipped folder; below an accepted folder
    // everything passes to the suffix check.
    auto only_maps = [](const std::string& name) { return name == "maps"; };
    // Suffixes are compared without regard to case and at every depth: ".BAK" drops both
    // maps/old.bak and maps/deep/old.BaK.
    ASSERT_TRUE(kel_zip::zip_folder(t / "base", t / "f.zip", true, true, only_maps, {".BAK"}));
    ASSERT_TRUE(kel_zip::unzip(t / "f.zip", t / "out"));
    auto all = kel_fs::list_directory(t / "out", 3);
    ASSERT_TRUE(all);
    // The single entry is maps. The filter turned away the folder other and the plain file c.txt
    // alike.
    ASSERT_EQ(all->size(), 1u);
    EXPECT_TRUE(kel_fs::is_file(t / "out/maps/a.vxf"));
    EXPECT_TRUE(kel_fs::is_file(t / "out/maps/deep/keep.txt"));
    EXPECT_FALSE(kel_fs::is_file(t / "out/maps/old.bak"));
    EXPECT_FALSE(kel_fs::is_file(t / "out/maps/deep/old.BaK"));
}

TEST(Zip, AddingToAnExistingArchive) {
    scratch_folder t;
    t.write("one/a.txt", "a");
    t.write("two/b.txt", "b");
    ASSERT_TRUE(kel_zip::zip_folder(t / "one", t / "z.zip", true, true));
    // The false flag adds to the archive. Were it started afresh here, a.txt would be gone from
    // the output.
    ASSERT_TRUE(kel_zip::zip_folder(t / "two", t / "z.zip", false, true));
    ASSERT_TRUE(kel_zip::unzip(t / "z.zip", t / "out"));
    EXPECT_EQ(read_bytes(t / "out/a.txt"), "a");
    EXPECT_EQ(read_bytes(t / "out/b.txt"), "b");
}

TEST(Zip, UnreadableFileFailsWithAMessage) {
    // A dangling link cannot be read, even by root.
    scratch_folder t;
    t.write("tree/a.txt", "a");
    ASSERT_EQ(::symlink((t / "nowhere").c_str(), (t / "tree/b.txt").c_str()), 0);
    std::string message;
    EXPECT_FALSE(kel_zip::zip_folder(t / "tree", t / "u.zip", true, true, {}, {}, &message));
    // The message has to name the file that failed, so that the user can find it in a large tree.
    EXPECT_NE(message.find("b.txt"), std::string::npos) << message;
}

// A zip that fails halfway, whether it makes a new archive or adds to one,
// leaves the archive that was there untouched and no stray file.
TEST(Zip, AFailedZipKeepsTheOldArchive) {
    scratch_folder t;
    t.write("one/a.txt", "a");
    // The folder mixes a file that can be read with one that cannot, so the zip may fail with
    // b.txt already packed.
    t.write("bad/b.txt", "b");
    ASSERT_EQ(::symlink((t / "nowhere").c_str(), (t / "bad/c.txt").c_str()), 0);
    ASSERT_TRUE(kel_zip::zip_folder(t / "one", t / "z.zip", true, true));
    const std::string before = read_bytes(t / "z.zip");
    // The same archive serves both turns. The first would replace it and the second would add to
    // it, and after each the bytes must equal the copy taken before.
    for (bool create : {true, false}) {
        EXPECT_FALSE(kel_zip::zip_folder(t / "bad", t / "z.zip", create, true)) << create;
        // Comparing inside EXPECT_TRUE keeps raw archive bytes out of the output when the check
        // fails.
        EXPECT_TRUE(read_bytes(t / "z.zip") == before) << create;
    }
    auto listing = kel_fs::list_directory(t.path(), kel_fs::list_files);
    ASSERT_TRUE(listing);
    // Only z.zip may be there as a file; the folders one and bad are not counted. A temporary file
    // left by either failed attempt would make it two.
    EXPECT_EQ(listing->size(), 1u);
    ASSERT_TRUE(kel_zip::unzip(t / "z.zip", t / "out"));
    EXPECT_EQ(read_bytes(t / "out/a.txt"), "a");
    EXPECT_FALSE(kel_fs::is_file(t / "out/b.txt"));
}

// An archive named through a symbolic link is written where the link
// leads, made there when missing, and the link stays.
TEST(Zip, AnArchiveNamedThroughALinkKeepsTheLink) {
    scratch_folder t;
    t.write("one/a.txt", "a");
    t.write("two/b.txt", "b");
    EXPECT_TRUE(kel_fs::create_directories(t / "store"));
    // The target is relative, so it is resolved from the folder that holds the link, not from the
    // working folder of the test.
    ASSERT_EQ(::symlink("store/real.zip", (t / "link.zip").c_str()), 0);
    ASSERT_TRUE(kel_zip::zip_folder(t / "one", t / "link.zip", true, true));  // the link's file is missing
    ASSERT_TRUE(kel_zip::zip_folder(t / "two", t / "link.zip", false, true));
    struct stat info {};
    // lstat looks at the link itself. stat would follow it and report a regular file even if all
    // was well.
    ASSERT_EQ(::lstat((t / "link.zip").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // Reading through the real path shows where the bytes landed, and both files show that the
    // second call added to the archive made by the first.
    ASSERT_TRUE(kel_zip::unzip(t / "store/real.zip", t / "out"));
    EXPECT_EQ(read_bytes(t / "out/a.txt"), "a");
    EXPECT_EQ(read_bytes(t / "out/b.txt"), "b");
}

// An archive made read-only is neither replaced nor added to.
TEST(Zip, AReadOnlyArchiveIsLeftAlone) {
    scratch_folder t;
    t.write("one/a.txt", "a");
    ASSERT_TRUE(kel_zip::zip_folder(t / "one", t / "z.zip", true, true));
    const std::string before = read_bytes(t / "z.zip");
    ASSERT_EQ(::chmod((t / "z.zip").c_str(), 0444), 0);
    // True means that at least one of the two ways got through. The || stops at the first success,
    // which is enough to fail the test.
    auto try_both = [&] {
        return kel_zip::zip_folder(t / "one", t / "z.zip", true, true) ||
               kel_zip::zip_folder(t / "one", t / "z.zip", false, true);
    };
    if (geteuid() == 0) {
        // Root may write any file: the zip is tried by an ordinary user.
        ASSERT_EQ(::chmod(t.path().c_str(), 0777), 0);
        ASSERT_EQ(::chmod((t / "one").c_str(), 0755), 0);
        // With the archive owned by the user who tries the zip, its read-only mode is what stands
        // in the way, not a foreign owner.
        ASSERT_EQ(::chown((t / "z.zip").c_str(), 65534, 65534), 0);
        // Root rights given up cannot be taken back, so the change of user happens in a child and
        // the test itself stays root for the checks and the clean-up.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. Exit code 2 means the user could not be changed, 1 that a zip succeeded
            // and 0 that both were refused. _exit skips the exit handlers and buffer flushes that
            // belong to the parent.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            ::_exit(try_both() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have ended by itself with code 0; a crash or a failed change of user also
        // counts as a failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
        EXPECT_FALSE(try_both());
    }
    EXPECT_TRUE(read_bytes(t / "z.zip") == before);
}

// A link back to a folder already being stored is not entered again: the
// tree is stored once, not once per turn of the loop.
TEST(Zip, ALinkBackUpTheTreeIsNotFollowedRoundTheLoop) {
    scratch_folder t;
    t.write("tree/a.txt", "a");
    t.write("tree/sub/b.txt", "b");
    // Seen from tree/sub, ".." is tree, so following back would lead to a.txt and sub again
    // without end.
    ASSERT_EQ(::symlink("..", (t / "tree/sub/back").c_str()), 0);
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", t / "l.zip", true, true));
    ASSERT_TRUE(kel_zip::unzip(t / "l.zip", t / "out"));
    EXPECT_EQ(read_bytes(t / "out/a.txt"), "a");
    EXPECT_EQ(read_bytes(t / "out/sub/b.txt"), "b");
    // The link leaves no trace in the archive, not even as an empty folder.
    EXPECT_FALSE(kel_fs::is_directory(t / "out/sub/back"));
}

TEST(Zip, NamesOutsideTheDestinationAreRefused) {
    const struct {
        const char* fixture;
        const char* said;  // what the message names
    } rows[] = {
        {"climb_and_absolute.zip", "../x would land outside"},
        {"climb_only.zip", "a/../../x would land outside"},
        {"backslash_climb.zip", "../y would land outside"},
        {"absolute_only.zip", "/abs is absolute"},
    };
    for (const auto& [fixture, said] : rows) {
        scratch_folder t;
        std::string message;
        // The destination lies two levels down, so "../x" would land in dest/x, still within the
        // scratch folder, where the checks below can see it.
        EXPECT_FALSE(kel_zip::unzip(fixtures + "/" + fixture, t / "dest/inner", &message)) << fixture;
        EXPECT_NE(message.find(said), std::string::npos) << message;
        // Nothing written at all, not even the harmless first entry.
        EXPECT_FALSE(kel_fs::is_directory(t / "dest")) << fixture;
        EXPECT_FALSE(kel_fs::is_file(t / "dest/x")) << fixture;
        EXPECT_FALSE(kel_fs::is_file(t / "dest/y")) << fixture;
    }
    EXPECT_FALSE(kel_fs::is_file("/abs"));
}

// Names with "..", "." or doubled separators that stay inside the
// destination are extracted where they resolve.
TEST(Zip, NamesThatResolveInsideAreExtractedWhereTheyResolve) {
    scratch_folder t;
    std::string message;
    ASSERT_TRUE(kel_zip::unzip(fixtures + "/resolving_names.zip", t / "out", &message)) << message;
    EXPECT_EQ(read_bytes(t / "out/inside.txt"), "inside\n");
    EXPECT_EQ(read_bytes(t / "out/dot/b.txt"), "dot\n");
    EXPECT_EQ(read_bytes(t / "out/a/c.txt"), "c\n");
    EXPECT_EQ(read_bytes(t / "out/top.txt"), "top\n");
    EXPECT_EQ(read_bytes(t / "out/deep/x.txt"), "x\n");
    // Folders named on the way but left again are not made.
    EXPECT_FALSE(kel_fs::is_directory(t / "out/sub"));
    EXPECT_FALSE(kel_fs::is_directory(t / "out/keep"));
    EXPECT_FALSE(kel_fs::is_directory(t / "out/a/b"));
    EXPECT_FALSE(kel_fs::is_directory(t / "out/deep/er"));
}

// Symbolic links already in the destination are never written through: a
// link where a file comes is replaced by the file, and a link where a
// folder is needed refuses the archive before anything is written.
TEST(Zip, ExtractionNeverWritesThroughALink) {
    scratch_folder t;
    t.write("tree/a.txt", "from the archive");
    t.write("tree/b.txt", "also from the archive");
    t.write("tree/sub/c.txt", "in a folder");
    // This archive holds just a.txt and b.txt and needs no folder, so it tests links in place of
    // files. The next one also holds sub/c.txt and tests a link in place of a folder.
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", t / "files.zip", true, false));
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", t / "tree.zip", true, true));
    const std::string victim = t.write("outside/victim.txt", "the user's file");
    EXPECT_TRUE(kel_fs::create_directories(t / "outside/folder"));

    // Links to an existing file and to a missing one.
    EXPECT_TRUE(kel_fs::create_directories(t / "dest"));
    ASSERT_EQ(::symlink(victim.c_str(), (t / "dest/a.txt").c_str()), 0);
    ASSERT_EQ(::symlink((t / "outside/missing.txt").c_str(), (t / "dest/b.txt").c_str()), 0);
    std::string message;
    ASSERT_TRUE(kel_zip::unzip(t / "files.zip", t / "dest", &message)) << message;
    EXPECT_EQ(read_bytes(victim), "the user's file");
    // Opening a dangling link for writing would create the file it points to, so its absence shows
    // that the link was not followed.
    EXPECT_FALSE(kel_fs::is_file(t / "outside/missing.txt"));
    for (const char* name : {"dest/a.txt", "dest/b.txt"}) {
        struct stat info {};
        // lstat is needed to tell a real file from a link; the link must have been replaced, not
        // kept.
        ASSERT_EQ(::lstat((t / name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }
    EXPECT_EQ(read_bytes(t / "dest/a.txt"), "from the archive");
    EXPECT_EQ(read_bytes(t / "dest/b.txt"), "also from the archive");

    // A link in place of the folder "sub".
    EXPECT_TRUE(kel_fs::create_directories(t / "dest2"));
    ASSERT_EQ(::symlink((t / "outside/folder").c_str(), (t / "dest2/sub").c_str()), 0);
    EXPECT_FALSE(kel_zip::unzip(t / "tree.zip", t / "dest2", &message));
    EXPECT_NE(message.find("sub/c.txt"), std::string::npos) << message;
    EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
    EXPECT_FALSE(kel_fs::is_file(t / "outside/folder/c.txt"));
    // A folder's own files are stored before its subfolders, so a.txt comes ahead of sub/c.txt in
    // the archive. Its absence shows that all names are checked before the first file is written.
    EXPECT_FALSE(kel_fs::is_file(t / "dest2/a.txt"));  // refused before anything was written
    struct stat info {};
    ASSERT_EQ(::lstat((t / "dest2/sub").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(Zip, LongEntryNamesComeOutWhole) {
    scratch_folder t;
    std::string message;
    ASSERT_TRUE(kel_zip::unzip(fixtures + "/long_name.zip", t.path(), &message)) << message;
    std::string d(99, 'd');
    // Five folders of 99 letters with their slashes make 500 bytes and the file name 99 more, so
    // the entry name is 599 bytes long while each part stays short enough for the file system.
    std::string name = d + "/" + d + "/" + d + "/" + d + "/" + d + "/" + std::string(95, 'f') + ".txt";
    EXPECT_EQ(read_bytes(t / name), "long\n");
}

TEST(Zip, NonAsciiNamesRoundTrip) {
    scratch_folder t;
    // The two names cover both cases of the conversion tested below: one fits code page 437, the
    // other does not.
    t.write("tree/caf\xC3\xA9.txt", "cp437");              // é exists in code page 437
    t.write("tree/\xE6\x97\xA5\xE6\x9C\xAC.txt", "utf8");  // CJK does not
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", t / "n.zip", true, true));
    ASSERT_TRUE(kel_zip::unzip(t / "n.zip", t / "out"));
    EXPECT_EQ(read_bytes(t / "out/caf\xC3\xA9.txt"), "cp437");
    EXPECT_EQ(read_bytes(t / "out/\xE6\x97\xA5\xE6\x9C\xAC.txt"), "utf8");
    std::string cp;
    // The two UTF-8 bytes C3 A9 become the single byte 82, and the next check turns 82 back into
    // them.
    EXPECT_TRUE(kel_zip::utf8_to_cp437("caf\xC3\xA9", &cp));
    EXPECT_EQ(cp, "caf\x82");
    EXPECT_EQ(kel_zip::cp437_to_utf8("\x82\xE1"), "\xC3\xA9\xC3\x9F");
    EXPECT_FALSE(kel_zip::utf8_to_cp437("\xE6\x97\xA5", &cp));
    // C3 opens a two-byte character that never comes, so malformed UTF-8 is refused as well as
    // characters the code page lacks.
    EXPECT_FALSE(kel_zip::utf8_to_cp437("\xC3", &cp));
}

TEST(Zip, DamagedArchivesFail) {
    scratch_folder t;
    t.write("tree/a.txt", std::string(20000, 'a'));
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", t / "d.zip", true, true));
    std::string bytes = read_bytes(t / "d.zip");
    // Flip a byte of the compressed data (after the 30-byte header and name).
    bytes[30 + 5 + 3] ^= 0x55;
    // The headers and the directory are untouched, so the archive still opens and the damage shows
    // only when the entry is unpacked.
    t.write("bad.zip", bytes);
    EXPECT_FALSE(kel_zip::unzip(t / "bad.zip", t / "out"));
    t.write("junk.zip", "not an archive");
    std::string message;
    EXPECT_FALSE(kel_zip::unzip(t / "junk.zip", t / "out", &message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(kel_zip::unzip(t / "missing.zip", t / "out"));
}

// A damaged entry extracted over an existing file leaves that file as it
// was, and no partial or temporary file beside it.
TEST(Zip, ADamagedEntryKeepsTheFileItWouldReplace) {
    scratch_folder t;
    t.write("tree/a.txt", std::string(20000, 'a'));
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", t / "d.zip", true, true));
    std::string bytes = read_bytes(t / "d.zip");
    // The local header takes 30 bytes and the name "a.txt" 5, so offset 38 is the fourth byte of
    // compressed data. The xor with a non-zero value is sure to change it. A longer file name
    // would need a larger offset.
    bytes[30 + 5 + 3] ^= 0x55;
    t.write("bad.zip", bytes);
    std::string old = t.write("out/a.txt", "the user's own a.txt");
    EXPECT_FALSE(kel_zip::unzip(t / "bad.zip", t / "out"));
    EXPECT_EQ(read_bytes(old), "the user's own a.txt");
    auto listing = kel_fs::list_directory(t / "out", kel_fs::list_all);
    ASSERT_TRUE(listing);
    // The old file is the only entry left; a temporary file beside it would raise the count.
    EXPECT_EQ(listing->size(), 1u);
    // Into an empty folder, the damaged entry leaves nothing behind.
    EXPECT_FALSE(kel_zip::unzip(t / "bad.zip", t / "fresh"));
    EXPECT_FALSE(kel_fs::is_file(t / "fresh/a.txt"));
}

TEST(Zip, WindowsSeparatorsAndFolderEntries) {
    scratch_folder t;
    std::string message;
    ASSERT_TRUE(kel_zip::unzip(fixtures + "/backslash_names.zip", t / "out", &message)) << message;
    EXPECT_TRUE(kel_fs::is_directory(t / "out/dir"));
    // A backslash is an ordinary character in file names here, so a name left unconverted would
    // give one oddly named file in out and no f.txt inside dir.
    EXPECT_EQ(read_bytes(t / "out/dir/f.txt"), "inside\n");
    std::int64_t seconds = 0;
    ASSERT_TRUE(kel_fs::get_modification_time(t / "out/dir/f.txt", &seconds));
    EXPECT_EQ(seconds, local_time(2020, 1, 2, 3, 4, 6));
}

TEST(Zip, TheArchiveInsideTheZippedFolderIsLeftOut) {
    scratch_folder t;
    t.write("tree/a.txt", "a");
    t.write("tree/sub/b.txt", "b");
    // The archive is written inside the tree being walked, so the walk can meet its own output and
    // has to pass over it.
    std::string archive = t / "tree/sub/self.zip";
    ASSERT_TRUE(kel_zip::zip_folder(t / "tree", archive, true, true));
    ASSERT_TRUE(kel_zip::unzip(archive, t / "out"));
    EXPECT_EQ(read_bytes(t / "out/sub/b.txt"), "b");
    EXPECT_FALSE(kel_fs::is_file(t / "out/sub/self.zip"));
}
