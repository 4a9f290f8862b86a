// The numbers of the legends: how every representation writes them, and
// how far the scales of its proportional legends reach.
//
// Rounding. In the automatic form a legend writes its numbers with the
// significant digits they need to be read apart, never more than the
// nine of the display form (kel_string::set_double_grouped): the fewest
// digits with which each number of the legend moves by at most a
// hundredth of its distance to the nearest other number of that legend
// (of its own size, when it has no other). So the steps 39 250 017,
// 19 625 008.5 and 9 812 504.25 of a proportional legend read 39 300 000,
// 19 600 000 and 9 810 000, the class bounds 248, 7 361.33, 14 474.67 and
// 21 588 read 248, 7 360, 14 500 and 21 600, while bounds as close as
// 20 366 and 21 588 keep four digits. A legend's class labels round all
// their bounds alike, so the upper bound of a class and the lower bound of
// the next read the same. The fixed form (the user's digits before and
// after the point) is written as the user asked.
//
// Proportional legends size their symbols by the numbers they show: an
// automatic step is rounded first, then sized, so each symbol is the one
// the map draws for the value written beside it.
//
// Signs. A proportional legend over values of both signs shows a scale of
// each sign, and each reaches only as far as the values of its sign go
// (never past the reference value): the negative scale of flows whose
// only negative value is -500 runs from -500 down, not from the largest
// positive flow mirrored.
#pragma once

#include <cstdint>
#include <span>

class kel_string;

// The display form's digits: a legend never writes more.
inline constexpr int tq_legend_most_digits = 9;

// The significant digits the numbers of one legend need (see the top of
// this file), 1 to 9; 9 for none. Numbers that are not finite count not.
[[nodiscard]] int tq_legend_significant_digits(std::span<const double> values);

// The value rounded to that many significant digits (half away from
// zero); 0, and numbers that are not finite, as they are.
[[nodiscard]] double tq_round_significant(double value, int digits);

// Every value rounded to the digits the whole set needs.
void tq_legend_round(std::span<double> values);

// A number as a legend writes it: in the automatic form rounded to
// `significant` digits, else in the fixed form with the digits before and
// after the point; trimmed. False when memory runs out.
[[nodiscard]] bool tq_legend_number_text(double value, bool automatic, std::int16_t digits_before,
                                         std::int16_t digits_after, kel_string& out,
                                         int significant = tq_legend_most_digits);

// How far each sign's scale of a proportional legend reaches, from the
// smallest and the largest value and the reference value (the size
// max_size stands for): both signs, each its own largest magnitude, at
// most the reference; one sign, the reference.
struct tq_legend_scale_tops {
    double positive = 0.0;
    double negative = 0.0;
};
[[nodiscard]] tq_legend_scale_tops tq_legend_sign_tops(double smallest, double largest, double reference);
