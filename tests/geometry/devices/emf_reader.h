// A small reader of enhanced metafiles for the tests: it walks the records
// of a file and checks what every reader relies on (a header first with
// the signature, record sizes that are multiples of 4 and stay inside the
// file, the end record last, and the header's byte total, record count and
// object table size), then gives the records for field checks.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct emf_record {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::size_t offset = 0;  // in the file
    const std::vector<std::uint8_t>* file = nullptr;

    std::uint8_t u8(std::size_t at) const { return (*file)[offset + at]; }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) | u8(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(u8(at)) | static_cast<std::uint32_t>(u8(at + 1)) << 8 |
               static_cast<std::uint32_t>(u8(at + 2)) << 16 | static_cast<std::uint32_t>(u8(at + 3)) << 24;
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    float f32(std::size_t at) const {
        std::uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::u16string utf16(std::size_t at, std::size_t units) const {
        std::u16string s;
        for (std::size_t i = 0; i < units; ++i) s.push_back(static_cast<char16_t>(u16(at + 2 * i)));
        return s;
    }
};

struct emf_file {
    std::vector<std::uint8_t> bytes;
    std::vector<emf_record> records;

    const emf_record& header() const { return records.front(); }
    // The records of one type, in file order.
    std::vector<emf_record> of_type(std::uint32_t type) const {
        std::vector<emf_record> out;
        for (const emf_record& r : records)
            if (r.type == type) out.push_back(r);
        return out;
    }
    std::vector<std::uint32_t> types() const {
        std::vector<std::uint32_t> out;
        for (const emf_record& r : records) out.push_back(r.type);
        return out;
    }
};

// Reads and checks a metafile. An empty result means the file is sound;
// otherwise the text says what is wrong.
inline std::string read_emf(const std::string& path, emf_file& out) {
    out = emf_file();
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::size_t n = out.bytes.size();
    std::size_t at = 0;
    while (at < n) {
        if (n - at < 8) return "truncated record at " + std::to_string(at);
        emf_record r;
        r.file = &out.bytes;
        r.offset = at;
        r.type = r.u32(0);
        r.size = r.u32(4);
        if (r.size < 8) return "record smaller than 8 bytes at " + std::to_string(at);
        if (r.size % 4 != 0) return "record size not a multiple of 4 at " + std::to_string(at);
        if (r.size > n - at) return "record past the end of the file at " + std::to_string(at);
        out.records.push_back(r);
        at += r.size;
    }
    if (out.records.empty()) return "no records";
    const emf_record& h = out.records.front();
    if (h.type != 1) return "first record is not a header";
    if (h.size < 88) return "header too small";
    if (h.u32(40) != 0x464D4520) return "header without the EMF signature";
    if (h.u32(48) != n) return "header byte total " + std::to_string(h.u32(48)) + " for a file of " + std::to_string(n);
    if (h.u32(52) != out.records.size())
        return "header record count " + std::to_string(h.u32(52)) + " for " + std::to_string(out.records.size());
    const emf_record& last = out.records.back();
    if (last.type != 14) return "last record is not the end record";
    if (last.u32(last.size - 4) != last.size) return "end record does not repeat its size";
    for (std::size_t i = 1; i + 1 < out.records.size(); ++i)
        if (out.records[i].type == 1 || out.records[i].type == 14) return "header or end record in the middle";
    // Object indexes of creations and selections lie inside the table.
    const std::uint32_t handles = h.u16(56);
    for (const emf_record& r : out.records) {
        const bool creates = r.type == 38 || r.type == 39 || r.type == 82 || r.type == 95;
        const bool names = r.type == 37 || r.type == 40;
        if (!creates && !names) continue;
        const std::uint32_t index = r.u32(8);
        if (names && (index & 0x80000000u)) continue;  // stock object
        if (index == 0 || index >= handles)
            return "object index " + std::to_string(index) + " outside a table of " + std::to_string(handles);
    }
    return {};
}

// Fields of records as the tests write them in their record lines.

// A COLORREF as "red,green,blue".
inline std::string emf_rgb_text(std::uint32_t c) {
    return std::to_string(c & 0xFF) + "," + std::to_string(c >> 8 & 0xFF) + "," + std::to_string(c >> 16 & 0xFF);
}

// An object index as "#n", or "stock n" for a stock object.
inline std::string emf_handle_text(std::uint32_t h) {
    return (h & 0x80000000u) ? "stock " + std::to_string(h & 0x7FFFFFFFu) : "#" + std::to_string(h);
}

// The points of a polygon or polyline record (32-bit points), each as
// " x,y".
inline std::string emf_points_text(const emf_record& r) {
    std::string s;
    const std::uint32_t n = r.u32(24);
    for (std::uint32_t i = 0; i < n; ++i)
        s += " " + std::to_string(r.i32(28 + 8 * i)) + "," + std::to_string(r.i32(32 + 8 * i));
    return s;
}
