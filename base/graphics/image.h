// The raster image: a GD image with the file it was read from.
//
// Pixel values follow GD: alpha runs from 0 (opaque) to 127 (fully
// transparent); a true-colour pixel packs alpha << 24 | red << 16 |
// green << 8 | blue, a palette pixel is an index into the palette. The
// whole-image operations unpack every pixel this way, whichever kind the
// image is, and write back the colour GD resolves for the new values: the
// packed value itself in true colour; in a palette image the exact entry,
// a new entry while the palette has room, or else the closest one.
#pragma once

#include <cstdint>
#include <string>

#include "base/graphics/vector.h"
#include "base/io/path.h"
#include "base/system/object.h"

class kel_color;
struct gdImageStruct;

class kel_image : public virtual kel_object {
public:
    kel_image() = default;
    ~kel_image() override;

    // Becomes a copy of the other image (pixels and source path). True
    // when this image has pixels afterwards.
    [[nodiscard]] bool assign(const kel_image& other);
    // A blank image; 0 is taken as 1. Alpha blending is off.
    [[nodiscard]] bool create(bool true_color, std::uint16_t width, std::uint16_t height);
    std::uint16_t get_width() const;
    std::uint16_t get_height() const;
    bool is_true_color() const;
    // Replaces the image by a true-colour copy keeping every pixel's red,
    // green, blue and alpha. False, and the image unchanged, when the copy
    // cannot be made; true without image.
    [[nodiscard]] bool convert_to_true_color();

    // Each destroys the old image first. The source path changes only when
    // the file could be opened. True when a picture was read.
    [[nodiscard]] bool load_jpeg(kel_path* path);
    [[nodiscard]] bool load_png(kel_path* path);
    [[nodiscard]] bool load_gif(kel_path* path);
    // The same with a native (UTF-8) file name.
    [[nodiscard]] bool load_jpeg(const std::string& path);
    [[nodiscard]] bool load_png(const std::string& path);
    [[nodiscard]] bool load_gif(const std::string& path);

    // The file is written beside its final name and moved into place once
    // complete, so a failed save never damages an existing file. False
    // without image or path, or when the picture cannot be encoded or
    // written.
    [[nodiscard]] bool save_jpeg(kel_path* path, std::uint8_t quality) const;
    // PNG and GIF keep the alpha channel whatever the save-alpha flag (a
    // true-colour PNG whose pixels are all opaque, without transparent
    // colour, is written as RGB: the same pixels).
    [[nodiscard]] bool save_png(kel_path* path) const;
    [[nodiscard]] bool save_gif(kel_path* path) const;
    // The same with a native (UTF-8) file name.
    [[nodiscard]] bool save_jpeg(const std::string& path, std::uint8_t quality) const;
    [[nodiscard]] bool save_png(const std::string& path) const;
    [[nodiscard]] bool save_gif(const std::string& path) const;

    // Pixel access needs an image. Outside the image, reads give value 0
    // (palette entry 0, or opaque black) and writes are ignored.
    // get_pixel sets the colour's red, green and blue only; its hue,
    // lightness and saturation stay as they were.
    void get_pixel(std::uint16_t column, std::uint16_t row, kel_color* color) const;
    void set_pixel(std::uint16_t column, std::uint16_t row, const kel_color* color);
    int resolve_color(const kel_color* color);
    void set_color_alpha(const kel_color* color, std::uint8_t alpha);
    void get_pixel(std::uint16_t column, std::uint16_t row, std::uint8_t* red, std::uint8_t* green,
                   std::uint8_t* blue) const;
    std::uint8_t get_pixel_alpha(std::uint16_t column, std::uint16_t row) const;
    // Opaque pixel of that colour.
    void set_pixel(std::uint16_t column, std::uint16_t row, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Keeps the pixel's colour and gives it the alpha.
    void set_pixel_alpha(std::uint16_t column, std::uint16_t row, std::uint8_t alpha);
    // GD's colour value for an opaque colour in this image; 0 without image.
    int resolve_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Adds the step to red, green and blue of every pixel, held to 0..255.
    void adjust_brightness(std::int8_t step);
    // Gives the alpha to every pixel of exactly that colour.
    void set_color_alpha(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    // Every pixel keeps its colour and becomes opaque.
    void make_opaque();

    gdImageStruct* gd_image = nullptr;
    kel_vector position;   // kept with the image for its users
    kel_path source_path;  // the file last loaded

private:
    void destroy();
    bool load(const std::string& path, kel_path* as_path, int kind);
    bool save(const std::string& path, int kind, int quality) const;
};
