/*
 * Checks a record store kept in an SQLite file at two levels: single fields turned into cell bytes
 * and back, and whole records written, searched, removed and committed. The table from
 * cell_cases() serves both levels, so the bytes expected of a lone field are also the bytes
 * expected in the file. Store tests build a layout with make_record, put values into its fields
 * and call write_record; another connection sees the rows only after commit. A search starts with
 * begin_search, after which read_next moves to one matching row at a time and fills the fields
 * marked read_back.
 */
#include "base/storage/record_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/system/date.h"
#include "base/text/string.h"
#include "tests/base/storage/db_test_support.h"

using db_test::bytes_of;
using db_test::hex;
using db_test::without_blanks;

namespace {

// The temporary string is gone when this returns, yet callers read or encode the text later, so
// the field must hold the text by itself.
bool set_text(kel_db_field* f, const char* text, std::int16_t charset = kel_charset_win) {
    kel_string s;
    return s.set_text(text, charset) && f->set_string(&s);
}

std::string text_of(kel_db_field* f) {
    kel_string* s = f->get_string();
    return s ? s->get_utf8() : "<none>";
}

// Gives the cell as hexadecimal without blanks, or "<fails>", which can never equal a run of
// hexadecimal digits. The defaults ask for order code 1, most significant byte first, in version
// 10; code 2 gives the machine's own order.
std::string encoding(kel_db_field* f, std::uint16_t code = 1, std::uint8_t version = 10) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t n = 0;
    if (!f->to_bytes(&bytes, &n, code, version)) return "<fails>";
    return hex(bytes, n);
}

// A layout: the record's name, then its fields' names.
kel_owned<kel_db_record> make_record(kel_db* db, const char* name, std::vector<const char*> fields) {
    // The record is tied to db from the start, so db must outlive it in each test.
    kel_owned<kel_db_record> r = kel_make<kel_db_record>(db);
    // The field count is set before the names because get_field can only name slots that exist. A
    // failure at any step gives a null pointer instead of a half-built layout.
    if (!r || !r->set_name(name, kel_charset_win) || !r->set_field_count(static_cast<std::uint32_t>(fields.size())))
        return nullptr;
    // Field slots count from 1 and the vector from 0: slot 1 takes fields[0].
    for (std::uint32_t i = 1; i <= fields.size(); ++i)
        if (!r->get_field(i)->set_name(fields[i - 1], kel_charset_win)) return nullptr;
    return r;
}

// One value with the arguments for to_bytes and the cell they must give. The set function returns
// false when the field refuses the value. The blanks in cell only mark off its parts and are
// removed before comparing.
struct cell_case {
    const char* what;
    std::function<bool(kel_db_field*)> set;
    std::uint16_t code;
    std::uint8_t version;
    const char* cell;  // expected bytes, in hexadecimal
};

// Each value type in its cell bytes: [version][order][type][value][flag].
const std::vector<cell_case>& cell_cases() {
    // Built on the first call and kept, so the reference handed out stays valid for the whole run.
    static const std::vector<cell_case> cases = {
        {"integer 1", [](kel_db_field* f) { return f->set_int(1); }, 1, 10, "0A 01 0001 00000001 00"},
        {"integer -2, machine order", [](kel_db_field* f) { return f->set_int(-2); }, 2, 10, "0A 02 0100 FEFFFFFF 00"},
        {"integer 1, version 0", [](kel_db_field* f) { return f->set_int(1); }, 1, 0, "01 0001 00000001"},
        {"integer 1, version 3", [](kel_db_field* f) { return f->set_int(1); }, 1, 3, "03 01 0001 00000001 00"},
        {"boolean", [](kel_db_field* f) { return f->set_bool(1); }, 1, 10, "0A 01 0003 01 00"},
        {"colour",
         [](kel_db_field* f) {
             // The components take one byte each, FF 00 0A, and a fourth byte 00 follows them
             // before the flag.
             kel_color c(255, 0, 10);
             return f->set_color(&c);
         },
         1, 10, "0A 01 0016 FF 00 0A 00"},
        {"text ab", [](kel_db_field* f) { return set_text(f, "ab"); }, 1, 10,
         "0A 01 0005 0001 00000002 00000061 00000062 00"},
        {"empty text", [](kel_db_field* f) { return set_text(f, ""); }, 1, 10, "0A 01 0005 0001 00000000 00"},
        {"text kept in Unicode",
         [](kel_db_field* f) {
             // The count in the cell is in characters, not UTF-8 bytes: these seven bytes are
             // three characters, each stored as 32 bits, so C3 A9 becomes 000000E9.
             kel_string s("\xC3\xA9\xE2\x82\xAC\xCE\xA9");  // e acute, euro, omega
             return f->set_string(&s);
         },
         1, 10, "0A 01 0005 0001 00000003 000000E9 000020AC 000003A9 00"},
        {"cp1252 text converted", [](kel_db_field* f) { return set_text(f, "\x80"); }, 1, 10,
         "0A 01 0005 0001 00000001 000020AC 00"},
        {"text, machine order", [](kel_db_field* f) { return set_text(f, "a"); }, 2, 10,
         "0A 02 0500 0100 01000000 61000000 00"},
        {"absolute slash path",
         [](kel_db_field* f) {
             // After the type come the charset 0001, the relative byte 00, 0003 for a slash path
             // and the component count 3. Each component then carries its own length: 4 for
             // "home", 3 for "ana", 1 for the omega. The leading slash is not a component.
             kel_path p;
             return p.set_native_text("/home/ana/\xCE\xA9") && f->set_path(&p);
         },
         1, 10,
         "0A 01 0011 0001 00 0003 00 00000003 00000004 00000068 0000006F 0000006D 00000065 "
         "00000003 00000061 0000006E 00000061 00000001 000003A9 00"},
        {"Windows path, components brought into Unicode",
         [](kel_db_field* f) {
             // A Windows path has 0002 where a slash path has 0003. The drive counts as the first
             // component, "C:" with length 2, and "data" follows with length 4.
             kel_path p;
             return p.set_windows_text("C:\\data") && f->set_path(&p);
         },
         1, 10,
         "0A 01 0011 0001 00 0002 00 00000002 00000002 00000043 0000003A 00000004 00000064 00000061 00000074 "
         "00000061 00"},
        {"empty relative path",
         [](kel_db_field* f) {
             // The relative member becomes the byte 01 after the charset. With a component count
             // of 0 no text follows, and the charset stays 0003 where the paths above end up with
             // 0001.
             kel_path p;
             p.relative = 1;
             return f->set_path(&p);
         },
         1, 10, "0A 01 0011 0003 01 0003 00 00000000 00"},
        {"date",
         [](kel_db_field* f) {
             // The arguments run from second to year and the cell keeps that order: 56 is 38, 34
             // is 22, 12 is 0C, 25 is 19, 12 is 0C, and 2024 is 000007E8 in 32 bits.
             kel_global_date d;
             d.set_all(56, 34, 12, 25, 12, 2024);
             return f->set_date(&d);
         },
         1, 10, "0A 01 0015 38 22 0C 19 0C 000007E8 00"},
        {"date, version 0",
         [](kel_db_field* f) {
             // The same date as above, but version 0 has neither version byte nor flag and keeps
             // the year in 16 bits, 07E8.
             kel_global_date d;
             d.set_all(56, 34, 12, 25, 12, 2024);
             return f->set_date(&d);
         },
         1, 0, "01 0015 38 22 0C 19 0C 07E8"},
        {"vector",
         [](kel_db_field* f) {
             // Each coordinate is a 64-bit IEEE 754 double: 1.0 is 3FF0000000000000, and the sign
             // bit turns 2.0, 4000000000000000, into C000000000000000.
             kel_vector v(1.0, -2.0, 0.5);
             return f->set_vector(&v);
         },
         1, 10, "0A 01 0017 3FF0000000000000 C000000000000000 3FE0000000000000 00"},
        {"vector, machine order",
         [](kel_db_field* f) {
             // Machine order reverses the bytes inside each double, while the three doubles keep
             // their places.
             kel_vector v(1.0, -2.0, 0.5);
             return f->set_vector(&v);
         },
         2, 10, "0A 02 1700 000000000000F03F 00000000000000C0 000000000000E03F 00"},
        {"box",
         [](kel_db_field* f) {
             // The six doubles follow the argument order, with 2.0 as 4000000000000000 and 3.0 as
             // 4008000000000000.
             kel_bounds b;
             b.set_3d(0, 0, 0, 1, 2, 3);
             return f->set_bounds(&b);
         },
         1, 10,
         "0A 01 0019 0000000000000000 0000000000000000 0000000000000000 3FF0000000000000 4000000000000000 "
         "4008000000000000 00"},
        {"byte block", [](kel_db_field* f) { return f->set_blob("\x01\x02\x03", 3); }, 1, 10,
         "0A 01 0014 00000003 010203 00"},
        {"byte block, machine order: bytes never reversed",
         [](kel_db_field* f) { return f->set_blob("\x01\x02\x03", 3); }, 2, 10, "0A 02 1400 03000000 010203 00"},
    };
    return cases;
}

// Passes a null pointer to the field's constructor, so the cell tests run with no store and no
// record behind the field.
kel_owned<kel_db_field> new_field() { return kel_make<kel_db_field>(nullptr); }

}  // namespace

// Runs every table entry both ways. The decoded field is encoded with the same code and version as
// the entry, since another pair would give other bytes for the same value.
TEST(RecordCell, EachTypeEncodesToItsBytesAndDecodesBack) {
    for (const cell_case& c : cell_cases()) {
        SCOPED_TRACE(c.what);
        auto f = new_field();
        ASSERT_TRUE(c.set(f.get()));
        EXPECT_EQ(encoding(f.get(), c.code, c.version), without_blanks(c.cell));

        // The cell read back gives the same value, hence the same bytes.
        const std::vector<std::uint8_t> cell = bytes_of(c.cell);
        // A fresh field takes the cell, so nothing left over from f can make the comparison pass.
        auto g = new_field();
        ASSERT_TRUE(g->set_from_bytes(cell.data(), static_cast<std::uint32_t>(cell.size())));
        EXPECT_EQ(g->type(), f->type());
        EXPECT_EQ(encoding(g.get(), c.code, c.version), without_blanks(c.cell));
    }
}

// Decodes cells that the setters do not produce, then encodes each one in the current form, so
// that old and new cells of one value end up with the same bytes.
TEST(RecordCell, DecodesTheOlderFormsAndTheDecodeOnlyTypes) {
    struct {
        const char* cell;
        std::uint16_t type;
        const char* as_version_10;
    } cases[] = {
        // Version 0: no version byte, no flag, a 16-bit year.
        {"01 0001 00000001", kel_db_field::type_int, "0A 01 0001 00000001 00"},
        {"01 0015 38 22 0C 19 0C 07E8", kel_db_field::type_date, "0A 01 0015 38 22 0C 19 0C 000007E8 00"},
        {"02 0100 01000000", kel_db_field::type_int, "0A 01 0001 00000001 00"},
        // A double and an integer pair are read, never set.
        {"0A 01 0002 400921FB54442D18 00", kel_db_field::type_double, "0A 01 0002 400921FB54442D18 00"},
        {"0A 01 0004 00000005 0007 00", kel_db_field::type_int_short, "0A 01 0004 00000005 0007 00"},
        // The carried flag is 1 only for the byte 1.
        {"0A 01 0001 00000001 01", kel_db_field::type_int, "0A 01 0001 00000001 01"},
        {"0A 01 0001 00000001 02", kel_db_field::type_int, "0A 01 0001 00000001 00"},
        // Text and path components in another charset are brought into
        // Unicode.
        {"0A 01 0005 0003 00000001 00000080 00", kel_db_field::type_text, "0A 01 0005 0001 00000001 000020AC 00"},
        {"0A 01 0011 0003 00 0003 00 00000001 00000001 00000080 00", kel_db_field::type_path,
         "0A 01 0011 0001 00 0003 00 00000001 00000001 000020AC 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::vector<std::uint8_t> cell = bytes_of(c.cell);
        auto f = new_field();
        ASSERT_TRUE(f->set_from_bytes(cell.data(), static_cast<std::uint32_t>(cell.size())));
        EXPECT_EQ(f->type(), c.type);
        // The default order and version bring everything to one form: the machine-order cell 02
        // 0100 01000000 comes out as 0A 01 0001 00000001 00.
        EXPECT_EQ(encoding(f.get()), without_blanks(c.as_version_10));
    }

    // A date read back goes through the date's own limits.
    auto f = new_field();
    // The day byte 1F is 31 and the month byte 02. The date reduces the day to the length of the
    // month, 29 here since 2024 is divisible by 4, so the cell is accepted and not refused.
    const std::vector<std::uint8_t> cell = bytes_of("0A 01 0015 00 00 00 1F 02 000007E8 00");  // 31 February
    ASSERT_TRUE(f->set_from_bytes(cell.data(), static_cast<std::uint32_t>(cell.size())));
    EXPECT_EQ(f->get_date()->day, kel_global_date::month_length(2, 2024));
}

// Each cell breaks one rule of the layout, and a refused cell must also clear what the field held
// before.
TEST(RecordCell, BadCellsFailAndLeaveNoValue) {
    // Counts are read most significant byte first under order code 1: 00010001 is 65,537, one more
    // than the largest block, and the last cell announces five path components where none follow.
    const char* cases[] = {
        "",                             // nothing
        "0A",                           // version only
        "0A 03 0001 00000001 00",       // byte-order code 3
        "03 00 0001 00000001 00",       // byte-order code 0
        "0A 01 0006 00",                // unknown type
        "0A 01 0000 00",                // type 0 carries no value
        "0A 01 0001 0000",              // short integer
        "0A 01 0001 00000001",          // flag missing
        "0A 01 0005 0001 FFFFFFFF 00",  // text longer than the cell
        "0A 01 0005 0001 00000002 00000061 00",
        "0A 01 0014 00010001 00",                                    // block over 65,536 bytes
        "0A 01 0014 00000000 00",                                    // empty block
        "0A 01 0014 00000004 0102 00",                               // block longer than the cell
        "0A 01 0017 3FF0000000000000 00",                            // vector cut short
        "0A 01 0011 0001 00 0003 00 00000001 00000000 00",           // empty path component
        "0A 01 0011 0001 00 0002 00 00000001 00000001 00000078 00",  // Windows path without a drive
        "0A 01 0011 0001 00 0003 00 00000005 00",                    // components missing
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto f = new_field();
        // The field starts with a real value, so the checks below tell a cleared field from one
        // that was merely left alone.
        ASSERT_TRUE(f->set_int(7));
        // The empty text gives an empty vector, whose data() may be null, so decoding also has to
        // cope with a length of 0.
        const std::vector<std::uint8_t> cell = bytes_of(text);
        EXPECT_FALSE(f->set_from_bytes(cell.data(), static_cast<std::uint32_t>(cell.size())));
        EXPECT_EQ(f->type(), kel_db_field::type_none);
        // A field without a value answers 0, so the earlier 7 is gone.
        EXPECT_EQ(f->get_int(), 0);
    }
}

// Goes through the ways an encoding can fail, then the size limit of a block, then failing
// allocations, and last the values the setters refuse.
TEST(RecordCell, EncodingFailuresAndLimits) {
    auto f = new_field();
    // No value, or a code or version that could not be read back.
    EXPECT_EQ(encoding(f.get()), "<fails>");
    ASSERT_TRUE(f->set_int(1));
    EXPECT_EQ(encoding(f.get(), 3, 10), "<fails>");
    // A version 0 cell has no version byte and begins with its order code, 1 or 2. A cell of
    // version 1 or 2 would begin the same way and could not be told apart, so neither can be
    // written.
    EXPECT_EQ(encoding(f.get(), 1, 1), "<fails>");
    EXPECT_EQ(encoding(f.get(), 1, 2), "<fails>");
    // Deliberately odd start values: a failing to_bytes must reset both outputs, and zeros here
    // would hide that it did not. The pointer is never followed.
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(1);
    std::uint32_t n = 99;
    EXPECT_FALSE(f->to_bytes(&bytes, &n, 3, 10));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(n, 0u);

    // The largest block is stored and read back; one byte more is held but
    // cannot be encoded.
    std::vector<std::uint8_t> block(kel_db_field::max_blob_length);
    // Multiplying by an odd number runs through all 256 byte values before repeating (i = 37 gives
    // 259, stored as 3), so a shifted or dropped byte shows up.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(f->set_blob(block.data(), static_cast<std::uint32_t>(block.size())));
    ASSERT_TRUE(f->to_bytes(&bytes, &n, 1, 10));
    // Version, order and the two type bytes make 4, the block length 4 more and the flag 1, so a
    // block of 65,536 bytes needs 65,545.
    ASSERT_EQ(n, 4u + 4u + block.size() + 1u);
    auto g = new_field();
    // The pointer in bytes leads to the encoding that f keeps cached, so f must not change before
    // the comparison below has used it.
    ASSERT_TRUE(g->set_from_bytes(bytes, n));
    const std::uint8_t* again = nullptr;
    std::uint32_t m = 0;
    ASSERT_TRUE(g->to_bytes(&again, &m, 1, 10));
    EXPECT_EQ(hex(again, m), hex(bytes, n));
    block.push_back(1);
    // Accepting the value and encoding it are separate steps: the setter has no upper limit at
    // this size, and the limit applies in to_bytes.
    ASSERT_TRUE(f->set_blob(block.data(), static_cast<std::uint32_t>(block.size())));
    EXPECT_EQ(f->type(), kel_db_field::type_blob);
    EXPECT_EQ(encoding(f.get()), "<fails>");

    // Out of memory: false, nothing cached, and the next call succeeds.
    ASSERT_TRUE(f->set_int(5));
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(encoding(f.get()), "<fails>");
        // A failed set_blob does not fall back to the old value: the field held 5 and ends up with
        // none.
        EXPECT_FALSE(f->set_blob("ab", 2));
        EXPECT_EQ(f->type(), kel_db_field::type_none);
    }
    // The value must be set again because the failed set_blob removed it.
    ASSERT_TRUE(f->set_int(5));
    EXPECT_EQ(encoding(f.get()), "0A0100010000000500");

    // Refused values leave no value.
    EXPECT_FALSE(f->set_blob(nullptr, 3));
    EXPECT_FALSE(f->set_blob("a", 0));
    EXPECT_FALSE(f->set_string(nullptr));
    EXPECT_FALSE(f->set_date(nullptr));
    EXPECT_FALSE(f->set_color(nullptr));
    EXPECT_FALSE(f->set_path(nullptr));
    EXPECT_EQ(f->type(), kel_db_field::type_none);
}

// Getters do not convert. A text "12" gives 0 as an integer, and the integer 12 gives no string;
// the types with a pointer getter answer null.
TEST(RecordCell, GettersAnswerOnlyForTheirType) {
    auto f = new_field();
    ASSERT_TRUE(set_text(f.get(), "12"));
    EXPECT_EQ(f->get_int(), 0);
    EXPECT_FALSE(f->get_bool());
    EXPECT_EQ(f->get_color(), nullptr);
    EXPECT_EQ(text_of(f.get()), "12");
    ASSERT_TRUE(f->set_int(12));
    EXPECT_EQ(f->get_string(), nullptr);
    EXPECT_EQ(f->get_date(), nullptr);
    EXPECT_EQ(f->get_int(), 12);

    // The cached encoding is handed out again until the value changes.
    const std::uint8_t* first = nullptr;
    const std::uint8_t* second = nullptr;
    std::uint32_t n = 0;
    ASSERT_TRUE(f->to_bytes(&first, &n, 1, 10));
    ASSERT_TRUE(f->to_bytes(&second, &n, 1, 10));
    // Equal pointers show that the second call reused the stored bytes and did not build them
    // again.
    EXPECT_EQ(first, second);
    // The cache may only serve the same code and version. Version 0 must be encoded anew, as order
    // 01, type 0001 and value 0000000C, although version 10 bytes are at hand.
    EXPECT_EQ(encoding(f.get(), 1, 0), "0100010000000C");
    // A new value makes the cached bytes stale: 13 must appear as 0000000D, not the 0000000C
    // stored before.
    ASSERT_TRUE(f->set_int(13));
    EXPECT_EQ(encoding(f.get()), "0A0100010000000D00");
}

// Works on the record as a table of fields counted from 1; the store itself is never opened.
TEST(RecordLayout, FieldsAreOwnedAndCounted) {
    kel_db db;
    auto r = make_record(&db, "t", {"a", "b", "c"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count(), 3u);
    // has_match asks the fields themselves, so it turns false again below when this field is
    // removed.
    r->get_field(2)->set_match(true);
    EXPECT_TRUE(r->has_match());
    // Positions outside 1 to 3 are no error: the call returns true and removes nothing.
    EXPECT_TRUE(r->remove_field(0));
    EXPECT_TRUE(r->remove_field(4));
    EXPECT_EQ(r->count(), 3u);
    EXPECT_TRUE(r->remove(2));  // the table's own remove deletes the field
    EXPECT_EQ(r->count(), 2u);
    EXPECT_FALSE(r->has_match());
    // The later fields move down, so "c" goes from slot 3 to slot 2.
    EXPECT_EQ(std::string(r->get_field(2)->name()->get_utf8()), "c");
    // Growing through the table's resize must also create the new fields, leaving no null slot up
    // to 5.
    EXPECT_TRUE(r->resize(5));
    EXPECT_NE(r->get_field(5), nullptr);
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(r->set_field_count(8));
    }
    // Only an upper bound holds after the failure, since the growth to 8 may have stopped partway.
    EXPECT_LE(r->count(), 8u);
    EXPECT_TRUE(r->set_field_count(1));
    EXPECT_EQ(r->count(), 1u);
    // Only the record puts fields in its slots.
    int other = 0;
    // The table takes untyped pointers, and the record deletes what its slots hold. A foreign
    // pointer let in here would later be deleted as a field, so both calls must refuse it.
    EXPECT_FALSE(r->append(&other));
    EXPECT_FALSE(r->set(1, &other));
    EXPECT_EQ(r->count(), 1u);
    EXPECT_NE(static_cast<void*>(r->get_field(1)), static_cast<void*>(&other));
}

// ---------------------------------------------------------------------------
// The store

class RecordStore : public ::testing::Test {
protected:
    void SetUp() override { file = folder.file("store.db"); }
    db_test::scratch_folder folder;
    std::string file;
};

// Compares the stored column with the table of encodings through a separate query, so an error
// shared by the store's writing and reading cannot cancel out.
TEST_F(RecordStore, CellsInTheFileAreExactlyTheEncodings) {
    const auto& cases = cell_cases();
    {
        // The store is destroyed at the end of this block, so the queries afterwards read only
        // what the commit left in the file.
        kel_db db;
        ASSERT_TRUE(db.open_file(file.c_str(), 1));
        auto r = make_record(&db, "cells", {"c"});
        ASSERT_TRUE(r);
        for (const cell_case& c : cases) {
            // write_record takes an order code but no version, so only the version 10 entries can
            // be expected in the file.
            if (c.version != 10) continue;
            // One field takes every type in turn, and all the cells go into the same column.
            ASSERT_TRUE(c.set(r->get_field(1))) << c.what;
            ASSERT_TRUE(db.write_record(r.get(), c.code)) << c.what;
        }
        ASSERT_TRUE(db.commit());
    }
    std::vector<std::string> expected;
    for (const cell_case& c : cases)
        if (c.version == 10) expected.push_back(without_blanks(c.cell));
    // Ordering by rowid gives the rows in the order they were written, which is the order of the
    // table.
    EXPECT_EQ(db_test::query_hex(file, "SELECT c FROM cells ORDER BY rowid"), expected);
    // SQLite stores a type with each value, so this shows that no cell was turned into text or a
    // number.
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM cells WHERE typeof(c) <> 'blob'"), 0);
}

// Uses one store object throughout: a refused open must leave it closed but still usable, and a
// later open replaces the one before.
TEST_F(RecordStore, OpeningModes) {
    kel_db db;
    // Read-only needs an existing regular file.
    EXPECT_FALSE(db.open_file(file.c_str(), 0));
    EXPECT_FALSE(db.is_open());
    // The refused read-only open must not have left an empty file behind.
    EXPECT_FALSE(std::ifstream(file).good());
    ASSERT_EQ(::mkdir(folder.file("dir").c_str(), 0700), 0);
    EXPECT_FALSE(db.open_file(folder.file("dir").c_str(), 0));
    EXPECT_FALSE(db.open_file(folder.file("dir").c_str(), 1));
    // Only 0, read-only, and 1, read-write, are modes.
    EXPECT_FALSE(db.open_file(file.c_str(), 2));
    EXPECT_FALSE(db.open_file(nullptr, 1));
    // A file that is not a database is refused in either mode.
    std::ofstream(folder.file("text.db")) << "not a database, and longer than its header would be .........\n";
    EXPECT_FALSE(db.open_file(folder.file("text.db").c_str(), 0));
    EXPECT_FALSE(db.open_file(folder.file("text.db").c_str(), 1));
    EXPECT_FALSE(db.is_open());

    // Read-write creates the file.
    kel_path path;
    ASSERT_TRUE(path.set_native_text(file.c_str()));
    ASSERT_TRUE(db.open(&path, 1));
    auto r = make_record(&db, "t", {"v"});
    ASSERT_TRUE(r->get_field(1)->set_int(4));
    ASSERT_TRUE(db.write_record(r.get(), 1));
    ASSERT_TRUE(db.commit());

    // Read-only reads and refuses changes; a table it lacks reads empty.
    ASSERT_TRUE(db.open(&path, 0));
    EXPECT_EQ(db.mode(), 0);
    // read_next fills only the fields marked this way, so without it the 4 would not be read from
    // the row.
    r->get_field(1)->read_back = true;
    db.begin_search(r.get());
    ASSERT_TRUE(db.read_next(r.get(), 1));
    EXPECT_EQ(r->get_field(1)->get_int(), 4);
    // A row is current at this point, so the refusal comes from the mode and not from a missing
    // row.
    EXPECT_FALSE(db.remove_current(r.get()));
    EXPECT_FALSE(db.write_record(r.get(), 1));
    // With nothing pending, a commit succeeds even in read-only mode.
    EXPECT_TRUE(db.commit());
    auto missing = make_record(&db, "absent", {"v"});
    db.begin_search(missing.get());
    EXPECT_FALSE(db.read_next(missing.get(), 1));
    EXPECT_FALSE(db.write_record(missing.get(), 1));
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM t"), 1);
}

// Covers a table without a key, where equal values may repeat and each write adds a row.
TEST_F(RecordStore, PlainTableSearchAndRemoval) {
    kel_db db;
    ASSERT_TRUE(db.open_file(file.c_str(), 1));
    auto r = make_record(&db, "plain", {"k", "v"});
    kel_db_field* k = r->get_field(1);
    kel_db_field* v = r->get_field(2);
    // The value 1 appears twice, with another row between, so a match on it must skip "b" and go
    // on to "c".
    const std::pair<int, const char*> rows[] = {{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}};
    for (const auto& [key, text] : rows) {
        ASSERT_TRUE(k->set_int(key));
        ASSERT_TRUE(set_text(v, text));
        ASSERT_TRUE(db.write_record(r.get(), 1));
    }
    k->read_back = true;
    v->read_back = true;
    // Each walk begins a new search, so it can be repeated after the match or the rows have
    // changed.
    auto walk = [&] {
        std::string seen;
        db.begin_search(r.get());
        while (db.read_next(r.get(), 1)) seen += text_of(v);
        return seen;
    };
    // Without a match field every row, in the order written.
    EXPECT_EQ(walk(), "abcd");
    // With one, the rows whose cell equals its encoding; the match field
    // keeps its value.
    k->set_match(true);
    ASSERT_TRUE(k->set_int(1));
    EXPECT_EQ(walk(), "ac");
    EXPECT_EQ(k->get_int(), 1);

    // Removing the current row restarts the search from the first row.
    db.begin_search(r.get());
    // begin_search only sets the start. No row is current until read_next has found one, so there
    // is nothing to remove.
    EXPECT_FALSE(db.remove_current(r.get()));
    ASSERT_TRUE(db.read_next(r.get(), 1));
    EXPECT_TRUE(db.remove_current(r.get()));
    // The cursor value -1 means that no row is current, which is why a second removal in a row
    // fails.
    EXPECT_EQ(r->row_cursor, -1);
    EXPECT_FALSE(db.remove_current(r.get()));
    ASSERT_TRUE(db.read_next(r.get(), 1));
    // With "a" gone, the restarted search finds "c" as the first row whose k is 1.
    EXPECT_EQ(text_of(v), "c");
    k->set_match(false);
    EXPECT_EQ(walk(), "bcd");

    // A match value that cannot be encoded ends the search.
    k->set_match(true);
    // The field still asks for a match but has no value to compare. The search must then find
    // nothing, not fall back to every row.
    k->clear_value();
    db.begin_search(r.get());
    EXPECT_FALSE(db.read_next(r.get(), 1));
}

// With both arguments of set_keyed true, a key has at most one row, and writing the key again
// changes that row.
TEST_F(RecordStore, KeyedUniqueTableKeepsOneRowPerKey) {
    kel_db db;
    ASSERT_TRUE(db.open_file(file.c_str(), 1));
    auto r = make_record(&db, "prefs", {"tag", "value"});
    r->set_keyed(true, true);
    kel_db_field* tag = r->get_field(1);
    kel_db_field* value = r->get_field(2);
    tag->key = true;
    value->read_back = true;
    // Sets both fields and writes, stopping at the first step that fails; later code relies on tag
    // still holding the last key put.
    auto put = [&](const char* t, int v) {
        return set_text(tag, t) && value->set_int(v) && db.write_record(r.get(), 1);
    };
    ASSERT_TRUE(put("x", 1));
    ASSERT_TRUE(put("y", 2));
    ASSERT_TRUE(put("x", 3));  // replaces the row of "x" in place
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM prefs"), 2);
    // The row of "x" keeps its place ahead of "y" and now holds 3. A removal followed by an
    // insertion at the end would give the opposite order.
    EXPECT_EQ(db_test::query_hex(file, "SELECT value FROM prefs ORDER BY rowid"),
              (std::vector<std::string>{"0A01000100000003"
                                        "00",
                                        "0A01000100000002"
                                        "00"}));

    // With the key as match field: the one row of the key, once.
    tag->set_match(true);
    ASSERT_TRUE(set_text(tag, "x"));
    db.begin_search(r.get());
    ASSERT_TRUE(db.read_next(r.get(), 1));
    EXPECT_EQ(value->get_int(), 3);
    // The unique key has a single row, so a second read ends the search and does not return that
    // row again.
    EXPECT_FALSE(db.read_next(r.get(), 1));
    ASSERT_TRUE(set_text(tag, "z"));
    db.begin_search(r.get());
    EXPECT_FALSE(db.read_next(r.get(), 1));

    // Without match fields every row, keys decoded too.
    tag->set_match(false);
    tag->read_back = true;
    std::string seen;
    db.begin_search(r.get());
    while (db.read_next(r.get(), 1)) seen += text_of(tag) + std::to_string(value->get_int());
    EXPECT_EQ(seen, "x3y2");

    // Removing the found row.
    tag->set_match(true);
    // The tag is again the value searched for, so it is no longer overwritten from the row.
    tag->read_back = false;
    ASSERT_TRUE(set_text(tag, "x"));
    db.begin_search(r.get());
    ASSERT_TRUE(db.read_next(r.get(), 1));
    EXPECT_TRUE(db.remove_current(r.get()));
    db.begin_search(r.get());
    EXPECT_FALSE(db.read_next(r.get(), 1));
}

// With the second argument of set_keyed false, a key may have many rows. The keys stand once each
// in the named table, and the rows under them in a second table with the suffix _sub.
TEST_F(RecordStore, KeyedGroupedTableWalksAndRemovesGroups) {
    kel_db db;
    ASSERT_TRUE(db.open_file(file.c_str(), 1));
    auto r = make_record(&db, "groups", {"k", "v"});
    r->set_keyed(true, false);
    kel_db_field* k = r->get_field(1);
    kel_db_field* v = r->get_field(2);
    k->key = true;
    const std::pair<int, const char*> rows[] = {{1, "a"}, {2, "b"}, {1, "c"}};
    for (const auto& [key, text] : rows) {
        ASSERT_TRUE(k->set_int(key));
        ASSERT_TRUE(set_text(v, text));
        ASSERT_TRUE(db.write_record(r.get(), 1));
    }
    // Nothing is in the file before the commit, not even the tables.
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM sqlite_master"), 0);
    ASSERT_TRUE(db.commit());
    // Keys 1 and 2 make two rows here, while the three values written make three in the other
    // table.
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM groups"), 2);
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM groups_sub"), 3);

    k->read_back = true;
    v->read_back = true;
    auto walk = [&] {
        std::string seen;
        db.begin_search(r.get());
        while (db.read_next(r.get(), 1)) seen += std::to_string(k->get_int()) + text_of(v) + " ";
        return seen;
    };
    // Rows come out group by group, not in the order written: "c" was written last but follows "a"
    // under key 1.
    EXPECT_EQ(walk(), "1a 1c 2b ");
    k->set_match(true);
    ASSERT_TRUE(k->set_int(1));
    EXPECT_EQ(walk(), "1a 1c ");

    // Deleting the only grouped row of a key deletes the key row too.
    ASSERT_TRUE(k->set_int(2));
    db.begin_search(r.get());
    // A match value alone does not make a row current; read_next has to find it first.
    EXPECT_FALSE(db.remove_current(r.get()));
    ASSERT_TRUE(db.read_next(r.get(), 1));
    EXPECT_TRUE(db.remove_current(r.get()));
    // A grouped search keeps two positions, one for the key row and one for the row under it, and
    // a removal resets both.
    EXPECT_EQ(r->row_cursor, -1);
    EXPECT_EQ(r->sub_row_cursor, -1);
    ASSERT_TRUE(k->set_int(1));
    db.begin_search(r.get());
    ASSERT_TRUE(db.read_next(r.get(), 1));
    EXPECT_TRUE(db.remove_current(r.get()));  // "a" goes, key 1 stays with "c"
    ASSERT_TRUE(db.commit());
    // Key 2 lost its only row and went with it; key 1 still has "c".
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM groups"), 1);
    k->set_match(false);
    EXPECT_EQ(walk(), "1c ");
}

// A write must encode every cell before it touches the row, or a bad second cell could damage what
// the key already holds.
TEST_F(RecordStore, RowWithACellThatCannotBeEncodedIsRefusedWhole) {
    kel_db db;
    ASSERT_TRUE(db.open_file(file.c_str(), 1));
    auto r = make_record(&db, "prefs", {"tag", "value"});
    r->set_keyed(true, true);
    r->get_field(1)->key = true;
    r->get_field(1)->set_match(true);
    r->get_field(2)->read_back = true;
    ASSERT_TRUE(set_text(r->get_field(1), "x"));
    ASSERT_TRUE(r->get_field(2)->set_int(1));
    ASSERT_TRUE(db.write_record(r.get(), 1));

    // One byte over the limit: the field accepts it, but it has no encoding.
    std::vector<std::uint8_t> big(kel_db_field::max_blob_length + 1);
    ASSERT_TRUE(r->get_field(2)->set_blob(big.data(), static_cast<std::uint32_t>(big.size())));
    EXPECT_FALSE(db.write_record(r.get(), 1));
    // A field without a value has no encoding either, so the row is refused instead of being
    // stored with an empty cell.
    r->get_field(2)->clear_value();
    EXPECT_FALSE(db.write_record(r.get(), 1));
    EXPECT_FALSE(db.write_record(r.get(), 5));  // no such byte order

    // The earlier value of the key is still there.
    db.begin_search(r.get());
    // The value field was cleared above, so the 1 read here can only come from the row in the
    // file.
    ASSERT_TRUE(db.read_next(r.get(), 1));
    EXPECT_EQ(r->get_field(2)->get_int(), 1);
}

// Writes 1 to 4 and commits only 1 and 3; one uncommitted row is lost by reopening, the other by
// destroying the store.
TEST_F(RecordStore, OnlyCommittedChangesOutliveTheStore) {
    {
        kel_db db;
        ASSERT_TRUE(db.open_file(file.c_str(), 1));
        auto r = make_record(&db, "t", {"v"});
        ASSERT_TRUE(r->get_field(1)->set_int(1));
        ASSERT_TRUE(db.write_record(r.get(), 1));
        ASSERT_TRUE(db.commit());
        ASSERT_TRUE(r->get_field(1)->set_int(2));
        ASSERT_TRUE(db.write_record(r.get(), 1));
        // Reopening drops the uncommitted row; the record rebuilds its view.
        ASSERT_TRUE(db.open_file(file.c_str(), 1));
        // The record made before the reopening is used again without being rebuilt by the caller.
        ASSERT_TRUE(r->get_field(1)->set_int(3));
        ASSERT_TRUE(db.write_record(r.get(), 1));
        ASSERT_TRUE(db.commit());
        ASSERT_TRUE(r->get_field(1)->set_int(4));
        ASSERT_TRUE(db.write_record(r.get(), 1));
    }  // deleted without a commit
    EXPECT_EQ(db_test::query_hex(file, "SELECT v FROM t ORDER BY rowid"),
              (std::vector<std::string>{"0A0100010000000100", "0A0100010000000300"}));
}

// A commit blocked by another connection must keep its pending changes, so that calling it again
// is enough.
TEST_F(RecordStore, ACommitThatCannotProceedIsReportedAndCanBeRetried) {
    kel_db db;
    ASSERT_TRUE(db.open_file(file.c_str(), 1));
    auto r = make_record(&db, "t", {"v"});
    ASSERT_TRUE(r->get_field(1)->set_int(1));
    ASSERT_TRUE(db.write_record(r.get(), 1));
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(r->get_field(1)->set_int(2));
    ASSERT_TRUE(db.write_record(r.get(), 1));

    // Another connection in the middle of a read keeps the commit out.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // BEGIN alone takes no lock in SQLite. The SELECT takes a shared lock, and the open
    // transaction holds it until its COMMIT.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(db.commit());
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);

    // No row is written again before the retry; the count of 2 shows that the pending row survived
    // the failed commit.
    EXPECT_TRUE(db.commit());
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM t"), 2);
}

TEST_F(RecordStore, ASearchThatMakesATableLeavesTheFileFreeForOthers) {
    // Two stores over one file, as any other process that opens it has.
    // Looking in a table the file lacks yet must not keep the other one
    // from writing for as long as the first store stays open.
    kel_db first, second;
    ASSERT_TRUE(first.open_file(file.c_str(), 1));
    ASSERT_TRUE(second.open_file(file.c_str(), 1));
    auto looked = make_record(&first, "a", {"v"});
    looked->get_field(1)->read_back = true;
    first.begin_search(looked.get());
    // Table "a" does not exist yet, so the search finds nothing, but looking may create the table
    // and must not leave a transaction open.
    EXPECT_FALSE(first.read_next(looked.get(), 1));

    auto written = make_record(&second, "b", {"v"});
    ASSERT_TRUE(written->get_field(1)->set_int(7));
    // SQLite allows one writer at a time, so this write would fail if the first store still held
    // its lock.
    EXPECT_TRUE(second.write_record(written.get(), 1));
    EXPECT_TRUE(second.commit());
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM b"), 1);

    // The first store still writes and commits its own changes.
    ASSERT_TRUE(looked->get_field(1)->set_int(3));
    EXPECT_TRUE(first.write_record(looked.get(), 1));
    EXPECT_TRUE(first.commit());
    EXPECT_EQ(db_test::query_int(file, "SELECT count(*) FROM a"), 1);
}

// A wider layout over an existing table adds the columns it needs and keeps the older rows.
TEST_F(RecordStore, TablesGainTheColumnsOfTheirLayout) {
    kel_db db;
    ASSERT_TRUE(db.open_file(file.c_str(), 1));
    {
        auto r = make_record(&db, "t", {"a"});
        ASSERT_TRUE(r->get_field(1)->set_int(1));
        ASSERT_TRUE(db.write_record(r.get(), 1));
    }
    auto wider = make_record(&db, "t", {"a", "b"});
    kel_db_field* a = wider->get_field(1);
    kel_db_field* b = wider->get_field(2);
    ASSERT_TRUE(a->set_int(2));
    ASSERT_TRUE(b->set_int(3));
    // The table has only column "a" so far; writing through the wider layout adds "b".
    ASSERT_TRUE(db.write_record(wider.get(), 1));
    a->set_match(true);
    b->read_back = true;
    db.begin_search(wider.get());
    ASSERT_TRUE(db.read_next(wider.get(), 1));
    EXPECT_EQ(b->get_int(), 3);
    // The older row has no cell in the new column: reading it fails.
    ASSERT_TRUE(a->set_int(1));
    db.begin_search(wider.get());
    EXPECT_FALSE(db.read_next(wider.get(), 1));
    // The field held 3 from the read before, so a failed read must clear it and not leave the old
    // row's value in place.
    EXPECT_EQ(b->type(), kel_db_field::type_none);

    // A grouped table is read back from a read-only database; a layout
    // with a column the table lacks finds nothing there.
    auto g = make_record(&db, "g", {"k", "v"});
    g->set_keyed(true, false);
    g->get_field(1)->key = true;
    ASSERT_TRUE(g->get_field(1)->set_int(5));
    ASSERT_TRUE(g->get_field(2)->set_int(6));
    ASSERT_TRUE(db.write_record(g.get(), 1));
    ASSERT_TRUE(db.commit());
    // Read-only mode cannot add tables or columns, so what the searches below find depends on what
    // was committed.
    ASSERT_TRUE(db.open_file(file.c_str(), 0));
    g->get_field(1)->read_back = true;
    g->get_field(2)->read_back = true;
    db.begin_search(g.get());
    ASSERT_TRUE(db.read_next(g.get(), 1));
    EXPECT_EQ(g->get_field(1)->get_int(), 5);
    EXPECT_EQ(g->get_field(2)->get_int(), 6);
    EXPECT_FALSE(db.read_next(g.get(), 1));
    auto other = make_record(&db, "t", {"a", "c"});
    other->get_field(2)->read_back = true;
    db.begin_search(other.get());
    EXPECT_FALSE(db.read_next(other.get(), 1));
}
