// A small writer of Flash movies: uncompressed "FWS" files of version 7.
//
// Units are pixels given as doubles; the writer turns them into twips
// (20 to the pixel). The y axis points down, as in every SWF movie.
//
// The objects refer to each other by plain pointers, and none owns
// another: a movie refers to the characters placed in it, a shape to the
// bitmaps of its fills, a text field to its font. Whoever creates them
// (the SWF drawing device) keeps every one alive until the movie has been
// written, then deletes them in any order; destructors touch nothing but
// their own object. Fills and display items are handles: deleting one
// early loses nothing. An action is copied when it is added to a frame.
//
// Character identifiers are given when the movie is written, one per
// character reached from the movie, in the order of first use; they are
// 16-bit, and a movie that would need more, a depth, frame count or
// string too large for its field, or a sprite that holds itself is
// refused as a whole: nothing is written and the result is false (0
// bytes), never a damaged movie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class kel_swf_encoder;
class kel_swf_timeline;
class kel_swf_shape;
class kel_swf_bitmap;

// Root of every writer object: deleting through it runs the object's own
// destructor.
class kel_swf_object {
public:
    kel_swf_object() = default;
    kel_swf_object(const kel_swf_object&) = delete;
    kel_swf_object& operator=(const kel_swf_object&) = delete;
    virtual ~kel_swf_object() = default;
};

struct kel_swf_rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Anything with a character identifier: shapes, sprites, bitmaps, fonts
// and text fields.
class kel_swf_character : public kel_swf_object {
protected:
    friend class kel_swf_encoder;
    // The characters that must be defined before this one.
    virtual void dependencies(std::vector<const kel_swf_character*>& out) const;
    // Writes the definition tag under the given identifier.
    virtual bool define(kel_swf_encoder& encoder, std::uint16_t id) const = 0;
};

// A 2 x 2 transform with translation, in pixels for the translation.
struct kel_swf_matrix {
    double scale_x = 1.0, scale_y = 1.0;
    double rotate_skew0 = 0.0, rotate_skew1 = 0.0;
    double translate_x = 0.0, translate_y = 0.0;
};

// The handle of one placement of a character in a movie's or sprite's
// frame. The settings are written with the placement.
class kel_swf_display_item : public kel_swf_object {
public:
    kel_swf_display_item(kel_swf_timeline* timeline, std::uint32_t index) : timeline_(timeline), index_(index) {}

    // Depth in the display list (1..65535). Items get 1, 2, 3 ... in the
    // order they are added to their movie or sprite unless set.
    void set_depth(std::uint32_t depth);
    // Makes the item a mask of the items at depths above its own up to
    // and including `level` (the clip depth).
    void set_mask_level(std::uint32_t level);
    // Puts the item's origin at (x, y).
    void move_to(double x, double y);
    // Multiplies the item's scale.
    void scale(double x_factor, double y_factor);
    // Sets the item's scale.
    void scale_to(double x_scale, double y_scale);

private:
    kel_swf_timeline* timeline_;
    std::uint32_t index_;
};

// A frame script made of pushes and variable settings, the subset of
// ActionScript that the drawing writes: statements `name = value;` with a
// number or a double-quoted string as value.
class kel_swf_action : public kel_swf_object {
public:
    kel_swf_action() = default;
    // Compiles the script (UTF-8); compiled() tells whether it could.
    explicit kel_swf_action(std::string_view script);

    // Appends the statements of the script. On a syntax error the action
    // is left as it was and false is returned.
    [[nodiscard]] bool compile(std::string_view script);
    bool compiled() const { return compiled_; }

    void push_string(std::string_view text);
    void push_number(double value);
    // Pops a value and a name and sets the variable of that name.
    void set_variable();
    void set_variable(std::string_view name, std::string_view value);
    void set_variable(std::string_view name, double value);

    // The text as it must stand between double quotes in a script so that
    // compile() gives back exactly the text: backslash, quote and control
    // characters are escaped; NUL bytes, which no SWF string can hold, are
    // dropped.
    static std::string escape(std::string_view text);

    // The action records, without the closing end action.
    const std::vector<std::uint8_t>& records() const { return records_; }
    // False once a push was too long for an action record.
    bool encodable() const { return encodable_; }

private:
    std::vector<std::uint8_t> records_;
    bool compiled_ = true;
    bool encodable_ = true;
};

// What a movie and a sprite share: frames holding placements and actions.
class kel_swf_timeline {
public:
    kel_swf_timeline() = default;
    kel_swf_timeline(const kel_swf_timeline&) = delete;
    kel_swf_timeline& operator=(const kel_swf_timeline&) = delete;

    struct placement {
        const kel_swf_character* character = nullptr;
        std::uint32_t depth = 0;
        std::uint32_t clip_depth = 0;  // 0: not a mask
        kel_swf_matrix matrix;
        bool has_matrix = false;
    };
    struct entry {
        std::uint32_t frame;
        bool is_action;
        std::uint32_t index;  // into placements_ or actions_
    };

    // Places the character in the current frame. The caller owns the
    // returned handle (null when memory ran out).
    [[nodiscard]] kel_swf_display_item* add_character(kel_swf_character& character);
    // Copies the action into the current frame.
    void add_action(const kel_swf_action& action);
    // Closes the current frame.
    void next_frame() { ++current_frame_; }

    // Frames written: the closed ones, plus the current one when it holds
    // anything or nothing was closed.
    std::uint32_t frames_to_write() const;

    std::vector<placement> placements_;
    std::vector<std::vector<std::uint8_t>> actions_;
    std::vector<bool> action_encodable_;
    std::vector<entry> entries_;
    std::uint32_t current_frame_ = 0;
    std::uint32_t next_depth_ = 1;
    bool failed_ = false;  // memory ran out while adding
};

// A fill style of one shape; handed to set_left_fill / set_right_fill.
class kel_swf_fill : public kel_swf_object {
public:
    kel_swf_fill(const kel_swf_shape* shape, std::uint32_t index) : shape_(shape), index_(index) {}
    const kel_swf_shape* shape() const { return shape_; }
    std::uint32_t index() const { return index_; }  // 1-based in its shape

private:
    const kel_swf_shape* shape_;
    std::uint32_t index_;
};

// Bitmap fill kinds.
enum : std::uint8_t {
    kel_swf_fill_tiled_bitmap = 0x40,
    kel_swf_fill_clipped_bitmap = 0x41,
    kel_swf_fill_tiled_bitmap_hard = 0x42,
    kel_swf_fill_clipped_bitmap_hard = 0x43,
};

// A shape drawn with a pen: DefineShape3 with RGBA colours.
class kel_swf_shape : public kel_swf_character {
public:
    kel_swf_shape() = default;
    // A rectangle of the bitmap's size filled with the bitmap, one bitmap
    // pixel to the pixel. `fill_type` is one of the bitmap fill kinds.
    [[nodiscard]] static kel_swf_shape* from_bitmap(const kel_swf_bitmap& bitmap,
                                                    std::uint8_t fill_type = kel_swf_fill_clipped_bitmap);

    // The line of the edges drawn from now on: width in whole pixels (0 is
    // the thinnest line the player draws) and colour.
    void set_line(std::uint16_t width, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    // No line for the edges drawn from now on.
    void clear_line();
    // New fill styles; the caller owns the returned handle (null when
    // memory ran out).
    [[nodiscard]] kel_swf_fill* add_solid_fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    [[nodiscard]] kel_swf_fill* add_bitmap_fill(const kel_swf_bitmap& bitmap,
                                                std::uint8_t fill_type = kel_swf_fill_clipped_bitmap);
    // The fill on the left or right of the edges drawn from now on (null:
    // none). A fill of another shape is ignored.
    void set_left_fill(const kel_swf_fill* fill);
    void set_right_fill(const kel_swf_fill* fill);

    void move_pen_to(double x, double y);
    void draw_line_to(double x, double y);
    // A quadratic curve through the control point to the anchor point.
    void draw_curve_to(double control_x, double control_y, double anchor_x, double anchor_y);
    // An arc of the circle of radius r around the pen, from the start to
    // the end angle, in degrees clockwise from the top (a full circle from
    // 0 to 360). The pen first moves to the arc's start and ends at its
    // end. An end angle below the start angle goes on past 360.
    void draw_arc(double r, double start_degrees, double end_degrees);

    struct fill_style {
        std::uint8_t type = 0;  // 0 solid, else a bitmap fill kind
        kel_swf_rgba color;
        const kel_swf_bitmap* bitmap = nullptr;
        kel_swf_matrix matrix;  // bitmap fills: bitmap pixels to shape pixels
    };
    struct line_style {
        std::uint16_t width = 0;  // twips
        kel_swf_rgba color;
    };
    struct record {
        enum kind_t : std::uint8_t { style, line, curve } kind = style;
        bool has_move = false, has_fill0 = false, has_fill1 = false, has_line = false;
        std::int32_t a = 0, b = 0, c = 0, d = 0;  // move target; or edge deltas
        std::uint32_t fill0 = 0, fill1 = 0, line_index = 0;
    };

    const std::vector<fill_style>& fill_styles() const { return fills_; }
    const std::vector<line_style>& line_styles() const { return lines_; }
    const std::vector<record>& records() const { return records_; }

protected:
    void dependencies(std::vector<const kel_swf_character*>& out) const override;
    bool define(kel_swf_encoder& encoder, std::uint16_t id) const override;

private:
    kel_swf_fill* add_fill(const fill_style& style);
    void push_record(const record& r);
    void flush_style(bool move);
    void before_edge();
    void straight_to(std::int64_t x, std::int64_t y);
    void curve_to(double cx, double cy, double ax, double ay, int depth);
    void extend(std::int64_t x, std::int64_t y);

    std::vector<fill_style> fills_;
    std::vector<line_style> lines_;
    std::vector<record> records_;
    std::int64_t pen_x_ = 0, pen_y_ = 0;  // twips
    std::uint32_t fill0_ = 0, fill1_ = 0, line_ = 0;
    bool fill0_changed_ = false, fill1_changed_ = false, line_changed_ = false;
    bool pen_moved_ = false;
    bool has_bounds_ = false;
    bool failed_ = false;  // memory ran out while drawing
    std::int64_t min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
};

// A lossless bitmap with alpha (DefineBitsLossless2), taken straight from
// pixels: rows of red, green, blue and alpha bytes, alpha 255 opaque and
// not multiplied into the colours. The pixels are compressed at once and
// need not outlive the bitmap.
class kel_swf_bitmap : public kel_swf_character {
public:
    // `stride` is the distance between rows in bytes (0: 4 × width).
    // Without pixels, with a size of 0 or above 65535 either way, or when
    // memory runs out, the bitmap holds no data.
    kel_swf_bitmap(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::size_t stride = 0);

    bool has_data() const { return !compressed_.empty(); }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

protected:
    bool define(kel_swf_encoder& encoder, std::uint16_t id) const override;

private:
    std::uint32_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> compressed_;
};

// A device font: a font the player finds by name on the viewer's machine
// (DefineFont2 without glyphs).
class kel_swf_font : public kel_swf_character {
public:
    // The name is UTF-8; one longer than 255 bytes is cut at a character
    // boundary.
    explicit kel_swf_font(std::string_view name);
    const std::string& name() const { return name_; }

protected:
    bool define(kel_swf_encoder& encoder, std::uint16_t id) const override;

private:
    std::string name_;
};

// A read-only, unselectable text field drawn in a device font
// (DefineEditText).
class kel_swf_text_field : public kel_swf_character {
public:
    void set_font(const kel_swf_font* font) { font_ = font; }
    // Font height in pixels.
    void set_height(double height) { height_ = height; }
    // Size of the field's box, whose top-left corner is its origin.
    void set_bounds(double width, double height) {
        width_ = width;
        box_height_ = height;
    }
    void set_color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { color_ = {r, g, b, a}; }
    // Appends UTF-8 text.
    void add_utf8_string(std::string_view text) { text_.append(text); }

    const std::string& text() const { return text_; }

protected:
    void dependencies(std::vector<const kel_swf_character*>& out) const override;
    bool define(kel_swf_encoder& encoder, std::uint16_t id) const override;

private:
    const kel_swf_font* font_ = nullptr;
    double height_ = 12.0;
    double width_ = 0.0, box_height_ = 0.0;
    kel_swf_rgba color_;
    std::string text_;
};

// A movie clip with its own frames (DefineSprite).
class kel_swf_sprite : public kel_swf_character {
public:
    kel_swf_display_item* add(kel_swf_character& character) { return timeline_.add_character(character); }
    void add(const kel_swf_action& action) { timeline_.add_action(action); }
    void next_frame() { timeline_.next_frame(); }

protected:
    void dependencies(std::vector<const kel_swf_character*>& out) const override;
    bool define(kel_swf_encoder& encoder, std::uint16_t id) const override;

private:
    kel_swf_timeline timeline_;
};

// The movie: header, background and main frames.
class kel_swf_movie : public kel_swf_object {
public:
    static constexpr std::uint8_t version = 7;

    // The stage size in pixels.
    void set_dimension(double width, double height) {
        width_ = width;
        height_ = height;
    }
    // Frames per second, 0 to 255.99.
    void set_rate(double rate) { rate_ = rate; }
    void set_background(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        background_ = {r, g, b, 255};
        has_background_ = true;
    }

    kel_swf_display_item* add(kel_swf_character& character) { return timeline_.add_character(character); }
    void add(const kel_swf_action& action) { timeline_.add_action(action); }
    void next_frame() { timeline_.next_frame(); }

    // The whole file in memory. False (and `out` empty) when the movie
    // cannot be written.
    [[nodiscard]] bool output(std::vector<std::uint8_t>& out) const;
    // Writes the file through a temporary file beside it, synced and then
    // renamed over the path (UTF-8). Returns the bytes written, 0 on any
    // failure, in which case a file already at the path is left untouched.
    [[nodiscard]] long save(const char* path) const;

private:
    double width_ = 0.0, height_ = 0.0;
    double rate_ = 12.0;
    kel_swf_rgba background_;
    bool has_background_ = false;
    kel_swf_timeline timeline_;
};
