// Screen pixels drawn without the toolkit: an image of opaque RGB pixels
// covering a rectangle of device units (kel_screen_image), and the screen
// device drawing on it (kel_cairo_image_device) through cairo, exactly as
// kel_wx_screen_device draws on a memory bitmap of the toolkit under GTK 3:
// same paths, half-unit offset of odd-width pens, pen widths (0 is 1),
// caps, joins, dash lengths, odd-even filling, rectangle and ellipse
// geometry, polygon clipping, smoothing. For the same calls both give the
// same pixels, bit for bit. (Cairo shades a stroke's edge pixels a step
// apart under another clip or on an image of another size: a part of a
// picture equals the whole one's only when drawn on an image of the whole
// area under the same clip, its objects culled to the part.)
//
// Threads. Neither touches the toolkit: each image and its device may be
// used on any one thread at a time, several images on several threads at
// once (cairo image surfaces are independent). Copying an image into a
// bitmap of the toolkit (copy_to) is for the GUI thread.
//
// Text and pictures are not drawn here (the faces and the picture scaling
// are the toolkit's): such a call draws nothing and leaves missed() true,
// so that the caller draws that area through the toolkit instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "geometry/devices/screen_device.h"
#include "geometry/screen/cairo_calls.h"

// A rectangle of device units.
struct kel_screen_rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

class wxBitmap;
class kel_figure_coverage_cache;
struct kel_figure_coverage;
class wxImage;
class wxMemoryDC;
struct _cairo_surface;
struct _cairo;
struct _cairo_pattern;

// Memory for the pixels of an image of width x height and for its image
// of shares: pages of 0 the system gives one by one as they are first
// written, kept until the memory ends. Images drawn on it one after the
// other (through any copy of the library) find the rows the earlier ones
// wrote where they left them: a part of a picture drawn again and again at
// about the same rows takes the memory of those rows only. ok() false when
// no memory could be mapped.
class kel_screen_memory {
public:
    kel_screen_memory(std::int32_t width, std::int32_t height);
    ~kel_screen_memory();
    kel_screen_memory(const kel_screen_memory&) = delete;
    kel_screen_memory& operator=(const kel_screen_memory&) = delete;

    [[nodiscard]] bool ok() const { return pixels_ != nullptr && shares_ != nullptr; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

private:
    friend class kel_screen_image;
    std::int32_t width_, height_;
    int pixel_stride_ = 0, share_stride_ = 0;
    unsigned char* pixels_ = nullptr;
    unsigned char* shares_ = nullptr;
};

class kel_screen_image {
public:
    // The pixels of the device rectangle (x, y, width, height), drawn
    // through the calls given (borrowed: the tables live as long as the
    // program). An empty rectangle, or no memory, gives an image without
    // pixels (ok() false).
    kel_screen_image(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const kel_cairo_calls& calls = kel_cairo_linked_calls());
    // An image at the device origin of the memory's size drawn on the
    // memory (borrowed: it outlives the image, and no other image drawn on
    // it lives at the same time), its pixels as earlier images left them.
    // Without memory (ok() false) the image has no pixels.
    kel_screen_image(kel_screen_memory& memory, const kel_cairo_calls& calls);
    ~kel_screen_image();
    kel_screen_image(const kel_screen_image&) = delete;
    kel_screen_image& operator=(const kel_screen_image&) = delete;

    [[nodiscard]] bool ok() const { return surface_ != nullptr; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // Red, green, blue of each pixel, row after row.
    std::vector<std::uint8_t> rgb() const;
    // The pixels as a toolkit image. GUI thread.
    wxImage to_image() const;
    // Puts the pixels of the part (device units) into the bitmap at their
    // device place, unchanged. False when the bitmap cannot be drawn on
    // through cairo (nothing copied). GUI thread.
    [[nodiscard]] bool copy_to(wxBitmap& bitmap, const kel_screen_rect& part) const;
    // Puts the pixels of the part (device units, within both images) of
    // another image of the same rectangle in place of this one's,
    // unchanged. Threads may copy parts without common rows at once, while
    // nothing draws on this image; copy_to shows them.
    void copy_part_from(const kel_screen_image& from, const kel_screen_rect& part);

    _cairo_surface* surface() const { return surface_; }
    // An image of one byte per pixel of the same rectangle, all 0, made on
    // the first call (null without pixels or memory): the devices drawing
    // on this image draw the shares of pixels figures cover on it
    // (kel_figure_coverage), and leave it all 0.
    _cairo_surface* shares_surface();
    // The calls of the library the surface belongs to.
    const kel_cairo_calls& calls() const { return *calls_; }

private:
    friend class kel_bitmap_pixels;
    // The pixels of an image surface of opaque pixels of the linked
    // library, at the device origin (a reference is taken).
    explicit kel_screen_image(_cairo_surface* shared);

    const kel_cairo_calls* calls_;
    std::int32_t x_, y_, width_, height_;
    _cairo_surface* surface_ = nullptr;
    _cairo_surface* shares_ = nullptr;
    // The memory drawn on (borrowed); null for pixels cairo keeps.
    kel_screen_memory* memory_ = nullptr;
};

// The pixels of a toolkit bitmap as an image (image()), which threads may
// write parts of straight (kel_screen_image::copy_part_from) while this
// lives: the bitmap is selected in a memory context of the toolkit all
// that time, and what was written is told to cairo at the end. image() is
// null when the bitmap is not drawn on through a cairo image surface of
// opaque pixels at the origin (copy_to then). Made and ended on the GUI
// thread.
class kel_bitmap_pixels {
public:
    explicit kel_bitmap_pixels(wxBitmap& bitmap);
    ~kel_bitmap_pixels();
    kel_bitmap_pixels(const kel_bitmap_pixels&) = delete;
    kel_bitmap_pixels& operator=(const kel_bitmap_pixels&) = delete;

    kel_screen_image* image() const { return image_.get(); }

private:
    std::unique_ptr<wxMemoryDC> memory_;
    std::unique_ptr<kel_screen_image> image_;
};

// Which polygons a device with a store of figures looks for there and
// keeps: those met in an earlier drawing (met_before), every one (a
// drawing that is known to come again), or only those drawn while the
// figures are said to be shared (set_figures_shared), each kept at once:
// the other part of the painting that draws it finds it.
enum class kel_figure_keeping : std::uint8_t { met_before, every, shared };

class kel_cairo_image_device : public kel_screen_device {
public:
    // Draws on the image, borrowed, which outlives the device. With a
    // store of figures (borrowed, outliving the device), a polygon under a
    // clip of no more than a rectangle that `keeping` names takes its
    // shares of pixels from the store, or puts them there (same pixels).
    explicit kel_cairo_image_device(kel_screen_image& image, kel_figure_coverage_cache* figures = nullptr,
                                    kel_figure_keeping keeping = kel_figure_keeping::met_before);
    ~kel_cairo_image_device() override;
    kel_cairo_image_device(const kel_cairo_image_device&) = delete;
    kel_cairo_image_device& operator=(const kel_cairo_image_device&) = delete;

    void set_pen(const kel_screen_pen& pen) override;
    void set_brush(const kel_screen_brush& brush) override;
    kel_logical_function get_logical_function() const override { return function_; }
    // Cairo cannot invert: everything paints as it is.
    void set_logical_function(kel_logical_function function) override { function_ = function; }
    void set_clipping_polygon(std::span<const kel_screen_point> points) override;
    void set_clipping_rings(std::span<const std::span<const kel_screen_point>> rings) override;
    void destroy_clipping_region() override;
    void draw_polygon(std::span<const kel_screen_point> points) override;
    void draw_rings(std::span<const std::span<const kel_screen_point>> rings) override;
    void draw_lines(std::span<const kel_screen_point> points) override;
    void set_figures_shared(bool shared) override { shared_ = shared; }
    void draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void draw_ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void draw_rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    // Not drawn here: missed() becomes true.
    void draw_image(const kel_display_image& image, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) override;
    void draw_text(std::string_view text, std::int32_t x, std::int32_t y) override;
    void draw_rotated_text(std::string_view text, std::int32_t x, std::int32_t y, double angle) override;

    // A call this device cannot draw was made since it was made.
    [[nodiscard]] bool missed() const { return missed_; }

private:
    // The pen's width as stroked (0 is 1); 0 for no pen.
    double stroke_width() const;
    // Whether paths are shifted half a unit (a pen of odd stroked width).
    bool offset() const;
    void fill_and_stroke(bool fill_rule_odd_even);
    void apply_pen();
    // A solid source of the colour, kept for the next call that asks for
    // the same colour (each new source goes through a pool all threads
    // share).
    struct kept_source {
        _cairo_pattern* pattern = nullptr;
        kel_screen_color color;
    };
    void use_source(kept_source& kept, const kel_screen_color& color);
    // The pen as cairo strokes it: width, cap, join, dashes.
    struct stroke_state {
        bool known = false;
        double width = 0;
        int cap = 0, join = 0;
        std::vector<double> dashes;
    };
    void pen_state(stroke_state& state) const;
    void set_stroke(_cairo* cr, const stroke_state& state);

    // The polygon drawn from the store of figures (its shares of pixels
    // found there, or drawn on the image's shares and kept); false when
    // it is not drawn so (cairo then draws it on the image).
    bool draw_kept_polygon(std::span<const kel_screen_point> points);
    std::shared_ptr<const kel_figure_coverage> draw_shares(std::span<const kel_screen_point> points);
    // The shares in the box of the image of shares, moved out of it (the
    // box left 0).
    void take_shares(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::vector<std::uint8_t>& out);
    void put_colours(const kel_figure_coverage& coverage);

    const kel_cairo_calls* c_;  // the image's library
    _cairo* cr_ = nullptr;
    _cairo* path_cr_ = nullptr;  // builds ellipse paths as the toolkit does
    _cairo_surface* path_surface_ = nullptr;
    kel_screen_pen pen_;
    kel_screen_brush brush_;
    bool has_pen_ = true;
    kel_logical_function function_ = kel_logical_function::copy;
    int saves_ = 0;  // states pushed by clips
    // The stroke state last given to cairo (a save or restore forgets it):
    // stroking cell after cell with one pen sets it once.
    stroke_state applied_;
    stroke_state wanted_;
    // The clip set: none, a rectangle given as these four corners, or
    // another region (no figure is kept under it).
    enum class clip_kind : std::int32_t { none, rectangle, other };
    clip_kind clip_ = clip_kind::none;
    std::array<kel_screen_point, 4> clip_corners_{};
    kel_screen_image* image_ = nullptr;
    kel_figure_coverage_cache* figures_ = nullptr;
    kel_figure_keeping keeping_ = kel_figure_keeping::met_before;
    bool shared_ = false;
    // The context drawing shares, and the clip it has.
    _cairo* shares_cr_ = nullptr;
    clip_kind shares_clip_ = clip_kind::none;
    std::array<kel_screen_point, 4> shares_corners_{};
    std::vector<std::int32_t> key_;
    std::vector<std::uint8_t> fill_scratch_, outline_scratch_;
    kept_source fill_source_, stroke_source_;
    bool missed_ = false;
};
