// The workbook reader: the workbooks of independent writers read with the
// values an independent reader gives, and hand-made record streams show
// each record rule, the pairing of sheets with their cells, and the clean
// failure of damaged streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text/string.h"
#include "data/excel/workbook.h"
#include "data/excel/xls_file.h"
#include "tests/data/excel/biff_builder.h"
#include "tests/data/excel/xlrd_reference.h"
#include "tests/support/fixtures.h"

namespace {

// Goes through the library's own string, so names and cells pass the same conversion that the
// front-end tests check. A failed allocation or conversion gives a marker text, which shows up as
// a mismatch in the caller.
std::string utf8_of(const xls_text& text) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (!s || !xls_text_to_string(text, s.get())) return "<no string>";
    return s->get_utf8();
}

// "<absent>", "<blank>" or the cell's text in UTF-8.
std::string text_at(const xls_workbook& wb, int slot, int row, int column) {
    const xls_sheet* sheet = wb.sheet(slot);
    if (!sheet) return "<no sheet>";
    xls_text text;
    // The two states without a text get marker strings, so an empty text, which comes back as "",
    // stays distinct from a blank or an absent cell in the comparisons.
    switch (sheet->cell_text(row, column, text)) {
        case xls_cell_state::absent:
            return "<absent>";
        case xls_cell_state::blank:
            return "<blank>";
        case xls_cell_state::text:
            break;
    }
    return utf8_of(text);
}

// The raw bytes of a cell text with its mark, e.g. "2:a\0b\0".
std::string raw_at(const xls_workbook& wb, int slot, int row, int column) {
    xls_text text;
    if (!wb.sheet(slot) || wb.sheet(slot)->cell_text(row, column, text) != xls_cell_state::text) return "<none>";
    // The bytes stay unconverted, zeros included. In the cases below, mark 0 goes with plain 8-bit
    // text, 1 with 8-bit text above 127 and 2 with UTF-16.
    return std::to_string(text.mark) + ":" + text.bytes;
}

// Makes a bare record stream whose one visible sheet sits at slot 0. It has no compound file
// around it, so it goes to decode(); open_image() needs the container as well.
std::string one_sheet(const std::string& records, const std::string& globals = "", std::uint16_t version = biff::v8) {
    return biff::workbook({{"Sheet", records}}, globals, version);
}

// ---------------------------------------------------------------- against xlrd

std::string g15(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// Compares in both directions: each cell of the reference must read alike, and then each position
// within the sheet's size that the reference does not list must hold no text.
void expect_like_reference(const std::string& name) {
    const std::string base = ostrel_test::fixture_path("data/excel/" + name);
    int version = 0;
    const std::vector<xlrd_reference::ref_sheet> reference = xlrd_reference::load_reference(base + ".ref", version);
    ASSERT_FALSE(reference.empty()) << name;
    xls_workbook wb;
    ASSERT_TRUE(wb.open((base + ".xls").c_str())) << name << " failure " << int(wb.failure());
    EXPECT_EQ(wb.version(), version == 80 ? 0x0600 : 0x0500) << name;

    int slot = 0;
    for (const xlrd_reference::ref_sheet& rs : reference) {
        // The slot moves on only with visible sheets, so for visible, hidden, visible the third
        // reference sheet is compared with slot 1.
        if (!rs.visible) continue;  // hidden sheets have no slot
        const xls_sheet* sheet = wb.sheet(slot);
        ASSERT_TRUE(sheet) << name << " slot " << slot;
        EXPECT_EQ(utf8_of(sheet->name()), rs.name) << name << " slot " << slot;
        EXPECT_EQ(sheet->greatest_row() + 1, rs.rows) << rs.name;
        EXPECT_EQ(sheet->greatest_column() + 1, rs.columns) << rs.name;
        std::set<std::pair<int, int>> known;
        for (const xlrd_reference::ref_cell& c : rs.cells) {
            // Entered before the kind is looked at, so cells the reference lists with an empty
            // text are known too. The sweep below would refuse the empty text that their own
            // branch accepts.
            known.insert({c.row, c.column});
            const std::string ours = text_at(wb, slot, c.row, c.column);
            const std::string where = rs.name + " (" + std::to_string(c.row) + ", " + std::to_string(c.column) + ")";
            if (c.kind == "number") {
                // Integers of MULRK records carry a leading blank.
                const xls_cell* cell = sheet->cell(c.row, c.column);
                ASSERT_TRUE(cell) << where;
                const bool spaced = cell->kind == xls_value_kind::spaced_integer;
                // Both sides are brought to 15 significant digits: a reference value of
                // 0.3333333333333333 is parsed and printed again as 0.333333333333333.
                EXPECT_EQ(ours, (spaced ? " " : "") + g15(std::stod(c.value))) << where;
            } else if (c.kind == "text") {
                EXPECT_EQ(ours, c.value) << where;
            } else if (c.kind == "bool") {
                EXPECT_EQ(ours, c.value == "1" ? "TRUE" : "FALSE") << where;
            } else if (c.kind == "error") {
                EXPECT_EQ(ours, c.value) << where;
            } else {  // an empty text: no text here either
                EXPECT_TRUE(ours == "<absent>" || ours == "<blank>" || ours.empty()) << where << ": " << ours;
            }
        }
        // No text where the reference has none.
        for (int r = 0; r <= sheet->greatest_row(); ++r)
            for (int c = 0; c <= sheet->greatest_column(); ++c)
                if (!known.count({r, c})) {
                    const std::string ours = text_at(wb, slot, r, c);
                    EXPECT_TRUE(ours == "<absent>" || ours == "<blank>")
                        << rs.name << " " << r << "," << c << ": " << ours;
                }
        ++slot;
    }
    EXPECT_EQ(wb.last_slot_index() + 1, slot) << name;
}

TEST(WorkbookReference, Biff8WrittenByXlwt) { expect_like_reference("biff8_types"); }
TEST(WorkbookReference, Biff8FormulaResultsWrittenBySsconvert) { expect_like_reference("biff8_formulas"); }
TEST(WorkbookReference, Biff5WrittenBySsconvert) { expect_like_reference("biff5_formulas"); }

// Fixes the texts by literal values, the leading blank above all, since the comparison with the
// reference takes the blank from the reader's own cell kind and cannot show that this kind is
// right. An integer reads "3" from an RK record and " 7" from MULRK.
TEST(WorkbookReference, IntegerTextsFollowTheirRecord) {
    xls_workbook wb;
    ASSERT_TRUE(wb.open(ostrel_test::fixture_file("data/excel/biff8_types.xls").c_str()));
    EXPECT_EQ(text_at(wb, 1, 2, 1), "3");    // RK
    EXPECT_EQ(text_at(wb, 0, 1, 2), " 7");   // MULRK integers
    EXPECT_EQ(text_at(wb, 0, 7, 0), " -5");  // MULRK integers
    EXPECT_EQ(text_at(wb, 0, 7, 11), " 28");
    EXPECT_EQ(text_at(wb, 0, 8, 1), "1.25");   // MULRK hundredths
    EXPECT_EQ(text_at(wb, 0, 1, 6), "43890");  // a date is its day number
    EXPECT_EQ(text_at(wb, 0, 2, 1), "0.333333333333333");
}

// ---------------------------------------------------------------- records

struct cell_case {
    const char* what;
    std::string records;
    int row, column;
    std::string expected;
};

TEST(WorkbookRecords, CellTexts) {
    using namespace biff;
    // Order within a case matters: a label after a number replaces it, while a blank after a
    // number does not. Hundredths divide the stored value by 100, so 12345 reads 123.45. The row
    // record's second column is one past its end, so row(4, 1, 3, 0x0180) covers columns 1 and 2,
    // and column 1 turns blank when only column 2 has a number. Rows go up to 65534 and columns up
    // to 256.
    const cell_case cases[] = {
        {"number", number(0, 0, 0.1), 0, 0, "0.1"},
        {"a third keeps 15 digits", number(0, 0, 1.0 / 3), 0, 0, "0.333333333333333"},
        {"large number", number(0, 0, 1e20), 0, 0, "1e+20"},
        {"RK integer", rk(0, 0, rk_int(7)), 0, 0, "7"},
        {"RK negative integer", rk(0, 0, rk_int(-123456)), 0, 0, "-123456"},
        {"RK hundredths", rk(0, 0, rk_int(12345, true)), 0, 0, "123.45"},
        {"RK real", rk(0, 0, rk_real(2.5)), 0, 0, "2.5"},
        {"RK real hundredths", rk(0, 0, rk_real(250.0, true)), 0, 0, "2.5"},
        {"MULRK integer", mulrk(0, 0, {rk_int(7), rk_int(8)}), 0, 0, " 7"},
        {"MULRK second", mulrk(0, 3, {rk_int(7), rk_int(-8)}), 0, 4, " -8"},
        {"MULRK real", mulrk(0, 0, {rk_real(0.5)}), 0, 0, "0.5"},
        {"boolean true", boolerr(0, 0, 1, false), 0, 0, "TRUE"},
        {"boolean false", boolerr(0, 0, 0, false), 0, 0, "FALSE"},
        {"#NULL!", boolerr(0, 0, 0x00, true), 0, 0, "#NULL!"},
        {"#DIV/0!", boolerr(0, 0, 0x07, true), 0, 0, "#DIV/0!"},
        {"#VALUE!", boolerr(0, 0, 0x0F, true), 0, 0, "#VALUE!"},
        {"#REF!", boolerr(0, 0, 0x17, true), 0, 0, "#REF!"},
        {"#NAME?", boolerr(0, 0, 0x1D, true), 0, 0, "#NAME?"},
        {"#NUM!", boolerr(0, 0, 0x24, true), 0, 0, "#NUM!"},
        {"#N/A", boolerr(0, 0, 0x2A, true), 0, 0, "#N/A"},
        {"unknown error", boolerr(0, 0, 0x99, true), 0, 0, "#ERR"},
        {"formula number", formula_number(2, 1, 6.5), 2, 1, "6.5"},
        {"formula boolean", formula_special(0, 0, 1, 1), 0, 0, "TRUE"},
        {"formula error", formula_special(0, 0, 2, 0x07), 0, 0, "#DIV/0!"},
        {"formula string", formula_special(0, 0, 0, 0) + string8("abcd"), 0, 0, "abcd"},
        {"formula 16-bit string", formula_special(0, 0, 0, 0) + string16("Ωmega"), 0, 0, "Ωmega"},
        {"formula empty string", formula_special(0, 0, 3, 0), 0, 0, "<absent>"},
        {"string without formula", string8("lost"), 0, 0, "<absent>"},
        {"label", label8(3, 2, "plain"), 3, 2, "plain"},
        {"16-bit label", label8(0, 0, "Ärger ω"), 0, 0, "Ärger ω"},
        {"blank", blank(0, 0), 0, 0, "<blank>"},
        {"blank keeps an earlier value", number(0, 0, 4) + blank(0, 0), 0, 0, "4"},
        {"a later value replaces", number(0, 0, 4) + label8(0, 0, "x"), 0, 0, "x"},
        {"MULBLANK", mulblank(1, 2, 3), 1, 4, "<blank>"},
        {"array formula result", formula_number(1, 1, 3) + array(1, 2, 1, 2), 1, 1, "***Array"},
        {"array corner", array(1, 2, 1, 2), 2, 2, "***Array"},
        {"array outside", array(1, 2, 1, 2), 0, 1, "<absent>"},
        {"last row", number(65534, 0, 1), 65534, 0, "1"},
        {"row beyond the limit", number(65535, 0, 1), 65535, 0, "<absent>"},
        {"column 256", number(0, 256, 1), 0, 256, "1"},
        {"column beyond the limit", number(0, 257, 1), 0, 257, "<absent>"},
        {"formatted row gets blanks", row(4, 1, 3, 0x0180) + number(4, 2, 1), 4, 1, "<blank>"},
        {"formatted row keeps its cells", row(4, 1, 3, 0x0180) + number(4, 2, 1), 4, 2, "1"},
        {"plain row has no blanks", row(4, 1, 3), 4, 1, "<absent>"},
    };
    for (const cell_case& c : cases) {
        xls_workbook wb;
        // Cells beyond the row and column limits must not make decoding fail; they are just not
        // kept.
        ASSERT_TRUE(wb.decode(biff::bytes_of(one_sheet(c.records)))) << c.what << " failure " << int(wb.failure());
        EXPECT_EQ(text_at(wb, 0, c.row, c.column), c.expected) << c.what;
    }
}

TEST(WorkbookRecords, SpansAreBoundedByTheRecord) {
    using namespace biff;
    // Last columns far beyond what the records hold: only the entries that
    // are there become cells.
    xls_workbook wb;
    ASSERT_TRUE(
        wb.decode(biff::bytes_of(one_sheet(mulrk(0, 0, {rk_int(1), rk_int(2)}, 200) + mulblank(1, 0, 2, 250)))));
    const xls_sheet* sheet = wb.sheet(0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(text_at(wb, 0, 0, 1), " 2");
    EXPECT_EQ(sheet->greatest_column(), 1);
    // Two numbers in row 0 and two blanks in row 1: blanks count as cells. Going by the claimed
    // last columns, 200 and 250, would give hundreds.
    EXPECT_EQ(sheet->cell_count(), 4u);
}

TEST(WorkbookRecords, RowsSetTheSheetSize) {
    using namespace biff;
    xls_workbook wb;
    // A row record names its last column plus one.
    ASSERT_TRUE(wb.decode(biff::bytes_of(one_sheet(row(9, 0, 5) + number(2, 1, 1)))));
    EXPECT_EQ(wb.sheet(0)->greatest_row(), 9);
    EXPECT_EQ(wb.sheet(0)->greatest_column(), 4);
    ASSERT_TRUE(wb.decode(biff::bytes_of(one_sheet(""))));
    // The same workbook is decoded a second time, so sizes left over from the first stream would
    // show here. With no rows or columns both are -1, not 0, which would mean one row.
    EXPECT_EQ(wb.sheet(0)->greatest_row(), -1);
    EXPECT_EQ(wb.sheet(0)->greatest_column(), -1);
}

TEST(WorkbookRecords, Biff5) {
    using namespace biff;
    // 8-bit texts in code page 1252, rows up to 16383, STRING results whole.
    const std::string records = label5(0, 0, "caf\xE9") + number(16383, 0, 1) + number(16384, 0, 2) +
                                formula_special(1, 0, 0, 0) + string5("whole string");
    xls_workbook wb;
    // The escape \xE9 stops at the t because t is no hexadecimal digit; a letter from a to f after
    // it would be taken into the escape.
    ASSERT_TRUE(wb.decode(biff::bytes_of(biff::workbook({{"Feuille \xE9t\xE9", records}}, "", v5))));
    EXPECT_EQ(wb.version(), 0x0500);
    EXPECT_EQ(text_at(wb, 0, 0, 0), "café");
    EXPECT_EQ(raw_at(wb, 0, 0, 0), "1:caf\xE9");
    EXPECT_EQ(text_at(wb, 0, 16383, 0), "1");
    EXPECT_EQ(text_at(wb, 0, 16384, 0), "<absent>");
    EXPECT_EQ(text_at(wb, 0, 1, 0), "whole string");
    EXPECT_EQ(utf8_of(wb.sheet(0)->name()), "Feuille été");
}

// ---------------------------------------------------------------- shared strings

std::string sst_record(std::uint32_t count, const std::string& strings) {
    // The SST record opens with two counts, the uses in cells and the strings in the table, and
    // both get the same number here. The strings come ready encoded and are not counted, so a case
    // can announce more than it supplies.
    return biff::record(0x00FC, biff::u32(count) + biff::u32(count) + strings);
}

TEST(WorkbookStrings, SharedStringsWithTheirContinuations) {
    using namespace biff;
    struct case_ {
        const char* what;
        std::string globals;                // the SST record and its CONTINUE records
        std::vector<std::string> expected;  // raw "mark:bytes" of each string
    };
    const std::string w_ab = utf16("ab");
    const std::string w_cd = utf16("cd");
    // Each string is a 16-bit character count and an option byte (1 for 16-bit characters, 4 for
    // an extension, 8 for formatting runs), then the optional number of runs and extension size,
    // the characters, the runs of 4 bytes each and the extension. When a record ends among the
    // characters, the next begins with a new option byte, so the width can change midway and the
    // joined text takes mark 2. In the case of two runs, 6 of their 8 bytes precede the break and
    // 2 follow it, with no option byte between.
    const case_ cases[] = {
        {"plain", sst({"one", "Δύο"}), {"0:one", "2:" + utf16("Δύο")}},
        {"8-bit text above 127", sst_record(1, u16(3) + u8(0) + "\xE9t\xE9"), {"1:\xE9t\xE9"}},
        {"16-bit, then 8-bit after the break",
         sst_record(2, u16(4) + u8(1) + w_ab) + record(0x003C, u8(0) + "cd" + u16(1) + u8(0) + "z"),
         {"2:" + w_ab + w_cd, "0:z"}},
        {"8-bit, then 16-bit after the break",
         sst_record(2, u16(4) + u8(0) + "ab") + record(0x003C, u8(1) + w_cd + u16(1) + u8(0) + "z"),
         {"2:" + w_ab + w_cd, "0:z"}},
        {"break right before the characters",
         sst_record(2, u16(2) + u8(0)) + record(0x003C, u8(0) + "ab" + u16(1) + u8(0) + "z"),
         {"0:ab", "0:z"}},
        {"header split over the break, no option byte",
         sst_record(2, u16(1) + u8(0) + "y" + u16(2)) + record(0x003C, u8(0) + "ab"),
         {"0:y", "0:ab"}},
        // Formatting runs after the characters go on raw in the next record.
        {"rich text whose runs cross the break",
         sst_record(2, u16(2) + u8(8) + u16(2) + "ab" + u32(0) + u16(0)) +
             record(0x003C, u16(0) + u16(1) + u8(0) + "z"),
         {"0:ab", "0:z"}},
        {"extension block",
         sst_record(2, u16(2) + u8(4) + u32(3) + "ab" + "xyz" + u16(1) + u8(0) + "z"),
         {"0:ab", "0:z"}},
        {"runs and extension", sst_record(1, u16(2) + u8(12) + u16(1) + u32(2) + "ab" + u32(7) + ".."), {"0:ab"}},
        {"empty string", sst_record(2, u16(0) + u8(0) + u16(1) + u8(0) + "z"), {"0:", "0:z"}},
    };
    // Many cases end with a string "z": it reads right only if the reader left the one before it
    // at the exact byte, runs and extension skipped.
    for (const case_& c : cases) {
        std::string cells;
        for (std::size_t i = 0; i < c.expected.size(); ++i) cells += labelsst(std::uint16_t(i), 0, std::uint32_t(i));
        xls_workbook wb;
        ASSERT_TRUE(wb.decode(biff::bytes_of(one_sheet(cells, c.globals))))
            << c.what << " failure " << int(wb.failure());
        ASSERT_EQ(wb.shared_strings().size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(raw_at(wb, 0, int(i), 0), c.expected[i]) << c.what << " string " << i;
    }
}

TEST(WorkbookStrings, CellsAndTheStringTable) {
    using namespace biff;
    xls_workbook wb;
    // Rows 0 to 2 refer to strings 1, 2 and 0 of a table that holds two, so index 2 is one past
    // its end. It costs that cell alone, and decoding still succeeds.
    ASSERT_TRUE(wb.decode(
        biff::bytes_of(one_sheet(labelsst(0, 0, 1) + labelsst(1, 0, 2) + labelsst(2, 0, 0), sst({"", "second"})))));
    EXPECT_EQ(text_at(wb, 0, 0, 0), "second");
    EXPECT_EQ(text_at(wb, 0, 1, 0), "<absent>");  // no such string
    EXPECT_EQ(raw_at(wb, 0, 2, 0), "0:");         // an empty string is an empty text
}

// ---------------------------------------------------------------- sheets

TEST(WorkbookSheets, NamesMeetTheirCellsByOffset) {
    using namespace biff;
    // A hidden sheet, a chart sheet and a very hidden sheet between the
    // visible ones; a chart embedded in the second worksheet, whose records
    // come between that sheet's cells.
    const std::string embedded = bof(0x0020) + number(0, 0, 999) + eof();
    // After the name and records come the visibility (1 hidden, 2 very hidden), the sheet type (2
    // for a chart) and the kind in the BOF record. The chart sheet is not hidden, yet it gets no
    // slot either, so pairing names and cells by counting would go wrong.
    const std::vector<sheet> sheets = {
        {"First", label8(0, 0, "first")},
        {"Hidden", label8(0, 0, "hidden"), 1},
        {"Chart", number(0, 0, 5), 0, 2, 0x0020},
        {"Second", label8(0, 0, "second") + embedded + label8(1, 0, "after chart")},
        {"VeryHidden", label8(0, 0, "very hidden"), 2},
        {"Δεύτερο φύλλο", label8(0, 0, "third")},
    };
    xls_workbook wb;
    ASSERT_TRUE(wb.decode(biff::bytes_of(biff::workbook(sheets))));
    ASSERT_EQ(wb.last_slot_index(), 2);
    EXPECT_EQ(utf8_of(wb.sheet(0)->name()), "First");
    EXPECT_EQ(text_at(wb, 0, 0, 0), "first");
    EXPECT_EQ(utf8_of(wb.sheet(1)->name()), "Second");
    // The embedded chart has the value 999 for this same cell. A later value replaces an earlier
    // one, so the text survives only if the chart's records are kept out, from its BOF to its EOF.
    EXPECT_EQ(text_at(wb, 1, 0, 0), "second");
    EXPECT_EQ(text_at(wb, 1, 1, 0), "after chart");
    EXPECT_EQ(wb.sheet(1)->greatest_row(), 1);
    EXPECT_EQ(utf8_of(wb.sheet(2)->name()), "Δεύτερο φύλλο");
    EXPECT_EQ(wb.sheet(2)->name().mark, 2);
    EXPECT_EQ(text_at(wb, 2, 0, 0), "third");
}

// ---------------------------------------------------------------- damage

TEST(WorkbookDamage, BrokenStreamsFailCleanly) {
    using namespace biff;
    const std::string good = one_sheet(number(0, 0, 1), sst({"a", "b"}));
    struct case_ {
        const char* what;
        std::string stream;
        xls_failure failure;
    };
    const std::string sst_short = sst_record(3, u16(1) + u8(0) + "a" + u16(1) + u8(0) + "b");
    const std::string sst_cut = sst_record(2, u16(1) + u8(0) + "a" + u16(5) + u8(0) + "bc");
    // A number record is 18 bytes, 4 of header and 14 of content, so the cut at 10 leaves 6 bytes
    // of content. Zeros after the end are accepted as padding, while one other stray byte is not.
    // The array record spans 65535 rows of 256 columns, 16,776,960 cells from a few bytes, and
    // must be refused; the twenty sheets with one cell each in row 65534 must pass, so the limit
    // cannot be on the rows reached.
    const case_ cases[] = {
        {"empty stream", "", xls_failure::not_biff},
        {"no BOF first", number(0, 0, 1) + good, xls_failure::not_biff},
        {"record cut by the end", good + number(0, 0, 1).substr(0, 10), xls_failure::truncated_record},
        {"header cut by the end", good + std::string("\x03\x02\x0E", 3), xls_failure::truncated_record},
        {"continuation cut by the end", good + record(0x003C, "abcdef").substr(0, 7), xls_failure::truncated_record},
        {"string table with fewer strings than it counts", one_sheet("", sst_short), xls_failure::truncated_strings},
        {"string cut inside the table", one_sheet("", sst_cut), xls_failure::truncated_strings},
        {"string table too short for its counts", one_sheet("", record(0x00FC, u32(1))),
         xls_failure::truncated_strings},
        {"sheet without its EOF", good.substr(0, good.size() - 4), xls_failure::unclosed_sheet},
        {"encrypted", one_sheet(number(0, 0, 1), record(0x002F, u16(1) + std::string(52, 'k'))),
         xls_failure::encrypted},
        {"padding with zeros", good + std::string(300, '\0'), xls_failure::none},
        {"cells far beyond what the stream can hold", one_sheet(array(0, 65534, 0, 255)), xls_failure::too_many_cells},
        {"a cell at the foot of many sheets", biff::workbook(std::vector<sheet>(20, {"S", number(65534, 3, 1)})),
         xls_failure::none},
        {"a stray byte after the end", good + std::string("\x01", 1), xls_failure::truncated_record},
    };
    for (const case_& c : cases) {
        xls_workbook wb;
        const bool ok = wb.decode(biff::bytes_of(c.stream));
        EXPECT_EQ(ok, c.failure == xls_failure::none) << c.what;
        EXPECT_EQ(wb.failure(), c.failure) << c.what;
        EXPECT_EQ(wb.is_open(), ok) << c.what;
        if (!ok) {
            EXPECT_EQ(wb.last_slot_index(), -1) << c.what;  // nothing half-read is kept
        }
    }
}

TEST(WorkbookDamage, ContainersWithoutAReadableWorkbook) {
    using namespace biff;
    const std::string stream = one_sheet(number(0, 0, 1));
    xls_workbook wb;
    // BIFF5 keeps its records in "Book".
    ASSERT_TRUE(wb.open_image(biff::bytes_of(compound_with("Book", biff::workbook({{"S", number(0, 0, 2)}}, "", v5)))));
    EXPECT_EQ(text_at(wb, 0, 0, 0), "2");

    // The container is sound and the stream in it could be decoded, but its name is neither
    // "Workbook" nor "Book"; container_error() tells what the lookup met.
    EXPECT_FALSE(wb.open_image(biff::bytes_of(compound_with("Other", stream))));
    EXPECT_EQ(wb.failure(), xls_failure::no_workbook);
    EXPECT_EQ(wb.container_error(), ole_error::not_found);

    EXPECT_FALSE(wb.open_image(biff::bytes_of(stream)));
    EXPECT_EQ(wb.failure(), xls_failure::not_compound);

    // A looping chain in the workbook stream.
    std::string big = stream;
    // The records go in before the last 4 bytes, the sheet's EOF, so they belong to the sheet. 300
    // records of 18 bytes add 5400, which takes the stream past the 4096 bytes below which
    // compound files normally use small sectors, and gives it a chain of several entries to
    // damage.
    for (int i = 0; i < 300; ++i) big.insert(big.size() - 4, number(std::uint16_t(i), 1, i));
    biff::compound file = build_compound({{"Workbook", big}});
    // The second entry of the chain points back to the first, so following it goes first, second,
    // first without an end. The reader must give up on this rather than read for ever.
    file.set_fat(file.starts[0] + 1, file.starts[0]);
    EXPECT_FALSE(wb.open_image(biff::bytes_of(file.image)));
    EXPECT_EQ(wb.failure(), xls_failure::unreadable_stream);

    EXPECT_FALSE(wb.open("/nonexistent/book.xls"));
    EXPECT_EQ(wb.failure(), xls_failure::not_compound);
    EXPECT_FALSE(wb.is_open());
}

// A workbook stream of several megabytes is read from its file a piece at
// a time: records and long strings that cross the pieces read as they do
// from the whole stream.
TEST(WorkbookPieces, LargeStreamsReadLikeTheWholeStream) {
    using namespace biff;
    std::vector<std::string> strings;
    for (int i = 0; i < 6000; ++i) {
        // Two words in three are Latin with an é and can be stored in 8 bits, the third is
        // Cyrillic and needs 16, so both widths are present in the table. Whole words are added
        // until the length is reached, so no character is cut.
        const std::string word = i % 3 ? "mot " + std::to_string(i) + " é" : "слово " + std::to_string(i);
        std::string s;
        while (s.size() < std::size_t(20 + (i * 37) % 700)) s += word;
        strings.push_back(s);
    }
    std::string cells;
    std::string head;
    for (int r = 0; r < 6000; ++r) {
        // Taken before row 500 is added, so the second sheet has rows 0 to 499 and starts far into
        // the stream.
        if (r == 500) head = cells;
        cells += labelsst(std::uint16_t(r), 0, std::uint32_t(r));
        cells += mulrk(std::uint16_t(r), 1, {rk_int(r), rk_int(-r), rk_int(r * 7, true)});
        cells += number(std::uint16_t(r), 4, r / 3.0);
    }
    const std::string stream = biff::workbook({{"One", cells}, {"Two", head}}, sst_continued(strings));
    // Were the strings or the builder's output to shrink, the stream might no longer span several
    // pieces, and the comparison would pass without showing anything.
    ASSERT_GT(stream.size(), std::size_t(3) << 20);

    xls_workbook whole;
    ASSERT_TRUE(whole.decode(biff::bytes_of(stream))) << int(whole.failure());
    xls_workbook pieces;
    ASSERT_TRUE(pieces.open_image(biff::bytes_of(compound_with("Workbook", stream)))) << int(pieces.failure());
    ASSERT_EQ(pieces.last_slot_index(), 1);
    for (int slot = 0; slot <= 1; ++slot) {
        ASSERT_EQ(pieces.sheet(slot)->greatest_row(), whole.sheet(slot)->greatest_row());
        ASSERT_EQ(pieces.sheet(slot)->cell_count(), whole.sheet(slot)->cell_count());
        for (int r = 0; r <= whole.sheet(slot)->greatest_row(); ++r)
            for (int c = 0; c <= 4; ++c)
                ASSERT_EQ(raw_at(pieces, slot, r, c), raw_at(whole, slot, r, c)) << r << "," << c;
    }
    for (int r : {0, 1, 2, 1234, 5999}) EXPECT_EQ(text_at(pieces, 0, r, 0), strings[std::size_t(r)]) << r;
    // Row 5999 stores 5999 * 7 = 41993 in hundredths, which gives 419.93.
    EXPECT_EQ(text_at(pieces, 0, 5999, 3), "419.93");
}

// Readers share nothing: several threads read several workbooks at once.
TEST(WorkbookThreads, ReadersAreIndependent) {
    const std::string files[] = {ostrel_test::fixture_file("data/excel/biff8_types.xls"),
                                 ostrel_test::fixture_file("data/excel/biff8_formulas.xls"),
                                 ostrel_test::fixture_file("data/excel/biff5_formulas.xls")};
    std::vector<std::string> expected;
    for (const std::string& f : files) {
        xls_workbook wb;
        ASSERT_TRUE(wb.open(f.c_str()));
        expected.push_back(text_at(wb, 0, 1, 1) + "|" + text_at(wb, wb.last_slot_index(), 0, 0));
    }
    // Each thread counts in an element of its own, so no lock is needed, and the checks are left
    // to the main thread after the join.
    std::vector<int> mismatches(6, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                xls_workbook wb;
                // Thread t starts with file t % 3 and goes round, so thread 1 opens 1, 2, 0, 1, 2.
                // Different files can be read at once, and threads 1 and 4 take the same ones.
                const int k = (t + i) % 3;
                if (!wb.open(files[k].c_str()) ||
                    text_at(wb, 0, 1, 1) + "|" + text_at(wb, wb.last_slot_index(), 0, 0) != expected[k])
                    ++mismatches[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
