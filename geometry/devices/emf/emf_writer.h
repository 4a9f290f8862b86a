// Writer of enhanced metafiles (EMF), the vector pictures office programs
// paste and place, together with the part of a drawing device's behaviour
// the vector objects rely on when they draw into one.
//
// Model. A writer records one metafile. Every drawing call appends one
// record, in logical coordinates: 32-bit integers, x right and y down, one
// logical unit per device pixel, the picture shifted by the window origin
// (the mapping mode is never changed, so the window extent is recorded for
// readers but scales nothing). Pens, brushes and fonts are created into the
// metafile's object table and named by handles; selecting one replaces the
// current object of its kind and returns the object it replaced, so that
// drawing code can put the previous one back before deleting its own.
// Stock objects (the null brush and pen, the black pen ...) need no
// creation. The writer starts, like any device, with the white brush, the
// black pen and the system font selected.
//
// File. open() starts a temporary file beside the target. close() writes
// the end record, completes the header (bounds of everything drawn, the
// frame in hundredths of a millimetre, the record count, the byte total
// and the size of the object table) and renames the file over the target.
// A writer destroyed without close(), or a close() that fails (disk full,
// file too large for the format), removes the temporary file and leaves
// the target as it was: a partial metafile is never left under the
// target's name.
//
// Failures. Calls that the format or a device would refuse (an unknown
// handle, deleting an object that is selected, a path operation outside a
// path, an empty polygon) write nothing and report false or a null handle;
// the file stays valid. A failed write is kept: every later call does
// nothing and close() returns false.
//
// Text. Strings are recorded as UTF-16 with the advance of every
// character, measured with FreeType on the face the font catalogue gives
// for the selected font; get_text_extent answers from the same measure.
//
// Threads. A writer is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/safe_write.h"
#include "geometry/devices/emf/emf_records.h"

class kel_string;

struct kel_emf_point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const kel_emf_point&, const kel_emf_point&) = default;
};

// A rectangle by its edges; drawing calls take the right and bottom edges
// as exclusive, bounds are inclusive.
struct kel_emf_rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const kel_emf_rect&, const kel_emf_rect&) = default;
};

// A colour as the format stores it: red | green << 8 | blue << 16.
constexpr std::uint32_t kel_emf_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
           static_cast<std::uint32_t>(blue) << 16;
}

// An object of the metafile: an index into its object table, or a stock
// object. The null handle names nothing and stands for a failure.
class kel_emf_handle {
public:
    constexpr kel_emf_handle() = default;
    constexpr explicit kel_emf_handle(std::uint32_t raw) : value(raw) {}
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool is_stock() const { return (value & kel_emf_stock_flag) != 0; }
    friend constexpr bool operator==(kel_emf_handle, kel_emf_handle) = default;

    std::uint32_t value = 0;
};

constexpr kel_emf_handle kel_emf_stock(kel_emf_stock_object object) {
    return kel_emf_handle(kel_emf_stock_flag | static_cast<std::uint32_t>(object));
}

struct kel_emf_log_brush {
    kel_emf_brush_style style = kel_emf_brush_style::solid;
    std::uint32_t color = 0;
    kel_emf_hatch_style hatch = kel_emf_hatch_style::horizontal;  // read for hatched brushes only
};

struct kel_emf_log_font {
    std::int32_t height = 0;      // > 0: cell height; < 0: em height; 0: a default size
    std::int32_t width = 0;       // 0: the face's own proportions
    std::int32_t escapement = 0;  // tenths of a degree, counter-clockwise
    std::int32_t orientation = 0;
    std::int32_t weight = kel_emf_font::weight_default;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strike_out = 0;
    std::uint8_t charset = kel_emf_font::default_charset;
    std::uint8_t out_precision = kel_emf_font::out_default_precis;
    std::uint8_t clip_precision = kel_emf_font::clip_default_precis;
    std::uint8_t quality = kel_emf_font::draft_quality;
    std::uint8_t pitch_and_family = kel_emf_font::default_pitch | kel_emf_font::ff_dontcare;
    std::u16string face_name;  // cut to 31 units when recorded
};

// A 32-bit device-independent bitmap as alpha blending takes it: rows
// bottom-up, four bytes per pixel in the order blue, green, red, alpha,
// the colour channels already multiplied by the alpha.
struct kel_emf_dib {
    // Sizes the pixels (all transparent black). False, and empty, for a
    // size of 0 or one the format cannot hold.
    [[nodiscard]] bool create(std::uint32_t width, std::uint32_t height);
    // The pixel at a column and a row counted from the top, from straight
    // (not premultiplied) channels; alpha 255 is opaque. Nothing outside.
    void set_pixel(std::uint32_t column, std::uint32_t row_from_top, std::uint8_t red, std::uint8_t green,
                   std::uint8_t blue, std::uint8_t alpha);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct kel_emf_blend_function {
    std::uint8_t operation = kel_emf_blend_values::src_over;
    std::uint8_t flags = 0;
    std::uint8_t constant_alpha = 255;
    std::uint8_t alpha_format = kel_emf_blend_values::src_alpha;
};

class kel_emf_writer {
public:
    kel_emf_writer();
    kel_emf_writer(const kel_emf_writer&) = delete;
    kel_emf_writer& operator=(const kel_emf_writer&) = delete;
    // Without close(), the temporary file is removed.
    ~kel_emf_writer();

    // Starts a metafile for the file named by its native (UTF-8) text and
    // writes a provisional header. False when the temporary file cannot be
    // made or the writer is already open.
    [[nodiscard]] bool open(const std::string& target);
    // Ends the metafile and puts it in place (see the file comment). True
    // only when the whole file is in place. The writer is closed after.
    [[nodiscard]] bool close();
    // Gives the metafile up: the target keeps its old contents.
    void abandon();
    bool is_open() const { return file_ != nullptr; }
    // A write failed; the metafile will not be put in place.
    bool failed() const { return failed_; }

    // ---- device state
    [[nodiscard]] bool set_bk_mode(kel_emf_bk_mode mode);
    // Devices start in the alternate mode; recording it makes every reader
    // apply it, whatever its own default.
    [[nodiscard]] bool set_poly_fill_mode(kel_emf_poly_fill_mode mode);
    [[nodiscard]] bool set_window_org_ex(std::int32_t x, std::int32_t y);
    [[nodiscard]] bool set_window_ext_ex(std::int32_t cx, std::int32_t cy);
    // The window (0, 0)-(width, height) with an invisible frame drawn over
    // it (hollow brush, null pen; both deleted after, the previous ones
    // selected again), so that the picture's bounds cover the whole
    // window whatever is drawn on it; and never more: what is drawn beyond
    // the window lies outside the picture (a page's metafile is the page).
    [[nodiscard]] bool frame_window(std::int32_t width, std::int32_t height);
    [[nodiscard]] bool set_text_align(std::uint32_t align);
    [[nodiscard]] bool set_text_color(std::uint32_t color);

    // ---- objects
    // A pen of one of the simple styles (solid, dash, dot, null) and a
    // width in logical units (0: one pixel whatever the scale).
    kel_emf_handle create_pen(std::uint32_t style, std::int32_t width, std::uint32_t color);
    // An extended pen: type (cosmetic or geometric), line style, end cap
    // and join in style; the brush gives its colour. A user style needs 1
    // to 16 lengths, other styles none.
    kel_emf_handle ext_create_pen(std::uint32_t style, std::uint32_t width, const kel_emf_log_brush& brush,
                                  std::span<const std::uint32_t> style_entries = {});
    kel_emf_handle create_brush_indirect(const kel_emf_log_brush& brush);
    kel_emf_handle ext_create_font_indirect_w(const kel_emf_log_font& font);
    // Makes the object current for its kind and returns the object it
    // replaces; the null handle (and no record) for an unknown handle.
    kel_emf_handle select_object(kel_emf_handle object);
    // False for stock objects, unknown handles and objects still selected;
    // a deleted object's table slot is given to the next created object.
    [[nodiscard]] bool delete_object(kel_emf_handle object);
    kel_emf_handle current_pen() const { return pen_; }
    kel_emf_handle current_brush() const { return brush_; }
    kel_emf_handle current_font() const { return font_; }

    // ---- drawing (false, nothing written, for empty point lists)
    [[nodiscard]] bool polygon(std::span<const kel_emf_point> points);
    [[nodiscard]] bool polyline(std::span<const kel_emf_point> points);
    // Several polygons filled as one shape; counts gives their sizes.
    [[nodiscard]] bool poly_polygon(std::span<const kel_emf_point> points, std::span<const std::uint32_t> counts);
    [[nodiscard]] bool move_to_ex(std::int32_t x, std::int32_t y);
    [[nodiscard]] bool line_to(std::int32_t x, std::int32_t y);
    [[nodiscard]] bool ellipse(const kel_emf_rect& box);
    // The part of the box's ellipse counter-clockwise from the ray towards
    // start to the ray towards end; the pie adds the two radii and fills.
    [[nodiscard]] bool arc(const kel_emf_rect& box, kel_emf_point start, kel_emf_point end);
    [[nodiscard]] bool pie(const kel_emf_rect& box, kel_emf_point start, kel_emf_point end);

    // ---- clipping: the shapes drawn between begin_path and end_path make
    // the path, select_clip_path turns it into the clipping region. What
    // is drawn under a clipping region counts in the bounds only within
    // the region's box.
    [[nodiscard]] bool begin_path();
    [[nodiscard]] bool end_path();
    [[nodiscard]] bool select_clip_path(kel_emf_region_mode mode);
    // Without a region only the copy mode is allowed: it removes the
    // clipping.
    [[nodiscard]] bool ext_select_clip_rgn_none(kel_emf_region_mode mode = kel_emf_region_mode::copy);

    // ---- text, at the reference point placed by the text alignment
    [[nodiscard]] bool ext_text_out_w(std::int32_t x, std::int32_t y, std::u16string_view text);
    // The text of a string in any charset, converted to UTF-16.
    [[nodiscard]] bool ext_text_out_w(std::int32_t x, std::int32_t y, const kel_string* text);
    // Width and height in logical units of the text in the selected font
    // (the advance of the whole text; the font's cell height).
    kel_emf_point get_text_extent(std::u16string_view text) const;
    kel_emf_point get_text_extent(const kel_string* text) const;

    // ---- pictures: the whole bitmap blended into the destination box
    [[nodiscard]] bool alpha_blend(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                                   const kel_emf_dib& bitmap, kel_emf_blend_function blend = {});

    // ---- what has been written so far (the end record and the header's
    // completion come with close)
    std::uint32_t record_count() const { return records_; }
    std::uint64_t byte_count() const { return bytes_; }
    std::uint32_t handle_count() const { return static_cast<std::uint32_t>(slots_.size()); }
    // Inclusive device bounds of everything drawn; right < left when
    // nothing has been drawn.
    kel_emf_rect bounds() const;

    // The reference device the frame is measured against: a screen of 96
    // pixels per inch.
    static constexpr std::int32_t reference_width_px = 1920;
    static constexpr std::int32_t reference_height_px = 1440;
    static constexpr std::int32_t reference_width_mm = 508;
    static constexpr std::int32_t reference_height_mm = 381;

    // UTF-16 of a string in any charset (surrogate pairs above U+FFFF).
    static std::u16string to_utf16(const kel_string* text);

private:
    enum class object_kind : std::uint8_t { free, pen, brush, font };
    struct slot {
        object_kind kind = object_kind::free;
        std::int32_t pen_width = 0;  // logical width of a pen, 0 for a null or cosmetic one
        kel_emf_log_font font;
    };
    class record;

    bool ready() const { return file_ && !failed_; }
    bool emit(record& r);
    kel_emf_handle add_object(object_kind kind, std::int32_t pen_width, const kel_emf_log_font* font);
    object_kind kind_of(kel_emf_handle object) const;
    std::int32_t stroke_margin() const;
    // Adds a logical rectangle, grown by the margin, to the device bounds,
    // cut to the box of the clipping region. While a path is being made
    // (paths draw nothing) the rectangle goes to the path's box instead.
    void add_bounds(kel_emf_rect logical, std::int32_t margin);
    bool write_header();
    bool draw_points(kel_emr type, std::span<const kel_emf_point> points);
    bool draw_box(kel_emr type, const kel_emf_rect& box, const kel_emf_point* start, const kel_emf_point* end);
    const kel_emf_log_font* selected_font() const;

    std::unique_ptr<kel_safe_file> file_;
    bool failed_ = false;
    std::uint32_t records_ = 0;
    std::uint64_t bytes_ = 0;
    std::vector<slot> slots_;  // slot 0 is reserved and never used
    kel_emf_handle pen_;
    kel_emf_handle brush_;
    kel_emf_handle font_;
    kel_emf_point window_org_;
    kel_emf_point position_;
    std::uint32_t text_align_ = 0;
    bool in_path_ = false;
    bool path_ready_ = false;
    bool drawn_ = false;
    std::int64_t min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
    // Inclusive device boxes: of the path being made, and of the clipping
    // region (an empty one has left > right).
    struct device_box {
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    };
    device_box path_box_;
    bool path_has_box_ = false;
    device_box clip_box_;
    bool clipped_ = false;
    device_box frame_box_;
    bool framed_ = false;
};
