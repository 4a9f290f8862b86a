/*
 * Writes an enhanced metafile record by record and mirrors the drawing state that a reader of the
 * file would hold. A drawing or state call checks its arguments, fills a record and hands it to
 * emit; the mirrored state and the picture bounds change only once the record is written. That
 * state serves later calls: selected pens widen the bounds, the selected font measures text, the
 * window origin and clipping place and cut boxes. open writes a provisional header, and close
 * appends the end record, then rewrites the header with the final totals and bounds before
 * committing the file.
 */
#include "geometry/devices/emf/emf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "base/text/string.h"
#include "geometry/text/text_measure.h"

namespace {

// The object table includes its unused entry 0, so at most 65534 created objects exist at once.
constexpr std::uint32_t max_table_size = 65535;  // the header counts handles in 16 bits
constexpr std::uint64_t max_file_size = 0xFFFFFFFFull;
using std::numbers::pi;
// The cell height of a font recorded with height 0.
constexpr double default_cell_height = 16.0;

// Rounds up to a multiple of four, the alignment of metafile records: 5 becomes 8, and 8 stays 8.
std::uint32_t pad4(std::uint64_t n) { return static_cast<std::uint32_t>((n + 3) & ~std::uint64_t{3}); }

// Saturates at the 32-bit limits instead of wrapping, so a coordinate that is too large stays on
// its own side of the picture.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN
// and infinities give 0. The inner clamp keeps the value within what llround can return in 64
// bits; clamp32 then cuts it to 32.
std::int32_t round32(double v) {
    if (!std::isfinite(v)) return 0;
    return clamp32(static_cast<std::int64_t>(std::llround(std::clamp(v, -4.0e18, 4.0e18))));
}

// Decodes leniently: a byte that starts no valid sequence yields one U+FFFD and decoding resumes
// at the next byte, so damaged text still gives output. For E2 82 AC the lead byte contributes 2,
// and the two following bytes extend it to 0x82 and then 0x20AC.
std::u32string decode_utf8(const char* text) {
    std::u32string out;
    if (!text) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            extra = 0;
            cp = c;
        } else if ((c >> 5) == 0x6) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The whole sequence must lie within the text; when it is cut short, the loop below does
        // not run and no byte past the end is read.
        bool ok = i + extra < n;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Surrogate values and values above 0x10FFFF are not characters. Only the lead byte is
        // skipped, so the bytes after it are examined again as possible starts.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// The code points of UTF-16 text, each with the index of its first unit.
void decode_utf16(std::u16string_view text, std::u32string& points, std::vector<std::size_t>& first_unit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Recorded before a pair advances i, so a surrogate pair is known by the index of its
        // first half.
        first_unit.push_back(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character but still stands
            // for one unit, which keeps the indexes aligned with the text.
            cp = 0xFFFD;
        }
        points.push_back(cp);
    }
}

// Goes through code points so that a surrogate pair becomes one four-byte sequence rather than two
// three-byte ones. Unpaired surrogates have already been replaced by decode_utf16. For example,
// 0xE9 is written as C3 A9.
std::string utf8_of(std::u16string_view text) {
    std::u32string points;
    std::vector<std::size_t> first;
    decode_utf16(text, points, first);
    std::string out;
    for (char32_t cp : points) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The catalogue descriptor of a logical font: its face name as the family,
// the weight and slant as the face.
std::string descriptor_of(const kel_emf_log_font& font) {
    // Without a face name there is no family to look up; measure takes the empty descriptor as a
    // request without a font name.
    if (font.face_name.empty()) return {};
    // The catalogue face knows just two weights here: 400 and the default 0 count as regular, 700
    // as bold.
    const bool bold = font.weight >= 600;
    const bool italic = font.italic != 0;
    const char* face = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    return "family:" + utf8_of(font.face_name) + "-face:" + face;
}

// The per-unit advances (logical units, whole numbers whose running sum
// follows the exact one), ascent and descent of a text in a font.
struct text_measure {
    // One entry per UTF-16 unit. A surrogate pair has its advance on the first unit and 0 on the
    // second.
    std::vector<std::int32_t> dx;
    std::int32_t width = 0;
    double ascent = 0.0;
    double descent = 0.0;
};

// Measures by code point and hands the results back by UTF-16 unit, as the text record needs them.
// A null font stands for a stock font. If no advances can be had, the result is all zeros, but dx
// still has one entry per unit, so the record built from it keeps its layout.
text_measure measure(const kel_emf_log_font* font, std::u16string_view text) {
    text_measure m;
    m.dx.assign(text.size(), 0);
    std::u32string points;
    std::vector<std::size_t> first_unit;
    decode_utf16(text, points, first_unit);
    kel_text_advances advances;
    std::string description = font ? descriptor_of(*font) : std::string();
    kel_string name(description.c_str());
    if (!kel_measure_advances(description.empty() ? nullptr : &name, points, advances)) return m;
    const double cell = advances.ascent + advances.descent;
    double em;
    // A negative height is the em size itself; a positive one is the cell height, ascent plus
    // descent, and must be divided by the cell's size in ems. With ascent 0.9 and descent 0.3,
    // height 24 gives an em of 20, while height -24 gives 24.
    if (font && font->height < 0)
        em = -static_cast<double>(font->height);
    else
        em = (font && font->height > 0 ? font->height : default_cell_height) / (cell > 0.0 ? cell : 1.0);
    double sum = 0.0;
    std::int64_t placed = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Rounds the running sum, not each advance, so errors do not pile up. Three advances of
        // 3.4 have the sums 3.4, 6.8 and 10.2, which round to 3, 7 and 10 and give steps of 3, 4
        // and 3; rounding each alone would end at 9.
        sum += advances.advances[i] * em;
        const std::int64_t next = std::llround(sum);
        m.dx[first_unit[i]] = clamp32(next - placed);
        placed = next;
    }
    m.width = clamp32(placed);
    m.ascent = advances.ascent * em;
    m.descent = advances.descent * em;
    return m;
}

}  // namespace

// ------------------------------------------------------------------ bitmap

bool kel_emf_dib::create(std::uint32_t w, std::uint32_t h) {
    // Emptied first, so a refused size leaves an empty bitmap, which alpha_blend rejects, and not
    // the old picture.
    width = height = 0;
    pixels.clear();
    // With both sides at most 0x7FFFFFFF this product fits in 64 bits. Larger sides could wrap it,
    // but they are refused by their own tests below.
    const std::uint64_t size = std::uint64_t{w} * h * 4;
    // Leaves room for the record around the pixels within the 32-bit sizes.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || size > 0x7FFFFF00ull) return false;
    // All bytes zero makes every pixel fully transparent, so pixels that are not set later let the
    // background show.
    pixels.assign(static_cast<std::size_t>(size), 0);
    width = w;
    height = h;
    return true;
}

// Takes a plain colour with its alpha and a row counted from the top, and stores the form the
// blend record needs. Positions outside the bitmap are ignored.
void kel_emf_dib::set_pixel(std::uint32_t column, std::uint32_t row_from_top, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue, std::uint8_t alpha) {
    if (column >= width || row_from_top >= height) return;
    // Rows are stored bottom-up, four bytes a pixel. In a bitmap 4 wide and 3 high, column 1 of
    // the top row starts at byte (2 * 4 + 1) * 4 = 36.
    const std::size_t at = (static_cast<std::size_t>(height - 1 - row_from_top) * width + column) * 4;
    // Per-pixel alpha blending expects colours already multiplied by their alpha. Adding 127
    // rounds the division: 200 at alpha 128 is 25727 / 255, stored as 100.
    auto times_alpha = [alpha](std::uint8_t c) { return static_cast<std::uint8_t>((c * alpha + 127) / 255); };
    // The byte order in the file is blue, green, red, alpha.
    pixels[at] = times_alpha(blue);
    pixels[at + 1] = times_alpha(green);
    pixels[at + 2] = times_alpha(red);
    pixels[at + 3] = alpha;
}

// ------------------------------------------------------------------ records

// One record under construction: the type, a size filled in when it is
// written, and the fields in the file's byte order (little-endian).
class kel_emf_writer::record {
public:
    explicit record(kel_emr type) {
        u32(static_cast<std::uint32_t>(type));
        // Holds the place of the size at offset 4, which emit, or write_header for the header,
        // overwrites once the length is known.
        u32(0);
    }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        // Shifting out the lowest byte first gives the file's order on a host of either byte
        // order: 0x12345678 becomes 78 56 34 12.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        std::uint32_t bits;
        // Copies the bit pattern; a conversion to an integer would lose the fraction.
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void point(kel_emf_point p) {
        i32(p.x);
        i32(p.y);
    }
    void rect(const kel_emf_rect& r) {
        i32(r.left);
        i32(r.top);
        i32(r.right);
        i32(r.bottom);
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    void append(const std::uint8_t* data, std::size_t n) { bytes.insert(bytes.end(), data, data + n); }
    // Fills with zeros to the next multiple of four. Used at the end of a record and also inside
    // the text record, between the string and the advances.
    void pad() { bytes.resize(pad4(bytes.size()), 0); }
    // Overwrites bytes that are already there and does not grow the record, so offset + 4 must not
    // exceed its size.
    void put_u32_at(std::size_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t size() const { return bytes.size(); }

    std::vector<std::uint8_t> bytes;
};

kel_emf_writer::kel_emf_writer() = default;

// A metafile that was not closed is given up: only a successful close commits the file.
kel_emf_writer::~kel_emf_writer() { abandon(); }

// Starts a new metafile and refuses while one is still open. The target is opened through a local
// pointer, so if that fails the writer's members are left as they were.
bool kel_emf_writer::open(const std::string& target) {
    if (file_) return false;
    auto file = std::make_unique<kel_safe_file>();
    if (!file->open(target.c_str())) return false;
    file_ = std::move(file);
    failed_ = false;
    records_ = 0;
    bytes_ = 0;
    // Entry 0 is never handed out, so a handle with value 0 can mean that no object was made.
    slots_.assign(1, slot{});
    // The objects a metafile starts with before any selection. They are stock objects, so
    // select_object can return them as the previous object and they can be selected again.
    pen_ = kel_emf_stock(kel_emf_stock_object::black_pen);
    brush_ = kel_emf_stock(kel_emf_stock_object::white_brush);
    font_ = kel_emf_stock(kel_emf_stock_object::system_font);
    window_org_ = {};
    position_ = {};
    text_align_ = 0;
    in_path_ = path_ready_ = drawn_ = false;
    min_x_ = min_y_ = max_x_ = max_y_ = 0;
    // The header comes first; its totals are filled in by close.
    if (!write_header()) {
        abandon();
        return false;
    }
    // The header does not pass through emit, so its record and bytes are counted here by hand.
    records_ = 1;
    bytes_ = kel_emf_size::header;
    return true;
}

// Ends the writing without a commit. Does nothing when no file is open, so the destructor can call
// it after close.
void kel_emf_writer::abandon() {
    if (file_) file_->abandon();
    file_.reset();
}

// Returns true only if every record, the final header and the commit succeeded. Whatever the
// outcome, the file is released and the writer can be opened again.
bool kel_emf_writer::close() {
    if (!file_) return false;
    bool ok = !failed_;
    if (ok) {
        record r(kel_emr::eof);
        r.u32(0);                  // palette entries
        r.u32(16);                 // where they would start
        r.u32(kel_emf_size::eof);  // the size of this record, read backwards
        // The end record goes through emit so that it is included in the totals the header is
        // about to receive.
        ok = emit(r);
    }
    // The header has a fixed length, so writing it again at offset 0 replaces the provisional one
    // exactly and leaves the first record after it untouched. It must follow the end record, since
    // the counts and bounds are final only then.
    ok = ok && file_->seek(0) && write_header();
    ok = ok && file_->commit();
    if (!ok) file_->abandon();
    file_.reset();
    return ok;
}

// The one way into the file for records after the header: pads the record, checks the totals,
// fills in its size, writes it and counts it. Callers change their own state only when this
// returns true, so the mirrored state matches the records that were written.
bool kel_emf_writer::emit(record& r) {
    if (!ready()) return false;
    r.pad();
    const std::uint64_t size = r.size();
    if (size > max_file_size || bytes_ + size > max_file_size || records_ == 0xFFFFFFFFu) {
        // Too large for the format's 32-bit totals: the metafile cannot be
        // completed.
        failed_ = true;
        return false;
    }
    // Filled in after padding, because the stored size must lead a reader to the start of the next
    // record.
    r.put_u32_at(4, static_cast<std::uint32_t>(size));
    if (!file_->write(r.bytes.data(), r.bytes.size())) {
        // Part of the record may already be in the file, so the failure is remembered and close
        // will abandon the file instead of completing it.
        failed_ = true;
        return false;
    }
    ++records_;
    bytes_ += size;
    return true;
}

// An untouched picture has the empty rectangle, with right and bottom below left and top.
// Otherwise the 64-bit extremes are cut to the 32 bits of the file.
kel_emf_rect kel_emf_writer::bounds() const {
    if (!drawn_) return {0, 0, -1, -1};
    return {clamp32(min_x_), clamp32(min_y_), clamp32(max_x_), clamp32(max_y_)};
}

// Called by open with zero totals to reserve the space, and by close with the real ones. It writes
// directly, since emit would count the header a second time.
bool kel_emf_writer::write_header() {
    const kel_emf_rect b = bounds();
    kel_emf_rect frame{0, 0, -1, -1};
    if (drawn_) {
        // Hundredths of a millimetre on the reference device.
        const double kx = 100.0 * reference_width_mm / reference_width_px;
        // Each factor turns pixels into hundredths of a millimetre. A device 320 mm and 1280
        // pixels wide, for instance, would give 25, so a right edge of 40 would become 1000.
        const double ky = 100.0 * reference_height_mm / reference_height_px;
        frame = {round32(b.left * kx), round32(b.top * ky), round32(b.right * kx), round32(b.bottom * ky)};
    }
    record r(kel_emr::header);
    r.rect(b);
    r.rect(frame);
    r.u32(kel_emf_signature);
    r.u32(kel_emf_version);
    r.u32(static_cast<std::uint32_t>(bytes_));
    r.u32(records_);
    // The table's size with entry 0 included. The table does not shrink when objects are deleted,
    // so this is the largest size it reached; add_object keeps it within 16 bits.
    r.u16(static_cast<std::uint16_t>(slots_.size()));
    r.u16(0);  // reserved
    r.u32(0);  // no description
    r.u32(0);
    r.u32(0);  // no palette
    r.i32(reference_width_px);
    r.i32(reference_height_px);
    r.i32(reference_width_mm);
    r.i32(reference_height_mm);
    r.u32(0);  // no pixel format
    r.u32(0);
    r.u32(0);  // no OpenGL records
    // The same device size again, in micrometres.
    r.u32(static_cast<std::uint32_t>(reference_width_mm) * 1000);
    r.u32(static_cast<std::uint32_t>(reference_height_mm) * 1000);
    r.put_u32_at(4, static_cast<std::uint32_t>(r.size()));
    if (!file_->write(r.bytes.data(), r.bytes.size())) {
        failed_ = true;
        return false;
    }
    return true;
}

// Extends the picture's bounds by a box that was just drawn, or the path's box while a path is
// being recorded. The box may have its sides swapped. Sides 10 and 50 with margin 3 and window
// origin 5 become 2 and 48. The sums are made in 64 bits, so coordinates near the 32-bit limits do
// not wrap.
void kel_emf_writer::add_bounds(kel_emf_rect logical, std::int32_t margin) {
    if (in_path_) margin = 0;  // the path's own box: what a clip made of it can let through
    std::int64_t left = std::int64_t{std::min(logical.left, logical.right)} - margin - window_org_.x;
    std::int64_t right = std::int64_t{std::max(logical.left, logical.right)} + margin - window_org_.x;
    std::int64_t top = std::int64_t{std::min(logical.top, logical.bottom)} - margin - window_org_.y;
    std::int64_t bottom = std::int64_t{std::max(logical.top, logical.bottom)} + margin - window_org_.y;
    // Figures inside a path are not painted, so they must not widen the picture; their box is kept
    // for select_clip_path.
    if (in_path_) {
        path_box_ = path_has_box_ ? device_box{std::min(path_box_.left, left), std::min(path_box_.top, top),
                                               std::max(path_box_.right, right), std::max(path_box_.bottom, bottom)}
                                  : device_box{left, top, right, bottom};
        path_has_box_ = true;
        return;
    }
    // Drawing outside the clipping region shows nowhere.
    if (clipped_) {
        // Only the part within the clipping box counts. An empty clip has left above right, so
        // everything drawn in it ends at the return below.
        left = std::max(left, clip_box_.left);
        top = std::max(top, clip_box_.top);
        right = std::min(right, clip_box_.right);
        bottom = std::min(bottom, clip_box_.bottom);
        if (left > right || top > bottom) return;
    }
    // Nothing beyond the framed window belongs to the picture.
    if (framed_) {
        left = std::max(left, frame_box_.left);
        top = std::max(top, frame_box_.top);
        right = std::min(right, frame_box_.right);
        bottom = std::min(bottom, frame_box_.bottom);
        if (left > right || top > bottom) return;
    }
    // The first box sets the extremes outright; merging it with the initial zeros would stretch
    // the bounds to the origin.
    if (!drawn_) {
        min_x_ = left;
        max_x_ = right;
        min_y_ = top;
        max_y_ = bottom;
        drawn_ = true;
        return;
    }
    min_x_ = std::min(min_x_, left);
    max_x_ = std::max(max_x_, right);
    min_y_ = std::min(min_y_, top);
    max_y_ = std::max(max_y_, bottom);
}

// ------------------------------------------------------------------ state

bool kel_emf_writer::set_bk_mode(kel_emf_bk_mode mode) {
    if (mode != kel_emf_bk_mode::transparent && mode != kel_emf_bk_mode::opaque) return false;
    record r(kel_emr::set_bk_mode);
    r.u32(static_cast<std::uint32_t>(mode));
    return emit(r);
}

bool kel_emf_writer::set_poly_fill_mode(kel_emf_poly_fill_mode mode) {
    if (mode != kel_emf_poly_fill_mode::alternate && mode != kel_emf_poly_fill_mode::winding) return false;
    record r(kel_emr::set_poly_fill_mode);
    r.u32(static_cast<std::uint32_t>(mode));
    return emit(r);
}

// The new origin applies to boxes added from now on; bounds already gathered are in device units
// and stay as they are.
bool kel_emf_writer::set_window_org_ex(std::int32_t x, std::int32_t y) {
    record r(kel_emr::set_window_org_ex);
    r.point({x, y});
    if (!emit(r)) return false;
    window_org_ = {x, y};
    return true;
}

bool kel_emf_writer::set_window_ext_ex(std::int32_t cx, std::int32_t cy) {
    // A reader divides by the window extent to scale, so zero has no meaning there.
    if (cx == 0 || cy == 0) return false;
    record r(kel_emr::set_window_ext_ex);
    r.i32(cx);
    r.i32(cy);
    return emit(r);
}

// Makes the picture's bounds cover the whole window even if little is drawn in it, by drawing an
// invisible polygon along its edges. From then on add_bounds cuts everything to that window. The
// previous brush and pen are selected again afterwards.
bool kel_emf_writer::frame_window(std::int32_t width, std::int32_t height) {
    if (!set_window_org_ex(0, 0) || !set_window_ext_ex(width, height)) return false;
    const kel_emf_handle hollow = create_brush_indirect({kel_emf_brush_style::null, 0});
    const kel_emf_handle no_pen = create_pen(kel_emf_pen::null, 0, 0);
    const kel_emf_handle old_brush = select_object(hollow);
    const kel_emf_handle old_pen = select_object(no_pen);
    const kel_emf_point frame[] = {{0, 0}, {0, height}, {width, height}, {width, 0}, {0, 0}};
    // Drawn with a null pen, whose margin is 0, so the bounds become exactly the window. The frame
    // is set after it.
    if (!polygon(frame)) return false;
    frame_box_ = {0, 0, width, height};
    framed_ = true;
    // The old objects must be back in place before the deletions, because delete_object refuses an
    // object that is still selected.
    select_object(old_brush);
    select_object(old_pen);
    return delete_object(hollow) && delete_object(no_pen);
}

bool kel_emf_writer::set_text_align(std::uint32_t align) {
    record r(kel_emr::set_text_align);
    r.u32(align);
    if (!emit(r)) return false;
    // Kept because ext_text_out_w needs it to place the text's box around the reference point.
    text_align_ = align;
    return true;
}

bool kel_emf_writer::set_text_color(std::uint32_t color) {
    record r(kel_emr::set_text_color);
    // A colour uses the low three bytes; the top byte would select another way of reading the
    // value, so it is cleared.
    r.u32(color & 0x00FFFFFFu);
    return emit(r);
}

// ------------------------------------------------------------------ objects

kel_emf_writer::object_kind kel_emf_writer::kind_of(kel_emf_handle object) const {
    if (object.is_stock()) {
        switch (static_cast<kel_emf_stock_object>(object.value & ~kel_emf_stock_flag)) {
            case kel_emf_stock_object::white_brush:
            case kel_emf_stock_object::light_grey_brush:
            case kel_emf_stock_object::grey_brush:
            case kel_emf_stock_object::dark_grey_brush:
            case kel_emf_stock_object::black_brush:
            case kel_emf_stock_object::null_brush:
                return object_kind::brush;
            case kel_emf_stock_object::white_pen:
            case kel_emf_stock_object::black_pen:
            case kel_emf_stock_object::null_pen:
                return object_kind::pen;
            case kel_emf_stock_object::system_font:
            case kel_emf_stock_object::device_default_font:
                return object_kind::font;
        }
        return object_kind::free;
    }
    if (object.value == 0 || object.value >= slots_.size()) return object_kind::free;
    return slots_[object.value].kind;
}

// Takes the lowest free entry, as a deleted handle may be used again: with 1, 2 and 3 in use and 2
// deleted, the next object gets 2. The entry is claimed before its record is written, so callers
// must clear it if emit fails. Returns an empty handle when the table is full.
kel_emf_handle kel_emf_writer::add_object(object_kind kind, std::int32_t pen_width, const kel_emf_log_font* font) {
    std::size_t index = 1;
    while (index < slots_.size() && slots_[index].kind != object_kind::free) ++index;
    if (index >= max_table_size) return {};
    if (index == slots_.size()) slots_.emplace_back();
    slot& s = slots_[index];
    s.kind = kind;
    s.pen_width = pen_width;
    s.font = font ? *font : kel_emf_log_font{};
    return kel_emf_handle(static_cast<std::uint32_t>(index));
}

kel_emf_handle kel_emf_writer::create_pen(std::uint32_t style, std::int32_t width, std::uint32_t color) {
    // Plain pens carry a line style alone; caps, joins, the geometric type and user styles belong
    // to ext_create_pen.
    if (!ready() || width < 0 || (style & kel_emf_pen::style_mask) > 6 || (style & ~kel_emf_pen::style_mask) != 0)
        return {};
    // A null pen draws no line, so its width must not widen the bounds, though the record keeps
    // the width given.
    const bool null_pen = (style & kel_emf_pen::style_mask) == kel_emf_pen::null;
    kel_emf_handle h = add_object(object_kind::pen, null_pen ? 0 : width, nullptr);
    if (!h) return {};
    record r(kel_emr::create_pen);
    r.u32(h.value);
    r.u32(style);
    r.i32(width);
    r.i32(0);
    r.u32(color & 0x00FFFFFFu);
    if (!emit(r)) {
        // Gives the entry back, since the file holds no such object.
        slots_[h.value] = slot{};
        return {};
    }
    return h;
}

// Creates a pen with caps, joins or its own dash lengths. A user style needs 1 to 16 lengths and
// other styles take none; a pen that is not geometric must have width 1 and a solid brush.
// Combinations outside these rules give an empty handle before anything is written.
kel_emf_handle kel_emf_writer::ext_create_pen(std::uint32_t style, std::uint32_t width, const kel_emf_log_brush& brush,
                                              std::span<const std::uint32_t> style_entries) {
    if (!ready()) return {};
    const std::uint32_t line = style & kel_emf_pen::style_mask;
    const bool geometric = (style & kel_emf_pen::geometric) != 0;
    if (line > kel_emf_pen::user_style || line == 6) return {};
    if (line == kel_emf_pen::user_style) {
        if (style_entries.empty() || style_entries.size() > kel_emf_pen::max_style_entries) return {};
    } else if (!style_entries.empty()) {
        return {};
    }
    if (!geometric && (width != 1 || brush.style != kel_emf_brush_style::solid)) return {};
    // The width is kept as a signed number for stroke_margin, so it has to fit in one.
    if (width > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return {};
    const bool null_pen = line == kel_emf_pen::null || brush.style == kel_emf_brush_style::null;
    kel_emf_handle h =
        add_object(object_kind::pen, null_pen || !geometric ? 0 : static_cast<std::int32_t>(width), nullptr);
    if (!h) return {};
    // Room for at least one style entry: readers map the record onto a
    // structure that has one, and take a shorter record for a damaged one.
    const std::uint32_t size = 52 + 4 * static_cast<std::uint32_t>(std::max<std::size_t>(style_entries.size(), 1));
    // The fixed fields take 52 bytes. Three dash lengths make the size 64; none makes it 56, with
    // one unused entry.
    record r(kel_emr::ext_create_pen);
    r.u32(h.value);
    // No pattern bitmap: empty, placed at the end of the record.
    r.u32(size);
    r.u32(0);
    r.u32(size);
    r.u32(0);
    r.u32(style);
    r.u32(width);
    r.u32(static_cast<std::uint32_t>(brush.style));
    r.u32(brush.color & 0x00FFFFFFu);
    r.u32(static_cast<std::uint32_t>(brush.hatch));
    r.u32(static_cast<std::uint32_t>(style_entries.size()));
    for (std::uint32_t e : style_entries) r.u32(e);
    // Fills the entry that the size above allows for, while the count just written stays 0.
    if (style_entries.empty()) r.u32(0);
    if (!emit(r)) {
        slots_[h.value] = slot{};
        return {};
    }
    return h;
}

kel_emf_handle kel_emf_writer::create_brush_indirect(const kel_emf_log_brush& brush) {
    if (!ready()) return {};
    if (brush.style != kel_emf_brush_style::solid && brush.style != kel_emf_brush_style::null &&
        brush.style != kel_emf_brush_style::hatched)
        return {};
    // The hatch number is checked for hatched brushes only; for the other styles it is written as
    // given.
    if (brush.style == kel_emf_brush_style::hatched &&
        static_cast<std::uint32_t>(brush.hatch) > static_cast<std::uint32_t>(kel_emf_hatch_style::diagcross))
        return {};
    kel_emf_handle h = add_object(object_kind::brush, 0, nullptr);
    if (!h) return {};
    record r(kel_emr::create_brush_indirect);
    r.u32(h.value);
    r.u32(static_cast<std::uint32_t>(brush.style));
    r.u32(brush.color & 0x00FFFFFFu);
    r.u32(static_cast<std::uint32_t>(brush.hatch));
    if (!emit(r)) {
        slots_[h.value] = slot{};
        return {};
    }
    return h;
}

kel_emf_handle kel_emf_writer::ext_create_font_indirect_w(const kel_emf_log_font& font) {
    if (!ready()) return {};
    // The shortened copy is both stored and written, so measuring uses the same face name that a
    // reader finds in the file.
    kel_emf_log_font kept = font;
    if (kept.face_name.size() > kel_emf_font::face_name_units - 1)
        kept.face_name.resize(kel_emf_font::face_name_units - 1);
    kel_emf_handle h = add_object(object_kind::font, 0, &kept);
    if (!h) return {};
    record r(kel_emr::ext_create_font_indirect_w);
    r.u32(h.value);
    // The font structure starts at byte 12, after type, size and handle. Its numbers, flags and
    // face name take 20 + 8 + 64 = 92 bytes, which leaves 228 zero bytes to reach 320.
    const std::size_t start = r.size();
    r.i32(kept.height);
    r.i32(kept.width);
    r.i32(kept.escapement);
    r.i32(kept.orientation);
    r.i32(kept.weight);
    r.u8(kept.italic);
    r.u8(kept.underline);
    r.u8(kept.strike_out);
    r.u8(kept.charset);
    r.u8(kept.out_precision);
    r.u8(kept.clip_precision);
    r.u8(kept.quality);
    r.u8(kept.pitch_and_family);
    // Names have been cut to 31 units, so at least the last of the 32 places is 0 and ends the
    // name.
    for (std::size_t i = 0; i < kel_emf_font::face_name_units; ++i)
        r.u16(i < kept.face_name.size() ? static_cast<std::uint16_t>(kept.face_name[i]) : 0);
    // The rest of the extended form: full name, style, version, style size,
    // match, reserved, vendor, culture, classification and padding, all
    // unknown here and so zero.
    r.zeros(start + kel_emf_size::log_font_panose - r.size());
    if (!emit(r)) {
        slots_[h.value] = slot{};
        return {};
    }
    return h;
}

// Makes an object current for its kind and returns the one it replaces, so the caller can restore
// it. An empty handle means that nothing was selected.
kel_emf_handle kel_emf_writer::select_object(kel_emf_handle object) {
    if (!ready()) return {};
    const object_kind kind = kind_of(object);
    // The kind alone decides which selection changes: choosing a brush leaves the pen and the font
    // alone.
    kel_emf_handle* current = kind == object_kind::pen     ? &pen_
                              : kind == object_kind::brush ? &brush_
                              : kind == object_kind::font  ? &font_
                                                           : nullptr;
    if (!current) return {};
    record r(kel_emr::select_object);
    r.u32(object.value);
    if (!emit(r)) return {};
    const kel_emf_handle previous = *current;
    *current = object;
    return previous;
}

// Refuses stock objects, handles that name nothing and objects still selected: stroke_margin and
// selected_font look up the selected entries, and a cleared one could be reused for something
// else.
bool kel_emf_writer::delete_object(kel_emf_handle object) {
    if (!ready() || object.is_stock() || kind_of(object) == object_kind::free) return false;
    if (object == pen_ || object == brush_ || object == font_) return false;
    record r(kel_emr::delete_object);
    r.u32(object.value);
    if (!emit(r)) return false;
    slots_[object.value] = slot{};
    return true;
}

// How far a line reaches beyond its points. Width 5 gives 3, width 1 gives 1 and width 0 gives 0;
// stock pens count as 0.
std::int32_t kel_emf_writer::stroke_margin() const {
    if (pen_.is_stock() || kind_of(pen_) != object_kind::pen) return 0;
    // Half the width, rounded up, of a width that may be the 32-bit maximum.
    return static_cast<std::int32_t>((std::int64_t{slots_[pen_.value].pen_width} + 1) / 2);
}

// Null for a stock font, which measure then handles with its default cell height. The pointer
// leads into the object table, so it must not be kept across calls that create or delete objects.
const kel_emf_log_font* kel_emf_writer::selected_font() const {
    if (font_.is_stock() || kind_of(font_) != object_kind::font) return nullptr;
    return &slots_[font_.value].font;
}

// ------------------------------------------------------------------ drawing

bool kel_emf_writer::draw_points(kel_emr type, std::span<const kel_emf_point> points) {
    if (!ready() || points.size() < 2 || points.size() > (max_file_size - 28) / 8) return false;
    // Starts from the first point rather than from zero, which would pull the origin into the box.
    kel_emf_rect box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const kel_emf_point& p : points) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    record r(type);
    r.bytes.reserve(28 + 8 * points.size());
    r.rect(box);
    r.u32(static_cast<std::uint32_t>(points.size()));
    for (const kel_emf_point& p : points) r.point(p);
    if (!emit(r)) return false;
    add_bounds(box, stroke_margin());
    return true;
}

bool kel_emf_writer::polygon(std::span<const kel_emf_point> points) { return draw_points(kel_emr::polygon, points); }

bool kel_emf_writer::polyline(std::span<const kel_emf_point> points) { return draw_points(kel_emr::polyline, points); }

// Writes several polygons as one record, so that the fill mode applies to them together. The
// counts must add up to exactly the number of points, or a reader would split them wrongly. With
// counts 3 and 4 the record takes 32 + 8 + 56 = 96 bytes.
bool kel_emf_writer::poly_polygon(std::span<const kel_emf_point> points, std::span<const std::uint32_t> counts) {
    if (!ready() || counts.empty() || points.empty()) return false;
    // Summed in 64 bits so that large counts cannot wrap to a matching total.
    std::uint64_t total = 0;
    for (std::uint32_t c : counts) {
        if (c < 2) return false;
        total += c;
    }
    if (total != points.size() || 32 + 4 * counts.size() + 8 * total > max_file_size) return false;
    kel_emf_rect box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const kel_emf_point& p : points) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    record r(kel_emr::poly_polygon);
    r.rect(box);
    r.u32(static_cast<std::uint32_t>(counts.size()));
    r.u32(static_cast<std::uint32_t>(total));
    for (std::uint32_t c : counts) r.u32(c);
    for (const kel_emf_point& p : points) r.point(p);
    if (!emit(r)) return false;
    add_bounds(box, stroke_margin());
    return true;
}

bool kel_emf_writer::move_to_ex(std::int32_t x, std::int32_t y) {
    record r(kel_emr::move_to_ex);
    r.point({x, y});
    if (!emit(r)) return false;
    // Moving marks nothing, so the bounds stay; line_to uses this point as the start of its
    // segment.
    position_ = {x, y};
    return true;
}

bool kel_emf_writer::line_to(std::int32_t x, std::int32_t y) {
    record r(kel_emr::line_to);
    r.point({x, y});
    if (!emit(r)) return false;
    // Must come before the position changes, because the box runs from the old point to the new
    // one.
    add_bounds({position_.x, position_.y, x, y}, stroke_margin());
    position_ = {x, y};
    return true;
}

// Shared by ellipse, arc and pie; an ellipse has no start and end points. The bounds grow by the
// whole box even when an arc covers only part of it, so they may be larger than the drawing but
// not smaller.
bool kel_emf_writer::draw_box(kel_emr type, const kel_emf_rect& box, const kel_emf_point* start,
                              const kel_emf_point* end) {
    if (!ready()) return false;
    record r(type);
    r.rect(box);
    if (start) r.point(*start);
    if (end) r.point(*end);
    if (!emit(r)) return false;
    add_bounds(box, stroke_margin());
    return true;
}

bool kel_emf_writer::ellipse(const kel_emf_rect& box) { return draw_box(kel_emr::ellipse, box, nullptr, nullptr); }

bool kel_emf_writer::arc(const kel_emf_rect& box, kel_emf_point start, kel_emf_point end) {
    return draw_box(kel_emr::arc, box, &start, &end);
}

bool kel_emf_writer::pie(const kel_emf_rect& box, kel_emf_point start, kel_emf_point end) {
    return draw_box(kel_emr::pie, box, &start, &end);
}

// ------------------------------------------------------------------ clipping

bool kel_emf_writer::begin_path() {
    record r(kel_emr::begin_path);
    if (!emit(r)) return false;
    // From here to end_path, add_bounds gathers the figures into the path's box. A finished path
    // that was not used for clipping is dropped.
    in_path_ = true;
    path_ready_ = false;
    path_has_box_ = false;
    return true;
}

bool kel_emf_writer::end_path() {
    if (!in_path_) return false;
    record r(kel_emr::end_path);
    if (!emit(r)) return false;
    in_path_ = false;
    path_ready_ = true;
    return true;
}

// Combines the finished path with the clipping region. A path serves once: a second call needs a
// new begin_path and end_path. The region is followed only as a box that encloses it, which is
// enough for the bounds.
bool kel_emf_writer::select_clip_path(kel_emf_region_mode mode) {
    if (!path_ready_ || static_cast<std::uint32_t>(mode) < 1 || static_cast<std::uint32_t>(mode) > 5) return false;
    record r(kel_emr::select_clip_path);
    r.u32(static_cast<std::uint32_t>(mode));
    if (!emit(r)) return false;
    path_ready_ = false;
    // A box holding the new region, for the bounds of what is drawn in it.
    const device_box nothing{1, 1, 0, 0};
    // A path without figures clips everything away; its inverted box makes every later
    // intersection empty.
    const device_box path = path_has_box_ ? path_box_ : nothing;
    switch (mode) {
        case kel_emf_region_mode::copy:
            clip_box_ = path;
            clipped_ = true;
            break;
        case kel_emf_region_mode::and_:
            // Sides 0 to 100 clipped by a path from 60 to 150 leave 60 to 100. Without earlier
            // clipping, the path alone is the limit.
            clip_box_ = clipped_
                            ? device_box{std::max(clip_box_.left, path.left), std::max(clip_box_.top, path.top),
                                         std::min(clip_box_.right, path.right), std::min(clip_box_.bottom, path.bottom)}
                            : path;
            clipped_ = true;
            break;
        case kel_emf_region_mode::or_:
        case kel_emf_region_mode::xor_:
            // The union of both: unlimited when there was no clipping.
            if (clipped_ && path_has_box_)
                clip_box_ = {std::min(clip_box_.left, path.left), std::min(clip_box_.top, path.top),
                             std::max(clip_box_.right, path.right), std::max(clip_box_.bottom, path.bottom)};
            break;
        // Taking a path away cannot enlarge the region, so the old box still encloses it.
        case kel_emf_region_mode::diff:
            break;  // only ever smaller
    }
    return true;
}

// Lifts the clipping: the copy mode with no region data restores the unlimited region. Other modes
// need a region and are refused.
bool kel_emf_writer::ext_select_clip_rgn_none(kel_emf_region_mode mode) {
    if (mode != kel_emf_region_mode::copy) return false;
    record r(kel_emr::ext_select_clip_rgn);
    r.u32(0);  // no region data
    r.u32(static_cast<std::uint32_t>(mode));
    if (!emit(r)) return false;
    clipped_ = false;
    return true;
}

// ------------------------------------------------------------------ text

std::u16string kel_emf_writer::to_utf16(const kel_string* text) {
    std::u16string out;
    if (!text) return out;
    kel_string copy;
    if (!copy.assign(text)) return out;
    for (char32_t cp : decode_utf8(copy.get_utf8())) {
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

// Returns the width in x and the cell height in y, for unturned text: the font's escapement plays
// no part here.
kel_emf_point kel_emf_writer::get_text_extent(std::u16string_view text) const {
    const text_measure m = measure(selected_font(), text);
    return {m.width, round32(m.ascent + m.descent)};
}

kel_emf_point kel_emf_writer::get_text_extent(const kel_string* text) const { return get_text_extent(to_utf16(text)); }

bool kel_emf_writer::ext_text_out_w(std::int32_t x, std::int32_t y, const kel_string* text) {
    return ext_text_out_w(x, y, to_utf16(text));
}

// Writes the text with explicit advances, so that its length does not depend on the fonts a reader
// has, and works out the turned box for the bounds.
bool kel_emf_writer::ext_text_out_w(std::int32_t x, std::int32_t y, std::u16string_view text) {
    // The limit keeps the record's offsets within 32 bits: at six bytes a unit, the string and
    // advances stay near 1.6 billion bytes.
    if (!ready() || text.size() > 0x10000000) return false;
    const kel_emf_log_font* font = selected_font();
    const text_measure m = measure(font, text);

    // The text's cell around the reference point, turned by the
    // escapement (counter-clockwise on the page, whose y points down).
    double x0 = 0.0;
    // The centre value 6 contains the bit of right, 2, so it must be compared in full and tested
    // first. Baseline, 24, contains bottom, 8, in the same way below.
    if ((text_align_ & kel_emf_text_align::center) == kel_emf_text_align::center)
        x0 = -m.width / 2.0;
    else if (text_align_ & kel_emf_text_align::right)
        x0 = -m.width;
    double y0, y1;
    if ((text_align_ & kel_emf_text_align::baseline) == kel_emf_text_align::baseline) {
        y0 = -m.ascent;
        y1 = m.descent;
    } else if (text_align_ & kel_emf_text_align::bottom) {
        y0 = -(m.ascent + m.descent);
        y1 = 0.0;
    } else {
        y0 = 0.0;
        y1 = m.ascent + m.descent;
    }
    // The escapement is in tenths of a degree: 900 is a quarter turn.
    const double angle = (font ? font->escapement : 0) / 10.0 * pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    double lx = 0, ly = 0, hx = 0, hy = 0;
    bool first = true;
    for (double cx : {x0, x0 + m.width}) {
        for (double cy : {y0, y1}) {
            // At a quarter turn c is 0 and s is 1, so the corner (100, 0) lands at (x, y - 100):
            // the text runs up the page.
            const double px = x + cx * c + cy * s;
            const double py = y - cx * s + cy * c;
            if (first) {
                lx = hx = px;
                ly = hy = py;
                first = false;
            }
            lx = std::min(lx, px);
            hx = std::max(hx, px);
            ly = std::min(ly, py);
            hy = std::max(hy, py);
        }
    }
    // Rounded outwards, so that a fraction of a unit at an edge stays inside the box.
    const kel_emf_rect box{round32(std::floor(lx)), round32(std::floor(ly)), round32(std::ceil(hx)),
                           round32(std::ceil(hy))};

    const std::uint32_t chars = static_cast<std::uint32_t>(text.size());
    const std::uint32_t off_string = kel_emf_size::ext_text_out_w;
    // The advances must start on a multiple of four. Three characters take 6 bytes, padded to 8,
    // so they start at 76 + 8 = 84.
    const std::uint32_t off_dx = off_string + pad4(2ull * chars);
    record r(kel_emr::ext_text_out_w);
    r.bytes.reserve(off_dx + 4ull * chars);
    r.rect(box);
    r.u32(static_cast<std::uint32_t>(kel_emf_graphics_mode::compatible));
    // Page units to hundredths of a millimetre on the reference device.
    r.f32(static_cast<float>(100.0 * reference_width_mm / reference_width_px));
    r.f32(static_cast<float>(100.0 * reference_height_mm / reference_height_px));
    r.point({x, y});
    r.u32(chars);
    r.u32(off_string);
    r.u32(0);  // options: no clipping or opaque rectangle
    r.rect({0, 0, -1, -1});
    r.u32(off_dx);
    for (char16_t unit : text) r.u16(static_cast<std::uint16_t>(unit));
    r.pad();
    // Exactly one advance per unit, as measure sized dx to the text; a reader expects as many as
    // the character count above.
    for (std::int32_t d : m.dx) r.i32(d);
    if (!emit(r)) return false;
    // An empty text still gets its record but leaves no mark, so the reference point must not
    // enter the bounds.
    if (chars > 0) add_bounds(box, 0);
    return true;
}

// ------------------------------------------------------------------ pictures

bool kel_emf_writer::alpha_blend(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                                 const kel_emf_dib& bitmap, kel_emf_blend_function blend) {
    // The target size must be positive, so pictures cannot be mirrored by a negative width or
    // height.
    if (!ready() || cx <= 0 || cy <= 0 || bitmap.width == 0 || bitmap.height == 0) return false;
    const std::uint64_t bits = std::uint64_t{bitmap.width} * bitmap.height * 4;
    // The record declares its data size from width and height, so the buffer must hold exactly
    // that much.
    if (bitmap.pixels.size() != bits) return false;
    const std::uint32_t off_bmi = kel_emf_size::alpha_blend;
    const std::uint32_t off_bits = off_bmi + kel_emf_size::bitmap_info_header;
    if (off_bits + bits > max_file_size) return false;
    // The right and bottom edges are inclusive: x 10 with width 5 ends at 14.
    const kel_emf_rect box{x, y, clamp32(std::int64_t{x} + cx - 1), clamp32(std::int64_t{y} + cy - 1)};
    record r(kel_emr::alpha_blend);
    r.bytes.reserve(static_cast<std::size_t>(off_bits + bits));
    r.rect(box);
    r.i32(x);
    r.i32(y);
    r.i32(cx);
    r.i32(cy);
    r.u8(blend.operation);
    r.u8(blend.flags);
    r.u8(blend.constant_alpha);
    r.u8(blend.alpha_format);
    r.i32(0);  // source origin
    r.i32(0);
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) r.f32(f);  // source transform: identity
    r.u32(0);                                                       // source background colour
    r.u32(0);                                                       // colours are RGB values
    r.u32(off_bmi);
    r.u32(kel_emf_size::bitmap_info_header);
    r.u32(off_bits);
    r.u32(static_cast<std::uint32_t>(bits));
    // The source is the whole bitmap, which a reader stretches to the target size cx by cy. The
    // size limit above keeps both sides well within a signed number.
    r.i32(static_cast<std::int32_t>(bitmap.width));
    r.i32(static_cast<std::int32_t>(bitmap.height));
    // Bitmap header: a positive height stores the rows bottom-up.
    r.u32(kel_emf_size::bitmap_info_header);
    r.i32(static_cast<std::int32_t>(bitmap.width));
    r.i32(static_cast<std::int32_t>(bitmap.height));
    r.u16(1);   // planes
    r.u16(32);  // bits per pixel
    r.u32(0);   // uncompressed RGB
    r.u32(static_cast<std::uint32_t>(bits));
    r.i32(0);  // no resolution
    r.i32(0);
    r.u32(0);  // no colour table
    r.u32(0);
    // Copied as they stand: kel_emf_dib already keeps its rows bottom-up and its colours
    // multiplied by alpha.
    r.append(bitmap.pixels.data(), bitmap.pixels.size());
    if (!emit(r)) return false;
    // No pen is involved, so the box gets no margin.
    add_bounds(box, 0);
    return true;
}
