// The world file written beside an exported page: six numbers, one a line,
// each as the shortest decimal text that reads back as the same double (at
// most 17 significant digits: "0.5", "0.1", "1.2345678901234567e-06"),
// lines ended with CR LF:
//
//   1  width of the world rectangle (divided by the pixel width when asked)
//   2  0
//   3  0
//   4  height of the world rectangle, positive (divided likewise)
//   5  min x of the world rectangle
//   6  min y of the world rectangle
//
// This is the system's own layout, kept for the programs that read these
// files: unlike the common world-file layout, line 4 is positive and lines
// 5 and 6 are the rectangle's minimum corner itself, not the centre of the
// top-left pixel. Raster exports divide (lines 1 and 4 are one pixel's
// size); vector exports do not (the whole rectangle's size).
#pragma once

#include <cstdint>
#include <string>

#include "base/graphics/vector.h"

class kel_path;

// The six lines as they are written.
std::string kel_world_file_text(const kel_bounds& world, bool divide, std::uint32_t width, std::uint32_t height);

// Writes the file through a temporary file moved into place when complete.
// False when the path has no component, a divided size is asked with a
// side of 0, or the file cannot be written; an existing file then keeps its
// contents.
[[nodiscard]] bool write_world_file(const kel_bounds& world, kel_path& path, bool divide, std::uint32_t width,
                                    std::uint32_t height);
