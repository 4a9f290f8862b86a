// The label under which a box plot names the value of a map object (its
// exceptional points, in the box-and-whiskers module and the cartogram):
// the object's name, then " ( ", its identifier and " )" when it has both;
// the identifier alone when it has no name; the name alone when it has no
// identifier; the empty text when it has neither (or no object). An empty
// name or identifier counts as none.
//
// Failures: false when memory runs out, the label then as far as it got.
#pragma once

class kel_string;
class kel_vect_object;

[[nodiscard]] bool kel_bw_object_label(const kel_vect_object* object, kel_string& label);
