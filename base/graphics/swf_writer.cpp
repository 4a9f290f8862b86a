/*
 * Records shapes, bitmaps, fonts, text fields, sprites and timed actions, and encodes them as an
 * uncompressed SWF movie in memory or on disk. Drawing and placing only fill tables in the shape
 * and timeline objects; kel_swf_movie::output later writes the header and walks the timeline with
 * one kel_swf_encoder, which defines a character, after its dependencies, just before its first
 * placement. Characters are held by plain pointers, so they must stay alive until the output is
 * done. Callers give pixels, while the tables and the file hold twips, twenty to a pixel. An
 * allocation failure while recording is kept in failed_ or encodable_ and makes the later output
 * fail.
 */
#include "base/graphics/swf_writer.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

namespace {

constexpr double twips_per_pixel = 20.0;
// Edge deltas are written in at most 17 signed bits.
constexpr std::int64_t max_edge_delta = 65535;

// A code must fit in 10 bits, because append_tag shifts it above a 6-bit length in one 16-bit
// word.
enum tag_code : std::uint16_t {
    tag_end = 0,
    tag_show_frame = 1,
    tag_set_background_color = 9,
    tag_do_action = 12,
    tag_place_object2 = 26,
    tag_define_shape3 = 32,
    tag_define_bits_lossless2 = 36,
    tag_define_edit_text = 37,
    tag_define_sprite = 39,
    tag_define_font2 = 48,
};

// Rounds to the nearest twip, so 1.5 pixels give 30. Out-of-range input is clamped rather than
// refused, which lets later code cast coordinates to 32 bits and write their bit count in a 5-bit
// field.
std::int64_t to_twips(double pixels) {
    const double t = std::round(pixels * twips_per_pixel);
    constexpr double limit = 1073741823.0;                        // keeps every value within 31 bits
    // The negated comparison is deliberate: every comparison with NaN is false, so NaN takes this
    // branch and never reaches the cast, which would be undefined for it.
    if (!(t > -limit)) return static_cast<std::int64_t>(-limit);  // also NaN
    if (t > limit) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(t);
}

void put_u8(std::vector<std::uint8_t>& v, std::uint32_t x) { v.push_back(static_cast<std::uint8_t>(x)); }
// Multi-byte integers are least significant byte first, unlike the bit fields of bit_writer.
void put_u16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put_u32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put_u16(v, x & 0xFFFFu);
    put_u16(v, x >> 16);
}
// Writes a NUL-terminated string. Embedded NULs are dropped, as a reader would take the first one
// for the end; push_string counts its length by the same rule, and the two must stay in step.
void put_string(std::vector<std::uint8_t>& v, std::string_view s) {
    for (char c : s)
        if (c != '\0') v.push_back(static_cast<std::uint8_t>(c));
    v.push_back(0);
}
void put_rgba(std::vector<std::uint8_t>& v, const kel_swf_rgba& c) {
    v.push_back(c.r);
    v.push_back(c.g);
    v.push_back(c.b);
    v.push_back(c.a);
}

// Bits needed to hold v as a signed field.
int signed_bits(std::int64_t v) {
    // The count includes the sign bit: 0 and -1 need 1 bit, 1 needs 2, -3 needs 3 and 65535 needs
    // 17.
    int n = 1;
    while (v < -(std::int64_t{1} << (n - 1)) || v >= (std::int64_t{1} << (n - 1))) ++n;
    return n;
}
// Gives 0 for 0, so a shape without fills or lines spends no bits on their indices; 3 gives 2 and
// 0x7FFF gives 15.
int unsigned_bits(std::uint64_t v) {
    int n = 0;
    while (v >> n) ++n;
    return n;
}

// Most significant bit first, as every bit field of the format.
class bit_writer {
public:
    // Holds a reference to the vector and up to seven unwritten bits, so nothing else may append
    // to that vector until flush or the destructor has run.
    explicit bit_writer(std::vector<std::uint8_t>& out) : out_(out) {}
    // Pads to a byte boundary at the end of the scope; the byte-sized fields that follow a
    // rectangle, matrix or shape depend on it.
    ~bit_writer() { flush(); }
    // Writes the low `bits` bits of value and ignores the higher ones, so the caller has to pick a
    // wide enough count. A count of 0 writes nothing.
    void put(std::uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((value >> i) & 1u));
            if (++used_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                used_ = 0;
            }
        }
    }
    // The conversion to unsigned keeps the two's complement pattern, and put takes its low bits:
    // -3 in 3 bits comes out as 101.
    void put_signed(std::int64_t value, int bits) { put(static_cast<std::uint64_t>(value), bits); }
    void flush() {
        if (used_) {
            // The pending bits move to the top of the byte and zeros fill the rest: after 101
            // alone, the byte is 0xA0.
            out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - used_)));
            acc_ = 0;
            used_ = 0;
        }
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint8_t acc_ = 0;
    // Number of bits waiting in acc_, from 0 to 7 between calls.
    int used_ = 0;
};

// All four values share one width, stored first in 5 bits, so no value may need more than 31 bits.
// The order is x minimum, x maximum, y minimum, y maximum, not corner by corner.
void put_rect(std::vector<std::uint8_t>& v, std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
    const int n = std::max({signed_bits(x0), signed_bits(x1), signed_bits(y0), signed_bits(y1)});
    bit_writer bits(v);
    bits.put(static_cast<std::uint64_t>(n), 5);
    bits.put_signed(x0, n);
    bits.put_signed(x1, n);
    bits.put_signed(y0, n);
    bits.put_signed(y1, n);
}

// Converts to 16.16 fixed point, where 1.0 is 65536. It clamps as to_twips does, NaN included, so
// the width still fits the 5-bit field in put_matrix.
std::int64_t to_fixed16(double v) {
    const double f = std::round(v * 65536.0);
    constexpr double limit = 1073741823.0;
    if (!(f > -limit)) return static_cast<std::int64_t>(-limit);
    if (f > limit) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(f);
}

// Scale and rotation are optional, each behind a one-bit flag, and are left out when they equal
// the identity. A bitmap fill's scale of 20 becomes 1310720 and takes 22 bits per value.
void put_matrix(std::vector<std::uint8_t>& v, const kel_swf_matrix& m) {
    bit_writer bits(v);
    const std::int64_t sx = to_fixed16(m.scale_x), sy = to_fixed16(m.scale_y);
    // The test is on the rounded fixed-point values, so a scale that differs from 1 by less than
    // the format can express is also left out.
    if (sx != 65536 || sy != 65536) {
        const int n = std::max(signed_bits(sx), signed_bits(sy));
        bits.put(1, 1);
        bits.put(static_cast<std::uint64_t>(n), 5);
        bits.put_signed(sx, n);
        bits.put_signed(sy, n);
    } else {
        bits.put(0, 1);
    }
    const std::int64_t r0 = to_fixed16(m.rotate_skew0), r1 = to_fixed16(m.rotate_skew1);
    if (r0 != 0 || r1 != 0) {
        const int n = std::max(signed_bits(r0), signed_bits(r1));
        bits.put(1, 1);
        bits.put(static_cast<std::uint64_t>(n), 5);
        bits.put_signed(r0, n);
        bits.put_signed(r1, n);
    } else {
        bits.put(0, 1);
    }
    const std::int64_t tx = to_twips(m.translate_x), ty = to_twips(m.translate_y);
    // Translation has no flag and is always present; a width of 0 stands for no movement, and the
    // two writes below then add no bits.
    const int n = (tx == 0 && ty == 0) ? 0 : std::max(signed_bits(tx), signed_bits(ty));
    bits.put(static_cast<std::uint64_t>(n), 5);
    bits.put_signed(tx, n);
    bits.put_signed(ty, n);
}

// Writes the tag's code and body length, then the body. The length shares a 16-bit word with the
// code: show_frame with an empty body is 0x0040, stored as 40 00.
void append_tag(std::vector<std::uint8_t>& to, std::uint16_t code, const std::vector<std::uint8_t>& body,
                bool long_header = false) {
    // 63 in the 6-bit length field means that a 32-bit length follows, so 62 is the longest body
    // the short form can carry.
    if (body.size() < 63 && !long_header) {
        put_u16(to, static_cast<std::uint32_t>(code << 6) | static_cast<std::uint32_t>(body.size()));
    } else {
        put_u16(to, static_cast<std::uint32_t>(code << 6) | 0x3Fu);
        put_u32(to, static_cast<std::uint32_t>(body.size()));
    }
    to.insert(to.end(), body.begin(), body.end());
}

}  // namespace

// Writes one movie: gives identifiers and defines every character once,
// dependencies first.
class kel_swf_encoder {
public:
    explicit kel_swf_encoder(std::vector<std::uint8_t>& out) : out_(out) {}

    // Defines c after everything it refers to, and does nothing for a character that already has
    // an identifier. Dependencies get lower identifiers and their tags come first in out_, as a
    // player reads the file front to back.
    bool ensure_defined(const kel_swf_character* c) {
        auto it = ids_.find(c);
        if (it != ids_.end()) return it->second != 0;  // 0: being defined, a cycle
        // The 0 marks c as in progress before the recursion starts. A sprite placed inside itself
        // meets this mark when its dependencies are visited, and the call returns false instead of
        // recursing without end.
        ids_.emplace(c, 0);
        std::vector<const kel_swf_character*> deps;
        c->dependencies(deps);
        for (const kel_swf_character* d : deps)
            if (!ensure_defined(d)) return false;
        if (next_id_ > 0xFFFFu) return false;  // identifiers are 16-bit
        const auto id = static_cast<std::uint16_t>(next_id_++);
        // The tag is written before the identifier is recorded, so a failed define leaves the 0 in
        // place and later lookups of c fail too.
        if (!c->define(*this, id)) return false;
        // Looked up afresh instead of through `it`, because the recursive calls insert into the
        // map and may invalidate iterators.
        ids_[c] = id;
        return true;
    }
    // Returns 0 for a character that is unknown or still being defined; 0 is never given out, as
    // next_id_ starts at 1.
    std::uint16_t id_of(const kel_swf_character* c) const {
        auto it = ids_.find(c);
        return it == ids_.end() ? 0 : it->second;
    }
    void tag(std::uint16_t code, const std::vector<std::uint8_t>& body, bool long_header = false) {
        append_tag(out_, code, body, long_header);
    }
    // Writes the frames of a timeline into `to`; at the movie's level the
    // characters are defined right before their first placement.
    bool frames(const kel_swf_timeline& t, std::vector<std::uint8_t>& to, bool define_here);

private:
    // The movie's output. Definitions go here even while a sprite's frames are being collected in
    // a separate body.
    std::vector<std::uint8_t>& out_;
    std::unordered_map<const kel_swf_character*, std::uint16_t> ids_;
    std::uint32_t next_id_ = 1;
};

// Returns false as soon as something can't be written, leaving a partial result in `to`; the
// callers throw that away. For a sprite define_here is false, since definitions can't be nested in
// a sprite's tag and ensure_defined has already handled its dependencies.
bool kel_swf_encoder::frames(const kel_swf_timeline& t, std::vector<std::uint8_t>& to, bool define_here) {
    // An addition was lost for want of memory, so the timeline is refused rather than written with
    // a gap.
    if (t.failed_) return false;
    const std::uint32_t count = t.frames_to_write();
    if (count > 0xFFFFu) return false;
    std::size_t e = 0;
    std::vector<std::uint8_t> body;
    for (std::uint32_t f = 0; f < count; ++f) {
        // e only moves forward, so entries_ must stay in rising frame order: an entry for an
        // earlier frame would stop this loop for good and drop everything after it.
        for (; e < t.entries_.size() && t.entries_[e].frame == f; ++e) {
            const kel_swf_timeline::entry& en = t.entries_[e];
            body.clear();
            // The index of an entry refers to actions_ or to placements_, depending on this flag.
            if (en.is_action) {
                if (!t.action_encodable_[en.index]) return false;
                const auto& records = t.actions_[en.index];
                body.insert(body.end(), records.begin(), records.end());
                put_u8(body, 0);  // end of actions
                append_tag(to, tag_do_action, body);
                continue;
            }
            const kel_swf_timeline::placement& p = t.placements_[en.index];
            // At the movie's level `to` is the same vector as out_. The definition still lands
            // ahead of the placement, because the placement is built in body and appended only at
            // the end.
            if (define_here && !ensure_defined(p.character)) return false;
            const std::uint16_t id = id_of(p.character);
            // No identifier means that the character was never defined, and a placement must not
            // refer to it.
            if (id == 0) return false;
            // Depths come unchecked from set_depth and set_mask_level; put_u16 would silently cut
            // a larger value to 16 bits.
            if (p.depth < 1 || p.depth > 0xFFFFu || p.clip_depth > 0xFFFFu) return false;
            std::uint32_t flags = 0x02;  // has character
            if (p.has_matrix) flags |= 0x04;
            if (p.clip_depth) flags |= 0x40;
            // The fields must follow in this fixed order, each present only if its flag is set. A
            // masked placement with a matrix has flags 0x46.
            put_u8(body, flags);
            put_u16(body, p.depth);
            put_u16(body, id);
            if (p.has_matrix) put_matrix(body, p.matrix);
            if (p.clip_depth) put_u16(body, p.clip_depth);
            append_tag(to, tag_place_object2, body);
        }
        // A show-frame tag ends each frame even when nothing was added to it, so the tags match
        // the frame count in the header.
        append_tag(to, tag_show_frame, {});
    }
    return true;
}

// ---------------------------------------------------------------------------

void kel_swf_character::dependencies(std::vector<const kel_swf_character*>&) const {}

// ---------------------------------------------------------------------------
// Display items and timelines

void kel_swf_display_item::set_depth(std::uint32_t depth) { timeline_->placements_[index_].depth = depth; }

// A level of 0 turns masking off. Otherwise the item is not drawn itself but clips what lies above
// its own depth, up to this level.
void kel_swf_display_item::set_mask_level(std::uint32_t level) { timeline_->placements_[index_].clip_depth = level; }

// The item is a handle: it finds its placement by index, which stays right when the vector grows,
// whereas a stored pointer would not. The timeline has to outlive it.
void kel_swf_display_item::move_to(double x, double y) {
    auto& p = timeline_->placements_[index_];
    p.matrix.translate_x = x;
    p.matrix.translate_y = y;
    p.has_matrix = true;
}

// Multiplies the current scale, so two calls with 2 give 4; scale_to replaces it instead. Neither
// changes the position.
void kel_swf_display_item::scale(double x_factor, double y_factor) {
    auto& p = timeline_->placements_[index_];
    p.matrix.scale_x *= x_factor;
    p.matrix.scale_y *= y_factor;
    p.has_matrix = true;
}

void kel_swf_display_item::scale_to(double x_scale, double y_scale) {
    auto& p = timeline_->placements_[index_];
    p.matrix.scale_x = x_scale;
    p.matrix.scale_y = y_scale;
    p.has_matrix = true;
}

namespace {

// Makes room for one more element ahead of a push that must not fail once
// a related table has grown. Doubling keeps n additions linear in n.
template <class vector_type>
void reserve_one_more(vector_type& v) {
    // Capacity goes 16, 32, 64 and so on. Reserving exactly one more each time would copy the
    // whole vector for every element.
    if (v.size() < v.capacity()) return;
    v.reserve(std::max<std::size_t>(16, 2 * v.capacity()));
}

}  // namespace

// Places the character in the current frame at the next free depth counted by next_depth_. The
// timeline keeps only the character's address, while the returned item is a separate heap object.
kel_swf_display_item* kel_swf_timeline::add_character(kel_swf_character& character) {
    try {
        placement p;
        p.character = &character;
        p.depth = next_depth_++;
        const auto index = static_cast<std::uint32_t>(placements_.size());
        // Room in entries_ comes first, so the push at the end can't throw. Otherwise a failure
        // there would leave a placement that no entry refers to.
        reserve_one_more(entries_);
        placements_.push_back(p);
        entries_.push_back({current_frame_, false, index});
        auto* item = new (std::nothrow) kel_swf_display_item(this, index);
        return item;
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return nullptr;
    }
}

void kel_swf_timeline::add_action(const kel_swf_action& action) {
    try {
        const auto index = static_cast<std::uint32_t>(actions_.size());
        // Both reservations come before actions_ grows, so the only push that can still fail is
        // the first one. That keeps actions_ and action_encodable_ the same length, which matters
        // because one index serves both.
        reserve_one_more(entries_);
        reserve_one_more(action_encodable_);
        actions_.push_back(action.records());
        action_encodable_.push_back(action.encodable());
        entries_.push_back({current_frame_, true, index});
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

// Counts the finished frames, plus the current one if it holds anything. With current_frame_ at 3,
// a last entry in frame 2 gives 3 and one in frame 3 gives 4. An empty timeline still gives 1.
std::uint32_t kel_swf_timeline::frames_to_write() const {
    const bool pending = !entries_.empty() && entries_.back().frame == current_frame_;
    return current_frame_ + ((pending || current_frame_ == 0) ? 1u : 0u);
}

// ---------------------------------------------------------------------------
// Actions

namespace {

constexpr std::uint8_t action_push = 0x96;
constexpr std::uint8_t action_set_variable = 0x1D;

bool is_ident_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Encodes one code point in one to three bytes, enough for the four hex digits that parse_quoted
// reads: 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
void append_utf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Parses a quoted string at s[pos] (the quote); false on a bad escape or
// a missing closing quote.
bool parse_quoted(std::string_view s, std::size_t& pos, std::string& out) {
    // The opening quote, single or double, decides which one closes the string; the other kind is
    // ordinary text. On success pos is left just past the closing quote.
    const char quote = s[pos++];
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == quote) return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size()) return false;
        c = s[pos++];
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'x':
            case 'u': {
                const int digits = c == 'x' ? 2 : 4;
                // Checked once for all digits, so the loop can read s[pos] without a bounds test
                // of its own.
                if (pos + static_cast<std::size_t>(digits) > s.size()) return false;
                std::uint32_t cp = 0;
                for (int i = 0; i < digits; ++i) {
                    const int h = hex_value(s[pos++]);
                    if (h < 0) return false;
                    cp = cp * 16 + static_cast<std::uint32_t>(h);
                }
                if (cp == 0) return false;  // no string can hold a NUL
                if (c == 'x')
                    out += static_cast<char>(cp);
                else
                    append_utf8(out, cp);
                break;
            }
            default:
                out += c;
                break;  // \\, \", \' and any other character as itself
        }
    }
    return false;
}

}  // namespace

kel_swf_action::kel_swf_action(std::string_view script) { compiled_ = compile(script); }

// Accepts assignments of a quoted string or a number to a name, such as a = 1; b = "x", separated
// by semicolons. An empty script is valid and adds nothing.
bool kel_swf_action::compile(std::string_view s) {
    // The script is compiled here and copied to records_ only when all of it has parsed, so a
    // syntax error in the third statement doesn't leave the first two behind.
    kel_swf_action scratch;
    std::size_t pos = 0;
    try {
        for (;;) {
            while (pos < s.size() && (is_space(s[pos]) || s[pos] == ';')) ++pos;
            if (pos >= s.size()) break;
            if (!is_ident_start(s[pos])) return false;
            const std::size_t start = pos;
            while (pos < s.size() && is_ident_char(s[pos])) ++pos;
            const std::string_view name = s.substr(start, pos - start);
            while (pos < s.size() && is_space(s[pos])) ++pos;
            if (pos >= s.size() || s[pos] != '=') return false;
            ++pos;
            while (pos < s.size() && is_space(s[pos])) ++pos;
            if (pos >= s.size()) return false;
            if (s[pos] == '"' || s[pos] == '\'') {
                std::string text;
                if (!parse_quoted(s, pos, text)) return false;
                scratch.set_variable(name, text);
            } else {
                std::size_t p = pos;
                // The sign is taken off by hand because from_chars doesn't accept a leading plus.
                if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
                // Requiring a digit or a point here keeps out a second sign and the words inf and
                // nan, which from_chars would otherwise accept.
                if (p >= s.size() || !((s[p] >= '0' && s[p] <= '9') || s[p] == '.')) return false;
                const bool negative = s[pos] == '-';
                double value = 0.0;
                const auto [end, ec] = std::from_chars(s.data() + p, s.data() + s.size(), value);
                if (ec != std::errc() || !std::isfinite(value)) return false;
                pos = static_cast<std::size_t>(end - s.data());
                scratch.set_variable(name, negative ? -value : value);
            }
            while (pos < s.size() && is_space(s[pos])) ++pos;
            // A line break alone doesn't end a statement: a = 1 followed by b = 2 without a
            // semicolon is refused.
            if (pos < s.size() && s[pos] != ';') return false;
        }
        records_.insert(records_.end(), scratch.records_.begin(), scratch.records_.end());
    } catch (const std::bad_alloc&) {
        encodable_ = false;
        return false;
    }
    // A string too long for its record is not a syntax error: the result is still true, but the
    // mark is carried over and frames later refuses to write the action.
    if (!scratch.encodable_) encodable_ = false;
    return true;
}

// Appends a push record. The text ab gives 96 04 00 00 61 62 00: the code, a length of 4, the
// string type, the two letters and the terminator.
void kel_swf_action::push_string(std::string_view text) {
    std::size_t length = 0;
    for (char c : text)
        if (c != '\0') ++length;
    // The 16-bit length also covers the type byte and the terminating NUL, hence the 2.
    if (length + 2 > 0xFFFFu) {
        encodable_ = false;
        return;
    }
    try {
        records_.push_back(action_push);
        put_u16(records_, static_cast<std::uint32_t>(length + 2));
        records_.push_back(0);  // string
        put_string(records_, text);
    } catch (const std::bad_alloc&) {
        encodable_ = false;
    }
}

// Uses the shorter integer form where it loses nothing: 1 gives 96 05 00 07 01 00 00 00.
// Fractions, values beyond 32 bits, infinities and NaN are written as doubles.
void kel_swf_action::push_number(double value) {
    try {
        records_.push_back(action_push);
        // Negative zero equals its rounded value but would lose its sign as an integer, so it is
        // sent to the double form.
        if (std::nearbyint(value) == value && value >= -2147483648.0 && value <= 2147483647.0 &&
            !(value == 0.0 && std::signbit(value))) {
            put_u16(records_, 5);
            records_.push_back(7);  // 32-bit integer
            put_u32(records_, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
        } else {
            put_u16(records_, 9);
            records_.push_back(6);  // double: high word first, each word least significant byte first
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            // For 0.5 the bits are 3FE0000000000000, which gives 00 00 E0 3F and then four zero
            // bytes.
            put_u32(records_, static_cast<std::uint32_t>(bits >> 32));
            put_u32(records_, static_cast<std::uint32_t>(bits));
        }
    } catch (const std::bad_alloc&) {
        encodable_ = false;
    }
}

// Takes the value and then the name from the player's stack, so both must have been pushed before,
// the name first.
void kel_swf_action::set_variable() {
    try {
        records_.push_back(action_set_variable);
    } catch (const std::bad_alloc&) {
        encodable_ = false;
    }
}

void kel_swf_action::set_variable(std::string_view name, std::string_view value) {
    push_string(name);
    push_string(value);
    set_variable();
}

void kel_swf_action::set_variable(std::string_view name, double value) {
    push_string(name);
    push_number(value);
    set_variable();
}

// Makes text fit between either kind of quote in a script, so that parse_quoted gives the same
// bytes back, except for NULs, which are dropped.
std::string kel_swf_action::escape(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // With a signed char, bytes from 0x80 up would be negative, pass the control character
        // test below and index digits out of range. As unsigned they are copied unchanged, which
        // keeps UTF-8 intact.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case 0:
                break;
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // Always two digits, the number parse_quoted reads, so a hex digit that
                    // follows in the text isn't taken into the escape. Byte 0x1B becomes \x1b.
                    out += "\\x";
                    out += digits[c >> 4];
                    out += digits[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Shapes

kel_swf_shape* kel_swf_shape::from_bitmap(const kel_swf_bitmap& bitmap, std::uint8_t fill_type) {
    auto* shape = new (std::nothrow) kel_swf_shape();
    if (!shape) return nullptr;
    kel_swf_fill* fill = shape->add_bitmap_fill(bitmap, fill_type);
    shape->set_right_fill(fill);
    // The shape keeps the style and its number, not the handle, so the handle can go at once.
    delete fill;
    const double w = bitmap.width(), h = bitmap.height();
    // With y pointing down, this order runs clockwise and keeps the inside on the right of each
    // edge, which is why the right fill is the one set.
    shape->move_pen_to(0, 0);
    shape->draw_line_to(w, 0);
    shape->draw_line_to(w, h);
    shape->draw_line_to(0, h);
    shape->draw_line_to(0, 0);
    return shape;
}

kel_swf_fill* kel_swf_shape::add_fill(const fill_style& style) {
    try {
        fills_.push_back(style);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return nullptr;
    }
    // The handle carries the size after the push, so style numbers start at 1 and 0 is left to
    // mean no fill.
    return new (std::nothrow) kel_swf_fill(this, static_cast<std::uint32_t>(fills_.size()));
}

kel_swf_fill* kel_swf_shape::add_solid_fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    fill_style style;
    style.color = {r, g, b, a};
    return add_fill(style);
}

kel_swf_fill* kel_swf_shape::add_bitmap_fill(const kel_swf_bitmap& bitmap, std::uint8_t fill_type) {
    fill_style style;
    // Values outside 0x40 to 0x43 fall back to a clipped bitmap instead of failing.
    style.type = (fill_type >= 0x40 && fill_type <= 0x43) ? fill_type : std::uint8_t{kel_swf_fill_clipped_bitmap};
    // Only the address is kept; the bitmap is read again when the shape is defined.
    style.bitmap = &bitmap;
    // The matrix maps bitmap pixels to twips, so a scale of 20 shows each bitmap pixel at the size
    // of one movie pixel.
    style.matrix.scale_x = style.matrix.scale_y = twips_per_pixel;
    return add_fill(style);
}

void kel_swf_shape::set_left_fill(const kel_swf_fill* fill) {
    // A handle from another shape is ignored, since its number would pick an unrelated style here.
    // Null selects no fill.
    if (fill && fill->shape() != this) return;
    fill0_ = fill ? fill->index() : 0;
    fill0_changed_ = true;
}

void kel_swf_shape::set_right_fill(const kel_swf_fill* fill) {
    if (fill && fill->shape() != this) return;
    fill1_ = fill ? fill->index() : 0;
    fill1_changed_ = true;
}

// Like the fills, the style takes effect with the next edge drawn; edges already recorded keep
// theirs.
void kel_swf_shape::set_line(std::uint16_t width, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    line_style style;
    // Capped because the file holds the width in 16 bits: 3276 pixels give 65520 twips, while 3277
    // would give 65540 and becomes 65535.
    style.width = static_cast<std::uint16_t>(std::min<std::uint32_t>(width * 20u, 0xFFFFu));
    style.color = {r, g, b, a};
    std::uint32_t index = 0;
    // Searched from the newest, as a caller often switches back to a recent line. The downward
    // loop tests i before lowering it, so the unsigned index never wraps.
    for (std::size_t i = lines_.size(); i-- > 0;) {  // the same line again reuses its style
        const line_style& l = lines_[i];
        if (l.width == style.width && l.color.r == r && l.color.g == g && l.color.b == b && l.color.a == a) {
            index = static_cast<std::uint32_t>(i + 1);
            break;
        }
    }
    if (index == 0) {
        try {
            lines_.push_back(style);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return;
        }
        index = static_cast<std::uint32_t>(lines_.size());
    }
    line_ = index;
    line_changed_ = true;
}

void kel_swf_shape::clear_line() {
    line_ = 0;
    line_changed_ = true;
}

// Grows the box around the points themselves; define adds the line's thickness later. The first
// point has to set all four limits, or the origin would wrongly be part of the box.
void kel_swf_shape::extend(std::int64_t x, std::int64_t y) {
    if (!has_bounds_) {
        min_x_ = max_x_ = x;
        min_y_ = max_y_ = y;
        has_bounds_ = true;
        return;
    }
    min_x_ = std::min(min_x_, x);
    max_x_ = std::max(max_x_, x);
    min_y_ = std::min(min_y_, y);
    max_y_ = std::max(max_y_, y);
}

void kel_swf_shape::push_record(const record& r) {
    try {
        records_.push_back(r);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

// Writes the pending style changes, with the pen's move when asked.
void kel_swf_shape::flush_style(bool move) {
    // A style record with no flag set would be six zero bits, which is exactly the mark that ends
    // a shape, so an empty one must never be recorded.
    if (!move && !fill0_changed_ && !fill1_changed_ && !line_changed_) return;
    record r;
    r.kind = record::style;
    r.has_move = move;
    // The move is stored as an absolute position, whereas the edge records hold differences from
    // the pen.
    r.a = static_cast<std::int32_t>(pen_x_);
    r.b = static_cast<std::int32_t>(pen_y_);
    r.has_fill0 = fill0_changed_;
    r.fill0 = fill0_;
    r.has_fill1 = fill1_changed_;
    r.fill1 = fill1_;
    r.has_line = line_changed_;
    r.line_index = line_;
    fill0_changed_ = fill1_changed_ = line_changed_ = false;
    push_record(r);
}

// Only notes the move; before_edge records it with the next edge, so several moves in a row leave
// a single record. Each of them still widens the bounds.
void kel_swf_shape::move_pen_to(double x, double y) {
    pen_x_ = to_twips(x);
    pen_y_ = to_twips(y);
    pen_moved_ = true;
    extend(pen_x_, pen_y_);
}

// Has to run before any edge is recorded, so that pending moves and styles come ahead of the edge
// they apply to.
void kel_swf_shape::before_edge() {
    if (pen_moved_) {
        flush_style(true);
        pen_moved_ = false;
    } else {
        flush_style(false);
    }
    // When drawing starts without a move, the starting point has not been counted yet, and the
    // edge functions add only the points they go to.
    if (!has_bounds_) extend(pen_x_, pen_y_);
}

void kel_swf_shape::straight_to(std::int64_t x, std::int64_t y) {
    const std::int64_t dx = x - pen_x_, dy = y - pen_y_;
    const std::int64_t longest = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    // Rounded up so that no piece exceeds the limit: 200000 twips give 4 pieces of 50000. An edge
    // of no length still makes one record.
    const std::int64_t pieces = longest == 0 ? 1 : (longest + max_edge_delta - 1) / max_edge_delta;
    const std::int64_t x0 = pen_x_, y0 = pen_y_;
    for (std::int64_t i = 1; i <= pieces; ++i) {
        // Each point is computed from the start and not from the previous piece, so rounding
        // doesn't build up and the last one lands exactly on the target.
        const std::int64_t nx = x0 + dx * i / pieces, ny = y0 + dy * i / pieces;
        record r;
        r.kind = record::line;
        r.a = static_cast<std::int32_t>(nx - pen_x_);
        r.b = static_cast<std::int32_t>(ny - pen_y_);
        push_record(r);
        pen_x_ = nx;
        pen_y_ = ny;
    }
    extend(x, y);
}

void kel_swf_shape::draw_line_to(double x, double y) {
    before_edge();
    straight_to(to_twips(x), to_twips(y));
}

// (cx, cy) and (ax, ay) in twips, as doubles; the pen is the start point.
void kel_swf_shape::curve_to(double cx, double cy, double ax, double ay, int depth) {
    const std::int64_t icx = to_twips(cx / twips_per_pixel), icy = to_twips(cy / twips_per_pixel);
    const std::int64_t iax = to_twips(ax / twips_per_pixel), iay = to_twips(ay / twips_per_pixel);
    // The format stores the control point relative to the pen and the anchor relative to the
    // control point, so these are the four numbers that must fit.
    const std::int64_t d[4] = {icx - pen_x_, icy - pen_y_, iax - icx, iay - icy};
    bool fits = true;
    for (std::int64_t v : d)
        if (v > max_edge_delta || v < -max_edge_delta) fits = false;
    // The depth limit ends the recursion even for coordinates that halving doesn't bring into
    // range.
    if (!fits && depth < 30) {
        // Split at the middle: two curves of half the extent.
        const double sx = static_cast<double>(pen_x_), sy = static_cast<double>(pen_y_);
        const double c1x = (sx + cx) / 2, c1y = (sy + cy) / 2;
        const double c2x = (cx + ax) / 2, c2y = (cy + ay) / 2;
        const double mx = (c1x + c2x) / 2, my = (c1y + c2y) / 2;
        // The first half must be drawn first: it leaves the pen at the midpoint, where the second
        // begins. From (0, 0) with control (100000, 0) and anchor (100000, 100000), the midpoint
        // is (75000, 25000) and both halves fit.
        curve_to(c1x, c1y, mx, my, depth + 1);
        curve_to(c2x, c2y, ax, ay, depth + 1);
        return;
    }
    record r;
    r.kind = record::curve;
    r.a = static_cast<std::int32_t>(d[0]);
    r.b = static_cast<std::int32_t>(d[1]);
    r.c = static_cast<std::int32_t>(d[2]);
    r.d = static_cast<std::int32_t>(d[3]);
    push_record(r);
    // A quadratic curve stays inside the triangle of its start, control and end points, so adding
    // the control point covers it, though the box may be larger than needed.
    extend(icx, icy);
    extend(iax, iay);
    pen_x_ = iax;
    pen_y_ = iay;
}

void kel_swf_shape::draw_curve_to(double control_x, double control_y, double anchor_x, double anchor_y) {
    before_edge();
    curve_to(control_x * twips_per_pixel, control_y * twips_per_pixel, anchor_x * twips_per_pixel,
             anchor_y * twips_per_pixel, 0);
}

// Draws around the pen's current position. Angle 0 points up and angles grow clockwise, so 90 is
// to the right. The pen ends on the arc and not at the centre, so a second arc needs a new move.
void kel_swf_shape::draw_arc(double r, double start_degrees, double end_degrees) {
    if (!std::isfinite(r) || !std::isfinite(start_degrees) || !std::isfinite(end_degrees)) return;
    const double cx = static_cast<double>(pen_x_) / twips_per_pixel;
    const double cy = static_cast<double>(pen_y_) / twips_per_pixel;
    double sweep = end_degrees - start_degrees;
    // An end below the start wraps around: 350 to 10 gives -340 and then 20 degrees. More than a
    // full turn is cut to one circle.
    if (sweep < 0) sweep = std::fmod(sweep, 360.0) + 360.0;
    if (sweep > 360.0) sweep = 360.0;
    constexpr double rad = 3.14159265358979323846 / 180.0;
    auto point = [&](double deg, double radius, double& x, double& y) {
        x = cx + radius * std::sin(deg * rad);
        y = cy - radius * std::cos(deg * rad);
    };
    double x = 0, y = 0;
    point(start_degrees, r, x, y);
    move_pen_to(x, y);
    if (sweep == 0.0) return;
    // One quadratic curve follows at most 45 degrees, to stay close to the circle. A sweep of 100
    // gives 3 segments of 33.3 degrees each.
    const int segments = static_cast<int>(std::ceil(sweep / 45.0));
    const double step = sweep / segments;
    for (int i = 0; i < segments; ++i) {
        const double a0 = start_degrees + step * i;
        const double a1 = a0 + step;
        double ctl_x = 0, ctl_y = 0, end_x = 0, end_y = 0;
        // The control point is where the tangents at both ends meet, which lies outside the
        // circle: for radius 100 and a step of 45 degrees, it is 108.24 from the centre.
        point((a0 + a1) / 2, r / std::cos(step / 2 * rad), ctl_x, ctl_y);
        point(a1, r, end_x, end_y);
        // The accumulated angle can differ slightly from the start in floating point. Using the
        // starting angle gives the same twips as the opening move, so no gap is left.
        if (i == segments - 1 && sweep == 360.0) {  // close exactly where the circle began
            end_x = cx + r * std::sin(start_degrees * rad);
            end_y = cy - r * std::cos(start_degrees * rad);
        }
        draw_curve_to(ctl_x, ctl_y, end_x, end_y);
    }
}

void kel_swf_shape::dependencies(std::vector<const kel_swf_character*>& out) const {
    // Bitmaps without data are left out, because their define fails and would take the whole movie
    // down. define below then finds no identifier for them and uses a transparent fill.
    for (const fill_style& f : fills_)
        if (f.bitmap && f.bitmap->has_data()) out.push_back(f.bitmap);
}

bool kel_swf_shape::define(kel_swf_encoder& encoder, std::uint16_t id) const {
    if (failed_) return false;
    // Style indices are written in at most 15 bits.
    if (fills_.size() > 0x7FFF || lines_.size() > 0x7FFF) return false;
    std::vector<std::uint8_t> body;
    put_u16(body, id);
    std::int64_t half_line = 0;
    // Edges run along the middle of a line, so half the thickest line, rounded up, is added on
    // every side.
    for (const line_style& l : lines_) half_line = std::max<std::int64_t>(half_line, (l.width + 1) / 2);
    // Kept within 31 bits, the most a rectangle field holds.
    auto fit = [](std::int64_t v) { return std::clamp<std::int64_t>(v, -1073741823, 1073741823); };
    if (has_bounds_)
        put_rect(body, fit(min_x_ - half_line), fit(max_x_ + half_line), fit(min_y_ - half_line),
                 fit(max_y_ + half_line));
    else
        put_rect(body, 0, 0, 0, 0);

    // A count byte of 0xFF announces a 16-bit count, so 254 fills take one byte and 255 are
    // written as FF FF 00.
    if (fills_.size() < 0xFF) {
        put_u8(body, static_cast<std::uint32_t>(fills_.size()));
    } else {
        put_u8(body, 0xFF);
        put_u16(body, static_cast<std::uint32_t>(fills_.size()));
    }
    for (const fill_style& f : fills_) {
        const std::uint16_t bitmap_id = f.bitmap ? encoder.id_of(f.bitmap) : 0;
        if (f.type == 0 || bitmap_id == 0) {
            // A bitmap without data paints nothing.
            put_u8(body, 0x00);
            put_rgba(body, f.type == 0 ? f.color : kel_swf_rgba{0, 0, 0, 0});
        } else {
            put_u8(body, f.type);
            put_u16(body, bitmap_id);
            put_matrix(body, f.matrix);
        }
    }
    if (lines_.size() < 0xFF) {
        put_u8(body, static_cast<std::uint32_t>(lines_.size()));
    } else {
        put_u8(body, 0xFF);
        put_u16(body, static_cast<std::uint32_t>(lines_.size()));
    }
    for (const line_style& l : lines_) {
        put_u16(body, l.width);
        put_rgba(body, l.color);
    }

    // The widths must hold the highest style number, which equals the count because 0 means none:
    // 3 fills need 2 bits.
    const int fill_bits = unsigned_bits(fills_.size());
    const int line_bits = unsigned_bits(lines_.size());
    {
        // The inner scope makes the writer flush its last bits into body before the tag is written
        // from it.
        bit_writer bits(body);
        bits.put(static_cast<std::uint64_t>(fill_bits), 4);
        bits.put(static_cast<std::uint64_t>(line_bits), 4);
        for (const record& r : records_) {
            switch (r.kind) {
                case record::style: {
                    bits.put(0, 1);  // not an edge
                    bits.put(0, 1);  // no new styles
                    // The flags run line, right fill, left fill, move, while the values below
                    // follow in the opposite order: move, left, right, line.
                    bits.put(r.has_line, 1);
                    bits.put(r.has_fill1, 1);
                    bits.put(r.has_fill0, 1);
                    bits.put(r.has_move, 1);
                    if (r.has_move) {
                        const int n = std::max(signed_bits(r.a), signed_bits(r.b));
                        bits.put(static_cast<std::uint64_t>(n), 5);
                        bits.put_signed(r.a, n);
                        bits.put_signed(r.b, n);
                    }
                    if (r.has_fill0) bits.put(r.fill0, fill_bits);
                    if (r.has_fill1) bits.put(r.fill1, fill_bits);
                    if (r.has_line) bits.put(r.line_index, line_bits);
                    break;
                }
                case record::line: {
                    // The stored width is n - 2 in 4 bits, so n must lie between 2 and 17;
                    // max_edge_delta is what keeps it at 17 or less. A delta of 40 needs 7 bits
                    // and stores 5.
                    const int n = std::max({2, signed_bits(r.a), signed_bits(r.b)});
                    bits.put(1, 1);  // edge
                    bits.put(1, 1);  // straight
                    bits.put(static_cast<std::uint64_t>(n - 2), 4);
                    if (r.a != 0 && r.b != 0) {
                        bits.put(1, 1);  // general line
                        bits.put_signed(r.a, n);
                        bits.put_signed(r.b, n);
                    } else {
                        bits.put(0, 1);
                        // A line along one axis saves a field: one bit tells the direction and
                        // only the delta that isn't zero is written.
                        const bool vertical = r.a == 0;
                        bits.put(vertical, 1);
                        bits.put_signed(vertical ? r.b : r.a, n);
                    }
                    break;
                }
                case record::curve: {
                    const int n = std::max({2, signed_bits(r.a), signed_bits(r.b), signed_bits(r.c), signed_bits(r.d)});
                    bits.put(1, 1);  // edge
                    bits.put(0, 1);  // curved
                    bits.put(static_cast<std::uint64_t>(n - 2), 4);
                    bits.put_signed(r.a, n);
                    bits.put_signed(r.b, n);
                    bits.put_signed(r.c, n);
                    bits.put_signed(r.d, n);
                    break;
                }
            }
        }
        bits.put(0, 6);  // end of shape
    }
    encoder.tag(tag_define_shape3, body);
    return true;
}

// ---------------------------------------------------------------------------
// Bitmaps, fonts, text fields, sprites

kel_swf_bitmap::kel_swf_bitmap(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                               std::size_t stride) {
    if (!rgba || width == 0 || height == 0 || width > 0xFFFFu || height > 0xFFFFu) return;
    // A stride of 0 stands for rows packed without gaps; one shorter than a row of pixels is
    // refused.
    if (stride == 0) stride = std::size_t{4} * width;
    if (stride < std::size_t{4} * width) return;
    try {
        // ARGB, colours multiplied by alpha, rows without padding.
        std::vector<std::uint8_t> argb(std::size_t{4} * width * height);
        std::uint8_t* o = argb.data();
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* p = rgba + stride * y;
            for (std::uint32_t x = 0; x < width; ++x, p += 4, o += 4) {
                const unsigned a = p[3];
                o[0] = static_cast<std::uint8_t>(a);
                // Adding 127 rounds the division to the nearest: 200 at alpha 128 gives 25727 /
                // 255, which is 100. Full alpha leaves the colour unchanged and alpha 0 gives 0.
                o[1] = static_cast<std::uint8_t>((p[0] * a + 127) / 255);
                o[2] = static_cast<std::uint8_t>((p[1] * a + 127) / 255);
                o[3] = static_cast<std::uint8_t>((p[2] * a + 127) / 255);
            }
        }
        // size goes into compress2 as the room available and comes out as the bytes used, which is
        // why packed is cut to it afterwards.
        uLongf size = compressBound(static_cast<uLong>(argb.size()));
        std::vector<std::uint8_t> packed(size);
        if (compress2(packed.data(), &size, argb.data(), static_cast<uLong>(argb.size()), Z_DEFAULT_COMPRESSION) !=
            Z_OK)
            return;
        packed.resize(size);
        // The members are set only after compression has succeeded, so a failed construction
        // doesn't leave a size without pixels.
        compressed_ = std::move(packed);
        width_ = width;
        height_ = height;
    } catch (const std::bad_alloc&) {
        compressed_.clear();
    }
}

bool kel_swf_bitmap::define(kel_swf_encoder& encoder, std::uint16_t id) const {
    if (!has_data()) return false;
    std::vector<std::uint8_t> body;
    // The 7 bytes are the identifier, the format and the two dimensions written ahead of the
    // pixels.
    body.reserve(compressed_.size() + 7);
    put_u16(body, id);
    put_u8(body, 5);  // 32-bit ARGB
    put_u16(body, width_);
    put_u16(body, height_);
    body.insert(body.end(), compressed_.begin(), compressed_.end());
    encoder.tag(tag_define_bits_lossless2, body, true);  // players expect the long header here
    return true;
}

kel_swf_font::kel_swf_font(std::string_view name) {
    std::size_t n = 0;
    for (char c : name) {
        if (c == '\0') break;
        ++n;
    }
    if (n > 255) {
        // The name's length is stored in one byte. If the first byte cut off continues a UTF-8
        // character, the cut moves back to that character's start: a two-byte character at 254 and
        // 255 leaves 254 bytes.
        n = 255;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    }
    try {
        name_.assign(name.substr(0, n));
    } catch (const std::bad_alloc&) {
        name_.clear();
    }
}

bool kel_swf_font::define(kel_swf_encoder& encoder, std::uint16_t id) const {
    std::vector<std::uint8_t> body;
    put_u16(body, id);
    put_u8(body, 0x04);  // wide codes, nothing else: no layout, no glyphs
    put_u8(body, 0);     // no language
    put_u8(body, static_cast<std::uint32_t>(name_.size()));
    body.insert(body.end(), name_.begin(), name_.end());
    put_u16(body, 0);  // no glyphs
    // The offset counts from its own position, so 2 means directly after this field.
    put_u16(body, 2);  // the (empty) code table follows this offset
    encoder.tag(tag_define_font2, body);
    return true;
}

void kel_swf_text_field::dependencies(std::vector<const kel_swf_character*>& out) const {
    if (font_) out.push_back(font_);
}

bool kel_swf_text_field::define(kel_swf_encoder& encoder, std::uint16_t id) const {
    std::vector<std::uint8_t> body;
    put_u16(body, id);
    put_rect(body, 0, to_twips(width_), 0, to_twips(box_height_));
    // Without a font the identifier is 0; the flag below and the font fields must then be absent
    // together, or the player would misread what follows.
    const std::uint16_t font_id = font_ ? encoder.id_of(font_) : 0;
    // has text, read-only, has colour, has font
    put_u8(body, 0x80 | 0x08 | 0x04 | (font_id ? 0x01 : 0x00));
    put_u8(body, 0x10);  // not selectable; device font (no outlines)
    if (font_id) {
        put_u16(body, font_id);
        const std::int64_t h = to_twips(height_);
        // The font height has 16 bits, so it ends at 65535 twips, or 3276.75 pixels.
        put_u16(body, static_cast<std::uint32_t>(std::clamp<std::int64_t>(h, 0, 0xFFFF)));
    }
    put_rgba(body, color_);
    put_string(body, "");  // no variable
    put_string(body, text_);
    encoder.tag(tag_define_edit_text, body);
    return true;
}

void kel_swf_sprite::dependencies(std::vector<const kel_swf_character*>& out) const {
    // A character placed several times is listed several times, which does no harm, as
    // ensure_defined returns at once for one it knows.
    for (const auto& p : timeline_.placements_) out.push_back(p.character);
}

bool kel_swf_sprite::define(kel_swf_encoder& encoder, std::uint16_t id) const {
    std::vector<std::uint8_t> body;
    put_u16(body, id);
    put_u16(body, timeline_.frames_to_write());
    // Also refuses more than 65535 frames, so the count that was cut to 16 bits above never
    // reaches the output. The sprite's tags are collected in body because its length must be known
    // before its header is written.
    if (!encoder.frames(timeline_, body, false)) return false;
    append_tag(body, tag_end, {});
    encoder.tag(tag_define_sprite, body);
    return true;
}

// ---------------------------------------------------------------------------
// Movie

bool kel_swf_movie::output(std::vector<std::uint8_t>& out) const {
    out.clear();
    try {
        const std::uint32_t frames = timeline_.frames_to_write();
        if (frames > 0xFFFFu) return false;
        out.reserve(64);
        for (const std::uint8_t b : {std::uint8_t{'F'}, std::uint8_t{'W'}, std::uint8_t{'S'}, version})
            out.push_back(b);
        // These four bytes come after the three letters and the version, at offset 4, where the
        // real length is filled in below.
        put_u32(out, 0);  // length, set at the end
        put_rect(out, 0, to_twips(width_), 0, to_twips(height_));
        // The rate is 8.8 fixed point, so the upper limit is 255 + 255/256, which gives 65535; 256
        // would wrap to 0. A rate of 12 is stored as 00 0C.
        double rate = std::isfinite(rate_) ? std::clamp(rate_, 0.0, 255.0 + 255.0 / 256.0) : 12.0;
        put_u16(out, static_cast<std::uint32_t>(std::lround(rate * 256.0)) & 0xFFFFu);
        put_u16(out, frames);
        if (has_background_) {
            std::vector<std::uint8_t> body{background_.r, background_.g, background_.b};
            append_tag(out, tag_set_background_color, body);
        }
        // One encoder serves the whole movie, so a character used in several frames or sprites is
        // defined once.
        kel_swf_encoder encoder(out);
        // Definitions go straight into `out` before each frame's placements.
        std::vector<std::uint8_t>& to = out;
        if (!encoder.frames(timeline_, to, true)) {
            out.clear();
            return false;
        }
        append_tag(out, tag_end, {});
        // The header's length field has 32 bits and can't describe a larger file.
        if (out.size() > 0xFFFFFFFFu) {
            out.clear();
            return false;
        }
        const auto length = static_cast<std::uint32_t>(out.size());
        for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        return true;
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

namespace {

// Keeps the temporary names of several threads apart; the process id does so between processes.
std::atomic<unsigned> temp_counter{0};

// write may take only part of the data or be interrupted by a signal, so it is repeated from where
// it stopped. A false result can leave a partly written file.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the bytes to a new file beside `path`, syncs it and renames it
// over `path`.
bool replace_file(const char* path, const std::vector<std::uint8_t>& data) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The name is built before the file is opened, so running out of memory here can't leave a
        // descriptor open.
        temp = std::string(path) + "." + std::to_string(::getpid()) + "." + std::to_string(temp_counter.fetch_add(1)) +
               ".tmp";
        // O_EXCL makes the call fail if the name exists, so another writer's file is never opened.
        // Only that case tries a new name; other errors end the attempt.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The data is synced before the rename, so that after a crash the final name doesn't stand for
    // contents that were never stored.
    bool ok = write_all(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    // close can report a late write error, so its result counts too and prevents the rename.
    if (::close(fd) != 0) ok = false;
    // The temporary file is in the same directory, so the rename replaces the old file in one
    // step, and readers see either the old or the new contents.
    if (ok && ::rename(temp.c_str(), path) != 0) ok = false;
    // On failure only the temporary file is removed; whatever was at path before is still there.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

// Returns the number of bytes written, or 0 on failure. The two can't be confused, as even an
// empty movie has a header. The whole movie is built in memory first, so a failed encoding doesn't
// touch the disk.
long kel_swf_movie::save(const char* path) const {
    if (!path || !*path) return 0;
    try {
        std::vector<std::uint8_t> data;
        if (!output(data)) return 0;
        if (data.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) return 0;
        if (!replace_file(path, data)) return 0;
        return static_cast<long>(data.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
