// Small writers for the Excel tests: BIFF records, whole workbook streams
// with their sheet list, and compound files holding streams and storages,
// with the layout of each file known so that a test can damage one part.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace biff {

// The bytes of a text, as the readers take them.
inline std::span<const std::uint8_t> bytes_of(const std::string& s) {
    // The span borrows the string's storage, so the string must outlive the span and must not be
    // resized while a reader still uses it.
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string u8(std::uint8_t v) { return std::string(1, char(v)); }
// Low byte first, whatever the host's byte order: 0x0809 becomes the bytes 09 08. The wider
// writers build on this one and so keep the same order.
inline std::string u16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string u32(std::uint32_t v) { return u16(std::uint16_t(v & 0xFFFF)) + u16(std::uint16_t(v >> 16)); }
inline std::string f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return u32(std::uint32_t(bits)) + u32(std::uint32_t(bits >> 32));
}
// UTF-16LE bytes of a UTF-8 text (BMP characters).
inline std::string utf16(const std::string& utf8) {
    // The input must be well-formed UTF-8: the lead byte alone decides how many bytes are taken,
    // and the continuation bytes are read without a check.
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        std::uint32_t u;
        int n;
        if (c < 0x80) {
            u = c;
            n = 1;
        } else if (c < 0xE0) {
            u = c & 0x1F;
            n = 2;
        } else if (c < 0xF0) {
            u = c & 0x0F;
            n = 3;
        } else {
            u = c & 0x07;
            n = 4;
        }
        // Each continuation byte adds its low six bits. For C3 A9 the lead byte leaves 3, and 3 *
        // 64 + 0x29 gives 0xE9.
        for (int k = 1; k < n; ++k) u = (u << 6) | (utf8[i + k] & 0x3F);
        i += n;
        // Code points above the 16-bit range become a surrogate pair. U+1F600 leaves 0xF600 after
        // the subtraction, which gives 0xD83D and then 0xDC00 + 0x200 = 0xDE00.
        if (u >= 0x10000) {
            u -= 0x10000;
            out += u16(std::uint16_t(0xD800 + (u >> 10)));
            out += u16(std::uint16_t(0xDC00 + (u & 0x3FF)));
        } else {
            out += u16(std::uint16_t(u));
        }
    }
    return out;
}

// Every BIFF record is a type, a length and the data. The length field has 16 bits and nothing is
// split here, so data must stay under 65536 bytes; sst_continued does its own splitting.
inline std::string record(std::uint16_t type, const std::string& data) {
    return u16(type) + u16(std::uint16_t(data.size())) + data;
}

constexpr std::uint16_t v8 = 0x0600;
constexpr std::uint16_t v5 = 0x0500;

// The version decides the record's length: 16 data bytes for v8, 8 for others. workbook() measures
// the result of this function for its offsets, so the layout can change here without touching that
// sum.
inline std::string bof(std::uint16_t kind, std::uint16_t version = v8) {
    std::string d = u16(version) + u16(kind) + u16(0x0DBB) + u16(0x07CC);
    if (version == v8) d += u32(0) + u32(0x0206);
    return record(0x0809, d);
}
inline std::string eof() { return record(0x000A, ""); }

// The six bytes that open the single-cell records below: row, column and format index, with rows
// and columns counted from zero.
inline std::string cell_head(std::uint16_t row, std::uint16_t column, std::uint16_t format = 15) {
    return u16(row) + u16(column) + u16(format);
}
inline std::string number(std::uint16_t row, std::uint16_t column, double v) {
    return record(0x0203, cell_head(row, column) + f64(v));
}
inline std::string rk(std::uint16_t row, std::uint16_t column, std::uint32_t raw) {
    return record(0x027E, cell_head(row, column) + u32(raw));
}
// Bit 1 marks an integer and bit 0 asks for a division by 100, which leaves 30 bits for the signed
// value. 12.34 is rk_int(1234, true): 1234 * 4 + 3 = 4939. Values outside -2^29 to 2^29 - 1 lose
// their top bits.
inline std::uint32_t rk_int(std::int32_t v, bool hundredths = false) {
    return (std::uint32_t(v) << 2) | 2u | (hundredths ? 1u : 0u);
}
// The RK form of a double whose low 34 bits are zero.
inline std::uint32_t rk_real(double v, bool hundredths = false) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // The upper word is the RK value as it stands: its two lowest bits are zero under the rule
    // above, so they are free for the flags. 1.0 gives 0x3FF00000, and with hundredths 0x3FF00001,
    // which reads as 0.01.
    return std::uint32_t(bits >> 32) | (hundredths ? 1u : 0u);
}
inline std::string mulrk(std::uint16_t row, std::uint16_t first, const std::vector<std::uint32_t>& values,
                         int last_column = -1) {
    std::string d = u16(row) + u16(first);
    for (std::uint32_t v : values) d += u16(15) + u32(v);
    // The last column normally follows from the number of values: first 2 with three values gives
    // 4. A last_column of zero or more is written instead, so a test can make the record
    // contradict its own length.
    d += u16(std::uint16_t(last_column >= 0 ? last_column : first + int(values.size()) - 1));
    return record(0x00BD, d);
}
// Works like mulrk, but each cell is a format index with no value, and last_column overrides the
// computed end in the same way.
inline std::string mulblank(std::uint16_t row, std::uint16_t first, int count, int last_column = -1) {
    std::string d = u16(row) + u16(first);
    for (int i = 0; i < count; ++i) d += u16(15);
    d += u16(std::uint16_t(last_column >= 0 ? last_column : first + count - 1));
    return record(0x00BE, d);
}
inline std::string blank(std::uint16_t row, std::uint16_t column) { return record(0x0201, cell_head(row, column)); }
// One record type serves both kinds of cell. The last byte tells them apart, so the same value
// byte means a truth value or an error code.
inline std::string boolerr(std::uint16_t row, std::uint16_t column, std::uint8_t value, bool is_error) {
    return record(0x0205, cell_head(row, column) + u8(value) + u8(is_error ? 1 : 0));
}
// The index counts from zero in the order of the strings given to sst or sst_continued. It is not
// checked, so an index past the table can be written too.
inline std::string labelsst(std::uint16_t row, std::uint16_t column, std::uint32_t index) {
    return record(0x00FD, cell_head(row, column) + u32(index));
}
// BIFF8 LABEL: 8-bit when the text is ASCII, else 16-bit.
inline std::string label8(std::uint16_t row, std::uint16_t column, const std::string& utf8) {
    // The count is in characters, not bytes, so the 16-bit form halves the byte length. A lone
    // U+00E9 is written as count 1, option byte 1 and the bytes E9 00.
    const std::string w = utf16(utf8);
    bool ascii = true;
    for (unsigned char c : utf8) ascii &= c < 0x80;
    return record(0x0204, cell_head(row, column) + u16(std::uint16_t(ascii ? utf8.size() : w.size() / 2)) +
                              u8(ascii ? 0 : 1) + (ascii ? utf8 : w));
}
// BIFF5 LABEL: 8-bit bytes as given.
inline std::string label5(std::uint16_t row, std::uint16_t column, const std::string& bytes) {
    // Unlike label8 there is no option byte between the count and the characters, and the count is
    // the number of bytes. The caller supplies bytes already in the workbook's code page.
    return record(0x0204, cell_head(row, column) + u16(std::uint16_t(bytes.size())) + bytes);
}
inline std::string formula_number(std::uint16_t row, std::uint16_t column, double v) {
    // The fields after the result are zero, including the length of the formula expression, so the
    // record carries a cached result and no expression.
    return record(0x0006, cell_head(row, column) + f64(v) + u16(0) + u32(0) + u16(0));
}
// A special result: kind 0 string (a STRING record follows), 1 boolean,
// 2 error, 3 empty string.
inline std::string formula_special(std::uint16_t row, std::uint16_t column, std::uint8_t kind, std::uint8_t value) {
    // The eight bytes stand where formula_number puts its double. FF FF in the last two marks them
    // as something other than a number; the kind is byte 0 and the value byte 2. A boolean true is
    // 01 00 01 00 00 00 FF FF.
    std::string result = u8(kind) + u8(0) + u8(value) + u8(0) + u8(0) + u8(0) + u8(0xFF) + u8(0xFF);
    return record(0x0006, cell_head(row, column) + result + u16(0) + u32(0) + u16(0));
}
// Follows a formula_special record of kind 0 and carries its text. The bytes are copied
// unconverted under option byte 0, so the argument must be ASCII; string16 takes any other text.
inline std::string string8(const std::string& ascii) {
    return record(0x0207, u16(std::uint16_t(ascii.size())) + u8(0) + ascii);
}
inline std::string string16(const std::string& utf8) {
    const std::string w = utf16(utf8);
    return record(0x0207, u16(std::uint16_t(w.size() / 2)) + u8(1) + w);
}
// The BIFF5 form has no option byte, so a reader has to know the version from the BOF record
// before it can place the first character.
inline std::string string5(const std::string& bytes) {
    return record(0x0207, u16(std::uint16_t(bytes.size())) + bytes);
}
// Both rows come before both columns, and the columns are single bytes, unlike the 16-bit columns
// of the cell records.
inline std::string array(std::uint16_t first_row, std::uint16_t last_row, std::uint8_t first_column,
                         std::uint8_t last_column) {
    return record(0x0221,
                  u16(first_row) + u16(last_row) + u8(first_column) + u8(last_column) + u16(0) + u32(0) + u16(0));
}
// The end column is one past the last cell used: a row with cells in columns 0 to 2 has first 0
// and end 3.
inline std::string row(std::uint16_t index, std::uint16_t first, std::uint16_t end, std::uint16_t flags = 0x0100) {
    return record(0x0208, u16(index) + u16(first) + u16(end) + u16(255) + u16(0) + u16(0) + u16(flags) + u16(15));
}

// A plain shared-string table in one record: 8-bit strings when ASCII,
// 16-bit otherwise.
inline std::string sst(const std::vector<std::string>& strings) {
    // The table starts with the total number of uses and the number of distinct strings. Both are
    // set to the list's size, and duplicates in the list are kept as separate entries, so list
    // positions remain valid indexes.
    std::string d = u32(std::uint32_t(strings.size())) + u32(std::uint32_t(strings.size()));
    for (const std::string& s : strings) {
        bool ascii = true;
        for (unsigned char c : s) ascii &= c < 0x80;
        const std::string w = utf16(s);
        d += u16(std::uint16_t(ascii ? s.size() : w.size() / 2)) + u8(ascii ? 0 : 1) + (ascii ? s : w);
    }
    return record(0x00FC, d);
}

// A shared-string table the way Excel writes a long one: records of at
// most `limit` bytes, a string's header never split, and characters that
// go on in a CONTINUE record preceded there by their option byte.
inline std::string sst_continued(const std::vector<std::string>& strings, std::size_t limit = 8224) {
    // With the default limit, 10000 ASCII characters as the only string go out as two records. The
    // counts and the header take 11 bytes, so 8213 characters fit in the first; the second holds
    // the option byte and the other 1787.
    std::string out;
    std::string current = u32(std::uint32_t(strings.size())) + u32(std::uint32_t(strings.size()));
    bool first = true;
    // The first record written is the table itself and later ones are CONTINUE records, so the
    // flag must change on the first call only.
    auto flush = [&] {
        out += record(first ? 0x00FC : 0x003C, current);
        first = false;
        current.clear();
    };
    for (const std::string& s : strings) {
        bool ascii = true;
        for (unsigned char c : s) ascii &= c < 0x80;
        const std::string chars = ascii ? s : utf16(s);
        const std::size_t unit = ascii ? 1 : 2;
        const std::string header = u16(std::uint16_t(chars.size() / unit)) + u8(ascii ? 0 : 1);
        // Moving the whole header to the next record keeps its three bytes together. No option
        // byte is put before it, because a record that starts with a new string has that string's
        // own header.
        if (current.size() + header.size() > limit) flush();
        current += header;
        std::size_t done = 0;
        while (done < chars.size()) {
            // Room is rounded down to whole characters so that a 16-bit character is never cut in
            // two. The check above keeps current within limit, so the subtraction cannot wrap as
            // long as limit holds at least the three header bytes.
            const std::size_t room = (limit - current.size()) / unit * unit;
            // This is reached only while characters remain, so a string that ends exactly at the
            // limit, or an empty one, adds no stray option byte. The repeated byte tells the
            // reader the width of the characters that go on.
            if (room == 0) {
                flush();
                current = u8(ascii ? 0 : 1);
                continue;
            }
            const std::size_t take = std::min(room, chars.size() - done);
            current += chars.substr(done, take);
            done += take;
        }
    }
    // Writes what is left. For an empty list this is the only record, a table with two zero
    // counts.
    flush();
    return out;
}

// kind goes into the sheet list and bof_kind into the sheet's own BOF record. Nothing ties the two
// together, so a test for another kind of sheet sets both, or lets them disagree on purpose.
struct sheet {
    std::string name;        // UTF-8
    std::string records;     // between BOF and EOF
    std::uint8_t state = 0;  // 0 visible, 1 hidden, 2 very hidden
    std::uint8_t kind = 0;   // 0 worksheet, 2 chart, 6 module
    std::uint16_t bof_kind = 0x0010;
};

// A workbook stream: globals (BOF, the extra records, the sheet list, EOF)
// then each sheet between its BOF and EOF, the sheet list giving each
// sheet's offset. BIFF8 names are 16-bit when not ASCII; BIFF5 names are
// written as given.
inline std::string workbook(const std::vector<sheet>& sheets, const std::string& globals = "",
                            std::uint16_t version = v8) {
    // The names are encoded before anything else because their lengths decide the size of the
    // sheet list, and the offsets inside that list depend on its size.
    std::vector<std::string> names;
    for (const sheet& s : sheets) {
        bool ascii = true;
        for (unsigned char c : s.name) ascii &= c < 0x80;
        if (version == v8) {
            const std::string w = utf16(s.name);
            // The length is a single byte that counts characters, so a name can have at most 255
            // of them.
            names.push_back(u8(std::uint8_t(ascii ? s.name.size() : w.size() / 2)) + u8(ascii ? 0 : 1) +
                            (ascii ? s.name : w));
        } else {
            names.push_back(u8(std::uint8_t(s.name.size())) + s.name);
        }
    }
    // The first sheet starts after the whole globals part. Each list record takes 4 bytes of
    // record header, 6 of offset, state and kind, then the name. For one BIFF8 sheet "A" and no
    // extra globals: 20 + 4 + (4 + 6 + 3) = 37.
    std::size_t offset = bof(0x0005, version).size() + globals.size() + eof().size();
    for (const std::string& n : names) offset += 4 + 6 + n.size();
    std::string list;
    std::string bodies;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // The offset must be taken before this sheet's body is appended: at this point the size of
        // bodies is the distance from the first sheet to this one.
        list += record(
            0x0085, u32(std::uint32_t(offset + bodies.size())) + u8(sheets[i].state) + u8(sheets[i].kind) + names[i]);
        bodies += bof(sheets[i].bof_kind, version) + sheets[i].records + eof();
    }
    return bof(0x0005, version) + globals + list + eof() + bodies;
}

// ---------------------------------------------------------------- compound files

struct item {
    std::string name;
    std::string data;  // a stream's bytes
    bool storage = false;
    int parent = 0;  // 0: the root; n: the n-th item (1-based) when it is a storage
};

// The finished file and the positions its parts were given. The numbers are recorded while
// building and are not updated when a test edits image, so they keep describing the undamaged
// layout.
struct compound {
    std::string image;
    std::uint32_t sector_size = 512;
    std::vector<std::uint32_t> fat_sectors;
    std::vector<std::uint32_t> difat_sectors;
    std::uint32_t directory_start = 0;
    std::uint32_t mini_fat_start = 0;
    // The item's size decides the unit: from 4096 bytes on it is a sector, below that a 64-byte
    // block of the mini stream. Storages and empty streams hold end_chain.
    std::vector<std::uint32_t> starts;  // first sector (or mini block) of each item's stream

    // Finds the FAT sector that holds the entry, then the entry in it. With 512-byte sectors a FAT
    // sector has 128 entries, so entry 130 is the third of the second one; if that is sector 1,
    // the offset is 2 * 512 + 8 = 1032.
    std::uint32_t fat_entry_offset(std::uint32_t index) const {
        const std::uint32_t per = sector_size / 4;
        return (fat_sectors[index / per] + 1) * sector_size + 4 * (index % per);
    }
    // Changes the FAT in place without altering the file's length. Links of the mini FAT are
    // outside its reach and need put32 with a computed offset.
    void set_fat(std::uint32_t index, std::uint32_t value) {
        const std::string v = u32(value);
        image.replace(fat_entry_offset(index), 4, v);
    }
    // The header fills one whole sector before sector 0, hence the added one: sector 0 starts at
    // byte 512, or at 4096 with large sectors.
    std::uint32_t sector_offset(std::uint32_t sector) const { return (sector + 1) * sector_size; }
    // Byte offset of a directory entry (entry 0 is the root).
    std::uint32_t entry_offset(std::uint32_t index) const {
        // Adding to directory_start works only because build_compound puts the directory in
        // consecutive sectors. A 512-byte sector holds four entries, so entry 5 is the second one
        // of the second directory sector.
        const std::uint32_t per = sector_size / 128;
        return sector_offset(directory_start + index / per) + 128 * (index % per);
    }
    void put32(std::uint32_t at, std::uint32_t value) { image.replace(at, 4, u32(value)); }
};

// Besides marking an unused sector in the FAT, this value fills unused FAT slots in the header and
// DIFAT, and stands for an absent sibling or child in the directory.
constexpr std::uint32_t free_sector = 0xFFFFFFFFu;
constexpr std::uint32_t end_chain = 0xFFFFFFFEu;

// Lays out: header, FAT sectors, DIFAT sectors, directory, mini FAT, mini
// stream, then the big streams, every chain in consecutive sectors.
inline compound build_compound(const std::vector<item>& items, std::uint32_t sector_size = 512) {
    compound c;
    c.sector_size = sector_size;
    const std::uint32_t ss = sector_size;
    const std::uint32_t per = ss / 4;
    // Rounds up to whole units: 0 bytes need none, 512 bytes need one 512-byte sector and 513 need
    // two.
    auto sectors_for = [&](std::size_t bytes, std::uint32_t unit) { return std::uint32_t((bytes + unit - 1) / unit); };

    // The mini stream holds the streams under 4096 bytes in 64-byte blocks.
    std::string mini;
    std::vector<std::uint32_t> mini_chain_lengths;
    c.starts.assign(items.size(), end_chain);
    std::vector<std::uint32_t> mini_fat;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const item& it = items[i];
        if (it.storage || it.data.empty() || it.data.size() >= 4096) continue;
        const std::uint32_t first = std::uint32_t(mini.size() / 64);
        const std::uint32_t n = sectors_for(it.data.size(), 64);
        // Links each block to the next and closes the chain at the last. A 100-byte stream placed
        // first takes two blocks, whose entries are 1 and end_chain.
        for (std::uint32_t k = 0; k < n; ++k) mini_fat.push_back(k + 1 < n ? first + k + 1 : end_chain);
        c.starts[i] = first;
        mini += it.data;
        // Padding to a full block keeps mini.size() a multiple of 64, which the division that
        // finds the next stream's first block relies on.
        mini.resize(std::size_t(first + n) * 64, '\0');
    }
    const std::uint32_t directory_sectors = sectors_for((items.size() + 1) * 128, ss);
    const std::uint32_t mini_fat_sectors = sectors_for(mini_fat.size() * 4, ss);
    const std::uint32_t mini_sectors = sectors_for(mini.size(), ss);
    std::uint32_t big = 0;
    for (const item& it : items)
        if (!it.storage && it.data.size() >= 4096) big += sectors_for(it.data.size(), ss);
    const std::uint32_t content = directory_sectors + mini_fat_sectors + mini_sectors + big;
    std::uint32_t fat_count = 1;
    std::uint32_t difat_count = 0;
    // The FAT has to describe its own sectors and the DIFAT's as well as the content, so its size
    // depends on itself and is raised until it fits. The header lists 109 FAT sectors; each DIFAT
    // sector lists per - 1 more, its last entry being the link to the next.
    for (;;) {
        difat_count = fat_count > 109 ? (fat_count - 109 + per - 2) / (per - 1) : 0;
        if (std::uint64_t(fat_count) * per >= content + fat_count + difat_count) break;
        ++fat_count;
    }
    const std::uint32_t total = fat_count + difat_count + content;
    std::vector<std::uint32_t> fat(std::size_t(fat_count) * per, free_sector);
    std::uint32_t next = 0;
    // Sectors are handed out in rising order through next. The FAT and DIFAT sectors come first
    // and get marker values in place of links, since they belong to no chain.
    for (std::uint32_t k = 0; k < fat_count; ++k) {
        c.fat_sectors.push_back(next);
        fat[next++] = 0xFFFFFFFDu;
    }
    for (std::uint32_t k = 0; k < difat_count; ++k) {
        c.difat_sectors.push_back(next);
        fat[next++] = 0xFFFFFFFCu;
    }
    // Takes the next n sectors, links them in order and returns the first. For n = 0 it takes
    // nothing and returns end_chain. The order of the calls below is therefore the order of the
    // parts in the file.
    auto chain = [&](std::uint32_t n) {
        const std::uint32_t first = n ? next : end_chain;
        for (std::uint32_t k = 0; k < n; ++k, ++next) fat[next] = k + 1 < n ? next + 1 : end_chain;
        return first;
    };
    c.directory_start = chain(directory_sectors);
    c.mini_fat_start = chain(mini_fat_sectors);
    const std::uint32_t mini_start = chain(mini_sectors);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].storage && items[i].data.size() >= 4096)
            c.starts[i] = chain(sectors_for(items[i].data.size(), ss));

    // One sector more than the total, for the header. The zero fill also provides the padding
    // after each part and the terminators of the directory names.
    std::string image(std::size_t(total + 1) * ss, '\0');
    auto put = [&](std::size_t at, const std::string& bytes) { image.replace(at, bytes.size(), bytes); };
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    put(0, std::string(reinterpret_cast<const char*>(sig), 8));
    // The sizes are stored as powers of two: 9 for 512, 12 for 4096, and 6 for the 64-byte mini
    // blocks. Any sector_size other than 512 is recorded as 4096, so only these two may be passed.
    put(0x18, u16(0x3E) + u16(ss == 512 ? 3 : 4) + u16(0xFFFE) + u16(ss == 512 ? 9 : 12) + u16(6));
    put(0x2C, u32(fat_count) + u32(c.directory_start) + u32(0) + u32(4096) + u32(c.mini_fat_start) +
                  u32(mini_fat_sectors) + u32(difat_count ? c.difat_sectors[0] : end_chain) + u32(difat_count));
    // The 109 slots end exactly at byte 512 (76 + 4 * 109), which is why further FAT sectors need
    // the DIFAT.
    for (std::uint32_t k = 0; k < 109; ++k) put(0x4C + 4 * k, u32(k < fat_count ? c.fat_sectors[k] : free_sector));
    for (std::uint32_t d = 0; d < difat_count; ++d) {
        const std::size_t at = std::size_t(c.difat_sectors[d] + 1) * ss;
        for (std::uint32_t k = 0; k < per - 1; ++k) {
            // DIFAT sector d continues where the header and the earlier DIFAT sectors stopped.
            // With 512-byte sectors the first one starts at FAT sector 109 and the second at 236.
            const std::uint32_t index = 109 + d * (per - 1) + k;
            put(at + 4 * k, u32(index < fat_count ? c.fat_sectors[index] : free_sector));
        }
        put(at + ss - 4, u32(d + 1 < difat_count ? c.difat_sectors[d + 1] : end_chain));
    }
    for (std::uint32_t k = 0; k < fat.size(); ++k)
        put(std::size_t(c.fat_sectors[k / per] + 1) * ss + 4 * (k % per), u32(fat[k]));
    for (std::size_t k = 0; k < mini_fat.size(); ++k)
        put(std::size_t(c.mini_fat_start + k / per + 1) * ss + 4 * (k % per), u32(mini_fat[k]));
    // Without small streams mini_start is end_chain, which is no position in the file, so nothing
    // may be written.
    if (!mini.empty()) put(std::size_t(mini_start + 1) * ss, mini);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].storage && items[i].data.size() >= 4096) put(std::size_t(c.starts[i] + 1) * ss, items[i].data);

    // Directory: each storage's children chained through right siblings.
    auto entry = [&](std::uint32_t index, const std::string& name, std::uint8_t type, std::uint32_t right,
                     std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        const std::size_t at =
            std::size_t(c.directory_start + index / (ss / 128) + 1) * ss + 128 * (index % (ss / 128));
        // The name field is 64 bytes including its terminator, so names must stay within 31 UTF-16
        // units; a longer one would run into the fields after it.
        const std::string w = utf16(name);
        put(at, w);
        // The stored length counts bytes and includes the two-byte terminator: "Workbook" gives
        // 18. The left sibling is always absent, because the children form a plain list to the
        // right.
        put(at + 64, u16(std::uint16_t(w.size() + 2)) + u8(type) + u8(1) + u32(free_sector) + u32(right) + u32(child));
        put(at + 116, u32(start) + u32(size) + u32(0));
    };
    std::vector<std::uint32_t> first_child(items.size() + 1, free_sector);
    std::vector<std::uint32_t> right(items.size() + 1, free_sector);
    std::vector<std::uint32_t> last_child(items.size() + 1, free_sector);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The root takes entry 0, so item i becomes entry i + 1. A parent number is therefore
        // already a directory index, and it must not exceed the number of items.
        const std::uint32_t me = std::uint32_t(i + 1);
        const int p = items[i].parent;
        // The first child hangs from its parent and each later one from the child before it, in
        // item order and not sorted by name as a search tree would be.
        if (first_child[p] == free_sector)
            first_child[p] = me;
        else
            right[last_child[p]] = me;
        last_child[p] = me;
    }
    // The root's own start and size describe the mini stream, which is how a reader finds the data
    // of all small streams.
    entry(0, "Root Entry", 5, free_sector, first_child[0], mini.empty() ? end_chain : mini_start,
          std::uint32_t(mini.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t me = std::uint32_t(i + 1);
        if (items[i].storage)
            entry(me, items[i].name, 1, right[me], first_child[me], 0, 0);
        else
            entry(me, items[i].name, 2, right[me], free_sector, c.starts[i], std::uint32_t(items[i].data.size()));
    }
    // Unused entries of the last directory sector stay zero (type 0).
    c.image = std::move(image);
    return c;
}

// For tests that need just the bytes of a one-stream file with 512-byte sectors. The layout is
// dropped here, so a test that damages parts calls build_compound itself.
inline std::string compound_with(const std::string& stream_name, const std::string& stream) {
    return build_compound({{stream_name, stream}}).image;
}

}  // namespace biff
