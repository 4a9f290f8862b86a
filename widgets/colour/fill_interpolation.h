// Fill interpolation: the automatic-palette rule of class fill lists. A
// list of class fills (one kel_gfill per class, in class order) becomes a
// gradient between its first and its last fill.
//
// Colour. Every fill, the two ends included, gets the colour of hue,
// lightness and saturation interpolated linearly between the ends at
// t = (i - 1) / (n - 1) (t = 0 for a single fill), each truncated toward
// zero, then converted to red, green and blue and taken from the colour
// pool. The hue runs as a plain number from the first end's to the last
// end's, never across 360: from hue 350 to hue 10 the fills pass through
// 265, 180 and 95.
//
// Hatch. An end is a usable hatch when its has-hatch flag is set and its
// first line list holds at least two values. With both ends usable every
// fill gets a hatch interpolated from them: both angles and the first two
// values of line list 1; the first two values of line list 2 (an end whose
// list 2 holds fewer than two takes those of its list 1) only where the two
// interpolated angles differ; the point-hatch flag of the first fill. With
// neither end usable every fill loses its hatch. With exactly one usable
// end the hatches are left as they are.
//
// Failures. None are reported: a null list does nothing; a colour the pool
// cannot give leaves the fill's colour as it was.
//
// Double gradient (diverging palettes). n colours from four: the first half
// goes from a to b, the second from c to d, hue, lightness and saturation
// each interpolated and truncated; an odd count puts between the halves
// the colour of lightness 250 with the mean hue and saturation of b and c.
// One colour is a; two are a and d. A colour the pool cannot give is null.
#pragma once

#include <cstdint>
#include <vector>

class kel_color;
class kel_list;

// The nodes' data are kel_gfill records; they are modified in place.
void kel_interpolate_fills(kel_list* fills);

std::vector<const kel_color*> kel_double_gradient_colours(std::uint32_t n, const kel_color& a, const kel_color& b,
                                                          const kel_color& c, const kel_color& d);
