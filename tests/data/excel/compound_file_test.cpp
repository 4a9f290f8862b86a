// The compound-file reader: streams come back byte for byte from both
// tables and both sector sizes, paths are found as the container's tree
// says, and damaged files fail with their code instead of reading outside
// the data or looping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/excel/compound_file.h"
#include "tests/data/excel/biff_builder.h"
#include "tests/support/fixtures.h"

namespace {

std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    // Without the last term the bytes would repeat every 256, making all 512-byte sectors of a
    // stream equal and a swapped sector invisible. i >> 9 shifts the values by one from each
    // sector to the next.
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return s;
}

// Failures come back as a marker text, so a comparison with the expected bytes fails and shows
// which step went wrong; code keeps the reason.
std::string read_all(const ole_fs& fs, const std::string& path, ole_error& code) {
    const ole_entry* e = fs.find(path, code);
    if (!e) return "<missing>";
    auto stream = fs.open_stream(*e, code);
    if (!stream) return "<unreadable>";
    // The buffer has exactly the stream's size while each call asks for 1000 bytes, so the loop
    // depends on read() giving no more than what is left.
    std::string out(stream->size(), '\0');
    // Read in uneven pieces: the position must carry over.
    std::size_t done = 0;
    while (std::size_t n = stream->read(out.data() + done, 1000)) done += n;
    EXPECT_EQ(done, out.size());
    char extra;
    EXPECT_EQ(stream->read(&extra, 1), 0u);  // past the end: nothing
    return out;
}

TEST(CompoundFile, StreamsOfEverySizeComeBackWhole) {
    // Streams under 4096 bytes live in the mini stream, others in big
    // sectors; 4095 and 4096 sit on either side of the cut-off.
    const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000};
    // Both sizes matter for the long stream: 70000 bytes take 137 sectors of 512, more than the
    // 128 entries of one FAT sector, but only 18 sectors of 4096, so just the small size makes a
    // chain cross from one FAT sector to another.
    for (std::uint32_t sector_size : {512u, 4096u}) {
        std::vector<biff::item> items;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            items.push_back({"s" + std::to_string(sizes[i]), pattern(sizes[i], unsigned(i))});
        const biff::compound file = biff::build_compound(items, sector_size);
        ole_error code;
        auto fs = ole_fs::mount_bytes(biff::bytes_of(file.image), code);
        ASSERT_TRUE(fs) << "sector size " << sector_size << " code " << int(code);
        EXPECT_EQ(fs->sector_size(), sector_size);
        // The empty stream has no first sector at all, yet it must open and read as an empty text
        // instead of being reported as damaged.
        for (const biff::item& it : items) {
            EXPECT_EQ(read_all(*fs, "/" + it.name, code), it.data) << it.name << " sector size " << sector_size;
            EXPECT_EQ(code, ole_error::none);
        }
    }
}

TEST(CompoundFile, ManyFatSectorsAreFoundThroughTheDifat) {
    // 7.5 MB need more FAT sectors than the header's 109 slots.
    const std::string big = pattern(7500000, 3);
    const biff::compound file = biff::build_compound({{"Workbook", big}, {"small", "abc"}});
    // Guards the test's premise. The stream takes 14649 sectors and the directory, mini FAT and
    // mini stream one each; 116 FAT sectors are the first number to cover these, themselves and
    // one DIFAT sector.
    ASSERT_GT(file.fat_sectors.size(), 109u);
    ASSERT_FALSE(file.difat_sectors.empty());
    ole_error code;
    auto fs = ole_fs::mount_bytes(biff::bytes_of(file.image), code);
    ASSERT_TRUE(fs) << int(code);
    EXPECT_EQ(read_all(*fs, "/Workbook", code), big);
    EXPECT_EQ(read_all(*fs, "/small", code), "abc");
}

TEST(CompoundFile, PathsFollowTheStorageTree) {
    // Items: 1 "Book" stream, 2 "Dir" storage, 3 "Inner" stream in Dir,
    // 4 "Sub" storage in Dir, 5 "Deep" in Sub.
    const biff::compound file = biff::build_compound({{"Book", "book bytes"},
                                                      {"Dir", "", true},
                                                      {"Inner", "inner bytes", false, 2},
                                                      {"Sub", "", true, 2},
                                                      {"Deep", "deep bytes", false, 4}});
    ole_error code;
    auto fs = ole_fs::mount_bytes(biff::bytes_of(file.image), code);
    ASSERT_TRUE(fs) << int(code);

    struct case_ {
        const char* path;
        const char* found;  // entry name, or null
        ole_error code;
    };
    const case_ cases[] = {
        {"/Book", "Book", ole_error::none},
        {"/Dir/Inner", "Inner", ole_error::none},
        {"/Dir/Sub/Deep", "Deep", ole_error::none},
        {"/Dir/", "Dir", ole_error::none},
        {"/", "Root Entry", ole_error::none},
        {"/Workbook", nullptr, ole_error::not_found},
        {"/Inner", nullptr, ole_error::not_found},  // not at the top
        {"/book", nullptr, ole_error::not_found},   // names compare exactly
        {"Book", nullptr, ole_error::bad_name},
        {"", nullptr, ole_error::bad_name},
        {"/Book/more", nullptr, ole_error::not_substorage},
    };
    for (const case_& c : cases) {
        // Filled by the callback with the name of the entry that was reached. Narrowing each
        // character is enough here because the names are ASCII.
        std::string seen;
        const bool ok = fs->locate(
            c.path, [&](const ole_entry& e) { seen = std::string(e.name.begin(), e.name.end()); }, code);
        EXPECT_EQ(ok, c.found != nullptr) << c.path;
        // The code is compared for successful paths too, so locate() has to reset a code left by
        // the case before.
        EXPECT_EQ(code, c.code) << c.path;
        if (c.found) {
            EXPECT_EQ(seen, c.found) << c.path;
        }
    }
    EXPECT_EQ(read_all(*fs, "/Dir/Sub/Deep", code), "deep bytes");
    const ole_entry* deep = fs->find("/Dir/Sub/Deep", code);
    ASSERT_TRUE(deep);
    // Dir, Sub and Deep are three steps below the root.
    EXPECT_EQ(deep->level, 3);
    // A storage is not a stream.
    const ole_entry* dir = fs->find("/Dir", code);
    ASSERT_TRUE(dir);
    // Finding a storage succeeds, since it is an entry like any other; opening it as a stream is
    // what must be refused.
    EXPECT_FALSE(fs->open_stream(*dir, code));
    EXPECT_EQ(code, ole_error::not_stream);
}

// One damage to a well-formed file with a 6000-byte "Workbook" (big
// sectors) and a 100-byte "small" stream (mini stream).
struct damage {
    // A case either stops the mount, and then path and read_code are not used, or lets it succeed,
    // and then path must be set because it is passed to find().
    const char* what;
    std::function<void(biff::compound&)> apply;
    ole_error mount_code;        // none: the mount succeeds
    const char* path = nullptr;  // then this stream fails to read
    ole_error read_code = ole_error::none;
};

TEST(CompoundFile, DamagedFilesFailWithTheirCode) {
    // With these sizes the layout is fixed: sector 0 is the FAT, 1 the directory, 2 the mini FAT,
    // 3 the mini stream, and 4 to 15 the workbook. "Workbook" is directory entry 1 with starts[0];
    // "small" is entry 2 with starts[1], mini blocks 0 and 1.
    const std::string workbook = pattern(6000, 1);
    const std::string small = pattern(100, 2);
    // Offsets inside a directory entry used by the cases: 66 type, 68 left sibling, 72 right
    // sibling, 76 child, 116 first sector, 120 size. In the header, 0x1E is the sector size's
    // power, 0x2C the FAT count, 0x44 the first DIFAT sector and 0x48 their number.
    const damage cases[] = {
        {"signature differs after its first byte", [](biff::compound& c) { c.image[1] = 'X'; }, ole_error::not_ole2},
        {"a plain BIFF stream", [](biff::compound& c) { c.image = biff::bof(0x0005) + biff::eof(); },
         ole_error::not_ole2},
        {"header cut short", [](biff::compound& c) { c.image.resize(300); }, ole_error::bad_header},
        {"unknown sector size", [](biff::compound& c) { c.image.replace(0x1E, 2, biff::u16(10)); },
         ole_error::not_ole2},
        {"FAT count beyond the file", [](biff::compound& c) { c.put32(0x2C, 0x00FFFFFF); }, ole_error::bad_header},
        {"FAT sector past the end of the file", [](biff::compound& c) { c.put32(0x4C, 90000); }, ole_error::bad_header},
        {"DIFAT sector past the end of the file",
         [](biff::compound& c) {
             c.put32(0x2C, 110);  // one FAT sector more than the header lists
             // The other header slots are pointed at the one real FAT sector, so that each listed
             // sector exists and the DIFAT sector is the only bad reference.
             for (std::uint32_t k = 1; k < 109; ++k) c.put32(0x4C + 4 * k, c.fat_sectors[0]);
             c.put32(0x44, 5000000);
             c.put32(0x48, 1);
             c.image.append(110 * 512, '\0');  // room for the larger FAT count
         },
         ole_error::bad_header},
        {"directory chain loops", [](biff::compound& c) { c.set_fat(c.directory_start, c.directory_start); },
         ole_error::bad_header},
        {"directory chain leaves the FAT", [](biff::compound& c) { c.set_fat(c.directory_start, 0x00FFFFF0); },
         ole_error::bad_header},
        {"directory chain runs into a free sector",
         [](biff::compound& c) { c.set_fat(c.directory_start, biff::free_sector); }, ole_error::bad_header},
        {"entry 0 is not the root", [](biff::compound& c) { c.image[c.entry_offset(0) + 66] = 1; },
         ole_error::not_ole2},
        {"child link outside the directory", [](biff::compound& c) { c.put32(c.entry_offset(0) + 76, 500); },
         ole_error::not_ole2},
        {"sibling link back to the first child", [](biff::compound& c) { c.put32(c.entry_offset(2) + 72, 1); },
         ole_error::not_ole2},
        {"child link back to the root", [](biff::compound& c) { c.put32(c.entry_offset(1) + 68, 0); },
         ole_error::not_ole2},
        {"link to an unused entry", [](biff::compound& c) { c.put32(c.entry_offset(2) + 72, 3); }, ole_error::not_ole2},
        {"mini stream chain loops",
         [](biff::compound& c) {
             // Reads the low two bytes of the root's first sector, enough for a file this small.
             // The casts keep bytes from 0x80 up from turning negative.
             const std::uint32_t root_start =
                 std::uint32_t(static_cast<unsigned char>(c.image[c.entry_offset(0) + 116]) |
                               (static_cast<unsigned char>(c.image[c.entry_offset(0) + 117]) << 8));
             // The mini stream really has 128 bytes in one sector. Claiming three makes the reader
             // follow the chain beyond the first sector, where it meets the loop.
             c.put32(c.entry_offset(0) + 120, 3 * 512);  // claims more than its one sector
             c.set_fat(root_start, root_start);
         },
         ole_error::bad_header},
        {"stream chain loops", [](biff::compound& c) { c.set_fat(c.starts[0] + 2, c.starts[0]); }, ole_error::none,
         "/Workbook", ole_error::bad_header},
        {"stream chain ends before its size", [](biff::compound& c) { c.set_fat(c.starts[0] + 3, biff::end_chain); },
         ole_error::none, "/Workbook", ole_error::short_read},
        {"stream chain leaves the FAT", [](biff::compound& c) { c.set_fat(c.starts[0], 0x7FFFFFFF); }, ole_error::none,
         "/Workbook", ole_error::bad_header},
        {"stream cut by the end of the file",
         [](biff::compound& c) { c.image.resize(c.sector_offset(c.starts[0] + 5) + 100); }, ole_error::none,
         "/Workbook", ole_error::short_read},
        {"stream size far beyond its chain", [](biff::compound& c) { c.put32(c.entry_offset(1) + 120, 0x7FFFFFFF); },
         ole_error::none, "/Workbook", ole_error::short_read},
        {"small stream starts past the mini stream", [](biff::compound& c) { c.put32(c.entry_offset(2) + 116, 40); },
         ole_error::none, "/small", ole_error::bad_header},
        {"mini chain loops",
         [](biff::compound& c) {
             c.put32(c.entry_offset(2) + 120, 1000);  // needs 16 blocks, the chain has 2
             // The mini FAT has no helper, so the entry's offset is worked out here: block 1 is at
             // 3 * 512 + 4 = 1540. It is pointed back at block 0, so the two blocks would repeat
             // without end.
             c.put32(c.sector_offset(c.mini_fat_start) + 4 * (c.starts[1] + 1), c.starts[1]);
         },
         ole_error::none, "/small", ole_error::bad_header},
    };
    for (const damage& d : cases) {
        // Built anew for each case, so that one damage does not carry over into the next.
        biff::compound file = biff::build_compound({{"Workbook", workbook}, {"small", small}});
        d.apply(file);
        ole_error code;
        auto fs = ole_fs::mount_bytes(biff::bytes_of(file.image), code);
        EXPECT_EQ(code, d.mount_code) << d.what;
        if (d.mount_code != ole_error::none) {
            EXPECT_FALSE(fs) << d.what;
            continue;
        }
        ASSERT_TRUE(fs) << d.what;
        // The directory is still intact in these cases, so the entry must be found; the damage is
        // in the data it points to.
        const ole_entry* e = fs->find(d.path, code);
        ASSERT_TRUE(e) << d.what;
        // The failure has to appear on opening, before any byte is read, so a caller never
        // receives part of a damaged stream.
        EXPECT_FALSE(fs->open_stream(*e, code)) << d.what;
        EXPECT_EQ(code, d.read_code) << d.what;
    }
}

TEST(CompoundFile, NamesAreBoundedWithoutTheirTerminator) {
    // A 32-character name filling its 64 bytes, with a length that claims
    // more: the name is cut at 31 characters and the mount goes on.
    biff::compound file = biff::build_compound({{"Workbook", pattern(5000, 1)}});
    // The root is entry 0, so the only stream is entry 1.
    const std::uint32_t at = file.entry_offset(1);
    // The 32 characters overwrite the whole field including the zeros after the old name, so no
    // terminator is left to stop a reader that looks for one.
    file.image.replace(at, 64, biff::utf16(std::string(32, 'N')));
    // The length is in bytes, so 200 reaches past the 64-byte name into the fields that follow.
    file.image.replace(at + 64, 2, biff::u16(200));
    ole_error code;
    auto fs = ole_fs::mount_bytes(biff::bytes_of(file.image), code);
    ASSERT_TRUE(fs) << int(code);
    EXPECT_EQ(fs->entries()[1].name, std::u16string(31, u'N'));
    // The lookup must use the same shortened name as the entry list.
    EXPECT_TRUE(fs->find("/" + std::string(31, 'N'), code));
}

TEST(CompoundFile, MountingANamedFile) {
    ole_error code;
    EXPECT_FALSE(ole_fs::mount("/nonexistent/folder/book.xls", code));
    EXPECT_EQ(code, ole_error::cannot_open);
    // Some systems let a folder be opened like a file and fail only on reading, so this is a
    // separate case from a missing path; both must give the same code.
    EXPECT_FALSE(ole_fs::mount(ostrel_test::fixture_path("data/excel").c_str(), code));  // a folder
    EXPECT_EQ(code, ole_error::cannot_open);
    auto fs = ole_fs::mount(ostrel_test::fixture_file("data/excel/biff8_types.xls").c_str(), code);
    ASSERT_TRUE(fs) << int(code);
    const ole_entry* e = fs->find("/Workbook", code);
    ASSERT_TRUE(e);
    auto stream = fs->open_stream(*e, code);
    ASSERT_TRUE(stream);
    // The opened stream must report the size its directory entry gives.
    EXPECT_EQ(stream->size(), e->size);
    // The stream begins with a BIFF8 BOF record.
    ASSERT_GE(stream->size(), 6u);
    // A record starts with its type in bytes 0 and 1 and its length in 2 and 3, so the version of
    // the BOF record is at byte 4. The six-byte minimum above covers both reads.
    EXPECT_EQ(xls_get_u16(stream->bytes().data()), 0x0809);
    EXPECT_EQ(xls_get_u16(stream->bytes().data() + 4), 0x0600);
}

TEST(CompoundFile, DiagnosticLines) {
    // The texts are compared exactly, including the final line break, so callers can print them
    // without adding one.
    EXPECT_EQ(ole_error_text(ole_error::not_found), "cole - OLE2 object not found\n");
    // A value without a message of its own must still give a text, with its number in it.
    EXPECT_EQ(ole_error_text(static_cast<ole_error>(99)),
              "cole - An unknown error 99 ocurred in the cole libabry (might be a bug)\n");
}

}  // namespace
