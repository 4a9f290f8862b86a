// Small parsing steps the text map readers share: a coordinate pair, and
// the two parts of an object label "identifier-name".
#pragma once

class kel_string;
class kel_vector;

// Reads x and y from two texts, each "," first replaced by "." (the
// caller's texts are changed), through the library's real parser; z is left
// as it is. False, with the vector unchanged, when either does not read.
[[nodiscard]] bool kel_parse_coordinate_pair(kel_string* x_text, kel_string* y_text, kel_vector* out);

// The identifier part of a label: everything before the first "-" when it
// is not the first unit; the whole text without "-"; "?" for an empty text
// or one that starts with "-". A new string (caller owns), null when it
// cannot be made.
[[nodiscard]] kel_string* kel_label_id_part(const kel_string* label);

// The name part of a label: everything after the first "-" when there is
// one and it is not the last unit. A new string (caller owns); null when
// the label has no name part or the string cannot be made.
[[nodiscard]] kel_string* kel_label_name_part(const kel_string* label);
