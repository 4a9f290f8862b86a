// Reading pictures (JPEG, PNG, GIF) from files or from their bytes into a
// kel_image, so that a damaged or hostile file costs no more than a clear
// refusal.
//
// Model. Before anything is decoded, the picture's size is read from the
// file's header (the PNG header chunk, the GIF logical screen, the JPEG
// frame header as the JPEG library itself reads it) and a picture of more
// than the allowed number of pixels is refused: a few bytes could
// otherwise ask for gigabytes. GD then decodes the bytes (libpng, libjpeg
// and GD's own GIF reader); bytes it cannot decode are a damaged file. As
// the JPEG library does, a JPEG cut short is decoded as far as it goes and
// the rest is left grey.
//
// Failures. Every failure leaves the image without pixels (gd_image null)
// and says why in the status; kel_report_picture_status turns a status
// into a message of the error record.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class kel_error;
class kel_image;
class kel_string;

enum class kel_picture_format : std::uint8_t { jpeg, png, gif };

enum class kel_picture_status : std::uint8_t {
    ok,
    not_openable,  // the file is missing, not a regular file, or unreadable
    damaged,       // not a picture of that format, or one that cannot be decoded
    too_large,     // more pixels than allowed
};

// The largest picture read by default: 100 million pixels, the largest the
// screen draws (400 MB in true colour).
inline constexpr std::uint64_t kel_picture_max_pixels = 100'000'000;

// The width and height the header gives. False when the bytes do not
// start like a file of the format or end before the size.
[[nodiscard]] bool kel_picture_header_size(std::span<const std::uint8_t> bytes, kel_picture_format format,
                                           std::uint32_t& width, std::uint32_t& height);

// Replaces the image's pixels by the decoded picture. The source path is
// left as it is.
kel_picture_status kel_decode_picture(std::span<const std::uint8_t> bytes, kel_picture_format format, kel_image& into,
                                      std::uint64_t max_pixels = kel_picture_max_pixels);

// The same from a file named by its native (UTF-8) text. The image's
// pixels are released first, whatever happens.
kel_picture_status kel_read_picture_file(const std::string& native_path, kel_picture_format format, kel_image& into,
                                         std::uint64_t max_pixels = kel_picture_max_pixels);

// Adds the message of a failed status (nothing for ok or without record):
// "err_image_file_not_openable", "err_image_file_damaged" or
// "err_image_too_large", with the file name.
void kel_report_picture_status(kel_picture_status status, const kel_string* file_name, kel_picture_format format,
                               kel_error* errors);

// ".jpeg", ".png" or ".gif"; "JPEG", "PNG" or "GIF".
const char* kel_picture_extension(kel_picture_format format);
const char* kel_picture_format_name(kel_picture_format format);
