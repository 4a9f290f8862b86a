// A raster picture placed on the map or the page: a background image, a
// logo, an image symbol.
//
// Model. The object's box (bounds) is where the picture is shown: every
// device stretches the whole picture to the box, without keeping its
// proportions. The picture is held twice:
//   - the picture itself, a kel_image (GD, alpha 0 opaque to 127 fully
//     transparent): what is loaded from and saved to JPEG, PNG and GIF
//     files, edited (brightness, transparency) and drawn by every export
//     device;
//   - the display image, the screen's copy, rebuilt after every change of
//     the picture, where every pixel whose alpha is not 0 is masked.
// The raster and SWF devices keep the picture's alpha; the display image,
// PostScript, PDF and the metafile know only opaque pixels (alpha 0) and
// transparent ones (any other alpha).
//
// Sizes. Pictures keep their full size in pixels; nothing is cut to 16
// bits. Loading refuses pictures of more than kel_picture_max_pixels
// pixels (see picture_decode.h).
//
// Copies. clone, clone_into and assign copy the style and the box and
// hold the picture of their original rather than a copy of it: the
// picture's pixels live in a block with a count of the objects holding
// it, and the display image is shared too, so a thousand symbols of one
// picture cost one picture. A block held by several objects is never
// written: an operation that changes the pixels of such an object first
// gives it a block of its own (a copy of the pixels), so an edit copies
// only the picture of the object it changes, and the others keep theirs.
// An edit that would change no pixel (no picture, a step of 0, no colour,
// a colour no pixel has, a picture already opaque) copies nothing.
// smooth_scaling is not carried (a copy has it set).
//
// Threads. An object is used by one thread at a time, but the holders of
// one block may be on several (a module's result on the worker, a page's
// copy on the GUI thread): the block's count is atomic, and a block held
// by more than one object is only read.
//
// Failures. A failed load leaves a kel_image without pixels behind (the
// export devices then draw nothing, the screen still shows the blank
// 10 x 10 display image made at the start of the load) and, when an error
// record is given, a message saying whether the file could not be opened,
// was damaged or too large. An edit whose own copy of a shared picture
// cannot be made leaves the object as it was. Saving goes through a temporary file, so a
// failed save leaves an existing file intact, and a save whose extension
// had to be changed never replaces another file silently.
//
// Drawing (vimage_draw.cpp): raster through GD with the alpha, PostScript
// as a masked image (ImageType 3), PDF with a soft mask, SWF as a bitmap
// fill made from the pixels in memory, the metafile through alpha
// blending of a 32-bit bitmap, the screen from the display image.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/graphics/image.h"
#include "geometry/devices/screen_device.h"
#include "geometry/objects/picture_decode.h"
#include "geometry/objects/vect_object.h"

class kel_color;
class kel_error;
class kel_path;

class kel_vimage : public kel_vect_object {
public:
    kel_vimage() = default;
    ~kel_vimage() override;

    // ---- loading: a blank 10 x 10 true-colour picture first, then the
    // file read into it (palette pictures made true colour, colours and
    // alpha kept) and the display image rebuilt. False when the file cannot
    // be opened, is damaged or too large: the picture then has no pixels.
    [[nodiscard]] bool load_jpeg(const kel_path* path, kel_error* errors = nullptr);
    [[nodiscard]] bool load_png(const kel_path* path, kel_error* errors = nullptr);
    [[nodiscard]] bool load_gif(const kel_path* path, kel_error* errors = nullptr);

    // ---- saving: the path's extension becomes ".jpeg", ".png" (alpha
    // kept) or ".gif" (the caller's path object is changed) whenever there
    // is a picture. When that changed the name and a file already exists
    // under the new name, nothing is written (it may be another picture).
    // False without picture, when refused, or when the file cannot be
    // written; an existing file is then left as it was.
    [[nodiscard]] bool save_jpeg(kel_path* path, int quality, kel_error* errors = nullptr);
    [[nodiscard]] bool save_png(kel_path* path, kel_error* errors = nullptr);
    [[nodiscard]] bool save_gif(kel_path* path, kel_error* errors = nullptr);

    // ---- the picture
    // A blank picture (a size of 0 is taken as 1; sizes above 65535 are
    // held there); the display image rebuilt. False, and no picture, when
    // the image cannot be made.
    [[nodiscard]] bool create_image(bool true_color, int width, int height);
    // A copy of the source (null: no picture); the display image rebuilt.
    // False for null or a source without pixels.
    [[nodiscard]] bool set_picture(const kel_image* source);
    // Takes the display image and rebuilds the picture from it (pixels of
    // the mask colour get alpha 127), then the display image from the
    // picture. Null releases both.
    void set_display_image(std::shared_ptr<const kel_display_image> image);
    // The pixel-changing operations below take a picture of the object's
    // own first when the picture is shared (copy on write).
    // Red, green and blue of every pixel plus the step, held to 0..255,
    // alpha kept; nothing for a step of 0.
    void adjust_brightness(std::int8_t step);
    // Every pixel of exactly that red, green and blue becomes fully
    // transparent.
    void make_color_transparent(const kel_color* color);
    // Every pixel keeps its colour and becomes opaque.
    void make_opaque();

    // Style, box and the other's picture and display image, shared. False
    // when the other has no picture or its picture no pixels (both are
    // shared all the same).
    [[nodiscard]] bool assign(const kel_vimage* other);
    using kel_vect_object::assign;

    // The display image from the picture: its colours, and a mask colour
    // (one the picture does not use) on every pixel whose alpha is not 0.
    // Nothing without picture.
    void rebuild_display_image();
    // The picture from the display image (see set_display_image); nothing
    // without display image.
    void rebuild_picture_from_display();

    // The picture (null when none; it may hold no pixels) and the display
    // image (null when none). Only to be read: other objects may hold the
    // same picture.
    const kel_image* get_picture() const { return block_ ? &block_->image : nullptr; }
    // Another object holds this one's picture too.
    bool shares_picture() const { return block_ && block_->references.load(std::memory_order_acquire) > 1; }
    const std::shared_ptr<const kel_display_image>& get_display_image() const { return display_image_; }
    // The picture's size in pixels; 0 without pixels.
    std::uint32_t picture_width() const;
    std::uint32_t picture_height() const;

    // ---- overrides
    kel_vimage* clone() const override;
    // In a spare kel_vimage (not a derived class): its records reused, its
    // picture given up for the source's, shared.
    kel_vect_object* clone_into(kel_vect_object* spare) const override;
    double compute_surface() const override;
    void paint(kel_painter& painter) override;
    bool is_image() const override { return true; }

    // With it the raster device scales the picture with resampling,
    // without it by nearest pixel. Creators may clear it directly.
    bool smooth_scaling = true;

private:
    bool load(const kel_path* path, kel_picture_format format, kel_error* errors);
    bool save(kel_path* path, kel_picture_format format, int quality, kel_error* errors);
    void release();

    // A picture and the count of the objects holding it. Written only by a
    // sole holder.
    struct picture_block {
        std::atomic<std::uint32_t> references{1};
        kel_image image;
        // A block without pixels, held once; null when memory fails.
        static picture_block* make();
        // One holder more.
        picture_block* share() {
            references.fetch_add(1, std::memory_order_relaxed);
            return this;
        }
        // One holder less; the last frees the block.
        static void release(picture_block* block);
    };
    // A new block of the object's own, held once (the old one given up);
    // false, and no picture, when memory fails.
    bool make_own_block();
    // The picture to write: the object's own block, made from a copy of
    // the shared one first when needed. Null, the object unchanged, without
    // picture or when the copy cannot be made.
    kel_image* own_picture();

    picture_block* block_ = nullptr;
    std::shared_ptr<const kel_display_image> display_image_;
};
