/*
 * Checks raw byte input and output at two levels: kel_stream over memory, and kel_binary_rw over
 * memory or files, with optional byte reversal. Most tests write known bytes, close, and then
 * compare the buffer or the file, since a memory buffer is complete after the finish or close and
 * a regular file takes its new content at the close. Others lower the file-size limit or make
 * allocations fail, and require the old file to survive and the failure to be returned.
 * Process-wide settings changed for this are restored before the results are judged.
 */
#include "base/io/binary_rw.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/support/scratch_folder.h"

namespace {

// The explicit length lets the result hold zero bytes.
std::string bytes_of(const unsigned char* data, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(data), n);
}

}  // namespace

TEST(Stream, ReadsTheCallersBlockAndWritesAGrowingBuffer) {
    const char block[] = "abcdef";
    kel_stream in;
    in.open_read(block, 6);
    char got[8] = {};
    // A read near the end returns what is left: of six bytes, four and then two.
    EXPECT_EQ(in.read(got, 4), 4u);
    EXPECT_EQ(in.read(got, 4), 2u);
    in.seek(100);  // stops at the size
    EXPECT_EQ(in.tell(), 6u);
    EXPECT_EQ(in.read(got, 1), 0u);
    EXPECT_FALSE(in.write("x", 1));  // reading
    in.finish();
    EXPECT_EQ(in.tell(), 0u);

    // Both outputs start with junk values, to show that open_write itself sets them to null and
    // zero.
    unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
    std::int32_t length = -1;
    kel_stream out;
    ASSERT_TRUE(out.open_write(&buffer, &length));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0);
    // Collects the distinct capacities seen, so its size tells how often the buffer grew. Doubling
    // from 64 bytes, for example, would pass one million with 15 sizes, while growth by a fixed
    // small step would far exceed the bound of 30.
    std::set<std::uint32_t> reservations;
    for (int i = 0; i < 1000000; ++i) {
        // The cast wraps at 256, so the byte at index 1 is 1, which is checked after the
        // overwrite.
        unsigned char c = static_cast<unsigned char>(i);
        ASSERT_TRUE(out.write(&c, 1));
        reservations.insert(out.reserved());
    }
    // Geometric growth: a handful of reallocations, never more than twice
    // the room needed.
    EXPECT_LT(reservations.size(), 30u);
    EXPECT_LE(out.reserved(), 2u * 1000000u + 64u);
    // Writing at 2 replaces the bytes at 2 and 3 and leaves the position at 4. The final length
    // must still be 1000000, so it follows the end of the data and not the position.
    out.seek(2);
    ASSERT_TRUE(out.write("XY", 2));  // overwrites inside
    out.finish();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 1000000);
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[2], 'X');
    EXPECT_EQ(buffer[3], 'Y');
    EXPECT_EQ(buffer[1000000], 0);  // NUL-terminated
    std::free(buffer);
}

TEST(Stream, FailedGrowthIsReportedAndKeepsTheBytes) {
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    kel_stream out;
    ASSERT_TRUE(out.open_write(&buffer, &length));
    ASSERT_TRUE(out.write("abc", 3));
    {
        // The scope closes before finish is called, so the refusal is confined to the large write.
        // That write must be all or nothing: the length stays 3 and no part of the z run is kept.
        kel_alloc::fail_scope no_memory(1);
        std::string big(1000, 'z');
        EXPECT_FALSE(out.write(big.data(), 1000));
    }
    out.finish();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
    std::free(buffer);
}

TEST(BinaryRw, ReversesBlocksBothWays) {
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    kel_owned<kel_binary_rw> rw = kel_make<kel_binary_rw>();
    ASSERT_TRUE(rw);
    EXPECT_EQ(rw->tell(), -1);
    ASSERT_TRUE(rw->open_write_memory(&buffer, &length));
    const unsigned char four[] = {1, 2, 3, 4};
    // The flag applies to the blocks that follow and reverses each as a whole: 1 2 3 4 is stored
    // as 4 3 2 1. The next block is written with the flag off, so its 1 2 3 keeps its order.
    rw->set_swap_bytes(true);
    ASSERT_TRUE(rw->write_block(four, 4));
    rw->set_swap_bytes(false);
    ASSERT_TRUE(rw->write_block(four, 3));
    EXPECT_EQ(rw->tell(), 7);
    ASSERT_TRUE(rw->close());
    ASSERT_EQ(length, 7);
    EXPECT_EQ(bytes_of(buffer, 7), std::string("\4\3\2\1\1\2\3", 7));

    ASSERT_TRUE(rw->open_read_memory(buffer, 7));
    unsigned char got[4] = {};
    rw->set_swap_bytes(true);
    ASSERT_EQ(rw->read_block(got, 4), 4u);
    EXPECT_EQ(bytes_of(got, 4), std::string("\1\2\3\4", 4));
    EXPECT_EQ(rw->tell(), 4);
    // Only three bytes left: they come reversed, then the end.
    ASSERT_EQ(rw->read_block(got, 4), 3u);
    EXPECT_EQ(bytes_of(got, 3), std::string("\3\2\1", 3));
    // A short read does not raise the end flag; the following read, which finds nothing, does.
    EXPECT_FALSE(rw->at_end);
    EXPECT_EQ(rw->read_block(got, 4), 0u);
    EXPECT_TRUE(rw->at_end);
    EXPECT_EQ(rw->read_block(got, 65537), 0u);
    ASSERT_TRUE(rw->seek(100));  // beyond the size: at the end
    // Seeking clears the flag even when the new position is the end of the data.
    EXPECT_FALSE(rw->at_end);
    EXPECT_EQ(rw->read_block(got, 1), 0u);
    ASSERT_TRUE(rw->seek(1));
    rw->set_swap_bytes(false);
    EXPECT_EQ(rw->read_block(got, 2), 2u);
    // The stored bytes are 4 3 2 1 1 2 3, so offset 1 without reversal gives 3 and 2.
    EXPECT_EQ(bytes_of(got, 2), std::string("\3\2", 2));
    EXPECT_TRUE(rw->close());
    EXPECT_FALSE(rw->close());  // nothing open
    // The buffer made by the writer has served as the reader's input, so it is released after the
    // close.
    std::free(buffer);
}

TEST(BinaryRw, FilesMoveInBlocksAcrossTheBufferBoundary) {
    scratch_folder folder;
    std::string name = folder.file("blocks.bin");
    kel_owned<kel_binary_rw> rw = kel_make<kel_binary_rw>();
    ASSERT_TRUE(rw->open_write_file(name.c_str()));
    std::vector<unsigned char> block(65536);
    // Because 7 is odd, the pattern runs through all 256 byte values before it repeats, so data
    // shifted by one byte would not match.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(rw->write_block(block.data(), 65536));
    // This byte lands at offset 65536, the first one beyond a full 64 KB block.
    ASSERT_TRUE(rw->write_block("Z", 1));
    EXPECT_EQ(rw->tell(), 65537);
    // Nothing reaches the target before the close.
    EXPECT_FALSE(std::filesystem::exists(name));
    ASSERT_TRUE(rw->close());
    ASSERT_EQ(std::filesystem::file_size(name), 65537u);

    ASSERT_TRUE(rw->open_read_file(name.c_str()));
    EXPECT_EQ(rw->file_size, 65537);
    std::vector<unsigned char> got(65536);
    // Reads of 3 bytes straddle the 64 KB refill.
    std::size_t total = 0;
    bool same = true;
    std::uint32_t n;
    // 65537 is 21845 reads of three bytes plus two, so the last read returns 2: the final byte of
    // the block and the Z from beyond the boundary.
    while ((n = rw->read_block(got.data(), 3)) > 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            unsigned char want = total + i < 65536 ? block[total + i] : 'Z';
            same = same && got[i] == want;
        }
        total += n;
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(total, 65537u);
    EXPECT_EQ(rw->tell(), 65537);
    // Goes back from the end to the last byte of the block, so two bytes again come from both
    // sides of the boundary.
    ASSERT_TRUE(rw->seek(65535));
    ASSERT_EQ(rw->read_block(got.data(), 2), 2u);
    EXPECT_EQ(got[1], 'Z');
    EXPECT_TRUE(rw->close());

    EXPECT_FALSE(rw->open_read_file(folder.file("missing").c_str()));
    EXPECT_FALSE(rw->open_read_file(folder.path().c_str()));  // not a regular file
    EXPECT_FALSE(rw->write_block("x", 1));                    // not open
}

TEST(BinaryRw, AFailedWriteFailsTheCloseAndKeepsTheOldFile) {
    scratch_folder folder;
    std::string name = folder.file("map.vxf");
    write_bytes(name, "old map");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // With the signal ignored, a write past the limit returns an error instead of ending the
    // process.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    kel_owned<kel_binary_rw> rw = kel_make<kel_binary_rw>();
    bool opened = rw->open_write_file(name.c_str());
    std::vector<unsigned char> block(65536, 0x55);
    bool all_written = true;
    // The call stands left of the && so that all four blocks are attempted even after one has
    // failed. Together they are 262144 bytes, well over the limit of 100000.
    for (int i = 0; i < 4; ++i) all_written = rw->write_block(block.data(), 65536) && all_written;
    bool closed = rw->close();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(all_written);
    EXPECT_FALSE(closed);
    EXPECT_EQ(read_bytes(name), "old map");
    EXPECT_EQ(folder.listing(), "map.vxf;");

    ASSERT_TRUE(rw->open_write_file("/dev/full"));
    // Three bytes stay in the buffer, so the device's error is first met when the close flushes
    // them.
    EXPECT_TRUE(rw->write_block("abc", 3));  // still pending
    EXPECT_FALSE(rw->close());
}

TEST(BinaryRw, WriteStringToFileReplacesTheFileOnlyWhenComplete) {
    scratch_folder folder;
    kel_owned<kel_path> path = kel_make<kel_path>();
    ASSERT_TRUE(path->set_native_text(folder.file("text.txt").c_str()));
    kel_owned<kel_string> text = kel_make<kel_string>();
    std::string big(200000, 'k');
    // The non-ASCII byte sits at offset 65536, just past the first 64 KB. Charset 3 uses one byte
    // for it, so the file must equal the input byte for byte.
    big[65536] = '\xE9';
    text->set_text(big.c_str(), 3);
    ASSERT_TRUE(kel_write_string_to_file(text.get(), path.get(), 3));
    EXPECT_EQ(read_bytes(folder.file("text.txt")), big);
    ASSERT_TRUE(text->set_utf8(""));
    EXPECT_TRUE(kel_write_string_to_file(text.get(), path.get(), 3));  // an empty text, an empty file
    EXPECT_EQ(read_bytes(folder.file("text.txt")), "");
    EXPECT_FALSE(kel_write_string_to_file(nullptr, path.get(), 3));

    write_bytes(folder.file("text.txt"), "kept");
    text->set_text(big.c_str(), 3);
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = kel_write_string_to_file(text.get(), path.get(), 3);
    // The old limit returns before the expectations and before anything else is written.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(read_bytes(folder.file("text.txt")), "kept");
    EXPECT_EQ(folder.listing(), "text.txt;");
}

// A text whose conversion runs out of memory is not written as an empty
// file reported as saved.
TEST(BinaryRw, WriteStringToFileUnderFailedAllocationsIsWholeOrReported) {
    scratch_folder folder;
    kel_owned<kel_path> path = kel_make<kel_path>();
    ASSERT_TRUE(path->set_native_text(folder.file("text.txt").c_str()));
    kel_owned<kel_string> text = kel_make<kel_string>();
    ASSERT_TRUE(text->set_utf8("caf\u00E9 cr\u00E8me"));
    int saved = 0;
    // Each round places the failure at a later allocation. Once n is beyond the allocations the
    // call makes, the write goes through.
    for (unsigned long n = 1; n < 40; ++n) {
        write_bytes(folder.file("text.txt"), "kept");
        ASSERT_TRUE(text->set_utf8("caf\u00E9 cr\u00E8me"));  // no converted form cached
        bool written;
        {
            kel_alloc::fail_scope failing(n);
            written = kel_write_string_to_file(text.get(), path.get(), 3);
        }
        const std::string bytes = read_bytes(folder.file("text.txt"));
        if (written) ++saved;
        // Two outcomes are allowed: true with the whole converted text, or false with the old
        // content. An empty or partial file matches neither.
        EXPECT_EQ(bytes, written ? "caf\xE9 cr\xE8me" : "kept") << n;
    }
    // Without this the loop would also pass if the function failed in each round.
    EXPECT_GT(saved, 0);
}

TEST(BinaryRw, SeekingWhileWritingPatchesEarlierBytes) {
    scratch_folder folder;
    std::string name = folder.file("table.dbf");
    kel_owned<kel_binary_rw> rw = kel_make<kel_binary_rw>();
    ASSERT_TRUE(rw->open_write_file(name.c_str()));
    ASSERT_TRUE(rw->write_block("0123456789", 10));
    ASSERT_TRUE(rw->seek(2));  // e.g. a header written once the records are counted
    ASSERT_TRUE(rw->write_block("X", 1));
    EXPECT_EQ(rw->tell(), 3);
    // The position is 3 at the close, yet all ten bytes are kept: closing does not cut the file at
    // the position. The memory case below expects the same of its six bytes.
    ASSERT_TRUE(rw->close());
    EXPECT_EQ(read_bytes(name), "01X3456789");

    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    ASSERT_TRUE(rw->open_write_memory(&buffer, &length));
    ASSERT_TRUE(rw->write_block("abcdef", 6));
    ASSERT_TRUE(rw->seek(1));
    ASSERT_TRUE(rw->write_block("Z", 1));
    ASSERT_TRUE(rw->close());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "aZcdef");
    std::free(buffer);
}
