// A VXF decoder of its own for the tests, written from the file layout and
// sharing nothing with the program's reader: it takes the bytes of a file,
// checks every field and that every record's length is exactly the bytes
// its payload takes, and hands back what the file says. A file written by
// the program must decode without a single byte unaccounted for.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vxf_test {

// Decodes the bytes of a VXF file in one pass from front to back: a 12-byte opening, then records
// made of an 8-byte head and a payload. The reading position moves only forward, and the first
// read or check that fails stops the pass and is reported with its offset. File information sets
// the coordinate type and the z flag, so it has to come before the records with coordinates that
// depend on it. An attribute record joins the entity decoded last, so the order of records carries
// the ownership.
struct attribute {
    std::int16_t kind = 0;
    std::string text;                   // name, identifier
    std::array<std::uint8_t, 3> rgb{};  // colours
    double thickness = 0;
    std::array<std::uint8_t, 4> state{};
    std::vector<std::string> data;
};

struct entity {
    std::int16_t kind = 0;
    std::int32_t length = 0;
    // The count the file states; the attributes that really followed are counted by
    // attributes.size().
    std::int32_t attribute_count = 0;
    std::vector<std::array<double, 3>> points;  // point: one; polyline: n
    // image
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t width = 0, height = 0;
    std::int16_t alpha_flag = 0;
    std::vector<std::uint8_t> rgb;    // rows from the bottom up, 3 bytes a pixel
    std::vector<std::uint8_t> alpha;  // same order, 1 byte a pixel, when flagged
    std::vector<attribute> attributes;

    // The pixel of an image at a column and a row counted from the top of
    // the picture, as red, green, blue and its alpha byte (1 without alpha
    // plane).
    std::array<std::uint8_t, 4> pixel(std::int32_t column, std::int32_t row) const {
        // Only the low 16 bits of a size count, as in the decoder, so the index matches the number
        // of bytes stored: a width of 70000 is 4464. Nothing is range-checked here: the entity
        // must be an image, and column and row must lie inside these reduced sizes.
        const std::size_t w = std::size_t(width & 0xFFFF), h = std::size_t(height & 0xFFFF);
        // Row 0 is the top of the picture but the last row stored. In an image 3 wide and 2 high,
        // column 1 of row 0 is (2 - 1 - 0) * 3 + 1 = 4.
        const std::size_t i = (h - 1 - std::size_t(row)) * w + std::size_t(column);
        return {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], alpha.empty() ? std::uint8_t(1) : alpha[i]};
    }

    // Gives the first attribute of the kind in file order, or null. The pointer leads into the
    // attributes vector, so it lasts only as long as that vector is unchanged.
    const attribute* find(std::int16_t k) const {
        for (const attribute& a : attributes)
            if (a.kind == k) return &a;
        return nullptr;
    }
};

// After a failure the fields keep what was read up to the fault. The kind and offset of a record
// are noted before its payload is read, so a faulty record can be the last in record_kinds while
// its entity is missing from entities.
struct decoded {
    bool ok = false;
    std::string error;      // what was wrong
    // For a wrong record this is the start of its head; for data that ends early or a text without
    // its NUL it is the position of the read.
    std::size_t where = 0;  // byte offset of the fault
    std::array<std::uint8_t, 3> version{};
    // The two bytes at offset 10, handed on without a check.
    std::int16_t after_mark = -1;
    // file information
    std::uint16_t layer_value = 0;
    std::uint8_t z_flag = 0;
    // From 5 up coordinates are 8-byte reals, below that 4-byte ones.
    std::uint8_t type = 0;
    std::uint8_t header_flag = 0;
    // projection
    bool has_projection = false;
    std::string projection_key;
    std::vector<double> reals;
    std::array<double, 3> box_min{}, box_max{};
    // code table
    bool has_code_table = false;
    std::vector<std::pair<std::int16_t, std::string>> codes;
    // body
    std::vector<entity> entities;
    bool end_record = false;
    // kinds and starting offsets of the records in file order
    std::vector<std::int16_t> record_kinds;
    // Runs parallel to record_kinds; each offset is that of the first byte of the record's head.
    std::vector<std::size_t> record_offsets;
};

class decoder {
public:
    explicit decoder(const std::string& bytes) : b_(bytes) {}

    // The position and the error are not reset, so a decoder serves for one run.
    decoded run() {
        decoded d;
        if (!decode(d)) {
            d.ok = false;
            d.error = error_;
            d.where = where_;
            return d;
        }
        d.ok = true;
        return d;
    }

private:
    // Keeps the first fault only, and returns false so that a caller can report and leave in one
    // statement.
    bool fail(const std::string& what, std::size_t at) {
        if (error_.empty()) {
            error_ = what;
            where_ = at;
        }
        return false;
    }
    // Checks without moving the position; fail is reached only when fewer than n bytes are left.
    bool need(std::size_t n) { return at_ + n <= b_.size() || fail("data ends early", at_); }
    template <class T>
    bool get(T& v) {
        if (!need(sizeof(T))) return false;
        // Little-endian on the page, whatever the machine.
        unsigned char raw[sizeof(T)];
        // The cast to unsigned char comes first because plain char may be signed, and a byte from
        // 0x80 up would then spread its sign over the higher bits.
        for (std::size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<unsigned char>(b_[at_ + i]);
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) bits |= std::uint64_t(raw[i]) << (8 * i);
        if constexpr (sizeof(T) == 8) {
            std::memcpy(&v, &bits, 8);
        } else if constexpr (sizeof(T) == 4) {
            // Narrowing to an unsigned value of the same size before the copy keeps the right
            // bytes on big-endian machines too, and memcpy carries the bit pattern unchanged into
            // floats and signed integers.
            std::uint32_t w = static_cast<std::uint32_t>(bits);
            std::memcpy(&v, &w, 4);
        } else if constexpr (sizeof(T) == 2) {
            std::uint16_t w = static_cast<std::uint16_t>(bits);
            std::memcpy(&v, &w, 2);
        } else {
            std::uint8_t w = static_cast<std::uint8_t>(bits);
            std::memcpy(&v, &w, 1);
        }
        at_ += sizeof(T);
        return true;
    }
    bool text(std::string& s) {
        // The search is not bounded by the record. A NUL found beyond its end makes the payload
        // too long, which close then reports. An empty text takes one byte.
        const std::size_t nul = b_.find('\0', at_);
        if (nul == std::string::npos) return fail("text without NUL", at_);
        s = b_.substr(at_, nul - at_);
        at_ = nul + 1;
        return true;
    }
    bool coordinate(double& v, std::uint8_t type) {
        if (type >= 5) return get(v);
        float f = 0;
        if (!get(f)) return false;
        v = f;
        return true;
    }
    bool coordinates(std::array<double, 3>& p, const decoded& d) {
        p = {0, 0, 0};
        // The && chain fixes the reading order x, y, z and stops at the first failure. Without the
        // z flag no bytes are taken for z and it stays 0.
        return coordinate(p[0], d.type) && coordinate(p[1], d.type) && (!d.z_flag || coordinate(p[2], d.type));
    }
    // Ends a record: its payload must have taken exactly its length.
    bool close(std::size_t start, std::int32_t length, const char* what) {
        // The length counts the 8-byte head as well, since start is where the head begins. A
        // record without payload therefore has length 8.
        if (at_ - start != static_cast<std::size_t>(length))
            return fail(std::string(what) + ": length " + std::to_string(length) + " but " +
                            std::to_string(at_ - start) + " bytes",
                        start);
        return true;
    }

    bool decode(decoded& d) {
        // 3 letters, 3 version bytes, 4 of the mark and 2 after it make 12, so the reads up to the
        // first record cannot fail and their results are not tested.
        if (!need(12)) return false;
        if (b_.compare(0, 3, "VXF") != 0) return fail("no VXF letters", 0);
        at_ = 3;
        for (auto& v : d.version) get(v);
        std::int32_t mark = 0;
        get(mark);
        if (mark != 0x12345678) return fail("byte-order mark", 6);
        get(d.after_mark);

        // The records, in order: file information first.
        while (at_ < b_.size()) {
            // Each pass begins exactly at a record's head, because close has checked the record
            // before it.
            const std::size_t start = at_;
            std::int16_t kind = 0, reserved = 0;
            std::int32_t length = 0;
            if (!get(kind) || !get(reserved) || !get(length)) return false;
            if (reserved != 0) return fail("reserved head field not 0", start);
            if (length < 8) return fail("length below 8", start);
            // Checked at the next head, so only a record that follows the end record is refused
            // here. A leftover of fewer than 8 bytes already fails as data that ends early.
            if (d.end_record) return fail("record after the end record", start);
            d.record_kinds.push_back(kind);
            d.record_offsets.push_back(start);
            if (kind == 1) {
                float f1 = 0, f2 = 0;
                std::int16_t r = 0;
                std::uint8_t last = 0;
                // The payload is 4 + 4 + 2 + 2 + 1 + 1 + 1 + 1 = 16 bytes, which makes the record
                // 24 long.
                if (!get(f1) || !get(f2) || !get(r) || !get(d.layer_value) || !get(d.z_flag) || !get(d.type) ||
                    !get(d.header_flag) || !get(last))
                    return false;
                if (f1 != 0 || f2 != 0 || r != 0 || last != 0) return fail("reserved file information", start);
                if (!close(start, length, "file information")) return false;
            } else if (kind == 2) {
                d.has_projection = true;
                std::int32_t n = 0;
                if (!text(d.projection_key) || !get(n)) return false;
                // The limit is tested before the resize, so a damaged count cannot ask for a huge
                // or negative size. The other counts below are treated the same way.
                if (n < 0 || n > 100) return fail("number of reals", start);
                d.reals.resize(static_cast<std::size_t>(n));
                for (double& r : d.reals)
                    if (!get(r)) return false;
                // The corners use the type and z flag read so far: two doubles each make 32 bytes
                // for the box, and with z it is 48.
                if (!coordinates(d.box_min, d) || !coordinates(d.box_max, d)) return false;
                if (!close(start, length, "projection")) return false;
            } else if (kind == 3) {
                d.has_code_table = true;
                std::int32_t n = 0;
                if (!get(n)) return false;
                if (n < 0 || n > 1000) return fail("number of pairs", start);
                for (std::int32_t i = 0; i < n; ++i) {
                    std::int16_t code = 0;
                    std::string t;
                    if (!get(code) || !text(t)) return false;
                    d.codes.emplace_back(code, t);
                }
                if (!close(start, length, "code table")) return false;
            } else if (kind >= 0x1000 && kind <= 0x1FFF) {
                entity e;
                e.kind = kind;
                e.length = length;
                if (!get(e.attribute_count)) return false;
                if (kind == 0x1001) {
                    e.points.emplace_back();
                    if (!coordinates(e.points.back(), d)) return false;
                } else if (kind == 0x1002) {
                    std::int32_t n = 0;
                    if (!get(n)) return false;
                    if (n < 0 || n > 100000) return fail("number of points", start);
                    e.points.resize(static_cast<std::size_t>(n));
                    for (auto& p : e.points)
                        if (!coordinates(p, d)) return false;
                } else if (kind == 0x1007) {
                    if (!coordinate(e.x1, d.type) || !coordinate(e.y1, d.type) || !coordinate(e.x2, d.type) ||
                        !coordinate(e.y2, d.type) || !get(e.width) || !get(e.height) || !get(e.alpha_flag))
                        return false;
                    if (e.alpha_flag != 0 && e.alpha_flag != 1) return fail("alpha flag neither 0 nor 1", start);
                    // Zero in the low 16 bits of either size gives no pixels, and the planes stay
                    // empty.
                    const std::size_t pixels = std::size_t(e.width & 0xFFFF) * std::size_t(e.height & 0xFFFF);
                    // Must pass before the assign, whose iterators would otherwise run past the
                    // end of the string.
                    if (!need(pixels * 3)) return false;
                    e.rgb.assign(b_.begin() + static_cast<std::ptrdiff_t>(at_),
                                 b_.begin() + static_cast<std::ptrdiff_t>(at_ + pixels * 3));
                    at_ += pixels * 3;
                    if (e.alpha_flag > 0) {
                        if (!need(pixels)) return false;
                        e.alpha.assign(b_.begin() + static_cast<std::ptrdiff_t>(at_),
                                       b_.begin() + static_cast<std::ptrdiff_t>(at_ + pixels));
                        at_ += pixels;
                        for (std::uint8_t a : e.alpha)
                            if (a > 1) return fail("alpha byte above 1", start);
                    }
                } else if (kind != 0x1502) {
                    return fail("unknown entity kind", start);
                }
                if (!close(start, length, "entity")) return false;
                // Added only after its length has been checked; from here on it is the back
                // element that attribute records are added to.
                d.entities.push_back(std::move(e));
            } else if (kind >= 0x2000 && kind <= 0x2FFF) {
                if (d.entities.empty()) return fail("attribute before any entity", start);
                attribute a;
                a.kind = kind;
                switch (kind) {
                    case 0x2001:
                    case 0x2002:
                        for (auto& c : a.rgb)
                            if (!get(c)) return false;
                        break;
                    case 0x2005:
                        if (!get(a.thickness)) return false;
                        break;
                    case 0x200b:
                        for (auto& s : a.state)
                            if (!get(s)) return false;
                        break;
                    case 0x200c: {
                        std::int32_t n = 0;
                        if (!get(n)) return false;
                        if (n < 0 || n > 1000) return fail("number of data texts", start);
                        a.data.resize(static_cast<std::size_t>(n));
                        for (auto& t : a.data)
                            if (!text(t)) return false;
                        break;
                    }
                    case 0x2031:
                    case 0x2032:
                        if (!text(a.text)) return false;
                        break;
                    default:
                        return fail("unknown attribute kind", start);
                }
                if (!close(start, length, "attribute")) return false;
                d.entities.back().attributes.push_back(std::move(a));
            } else if (kind == -1) {
                if (!close(start, length, "end")) return false;
                // Only noted: a file without an end record decodes as well, and a caller that
                // requires one must test this flag.
                d.end_record = true;
            } else {
                return fail("unknown record kind", start);
            }
        }
        return true;
    }

    // A reference, not a copy: the string must outlive the decoder.
    const std::string& b_;
    std::size_t at_ = 0;
    std::string error_;
    std::size_t where_ = 0;
};

inline decoded decode(const std::string& bytes) { return decoder(bytes).run(); }

}  // namespace vxf_test
