// What the font chooser decides without a window: the order of its list,
// where typing a prefix lands, and the values of its size and angle fields.
//
// List order: every face of the font catalogue, by family name, then face
// name, both compared by code units (kel_string::compare: case counts, so
// "B" comes before "a"). The catalogue keeps both names upper-cased.
//
// Size field: a number (a point or a comma before the decimals, an
// exponent allowed, blanks around), held to 0 .. 1000; any other text is
// 0. Angle field: a whole number; "-" alone or any other text is 0; an
// angle below -180 becomes -((-a) mod 180), then one above 180 a mod 180
// (270 is 90, -270 is -90, 360 is 0; 180 and -180 stay). The fields take
// the whole text: "12abc" is no number.
//
// Headless.
#pragma once

#include <cstdint>

class kel_font_info;
class kel_string;
class kel_table;

// Fills the table (emptied first) with the catalogue's faces in list
// order; the faces stay the catalogue's. False when the table cannot be
// filled (it is left empty).
[[nodiscard]] bool kel_font_list_fill(kel_table* faces);

// The 1-based position of the first face, in table order, whose family is
// not less than the prefix (code units, case counts); 0 when none is.
std::uint32_t kel_font_list_find_family(const kel_table* faces, const kel_string* prefix);

// The size a size field's text gives.
double kel_font_size_of_text(const kel_string* text);
// The angle an angle field's text gives.
std::int32_t kel_font_angle_of_text(const kel_string* text);
// An angle set from a number: below -180 it becomes -(trunc(-a) mod 180),
// then above 180 trunc(a) mod 180; the result truncated. A number that is not finite gives 0.
std::int32_t kel_font_fold_angle(double angle);
