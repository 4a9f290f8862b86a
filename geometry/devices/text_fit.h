// Font fitting for the devices that render glyphs with their own font
// engine (the raster image and the metafile): the point size at which the
// first line of a laid-out text fills its box, used for every line.
//
// The search starts at the text's size rounded (at least 1) with a step of
// 5 points: a measure larger than the box on either axis shrinks the size
// by the step, one smaller than the box by more than 5 device units on
// either axis grows it, and the step shrinks by one at each change of
// direction. It stops when both measures are within 5 units below the box,
// or after 10 measures with the last size. The size never goes below 1: a
// shrink by a step not smaller than the size is skipped.
#pragma once

#include <functional>

inline constexpr int kel_text_fit_tries = 10;

// measure(points, width, height) gives the first line's extent at that
// point size in device units; false when it cannot measure, which ends
// the search at that size. The targets are the first line's box (device
// lengths, truncated).
[[nodiscard]] int kel_fit_font_size(double size, double target_width, double target_height,
                                    const std::function<bool(int, double&, double&)>& measure);
