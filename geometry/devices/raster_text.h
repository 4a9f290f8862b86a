// Text on the raster image (GD): its lines measured and drawn through
// FreeType with what they need kept between calls, placed and blended
// exactly as GD's own FreeType text (gdImageStringFT) places and blends
// them, so that a picture is the same to the pixel, only made once per
// distinct text and glyph instead of at each call.
//
// Model. Per font file, one face; per face and font size, the two sizes
// GD works at (its 300-dpi metric size, for positions and boxes, and its
// 96-dpi size, for the pixels); per size and angle, each glyph's metrics
// and its rendered bitmap; per size and text, the text's glyphs, their
// pen positions and its box. GD makes all of these anew at every call
// (two sizes, their hinting programs, every glyph loaded twice and
// rendered), which is what a page of tens of thousands of labels spent
// its time in. The caches are process-wide, behind one lock, and dropped
// whole when they grow past a bound (kel_raster_text_max_entries).
//
// Failures. A font file FreeType cannot open answers false, so that the
// caller falls back on GD itself; so does running out of memory.
//
// Threads. Any; one call at a time holds the lock.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct gdImageStruct;

// Cached texts and glyphs kept before the caches start again.
inline constexpr std::size_t kel_raster_text_max_entries = 200000;

// The box gdImageStringFT gives `text` (UTF-8 in which "&" stands for
// itself) in the file's face at `points` without an image, at angle 0 and
// position (0, 0): its eight corners as GD orders them.
[[nodiscard]] bool kel_raster_text_box(const std::string& file, int points, std::string_view text, int box[8]);

// Draws `text` as gdImageStringFT(image, nullptr, colour, file, points,
// radians, x, y, text) draws it on a true-colour image.
[[nodiscard]] bool kel_raster_text_draw(gdImageStruct* image, int colour, const std::string& file, int points,
                                        double radians, int x, int y, std::string_view text);

// Drops every cached face, size, glyph and text (tests; a font file
// changed on disk).
void kel_raster_text_forget();
