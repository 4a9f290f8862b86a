// An SWF reader for the tests, written from the published file format
// description: header, tag records and the tags a drawing movie holds.
// It shares nothing with the writer it checks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace swf_read {

// Thrown on any structure the reader does not accept. The tests leave it uncaught, so GoogleTest
// reports it as a failure of the running test.
struct error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Little-endian bytes with bit fields read most significant bit first.
class stream {
public:
    // The bytes are borrowed, not copied, so the buffer must outlive the stream.
    stream(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    explicit stream(const std::vector<std::uint8_t>& v) : stream(v.data(), v.size()) {}

    std::size_t pos() const { return at_; }
    std::size_t left() const { return n_ - at_; }
    bool done() const { return at_ >= n_; }
    // Called before bytes are taken, so a truncated record throws instead of reading beyond the
    // buffer.
    void need(std::size_t k) const {
        if (at_ + k > n_) throw error("read past the end");
    }
    // Whole bytes start on a byte boundary: bits left over from an earlier bit field are dropped.
    // After ub(5), for example, the other 3 bits of that byte are skipped.
    std::uint8_t u8() {
        align();
        need(1);
        return p_[at_++];
    }
    std::uint16_t u16() {
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order. Bytes 34 12 give 0x1234.
        std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32() {
        std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    // Reads up to a zero byte, which is consumed but not returned. Without a terminator the read
    // runs into the end of the data and throws.
    std::string str() {
        std::string s;
        for (;;) {
            const char c = static_cast<char>(u8());
            if (c == 0) return s;
            s += c;
        }
    }
    std::vector<std::uint8_t> bytes(std::size_t k) {
        align();
        need(k);
        std::vector<std::uint8_t> v(p_ + at_, p_ + at_ + k);
        at_ += k;
        return v;
    }
    // Does not align, so consecutive fields share bytes. With the byte 0x2C (00101100), ub(5)
    // gives 5 and a following ub(3) gives 4. A width of 0 reads nothing and gives 0.
    std::uint32_t ub(int bits) {
        std::uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            // The next byte is loaded only when a bit of it is needed, so a field ending on a byte
            // boundary leaves the following byte untouched.
            if (bit_ == 0) {
                need(1);
                cur_ = p_[at_++];
                bit_ = 8;
            }
            --bit_;
            v = (v << 1) | ((cur_ >> bit_) & 1u);
        }
        return v;
    }
    std::int32_t sb(int bits) {
        // A zero-width field stands for 0. Returning early also avoids a shift by -1 below.
        if (bits == 0) return 0;
        std::uint32_t v = ub(bits);
        // If the top bit of the field is set, the bits above it are filled with ones: the 5-bit
        // value 11110 (30) becomes -2. A full 32-bit value needs no filling, and shifting by 32
        // would be undefined.
        if (bits < 32 && ((v >> (bits - 1)) & 1u)) v |= ~0u << bits;  // sign extension
        return static_cast<std::int32_t>(v);
    }
    // Dropping the bit count is enough, because at_ already points past the byte being read in
    // bits.
    void align() { bit_ = 0; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    // Position of the next byte to load; the byte held in cur_ lies before it.
    std::size_t at_ = 0;
    std::uint8_t cur_ = 0;
    // Number of bits of cur_ not yet read, counted from its low end.
    int bit_ = 0;
};

struct rect {
    std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
// Four signed fields share one width given in the first 5 bits. A frame up to 8010 twips needs 14
// bits a field, so 5 + 4 * 14 = 61 bits, padded to 8 bytes.
inline rect read_rect(stream& s) {
    s.align();
    const int n = static_cast<int>(s.ub(5));
    rect r;
    r.xmin = s.sb(n);
    r.xmax = s.sb(n);
    r.ymin = s.sb(n);
    r.ymax = s.sb(n);
    s.align();
    return r;
}

// The defaults form the identity, which is what remains when the optional parts are absent from
// the data.
struct matrix {
    double sx = 1, sy = 1, r0 = 0, r1 = 0;
    std::int32_t tx = 0, ty = 0;  // twips
};
inline matrix read_matrix(stream& s) {
    s.align();
    matrix m;
    if (s.ub(1)) {
        const int n = static_cast<int>(s.ub(5));
        // Factors are 16.16 fixed point: a scale of 40 is stored as 2621440.
        m.sx = s.sb(n) / 65536.0;
        m.sy = s.sb(n) / 65536.0;
    }
    if (s.ub(1)) {
        const int n = static_cast<int>(s.ub(5));
        m.r0 = s.sb(n) / 65536.0;
        m.r1 = s.sb(n) / 65536.0;
    }
    // Unlike the two parts above, the translation has no presence bit. A width of 0 stands for no
    // movement.
    const int n = static_cast<int>(s.ub(5));
    m.tx = s.sb(n);
    m.ty = s.sb(n);
    s.align();
    return m;
}

struct rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const rgba&) const = default;
};
inline rgba read_rgba(stream& s) {
    rgba c;
    c.r = s.u8();
    c.g = s.u8();
    c.b = s.u8();
    c.a = s.u8();
    return c;
}

// One raw record. The body is a copy that the read functions below decode once the code is known.
struct tag {
    std::uint16_t code = 0;
    // Kept so that tests can check which of the two header forms was written.
    bool long_header = false;
    std::vector<std::uint8_t> body;
};
inline tag read_tag(stream& s) {
    tag t;
    const std::uint16_t head = s.u16();
    // The upper 10 bits are the code and the lower 6 the length: code 26 with 6 body bytes is 26 *
    // 64 + 6 = 1670.
    t.code = static_cast<std::uint16_t>(head >> 6);
    std::uint32_t len = head & 0x3Fu;
    // The largest 6-bit value is an escape: the real length follows in 32 bits. Bodies of 63 bytes
    // or more therefore need this form.
    if (len == 0x3F) {
        len = s.u32();
        t.long_header = true;
    }
    t.body = s.bytes(len);
    return t;
}
// Reads up to and including the end tag, which stays in the list. Data without one runs out and
// throws. Used for the movie as well as for the tags nested in a sprite.
inline std::vector<tag> read_tags(stream& s) {
    std::vector<tag> tags;
    for (;;) {
        tags.push_back(read_tag(s));
        if (tags.back().code == 0) return tags;
    }
}

struct movie {
    std::string signature;
    int version = 0;
    std::uint32_t file_length = 0;
    rect frame;
    double rate = 0;
    std::uint16_t frame_count = 0;
    std::vector<tag> tags;
};
inline movie read_movie(const std::vector<std::uint8_t>& file) {
    stream s(file);
    movie m;
    // Values in a braced list are evaluated from left to right, so the three characters keep their
    // file order.
    m.signature = {static_cast<char>(s.u8()), static_cast<char>(s.u8()), static_cast<char>(s.u8())};
    m.version = s.u8();
    // Stored without a check; tests compare it with the number of bytes written.
    m.file_length = s.u32();
    m.frame = read_rect(s);
    // The rate is 8.8 fixed point: 12.5 frames a second is stored as 3200.
    const std::uint16_t rate = s.u16();
    m.rate = rate / 256.0;
    m.frame_count = s.u16();
    m.tags = read_tags(s);
    // The end tag must be the last thing in the file.
    if (!s.done()) throw error("bytes after the end tag");
    return m;
}

// Shapes ------------------------------------------------------------------

struct fill_style {
    std::uint8_t type = 0;
    rgba color;
    std::uint16_t bitmap_id = 0;
    matrix bitmap_matrix;
};
struct line_style {
    std::uint16_t width = 0;
    rgba color;
};
// A shape record with absolute positions in twips.
struct shape_record {
    enum kind_t { style, line, curve } kind = style;
    // The flags tell a style set to index 0, which means no style, from a style left unchanged.
    bool move = false, set_fill0 = false, set_fill1 = false, set_line = false;
    std::uint32_t fill0 = 0, fill1 = 0, line_style = 0;
    std::int32_t x = 0, y = 0;    // move target or end point
    std::int32_t cx = 0, cy = 0;  // control point of a curve
};
struct shape {
    std::uint16_t id = 0;
    rect bounds;
    std::vector<fill_style> fills;
    std::vector<line_style> lines;
    std::vector<shape_record> records;
};

inline std::vector<fill_style> read_fills(stream& s) {
    std::uint32_t count = s.u8();
    // A count byte of 255 announces a 16-bit count: 300 styles are written as 255 followed by 300.
    if (count == 0xFF) count = s.u16();
    std::vector<fill_style> v;
    for (std::uint32_t i = 0; i < count; ++i) {
        fill_style f;
        f.type = s.u8();
        if (f.type == 0x00) {
            f.color = read_rgba(s);
        } else if (f.type >= 0x40 && f.type <= 0x43) {
            f.bitmap_id = s.u16();
            f.bitmap_matrix = read_matrix(s);
        } else {
            // The length of a style depends on its type, so an unknown type leaves no way to find
            // the next style.
            throw error("unexpected fill type");
        }
        v.push_back(f);
    }
    return v;
}
inline std::vector<line_style> read_lines(stream& s) {
    std::uint32_t count = s.u8();
    if (count == 0xFF) count = s.u16();
    std::vector<line_style> v;
    for (std::uint32_t i = 0; i < count; ++i) {
        line_style l;
        l.width = s.u16();
        l.color = read_rgba(s);
        v.push_back(l);
    }
    return v;
}

// DefineShape3.
inline shape read_shape3(const tag& t) {
    if (t.code != 32) throw error("not a DefineShape3");
    stream s(t.body);
    shape sh;
    sh.id = s.u16();
    sh.bounds = read_rect(s);
    sh.fills = read_fills(s);
    sh.lines = read_lines(s);
    // Bit widths of the style indices used in the records. 300 fills, for instance, need 9 bits.
    int fill_bits = static_cast<int>(s.ub(4));
    int line_bits = static_cast<int>(s.ub(4));
    // The pen position. Edges hold differences, so it is carried from record to record to produce
    // absolute points.
    std::int32_t x = 0, y = 0;
    for (;;) {
        shape_record r;
        // A first bit of 0 starts a style change with five flags; a 1 starts an edge.
        if (s.ub(1) == 0) {
            const bool new_styles = s.ub(1);
            r.set_line = s.ub(1);
            r.set_fill1 = s.ub(1);
            r.set_fill0 = s.ub(1);
            r.move = s.ub(1);
            // A style change with no flag set ends the shape. Leaving here keeps it out of the
            // list of records.
            if (!new_styles && !r.set_line && !r.set_fill1 && !r.set_fill0 && !r.move) break;  // end
            if (r.move) {
                const int n = static_cast<int>(s.ub(5));
                // A move is measured from the shape's origin, not from the pen, so it replaces the
                // position instead of adding to it.
                x = s.sb(n);
                y = s.sb(n);
            }
            // The indices follow in the order fill0, fill1, line, the reverse of their flags.
            if (r.set_fill0) r.fill0 = s.ub(fill_bits);
            if (r.set_fill1) r.fill1 = s.ub(fill_bits);
            if (r.set_line) r.line_style = s.ub(line_bits);
            if (new_styles) throw error("new styles not expected");
            r.kind = shape_record::style;
        } else if (s.ub(1) == 1) {
            // The width is stored less 2, so 4 bits cover 2 to 17. At 17 bits a signed difference
            // reaches 65535 twips, the limit that forces longer edges to be split.
            const int n = static_cast<int>(s.ub(4)) + 2;
            std::int32_t dx = 0, dy = 0;
            // The first bit says that both differences follow. Otherwise a second bit picks
            // vertical or horizontal, and the other difference stays 0.
            if (s.ub(1)) {
                dx = s.sb(n);
                dy = s.sb(n);
            } else if (s.ub(1)) {
                dy = s.sb(n);
            } else {
                dx = s.sb(n);
            }
            x += dx;
            y += dy;
            r.kind = shape_record::line;
        } else {
            const int n = static_cast<int>(s.ub(4)) + 2;
            const std::int32_t cdx = s.sb(n), cdy = s.sb(n), adx = s.sb(n), ady = s.sb(n);
            // The control point is relative to the pen and the end point to the control point.
            // From (0, 1400), differences (700, -1400) and (700, 1400) give control (700, 0) and
            // end (1400, 1400).
            r.cx = x + cdx;
            r.cy = y + cdy;
            x = r.cx + adx;
            y = r.cy + ady;
            r.kind = shape_record::curve;
        }
        // Style records get the pen position too, even when they do not move it.
        r.x = x;
        r.y = y;
        sh.records.push_back(r);
    }
    s.align();
    if (!s.done()) throw error("bytes after the shape records");
    return sh;
}

// Display list and actions -------------------------------------------------

struct place {
    bool has_character = false, has_matrix = false, has_clip = false, move = false;
    std::uint16_t depth = 0, character = 0, clip_depth = 0;
    matrix m;
};
inline place read_place2(const tag& t) {
    if (t.code != 26) throw error("not a PlaceObject2");
    stream s(t.body);
    place p;
    const std::uint8_t f = s.u8();
    // Each of these flags would add fields to the body. Refusing them keeps the reads below at the
    // right offsets.
    if (f & 0xB8) throw error("unexpected PlaceObject2 flags");  // clip actions, name, ratio, colour transform
    p.has_clip = f & 0x40;
    p.has_matrix = f & 0x04;
    p.has_character = f & 0x02;
    p.move = f & 0x01;
    // The depth is unconditional; the other fields appear in this order when their flag is set.
    p.depth = s.u16();
    if (p.has_character) p.character = s.u16();
    if (p.has_matrix) p.m = read_matrix(s);
    if (p.has_clip) p.clip_depth = s.u16();
    if (!s.done()) throw error("bytes after PlaceObject2");
    return p;
}

// The kind says which of the three value fields is meaningful.
struct action_value {
    enum kind_t { string, integer, number } kind = string;
    std::string text;
    std::int32_t integer_value = 0;
    double number_value = 0;
};
// A DoAction body as a list of statements: each pair of pushed values
// followed by SetVariable gives (name, value).
struct assignment {
    std::string name;
    action_value value;
};
// Runs the records as a small stack machine that knows two actions, push and SetVariable. Any
// other action throws, and so do values left unused.
inline std::vector<assignment> read_do_action(const tag& t) {
    if (t.code != 12) throw error("not a DoAction");
    stream s(t.body);
    std::vector<action_value> stack;
    std::vector<assignment> out;
    for (;;) {
        const std::uint8_t code = s.u8();
        if (code == 0) break;
        std::uint16_t len = 0;
        // Action codes from 0x80 up carry a 16-bit length; lower codes have no body.
        if (code >= 0x80) len = s.u16();
        const std::size_t end = s.pos() + len;
        if (code == 0x96) {
            // One push record may carry several values, each with its own type byte.
            while (s.pos() < end) {
                action_value v;
                const std::uint8_t type = s.u8();
                if (type == 0) {
                    v.kind = action_value::string;
                    v.text = s.str();
                } else if (type == 7) {
                    v.kind = action_value::integer;
                    v.integer_value = static_cast<std::int32_t>(s.u32());
                } else if (type == 6) {
                    // Two 32-bit little-endian halves, the high one first.
                    const std::uint64_t hi = s.u32(), lo = s.u32();
                    const std::uint64_t bits = (hi << 32) | lo;
                    v.kind = action_value::number;
                    // The 64 bits are the double itself, so they are copied rather than converted.
                    std::memcpy(&v.number_value, &bits, 8);
                } else {
                    throw error("unexpected push type");
                }
                stack.push_back(v);
            }
            // A last value that runs past the stated length is caught here.
            if (s.pos() != end) throw error("push length mismatch");
        } else if (code == 0x1D) {
            // The value lies on top of the stack with the name below it.
            if (stack.size() < 2 || stack[stack.size() - 2].kind != action_value::string)
                throw error("SetVariable without a name and a value");
            assignment a;
            a.value = stack.back();
            stack.pop_back();
            a.name = stack.back().text;
            stack.pop_back();
            out.push_back(a);
        } else {
            throw error("unexpected action");
        }
    }
    if (!s.done()) throw error("bytes after the end action");
    if (!stack.empty()) throw error("values left on the stack");
    return out;
}

// Sprites ------------------------------------------------------------------

struct sprite {
    std::uint16_t id = 0, frame_count = 0;
    std::vector<tag> tags;
};
inline sprite read_sprite(const tag& t) {
    if (t.code != 39) throw error("not a DefineSprite");
    stream s(t.body);
    sprite sp;
    sp.id = s.u16();
    sp.frame_count = s.u16();
    sp.tags = read_tags(s);
    if (!s.done()) throw error("bytes after the sprite's end tag");
    return sp;
}

// Bitmaps, fonts, text --------------------------------------------------------

struct bitmap {
    std::uint16_t id = 0;
    int format = 0;
    std::uint16_t width = 0, height = 0;
    std::vector<std::uint8_t> argb;
};
inline bitmap read_lossless2(const tag& t) {
    if (t.code != 36) throw error("not a DefineBitsLossless2");
    stream s(t.body);
    bitmap b;
    b.id = s.u16();
    b.format = s.u8();
    b.width = s.u16();
    b.height = s.u16();
    if (b.format != 5) throw error("only 32-bit bitmaps expected");
    const std::vector<std::uint8_t> packed = s.bytes(s.left());
    // Four bytes a pixel. Starting with size_t keeps the product out of int arithmetic.
    b.argb.resize(std::size_t{4} * b.width * b.height);
    uLongf size = static_cast<uLongf>(b.argb.size());
    // On entry size is the room available, and on return the number of bytes produced. Too much
    // data makes uncompress fail, and too little shows as a different size.
    if (uncompress(b.argb.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        size != b.argb.size())
        throw error("bad bitmap data");
    return b;
}

struct font2 {
    std::uint16_t id = 0;
    std::uint8_t flags = 0, language = 0;
    std::string name;
    std::uint16_t glyphs = 0;
};
inline font2 read_font2(const tag& t) {
    if (t.code != 48) throw error("not a DefineFont2");
    stream s(t.body);
    font2 f;
    f.id = s.u16();
    f.flags = s.u8();
    f.language = s.u8();
    const std::uint8_t n = s.u8();
    // The name has a length byte in front and no terminator.
    const auto name = s.bytes(n);
    f.name.assign(name.begin(), name.end());
    f.glyphs = s.u16();
    if (f.glyphs != 0 || (f.flags & 0x80)) throw error("only device fonts expected");
    // This flag decides whether the offset takes 4 or 2 bytes. The value is skipped, but its size
    // matters for the check that the body ends here.
    if (f.flags & 0x08)
        s.u32();  // code table offset
    else
        s.u16();
    if (!s.done()) throw error("bytes after the font");
    return f;
}

struct edit_text {
    std::uint16_t id = 0;
    rect bounds;
    bool has_text = false, word_wrap = false, multiline = false, password = false, read_only = false;
    bool has_color = false, has_max_length = false, has_font = false, auto_size = false;
    bool has_layout = false, no_select = false, border = false, html = false, use_outlines = false;
    std::uint16_t font_id = 0, font_height = 0;
    rgba color;
    std::string variable, text;
};
inline edit_text read_edit_text(const tag& t) {
    if (t.code != 37) throw error("not a DefineEditText");
    stream s(t.body);
    edit_text e;
    e.id = s.u16();
    e.bounds = read_rect(s);
    // The flags are 16 single bits, highest bit first. They are read in full before the optional
    // fields, whose order below differs from that of the flags.
    e.has_text = s.ub(1);
    e.word_wrap = s.ub(1);
    e.multiline = s.ub(1);
    e.password = s.ub(1);
    e.read_only = s.ub(1);
    e.has_color = s.ub(1);
    e.has_max_length = s.ub(1);
    e.has_font = s.ub(1);
    const bool has_font_class = s.ub(1);
    e.auto_size = s.ub(1);
    e.has_layout = s.ub(1);
    e.no_select = s.ub(1);
    e.border = s.ub(1);
    s.ub(1);  // was static
    e.html = s.ub(1);
    e.use_outlines = s.ub(1);
    if (e.has_font) e.font_id = s.u16();
    // The class name lies between the font's identifier and its height, so the two font fields
    // cannot be read together.
    if (has_font_class) s.str();
    if (e.has_font) e.font_height = s.u16();
    if (e.has_color) e.color = read_rgba(s);
    if (e.has_max_length) s.u16();
    // The layout block is 9 bytes long and is skipped.
    if (e.has_layout) s.bytes(9);
    // The variable name has no flag: without one, a lone terminator is still stored.
    e.variable = s.str();
    if (e.has_text) e.text = s.str();
    if (!s.done()) throw error("bytes after the text field");
    return e;
}

}  // namespace swf_read
