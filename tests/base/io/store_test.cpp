/*
 * Checks three stores by writing values to memory or a file, closing, and comparing the exact
 * bytes. The binary store writes fixed-size numbers and NUL-terminated strings, the line store
 * writes each value as text on its own line, and the plain store writes tab-separated fields.
 * Reading back goes through the same object: a read call returns only success, and the value lands
 * in a last_ member. Failures add keys to the error state that the store carries, which the
 * helpers below turn into plain strings. That state survives later calls, so tests that go on
 * after a failure clear it first.
 */
#include "base/io/store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/system/alloc.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "tests/support/scratch_folder.h"

namespace {

// The keys of the error list: without a catalogue every message is its
// key (formatted with its arguments when the key has no conversion, so
// the text stays the key).
std::vector<std::string> messages_of(const kel_error* error) {
    std::vector<std::string> out;
    for (kel_string* message : kel_list_view<kel_string>(error->messages)) out.push_back(message->get_text(3));
    return out;
}

// Without details the result is empty, so a find() on it reports npos and the expectation fails
// instead of dereferencing null.
std::string details_of(kel_error* error) { return error->details ? error->details->get_text(3) : ""; }

// Receives the buffer that a store opened with open_write_memory hands out, and frees it with
// std::free. The store is given the addresses of both fields, so this object is declared before
// the store and outlives it. The tests look at the contents only after close().
struct memory_out {
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    ~memory_out() { std::free(buffer); }
    // Built from the length, not from a terminator, because the binary data contains NUL bytes.
    std::string bytes() const { return std::string(reinterpret_cast<char*>(buffer), length); }
};

}  // namespace

TEST(BStore, NumbersInBothByteOrders) {
    const struct {
        std::int16_t order;
        // The literals are split in pieces so that no hex escape swallows the next character:
        // "\xFE" directly followed by A would be read as one longer escape.
        const char* bytes;
    } cases[] = {
        {1,
         "\x01\x02"
         "\x00\x00\x00\x01"
         "\x3F\xC0\x00\x00"
         "\xC0\x09\x21\xFB\x54\x44\x2D\x18"
         "\xFE"
         "A"},
        {2,
         "\x02\x01"
         "\x01\x00\x00\x00"
         "\x00\x00\xC0\x3F"
         "\x18\x2D\x44\x54\xFB\x21\x09\xC0"
         "\xFE"
         "A"},
    };
    // Order 1 puts the high byte first and order 2 the low byte: 0x0102 gives 01 02 or 02 01, and
    // 1.5f (0x3FC00000) gives 3F C0 00 00 or 00 00 C0 3F.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        memory_out out;
        kel_owned<kel_bstore> store = kel_make<kel_bstore>();
        store->set_byte_order(c.order);
        ASSERT_TRUE(store->open_write_memory(&out.buffer, &out.length));
        EXPECT_TRUE(store->write_short(0x0102));
        EXPECT_TRUE(store->write_long(1));
        EXPECT_TRUE(store->write_float(1.5f));
        EXPECT_TRUE(store->write_double(-3.141592653589793));
        EXPECT_TRUE(store->write_byte(0xFE));  // bytes and characters are never reversed
        EXPECT_TRUE(store->write_char('A'));
        ASSERT_TRUE(store->close());
        // The length is spelled out, 20 bytes in all, since the expected data has embedded NULs
        // and would be cut short as a C string.
        EXPECT_EQ(out.bytes(), std::string(c.bytes, 2 + 4 + 4 + 8 + 1 + 1));

        // The data holds no type marks, so the reads must follow the order and the types of the
        // writes exactly.
        ASSERT_TRUE(store->open_read_memory(out.buffer, static_cast<std::uint32_t>(out.length)));
        ASSERT_TRUE(store->read_short());
        EXPECT_EQ(store->last_short, 0x0102);
        ASSERT_TRUE(store->read_long());
        EXPECT_EQ(store->last_long, 1);
        ASSERT_TRUE(store->read_float());
        EXPECT_EQ(store->last_float, 1.5f);
        ASSERT_TRUE(store->read_double());
        EXPECT_EQ(store->last_double, -3.141592653589793);
        ASSERT_TRUE(store->read_byte());
        EXPECT_EQ(store->last_byte, 0xFE);
        ASSERT_TRUE(store->read_char());
        EXPECT_EQ(store->last_char, static_cast<std::uint32_t>('A'));
        // Consuming exactly the last byte is not an error; only a read beyond it is.
        EXPECT_FALSE(store->has_error);
        // At the end every read fails with its key; a character reads as a byte.
        EXPECT_FALSE(store->read_short());
        EXPECT_FALSE(store->read_long());
        EXPECT_FALSE(store->read_float());
        EXPECT_FALSE(store->read_double());
        EXPECT_FALSE(store->read_char());
        EXPECT_TRUE(store->has_error);
        // One failed read does not block the next: each of the five calls adds its own key, in
        // call order.
        EXPECT_EQ(messages_of(store.get()),
                  (std::vector<std::string>{"err_load_short", "err_load_long", "err_load_float", "err_load_double",
                                            "err_load_byte"}));
        ASSERT_TRUE(store->close());
    }
}

TEST(BStore, StringsAreNulTerminatedAndOfAnyLength) {
    memory_out out;
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    ASSERT_TRUE(store->open_write_memory(&out.buffer, &out.length));
    kel_owned<kel_string> text = kel_make<kel_string>();
    text->set_text("ab", 3);
    ASSERT_TRUE(store->write_string(text.get()));
    // Long enough to need many buffer refills in a small reader; the single 'r' in the middle
    // exposes a piece that is lost, repeated or moved.
    std::string big(200000, 'q');
    big[100000] = 'r';
    text->set_text(big.c_str(), 3);
    ASSERT_TRUE(store->write_string(text.get()));
    ASSERT_TRUE(text->set_utf8("\u00E9"));
    // The charset of the store decides the bytes written, and it may change between two strings of
    // one stream.
    store->set_charset(2);
    ASSERT_TRUE(store->write_string(text.get()));  // mac code of é
    ASSERT_TRUE(store->close());
    // Each string takes its encoded bytes plus one NUL: 2 + 1, 200000 + 1 and 1 + 1.
    ASSERT_EQ(out.length, 3 + 200001 + 2);
    EXPECT_EQ(out.bytes().substr(0, 3), std::string("ab\0", 3));
    EXPECT_EQ(out.bytes().substr(3 + 200001), std::string("\x8E\0", 2));

    ASSERT_TRUE(store->open_read_memory(out.buffer, static_cast<std::uint32_t>(out.length)));
    // Nothing in the stream tells which charset a string was written in, so the reader has to
    // switch at the same places as the writer.
    store->set_charset(3);
    ASSERT_TRUE(store->read_string());
    EXPECT_STREQ(store->last_string->get_text(3), "ab");
    EXPECT_EQ(store->tell(), 3);  // the NUL is consumed
    ASSERT_TRUE(store->read_string());
    EXPECT_EQ(std::string(store->last_string->get_text(3)), big);
    store->set_charset(2);
    ASSERT_TRUE(store->read_string());
    // The string read takes on the charset that the store had at the time of the read.
    EXPECT_EQ(store->last_string->charset_id(), 2);
    EXPECT_STREQ(store->last_string->get_utf8(), "\u00E9");
    ASSERT_TRUE(store->close());

    // Data that ends before the NUL.
    const char cut[] = {'a', 'b'};
    ASSERT_TRUE(store->open_read_memory(cut, 2));
    EXPECT_FALSE(store->read_string());
    EXPECT_EQ(messages_of(store.get()), std::vector<std::string>{"err_load_string"});
    store->add_position_detail();
    EXPECT_NE(details_of(store.get()).find("byte_position"), std::string::npos);
}

// A string whose conversion runs out of memory fails instead of being
// stored as an empty string.
TEST(BStore, AStringThatCannotBeConvertedFails) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    int stored = 0;
    // Each round moves the injected failure to a later allocation. Once n lies beyond what
    // write_string allocates, the write succeeds, which the count after the loop confirms.
    for (unsigned long n = 1; n < 40; ++n) {
        memory_out out;
        kel_owned<kel_bstore> store = kel_make<kel_bstore>();
        ASSERT_TRUE(store->open_write_memory(&out.buffer, &out.length));
        // Set again in every round, because a conversion kept from an earlier success would leave
        // nothing to allocate.
        ASSERT_TRUE(text->set_utf8("caf\u00E9"));  // no converted form cached
        bool ok;
        {
            // The scope covers the write alone, so that opening, closing and the comparison
            // allocate normally.
            kel_alloc::fail_scope failing(n);
            ok = store->write_string(text.get());
        }
        ASSERT_TRUE(store->close());
        if (ok) ++stored;
        // All or nothing: either the four characters and their NUL, 5 bytes, or not a single byte.
        EXPECT_EQ(out.bytes(), ok ? std::string("caf\xE9\0", 5) : std::string()) << n;
    }
    EXPECT_GT(stored, 0);
}

TEST(BStore, WriteFailuresAreRecordedOnce) {
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    kel_owned<kel_string> text = kel_make<kel_string>();
    text->set_text("abc", 3);
    EXPECT_FALSE(store->write_string(text.get()));  // not open
    EXPECT_FALSE(store->write_byte(7));
    EXPECT_FALSE(store->write_double(0.5));
    // A failed string reports only its own key, with no second one for the bytes beneath it.
    EXPECT_EQ(messages_of(store.get()),
              (std::vector<std::string>{"err_save_string", "err_save_byte", "err_save_double"}));

    // A full device: the bytes wait in the buffer, the close reports it.
    ASSERT_TRUE(store->open_write_file("/dev/full"));
    EXPECT_TRUE(store->write_long(1));
    EXPECT_FALSE(store->close());
}

TEST(AStore, ValuesAsLinesAndTheirErrors) {
    memory_out out;
    kel_owned<kel_astore> store = kel_make<kel_astore>();
    store->set_charset(4);
    ASSERT_TRUE(store->open_write_memory(&out.buffer, &out.length));
    EXPECT_TRUE(store->write_long(-42));
    EXPECT_TRUE(store->write_double(0.5));
    EXPECT_TRUE(store->write_double(12345678901.0));
    EXPECT_TRUE(store->write_double(3.0));
    EXPECT_TRUE(store->write_text("12x", 3));
    ASSERT_TRUE(store->close());
    // Doubles are written with six significant digits, so 12345678901.0 comes back only as
    // 1.23457e+10, and 3.0 loses its decimal point.
    EXPECT_EQ(out.bytes(), "-42\n0.5\n1.23457e+10\n3\n12x\n");

    ASSERT_TRUE(store->open_read_memory(out.buffer, static_cast<std::uint32_t>(out.length)));
    ASSERT_TRUE(store->read_long());
    EXPECT_EQ(store->last_long, -42);
    ASSERT_TRUE(store->read_string());
    EXPECT_STREQ(store->last_string->get_text(3), "0.5");
    // Skips lines three and four, so that the next read meets "12x".
    ASSERT_TRUE(store->read_string());
    ASSERT_TRUE(store->read_string());
    EXPECT_FALSE(store->has_error);
    EXPECT_FALSE(store->read_long());
    // The line that failed to convert is still consumed and counted: four good reads and this one
    // make 5.
    EXPECT_EQ(store->line_count, 5);
    EXPECT_EQ(messages_of(store.get()), std::vector<std::string>{"err_load_integer"});
    EXPECT_NE(details_of(store.get()).find("string_not_integer"), std::string::npos);
    store->add_position_detail();
    EXPECT_NE(details_of(store.get()).find("line_position"), std::string::npos);
    // Empties the recorded errors but leaves the stream open at its position, so the next read
    // meets the end of the data.
    store->kel_error::clear();
    EXPECT_FALSE(store->read_long());
    // read_long first reads a line and then converts it. At the end of the data both steps report,
    // the string first; for "12x" above only the conversion did.
    EXPECT_EQ(messages_of(store.get()), (std::vector<std::string>{"err_load_string", "err_load_integer"}));
    EXPECT_NE(details_of(store.get()).find("unexpected_eof_found"), std::string::npos);
    EXPECT_TRUE(store->close());

    // A store that is not open.
    store->kel_error::clear();
    EXPECT_FALSE(store->write_long(7));
    // Writing an integer also passes through the string step, hence two keys for one call.
    EXPECT_EQ(messages_of(store.get()), (std::vector<std::string>{"err_save_string", "err_save_integer"}));
    EXPECT_NE(details_of(store.get()).find("error_writing"), std::string::npos);
    store->kel_error::clear();
    EXPECT_FALSE(store->read_string());
    EXPECT_NE(details_of(store.get()).find("unexpected_eof_found"), std::string::npos);

    // Blanks around an integer are allowed; an overflow is no integer.
    const char lines[] = " 17 \n99999999999\n";
    // The subtraction keeps the literal's own NUL out of the data.
    ASSERT_TRUE(store->open_read_memory(lines, sizeof lines - 1));
    EXPECT_TRUE(store->read_long());
    EXPECT_EQ(store->last_long, 17);
    EXPECT_FALSE(store->read_long());
    EXPECT_EQ(store->last_long, 17);  // a failed read keeps the last value
}

TEST(AStore, PlainStoreWritesFieldsToAFileSafely) {
    scratch_folder folder;
    std::string name = folder.file("table.txt");
    // Earlier content makes it visible when the target is replaced.
    write_bytes(name, "old");
    kel_owned<kel_store> store = kel_make<kel_store>();
    store->set_charset(1);
    ASSERT_TRUE(store->open_write_file(name.c_str()));
    kel_owned<kel_string> cell = kel_make<kel_string>();
    ASSERT_TRUE(cell->set_utf8("z\u00FCrich"));
    kel_owned<kel_list> row = kel_make<kel_list>();
    ASSERT_TRUE(row->append(cell.get()));
    ASSERT_TRUE(row->append(cell.get()));
    EXPECT_TRUE(store->write_fields(row.get()));
    EXPECT_EQ(read_bytes(name), "old");  // untouched until the close
    ASSERT_TRUE(store->close());
    // Takes both entries out while cell is still alive; cell belongs to its own handle and stands
    // in the row twice.
    row->remove_all();
    EXPECT_EQ(read_bytes(name), "z\xC3\xBCrich\tz\xC3\xBCrich\n");
}

TEST(AStore, PositionDetailsCarryTheLineAndByteNumbers) {
    // Static, because a lambda passed as a plain function pointer cannot capture locals.
    static kel_string* line_text = nullptr;
    static kel_string* byte_text = nullptr;
    kel_owned<kel_string> line_format = kel_make<kel_string>();
    kel_owned<kel_string> byte_format = kel_make<kel_string>();
    line_format->set_text("Line number in the file = %ld", 3);
    byte_format->set_text("Byte position in the file = %ld", 3);
    // Borrowed pointers: the handles above own the strings, so the provider must be removed before
    // they go out of scope.
    line_text = line_format.get();
    byte_text = byte_format.get();
    kel_set_message_provider([](const char* key) -> const kel_string* {
        if (key && std::strcmp(key, "line_position") == 0) return line_text;
        if (key && std::strcmp(key, "byte_position") == 0) return byte_text;
        return nullptr;
    });
    const char text[] = "a\nb\nc\n";
    kel_owned<kel_astore> astore = kel_make<kel_astore>();
    ASSERT_TRUE(astore->open_read_memory(text, sizeof text - 1));
    ASSERT_TRUE(astore->read_string());
    ASSERT_TRUE(astore->read_string());
    astore->add_position_detail();
    kel_owned<kel_bstore> bstore = kel_make<kel_bstore>();
    ASSERT_TRUE(bstore->open_read_memory(text, sizeof text - 1));
    ASSERT_TRUE(bstore->read_short());
    ASSERT_TRUE(bstore->read_byte());
    bstore->add_position_detail();
    // The provider is shared by the whole process, so it is taken away before other tests run. The
    // details checked below were already formatted by add_position_detail.
    kel_set_message_provider(nullptr);
    // Two lines were read, so the number is 2; the binary store took a short and a byte, 2 + 1 =
    // 3.
    EXPECT_NE(details_of(astore.get()).find("Line number in the file = 2"), std::string::npos);
    EXPECT_NE(details_of(bstore.get()).find("Byte position in the file = 3"), std::string::npos);
}
