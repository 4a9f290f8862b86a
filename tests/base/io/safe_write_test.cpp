#include "base/io/safe_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/io/ascii_rw.h"
#include "base/io/binary_rw.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string pattern_bytes(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// Tries to write `bytes` over `target` in pieces of 1,000 bytes; returns
// whether the save as a whole succeeded.
bool save(const std::string& target, const std::string& bytes) {
    kel_safe_file file;
    if (!file.open(target.c_str())) return false;
    for (std::size_t at = 0; at < bytes.size(); at += 1000) {
        if (!file.write(bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at)))
            return file.commit() && false;
    }
    return file.commit();
}

}  // namespace

TEST(SafeWrite, ReplacesTheFileAndKeepsItsPermissionsAndLinks) {
    scratch_folder folder;
    std::string target = folder.file("doc.tq");
    write_bytes(target, "old contents");
    chmod(target.c_str(), 0640);
    std::string big = pattern_bytes(300000);
    ASSERT_TRUE(save(target, big));
    EXPECT_EQ(read_bytes(target), big);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.listing(), "doc.tq;");

    // Through a symbolic link the file it names is replaced; the link stays.
    std::string link = folder.file("link.tq");
    ASSERT_EQ(symlink("doc.tq", link.c_str()), 0);
    ASSERT_TRUE(save(link, "new"));
    EXPECT_EQ(read_bytes(target), "new");
    struct stat link_info;
    ASSERT_EQ(lstat(link.c_str(), &link_info), 0);
    EXPECT_TRUE(S_ISLNK(link_info.st_mode));
    EXPECT_EQ(folder.listing(), "doc.tq;link.tq;");

    // A new file is created; an empty save gives an empty file.
    ASSERT_TRUE(save(folder.file("empty"), ""));
    EXPECT_EQ(read_bytes(folder.file("empty")), "");
}

// A link whose file does not exist yet (moved away, or about to be made)
// still names that file: the save creates it and the link stays a link.
TEST(SafeWrite, ALinkToAMissingFileCreatesThatFile) {
    scratch_folder folder;
    ASSERT_EQ(mkdir(folder.file("elsewhere").c_str(), 0755), 0);
    struct row {
        const char* link;
        std::string points_to;  // as written in the link
        const char* created;    // the file that must appear
    } rows[] = {
        {"dangling.tq", "moved-away.tq", "moved-away.tq"},
        {"into-folder.tq", "elsewhere/doc.tq", "elsewhere/doc.tq"},
        {"absolute.tq", folder.file("elsewhere/abs.tq"), "elsewhere/abs.tq"},
        {"chain.tq", "dangling-too.tq", "end-of-chain.tq"},
    };
    ASSERT_EQ(symlink("end-of-chain.tq", folder.file("dangling-too.tq").c_str()), 0);
    for (const row& r : rows) {
        const std::string link = folder.file(r.link);
        ASSERT_EQ(symlink(r.points_to.c_str(), link.c_str()), 0) << r.link;
        ASSERT_TRUE(save(link, std::string("saved through ") + r.link)) << r.link;
        struct stat info;
        ASSERT_EQ(lstat(link.c_str(), &info), 0) << r.link;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << r.link;
        EXPECT_EQ(read_bytes(folder.file(r.created)), std::string("saved through ") + r.link) << r.link;
    }
    EXPECT_EQ(folder.listing(),
              "absolute.tq;chain.tq;dangling-too.tq;dangling.tq;elsewhere;end-of-chain.tq;into-folder.tq;"
              "moved-away.tq;");

    // A link into a missing folder, and a loop of links, name no file that
    // can be made: the save fails and the links stay.
    const std::string nowhere = folder.file("nowhere.tq");
    ASSERT_EQ(symlink("no/such/folder/doc.tq", nowhere.c_str()), 0);
    EXPECT_FALSE(save(nowhere, "lost"));
    const std::string loop = folder.file("loop-a.tq");
    ASSERT_EQ(symlink("loop-b.tq", loop.c_str()), 0);
    ASSERT_EQ(symlink("loop-a.tq", folder.file("loop-b.tq").c_str()), 0);
    EXPECT_FALSE(save(loop, "lost"));
    for (const std::string& name : {nowhere, loop}) {
        struct stat info;
        ASSERT_EQ(lstat(name.c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
}

// Replacing a link itself (as an extracted file does) leaves the file it
// pointed to alone.
TEST(SafeWrite, ALinkCanBeReplacedInsteadOfFollowed) {
    scratch_folder folder;
    const std::string outside = folder.file("outside.txt");
    write_bytes(outside, "not to be touched");
    const std::string link = folder.file("link.txt");
    const std::string dangling = folder.file("dangling.txt");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink("missing.txt", dangling.c_str()), 0);
    for (const std::string& name : {link, dangling}) {
        kel_safe_file file;
        ASSERT_TRUE(file.open_replacing_link(name.c_str())) << name;
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit()) << name;
        struct stat info;
        ASSERT_EQ(lstat(name.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        EXPECT_EQ(read_bytes(name), "new");
    }
    EXPECT_EQ(read_bytes(outside), "not to be touched");
    EXPECT_EQ(folder.listing(), "dangling.txt;link.txt;outside.txt;");
    // A plain file is replaced as by open.
    kel_safe_file file;
    ASSERT_TRUE(file.open_replacing_link(outside.c_str()));
    ASSERT_TRUE(file.write("replaced", 8));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read_bytes(outside), "replaced");
}

TEST(SafeWrite, AbandonedOrRefusedSavesLeaveTheOldFile) {
    scratch_folder folder;
    std::string target = folder.file("map.vxf");
    write_bytes(target, "precious");
    {
        kel_safe_file file;
        ASSERT_TRUE(file.open(target.c_str()));
        ASSERT_TRUE(file.write("garbage", 7));
        EXPECT_NE(folder.listing(), "map.vxf;");  // the temporary file exists meanwhile
    }
    EXPECT_EQ(read_bytes(target), "precious");
    EXPECT_EQ(folder.listing(), "map.vxf;");

    kel_safe_file file;
    EXPECT_FALSE(file.write("x", 1));  // not open
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.open(folder.path().c_str()));  // a folder
    EXPECT_FALSE(file.open(folder.file("no/such/folder/x").c_str()));
    {
        kel_safe_file fresh;
        kel_alloc::fail_scope no_memory(1);
        EXPECT_FALSE(fresh.open(target.c_str()));
    }
    EXPECT_EQ(read_bytes(target), "precious");
}

// A name as long as the file system allows (255 bytes) is saved like any
// other: the temporary file's name must fit too.
TEST(SafeWrite, TheLongestFileNamesCanBeSaved) {
    scratch_folder folder;
    for (std::size_t length : {200u, 240u, 255u}) {
        std::string target = folder.file(std::string(length - 4, 'n') + ".vxf");
        EXPECT_TRUE(save(target, "first")) << length;
        EXPECT_TRUE(save(target, "second")) << length;
        EXPECT_EQ(read_bytes(target), "second") << length;
        ASSERT_EQ(::unlink(target.c_str()), 0);
    }
    EXPECT_EQ(folder.listing(), "");
}

// A file that may not be written (made read-only by its owner) is not
// replaced by a save either.
TEST(SafeWrite, AReadOnlyFileIsNotReplaced) {
    scratch_folder folder;
    std::string target = folder.file("locked.vxf");
    write_bytes(target, "locked");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    if (geteuid() == 0) {
        // Root may write any file: the save is tried by an ordinary user,
        // who may create files in the folder.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            _exit(save(target, "overwritten") ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
        EXPECT_FALSE(save(target, "overwritten"));
    }
    EXPECT_EQ(read_bytes(target), "locked");
    EXPECT_EQ(folder.listing(), "locked.vxf;");
}

TEST(SafeWrite, FileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    scratch_folder folder;
    std::string target = folder.file("data.txt");
    write_bytes(target, "the old data");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 50000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    kel_safe_file file;
    bool opened = file.open(target.c_str());
    bool wrote = true;
    std::string big = pattern_bytes(200000);
    for (int i = 0; i < 4 && wrote; ++i) wrote = file.write(big.data(), big.size());
    bool committed = file.commit();
    int code = file.error_code();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(committed);
    EXPECT_EQ(code, EFBIG);
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(read_bytes(target), "the old data");
    EXPECT_EQ(folder.listing(), "data.txt;");
}

TEST(SafeWrite, FullDiskFailsTheSaveAndKeepsTheOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    scratch_folder folder;
    std::string disk = folder.file("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    std::string target = disk + "/doc.tq";
    write_bytes(target, "version 1");
    bool saved = save(target, pattern_bytes(500000));
    std::string after = read_bytes(target);
    bool small_saved = save(target, "version 2");
    std::string after_small = read_bytes(target);
    std::error_code ignored;
    std::size_t entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(disk, ignored)) {
        (void)entry;
        ++entries;
    }
    umount(disk.c_str());
    EXPECT_FALSE(saved);
    EXPECT_EQ(after, "version 1");
    EXPECT_TRUE(small_saved);  // the space of the failed temporary file was given back
    EXPECT_EQ(after_small, "version 2");
    EXPECT_EQ(entries, 1u);
}

TEST(SafeWrite, DevicesAndPipesAreWrittenDirectlyAndChecked) {
    {
        kel_safe_file file;
        ASSERT_TRUE(file.open("/dev/full"));
        bool wrote = file.write("abc", 3);  // buffered
        EXPECT_FALSE(wrote && file.commit());
        EXPECT_EQ(file.error_code(), ENOSPC);
    }
    {
        kel_safe_file file;
        ASSERT_TRUE(file.open("/dev/null"));
        EXPECT_TRUE(file.write("abc", 3));
        EXPECT_TRUE(file.commit());
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // nobody reads
    std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    kel_safe_file file;
    ASSERT_TRUE(file.open(name.c_str()));
    bool wrote = file.write("abc", 3);
    EXPECT_FALSE(wrote && file.commit());
    EXPECT_EQ(file.error_code(), EPIPE);
    close(ends[1]);
}

// The text and binary writers can give up a file they are writing: the old
// file stays, and no temporary file is left behind.
TEST(SafeWrite, WritersAbandonAFileTheyHaveWritten) {
    scratch_folder folder;
    const std::string target = folder.file("table.txt");
    write_bytes(target, "precious");
    kel_owned<kel_ascii_rw> text = kel_make<kel_ascii_rw>();
    ASSERT_TRUE(text->open_write_file(target.c_str()));
    kel_owned<kel_string> line = kel_make<kel_string>();
    line->set_text("garbage", 3);
    ASSERT_TRUE(text->write_string(line.get()));
    text->abandon();
    EXPECT_FALSE(text->writing);
    kel_owned<kel_binary_rw> binary = kel_make<kel_binary_rw>();
    ASSERT_TRUE(binary->open_write_file(target.c_str()));
    ASSERT_TRUE(binary->write_block("garbage", 7));
    ASSERT_TRUE(binary->flush());
    binary->abandon();
    EXPECT_FALSE(binary->writing);
    EXPECT_EQ(read_bytes(target), "precious");
    EXPECT_EQ(folder.listing(), "table.txt;");
}
