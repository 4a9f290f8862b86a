// The geometry of fill patterns and dashes, computed once and without a
// device: hatch line sets, dot grids, dash runs and gradient steps. Each
// device hands the result to its own primitives.
//
// Units. Everything here is in device units: the callers convert world
// lengths through the view (kel_device_lengths) and pass device boxes.
// Every device has its own conventions (the half-extent of a hatch sweep,
// the divisor of its line count, the start of a gradient); they are picked
// by kel_pattern_device and listed in the functions below.
//
// Sweeping only what can show. Every pattern takes the rectangle that can
// show on the device (the object's box cut by the page or the image) and
// gives only the lines, dots and steps that meet it, so a shape far larger
// than the page costs no more than the page. The positions of what is
// given are those of the full sweep.
//
// Caps. A hatch needing more than kel_hatch_line_cap lines (or more than
// kel_hatch_dot_cap dots along a side) over the visible part is drawn with
// all its lengths stretched so that it needs exactly that many: it keeps its
// look from afar (the share of ink stays the same) instead of vanishing.
// Totals bound it whatever the device's divisor (kel_hatch_line_total_cap,
// kel_hatch_dot_total_cap), and the sweeps count their work in whole
// numbers of what can show, so a shape whose box reaches 1e20 device units
// costs no more than one that fits the page.
//
// Failures. None: a list with fewer than two lengths, a box without area or
// a visible rectangle that misses the box give an empty result.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/graphics/vector.h"

class kel_color;
class kel_ggrad;
class kel_list;

enum class kel_pattern_device : std::uint8_t { raster, metafile, postscript, pdf, swf, screen };

// True for the devices whose patterns are drawn in a frame translated to
// the box centre and rotated by the angle, with y pointing up (PostScript
// and PDF); the others take device points with y pointing down.
constexpr bool kel_pattern_in_frame(kel_pattern_device d) {
    return d == kel_pattern_device::postscript || d == kel_pattern_device::pdf;
}

// Device units beyond which a box is laid out for its patterns only near the
// page (kel_painter): far beyond any page, and far below where a double's
// step reaches a device unit.
inline constexpr double kel_pattern_reach = 1e7;
inline constexpr std::uint32_t kel_hatch_line_cap = 300;
// Lines of one family over what can show, whatever the device's divisor:
// a denser family is stretched further.
inline constexpr std::uint32_t kel_hatch_line_total_cap = 1u << 16;
// Nor more lines than this many per device unit across what can show, nor
// more dots than this many per square unit of it (plus a few): denser
// patterns only fill it.
inline constexpr double kel_pattern_density = 4.0;
inline constexpr std::uint32_t kel_hatch_dot_cap = 5000;
// Dots of one screen in all, whatever the sides: a denser screen is
// stretched further.
inline constexpr std::uint32_t kel_hatch_dot_total_cap = 1u << 20;

// The device lengths of a line-description list, in list order: each 32-bit
// float world length times the scale. A negative length counts as 0.
std::vector<double> kel_device_lengths(const kel_list* list, double pixels_per_world);

// Where a hatch family is swept.
struct kel_hatch_place {
    double width = 0.0;  // the device box
    double height = 0.0;
    // The centre c of the sweep: for y-down devices in device coordinates,
    // for frame devices the frame origin (the box centre) in device
    // coordinates.
    kel_vector centre;
    // Degrees, counter-clockwise as seen on the output: for frame devices
    // the frame's total rotation.
    double angle = 0.0;
    // The rectangle that can show, in the coordinates of the centre.
    kel_bounds visible;
};

struct kel_hatch_stroke {
    // End points: device coordinates for y-down devices, frame coordinates
    // (x along the line, y across) for frame devices.
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    double width = 0.0;  // device units, untruncated
    bool first = false;  // the line at the start of the sweep, E wide
};

struct kel_hatch_lines {
    std::vector<kel_hatch_stroke> strokes;
    // 1, or the stretch applied to every length to respect the cap.
    double stretch = 1.0;
};

// The half-extent T of a sweep: 2 (w + h) on the raster image (its
// temporary image is twice the box), (w + h) / 2 elsewhere.
double kel_hatch_half_extent(kel_pattern_device device, double width, double height);
// The divisor q of the line count for a period P: max(P, 1) on the raster
// image and metafile; P when P >= 1, else T on SWF and the screen; P when
// P is not 0, else T on PostScript and PDF.
double kel_hatch_divisor(kel_pattern_device device, double period, double half_extent);

// One family of lines for a list of device lengths (odd positions gaps,
// even positions lines). Lines are spaced by their half widths plus the
// gap between them; the first line, E wide (E the last length), stands
// for the line before the first gap. y-down devices sweep from +T towards
// -T along the normal v = (sin a, cos a), lines running along
// u = (cos a, -sin a); frame devices sweep from -(n q + E / 2) upwards,
// lines running along x. n = ceil(T / q); the sweep runs 2 n passes over
// the list.
kel_hatch_lines kel_compute_hatch_lines(kel_pattern_device device, std::span<const double> lengths,
                                        const kel_hatch_place& place);

struct kel_hatch_dots {
    std::vector<kel_vector> centres;  // device or frame coordinates (z 0)
    double diameter = 0.0;            // d2, stretched with the spacing
    double stretch = 1.0;
};

// A dot screen from the first two lengths (gap g1, diameter d2): a
// triangular grid of spacing S = g1 + d2 (S = T when S is 0, on SWF and
// the screen when S is below 1), rows S * sqrt(3) / 2 apart along the
// normal starting at -n S - d2 / 2 (n = ceil(T / S)), every other row
// shifted by S / 2. The grid covers the whole sweep [-T, T] both ways.
kel_hatch_dots kel_compute_hatch_dots(kel_pattern_device device, std::span<const double> lengths,
                                      const kel_hatch_place& place);

// ---------------------------------------------------------------- dashes

// The device lengths of a dash, each rounded up to a whole device unit.
std::vector<double> kel_dash_device_lengths(const kel_list* lengths, double pixels_per_world);

// The lengths in the order every device but the raster image starts them:
// the length at 1-based position k goes to index k mod n, so the last one
// (a dash) comes first, then the others in list order.
std::vector<double> kel_dash_rotated(std::span<const double> lengths);

// The raster style: for each length in list order, that many pixels of
// `transparent` (gaps, odd positions) or `color` (dashes). At most
// kel_gd_style_cap pixels: a longer run is scaled down in proportion, every
// length keeping at least one pixel.
inline constexpr std::size_t kel_gd_style_cap = 1 << 16;
std::vector<int> kel_gd_dash_style(std::span<const double> lengths, int color, int transparent);

// The PDF dash array: the rotated lengths, at most 8 of them, each held to
// 1..100 (what the PDF library accepts); an odd count above 1 is doubled
// (the same dash, since a dash array repeats) and cut back to 8. Empty for
// fewer than two lengths.
std::vector<std::uint16_t> kel_pdf_dash_pattern(std::span<const double> lengths);

// The screen dash array: the rotated lengths held to 1..127, the range of
// the toolkit's signed 8-bit dash entries.
std::vector<std::int8_t> kel_screen_dash_pattern(std::span<const double> lengths);

// The dashes of a wide line, for the devices whose own dashes serve only
// hairlines (the raster image and the screen): the parts of the polyline
// (device points, one run; a closed shape ends on its first point) that
// the pattern paints, each an open polyline that keeps the corners it
// turns. The lengths alternate starting with a dash (with a gap when
// starts_with_gap) and repeat along the whole line; an odd count swaps
// dashes and gaps every other round, as PostScript does. Only what meets
// `visible` is cut: the rest is walked over (the pattern keeps its phase)
// and given nothing. A pattern of no length, or not a number, gives the
// visible line whole; past kel_dash_piece_cap pieces the rest is given
// whole, so that a hostile line costs no more than that many pieces.
inline constexpr std::size_t kel_dash_piece_cap = 1 << 18;
std::vector<std::vector<kel_vector>> kel_dash_pieces(std::span<const kel_vector> points,
                                                     std::span<const double> lengths, bool starts_with_gap,
                                                     const kel_bounds& visible);

// ---------------------------------------------------------------- gradients

struct kel_gradient_step {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool circle = false;
    // A line from (x1, y1) to (x2, y2), or a circle of radius r around
    // (x1, y1); device coordinates after the device's flip.
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, r = 0.0;
};

// The colour at fraction f between two stops: hue, lightness and
// saturation each interpolated and truncated (hue as a plain number, so
// 350 to 10 runs down through all hues), then converted to red, green and
// blue.
void kel_gradient_color(const kel_color& from, const kel_color& to, double f, std::uint8_t& red, std::uint8_t& green,
                        std::uint8_t& blue);

// One line or circle per device unit between the first and the last stop
// of a gradient of kind 1 (top to bottom), 2 (left to right) or 3
// (radial); nothing for another kind, fewer than two stops or a colour
// count that differs. `box` is the device box in the device's own y
// convention before any flip (y down for the raster image and the screen,
// y up for the others); `page_height` is the H of the flip y = H - y on
// the metafile and SWF devices. `visible` is in the coordinates of the
// result.
std::vector<kel_gradient_step> kel_compute_gradient_steps(kel_pattern_device device, const kel_ggrad& gradient,
                                                          const kel_bounds& box, double page_height,
                                                          const kel_bounds& visible);
