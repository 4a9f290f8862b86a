// Hand-made VXF files for the reading tests, built byte by byte from the
// file layout (sharing nothing with the program's writer). Records opened
// with begin() get their length when closed with end(), unless a length is
// forced (damaged files).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vxf_test {

// Appends little-endian fields to bytes; each method returns the builder so that calls chain.
// file_info() sets the type and z flag that later decide the width and number of coordinates, so
// it must come before any record with coordinates. Only one record can be open at a time, because
// begin() overwrites the remembered start.
class builder {
public:
    builder& u8(std::uint8_t v) {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    // Going through the unsigned type keeps the two's complement bits: -1 is written as FF FF.
    builder& i16(std::int16_t v) { return le(static_cast<std::uint16_t>(v), 2); }
    builder& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
    // The bits are copied into an integer and written by shifts, so the file's byte order does not
    // depend on the host.
    builder& f32(float v) {
        std::uint32_t w;
        std::memcpy(&w, &v, 4);
        return le(w, 4);
    }
    builder& f64(double v) {
        std::uint64_t w;
        std::memcpy(&w, &v, 8);
        return le(w, 8);
    }
    // The terminator is part of the field; an empty string still takes one byte.
    builder& text(const std::string& s) {
        bytes += s;
        bytes.push_back('\0');
        return *this;
    }
    builder& raw(const std::string& s) {
        bytes += s;
        return *this;
    }
    // A coordinate in the width the file's type asks for.
    builder& c(double v) { return type_ >= 5 ? f64(v) : f32(static_cast<float>(v)); }

    // Twelve bytes, after which the records start. The 32-bit mark lies in the file as 78 56 34
    // 12.
    builder& signature() { return raw("VXF").u8(1).u8(0).u8(0).i32(0x12345678).i16(0); }
    // The length 24 is written directly, so a field added here must change it too. The layer value
    // ends at byte 32 of the file: 12 for the signature and 20 into this record.
    builder& file_info(std::uint8_t type, std::uint16_t layer_value = 0, std::uint8_t z = 0,
                       std::uint8_t header_flag = 0) {
        type_ = type;
        z_ = z;
        return i16(1)
            .i16(0)
            .i32(24)
            .f32(0)
            .f32(0)
            .i16(0)
            .i16(static_cast<std::int16_t>(layer_value))
            .u8(z)
            .u8(type)
            .u8(header_flag)
            .u8(0);
    }
    // Four more reals follow the listed ones, or six when the file has z. They are 64-bit whatever
    // the file's type.
    builder& projection(const std::string& key, std::initializer_list<double> reals) {
        begin(2).text(key).i32(static_cast<std::int32_t>(reals.size()));
        for (double r : reals) f64(r);
        for (int i = 0; i < (z_ ? 6 : 4); ++i) f64(0);
        return end();
    }
    builder& code_table(const std::vector<std::pair<std::int16_t, std::string>>& pairs) {
        begin(3).i32(static_cast<std::int32_t>(pairs.size()));
        for (auto& [code, t] : pairs) i16(code).text(t);
        return end();
    }
    // The usual header of a file of type 6 (or any type 5 and up).
    builder& header(std::uint8_t type = 6, std::uint16_t layer_value = 0) {
        signature().file_info(type, layer_value);
        // Files below type 5 go straight from the file information to the entities.
        if (type >= 5) projection("pj_not_specified", {}).code_table({});
        return *this;
    }

    // The length is left at 0 and filled in by end(). Since 0 also means "not forced", a forced
    // length of 0 cannot be asked for here.
    builder& begin(std::int16_t kind, std::int32_t forced_length = 0) {
        open_ = bytes.size();
        forced_ = forced_length;
        return i16(kind).i16(0).i32(0);
    }
    // The length includes the eight-byte head and is patched into bytes 4 to 7 of the record:
    // id("A") gives 8 + 2 = 10. The forced length is cleared so that it affects one record only.
    builder& end() {
        const std::uint32_t length =
            forced_ ? static_cast<std::uint32_t>(forced_) : static_cast<std::uint32_t>(bytes.size() - open_);
        for (int i = 0; i < 4; ++i) bytes[open_ + 4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        forced_ = 0;
        return *this;
    }

    builder& point(double x, double y, double z = 0) {
        begin(0x1001).i32(0).c(x).c(y);
        if (z_) c(z);
        return end();
    }
    // In a file of type 6 without z, two points make 8 + 4 + 4 + 2 * 16 = 48 bytes.
    builder& poly(const std::vector<std::pair<double, double>>& points) {
        begin(0x1002).i32(0).i32(static_cast<std::int32_t>(points.size()));
        for (auto& [x, y] : points) {
            c(x).c(y);
            if (z_) c(0);
        }
        return end();
    }
    // A layer holds no objects itself; its attributes follow as separate records, just as they do
    // for lines, points and images.
    builder& layer() { return begin(0x1502).i32(0).end(); }
    builder& id(const std::string& s) { return begin(0x2032).text(s).end(); }
    builder& name(const std::string& s) { return begin(0x2031).text(s).end(); }
    builder& stroke(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return begin(0x2001).u8(r).u8(g).u8(b).end(); }
    builder& fill(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return begin(0x2002).u8(r).u8(g).u8(b).end(); }
    builder& thickness(double w) { return begin(0x2005).f64(w).end(); }
    builder& state(std::uint8_t locked, std::uint8_t selectable, std::uint8_t html, std::uint8_t visible) {
        return begin(0x200b).u8(locked).u8(selectable).u8(html).u8(visible).end();
    }
    builder& data(const std::vector<std::string>& texts) {
        begin(0x200c).i32(static_cast<std::int32_t>(texts.size()));
        for (auto& t : texts) text(t);
        return end();
    }
    // An image whose pixels come row by row from the bottom row up; alpha
    // bytes (1 opaque, 0 transparent) when given.
    builder& image(double x1, double y1, double x2, double y2, std::int32_t width, std::int32_t height,
                   const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& alpha = {}) {
        // With 64-bit coordinates, 54 bytes come before the pixels. The sizes are not compared
        // with the number of pixel bytes given, which lets tests describe images their record
        // cannot hold.
        begin(0x1007).i32(0).c(x1).c(y1).c(x2).c(y2).i32(width).i32(height).i16(alpha.empty() ? 0 : 1);
        for (std::uint8_t v : rgb) u8(v);
        for (std::uint8_t v : alpha) u8(v);
        return end();
    }
    builder& end_mark() { return i16(-1).i16(0).i32(8); }

    // Open to the tests, which take byte positions from its size and also cut or patch it.
    std::string bytes;

private:
    builder& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    std::uint8_t type_ = 6;
    std::uint8_t z_ = 0;
    std::size_t open_ = 0;
    std::int32_t forced_ = 0;
};

}  // namespace vxf_test
