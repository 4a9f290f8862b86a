// The box-and-whiskers panel without windows: the records read back from
// the module's parameter tree, the statistics text of one record and the
// input the list checks after a load.
//
// Statistics text (UTF-8, each line ended by "\n", each label the
// catalogue text of its key followed directly by its value; doubles in the
// short form of kel_string::set_double, counts in decimal):
//   "bw_name" and the data name when the record has one, then a line feed
//   in every case; "bw_avail_count" and "bw_unavail_count" on two lines
//   when some values were unavailable, else "bw_data_count"; the heading
//   "bw_params"; minimum, maximum, extent, sum, average, variance and
//   standard deviation ("bw_min" ... "bw_etype"); "bw_err_equal_val" when
//   the maximum equals the minimum; the heading "bw_quart" and the lower
//   whisker, lower quartile, median, upper quartile and upper whisker
//   ("bw_whiskinf" ... "bw_whisksup"); then the exceptions, their values
//   in the grouped display form (kel_string::set_double_grouped): one
//   exception on the line "bw_except_pt" (" : " and its name when it has
//   one), several under the heading "bw_except_pts", one line each
//   ("bw_except_pts_show"), from the last recorded to the first, each
//   with " : " and its name where it has one (a name may be empty: the
//   line then ends with " : ").
//
// Checked item: the first input named as the input shown last stays
// checked wherever it stands; the first input is checked when none bears
// that name (or nothing was shown yet); none when there is no input.
//
// Failures: a bw_list child that is no untyped_list is passed over; a
// record that cannot be made ends the reading (the records read so far
// are kept). Texts are built whole or, when memory runs out, as far as
// they got.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/math/bw_info.h"

class kel_data_tree;

// The records of the child "bw_list" of a module's parameter tree, in
// order; none without that child.
std::vector<kel_owned<kel_bw_info>> tq_bw_read_records(const kel_data_tree* tree);

std::string tq_bw_statistics_text(const kel_bw_info& record);

// The 1-based input to check among the inputs' names; 0 when there are
// none.
std::uint32_t tq_bw_checked_item(std::span<const std::string> names, const std::string& remembered);
