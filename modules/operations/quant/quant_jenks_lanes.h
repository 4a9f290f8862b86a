// The row and column kernels of the Jenks tables for one vector width.
// quant_jenks.cpp includes this file once per width (it has no include
// guard on purpose), each time inside a namespace of its own named by
// JENKS_LANES_NAMESPACE, with JENKS_LANES set to the width (2, 4 or 8
// doubles) and, for 4 and 8, under the processor options of that width
// (#pragma GCC target), which every function defined here takes. The wide
// widths also set JENKS_FUSED_QUOTIENT: the quotient of the deviation is
// then made without a division (see fused_quotient). It uses row_sums,
// best_split and fill_progress of quant_jenks.cpp.

namespace JENKS_LANES_NAMESPACE {

constexpr std::size_t lanes = JENKS_LANES;
typedef double reals __attribute__((vector_size(lanes * sizeof(double))));
typedef std::int64_t wholes __attribute__((vector_size(lanes * sizeof(std::int64_t))));

#if JENKS_FUSED_QUOTIENT
// The quotient q / w, correctly rounded, without a division: with y the
// reciprocal of w correctly rounded,
//   z0 = q * y (rounded),  e = q - z0 * w (fused, exact),  z = z0 + e * y (fused)
// is the correctly rounded q / w for q = 0 and for 2^-960 <= q < inf, w an
// integer from 1 to 2^50:
// - z0 lies within 2 ulp of q / w, so e = w (q / w - z0) is at most 2 w ulp
//   (z0) and a multiple of ulp(z0) (q and z0 w both are), a double that the
//   fused operation gives exactly;
// - q / w = z0 + e / w exactly, and z0 + e * y differs from it by at most
//   |e| |y - 1 / w| <= 2^-52 ulp(z0), while q / w lies at least ulp(z0) /
//   (2 w) from every midpoint m between two doubles (q - w m is a non-zero
//   multiple of ulp(z0) / 2: q / w is never a midpoint, whose odd
//   significand of 54 bits times w cannot fit in the 53 of q), so both round
//   alike.
// False when a lane holds another q (below 2^-960 but not 0, infinite or
// NaN); the caller then divides.
[[gnu::always_inline]] inline bool fused_quotient(reals q, reals w, reals y, reals& z) {
    constexpr double smallest = 0x1p-960;
#if JENKS_LANES == 8
    const __m512d z0 = _mm512_mul_pd(q, y);
    const __m512d e = _mm512_fnmadd_pd(z0, w, q);
    z = _mm512_fmadd_pd(e, y, z0);
    const __mmask8 usable = (_mm512_cmp_pd_mask(q, _mm512_set1_pd(smallest), _CMP_GE_OQ) &
                             _mm512_cmp_pd_mask(q, _mm512_set1_pd(infinite), _CMP_LT_OQ)) |
                            _mm512_cmp_pd_mask(q, _mm512_setzero_pd(), _CMP_EQ_OQ);
    return usable == 0xFF;
#else
    const __m256d z0 = _mm256_mul_pd(q, y);
    const __m256d e = _mm256_fnmadd_pd(z0, w, q);
    z = _mm256_fmadd_pd(e, y, z0);
    const __m256d usable = _mm256_or_pd(_mm256_and_pd(_mm256_cmp_pd(q, _mm256_set1_pd(smallest), _CMP_GE_OQ),
                                                      _mm256_cmp_pd(q, _mm256_set1_pd(infinite), _CMP_LT_OQ)),
                                        _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ));
    return _mm256_movemask_pd(usable) == 0xF;
#endif
}
#endif

// The candidates VAR[b - 1][j - 1] + d(b, i) for b = lo .. hi (1 <= lo <=
// hi <= i): the least, at its smallest b. A lane keeps the first least
// candidate it meets; the lanes then give the least at the smallest b. A
// range of at least one vector ends with a vector that overlaps the one
// before it: a candidate met twice is the same double, and the smallest b
// giving the least still wins.
[[gnu::always_inline]] inline best_split best_in_row(const row_sums& s, std::size_t i, std::size_t lo, std::size_t hi) {
    const double top_sum = s.sum[i + 1], top_sum_error = s.sum_error[i + 1];
    const double top_square = s.square[i + 1], top_square_error = s.square_error[i + 1];
    const std::size_t equal_from = s.run_first ? s.run_first[i] : i + 1;
    best_split best;
    std::size_t b = lo;
    if (hi + 1 - lo >= lanes) {
        reals lane_best, lane_count, top_sums, top_sum_errors, top_squares, top_square_errors, zero, step;
        wholes lane_where, lane_b, equal_froms, whole_step;
        for (std::size_t k = 0; k < lanes; ++k) {
            zero[k] = 0;
            step[k] = static_cast<double>(lanes);
            whole_step[k] = static_cast<std::int64_t>(lanes);
            equal_froms[k] = static_cast<std::int64_t>(equal_from);
            lane_best[k] = infinite;
            lane_where[k] = 0;
            lane_b[k] = static_cast<std::int64_t>(lo + k);
            lane_count[k] = static_cast<double>(i + 1 - lo - k);
            top_sums[k] = top_sum;
            top_sum_errors[k] = top_sum_error;
            top_squares[k] = top_square;
            top_square_errors[k] = top_square_error;
        }
        // 1 / (i + 1 - b) at [b].
        [[maybe_unused]] const double* reciprocal = s.reciprocals + (s.count - i - 1);
        for (bool more = true; more;) {
            if (b + lanes > hi + 1) {
                // The last vector, back to end at hi.
                const std::size_t back = b + lanes - (hi + 1);
                b -= back;
                for (std::size_t k = 0; k < lanes; ++k) {
                    lane_b[k] -= static_cast<std::int64_t>(back);
                    lane_count[k] += static_cast<double>(back);
                }
            }
            more = b + lanes <= hi;
            reals sum, sum_error, square, square_error, before;
            std::memcpy(&sum, s.sum + b, sizeof sum);
            std::memcpy(&sum_error, s.sum_error + b, sizeof sum_error);
            std::memcpy(&square, s.square + b, sizeof square);
            std::memcpy(&square_error, s.square_error + b, sizeof square_error);
            std::memcpy(&before, s.before + b - 1, sizeof before);
            const reals s1 = (top_sums - sum) + (top_sum_errors - sum_error);
            const reals s2 = (top_squares - square) + (top_square_errors - square_error);
            const reals q = s1 * s1;
            reals quotient;
#if JENKS_FUSED_QUOTIENT
            reals y;
            std::memcpy(&y, reciprocal + b, sizeof y);
            if (!fused_quotient(q, lane_count, y, quotient)) quotient = q / lane_count;
#else
            quotient = q / lane_count;
#endif
            const reals d = s2 - quotient;
            const reals total = before + (lane_b >= equal_froms ? zero : d);
            const wholes lower = total < lane_best;
            lane_best = lower ? total : lane_best;
            lane_where = lower ? lane_b : lane_where;
            lane_b += whole_step;
            lane_count -= step;
            b += lanes;
        }
        for (std::size_t k = 0; k < lanes; ++k) {
            const auto where = static_cast<std::uint32_t>(lane_where[k]);
            if (lane_best[k] < best.total || (lane_best[k] == best.total && where != 0 && where < best.start)) {
                best.total = lane_best[k];
                best.start = where;
            }
        }
    }
    for (; b <= hi; ++b) {  // a range shorter than a vector
        const double s1 = (top_sum - s.sum[b]) + (top_sum_error - s.sum_error[b]);
        const double s2 = (top_square - s.square[b]) + (top_square_error - s.square_error[b]);
        const double w = static_cast<double>(i + 1 - b);
        const double total = s.before[b - 1] + (b >= equal_from ? 0.0 : s2 - s1 * s1 / w);
        if (total < best.total) {
            best.total = total;
            best.start = static_cast<std::uint32_t>(b);
        }
    }
    return best;
}

// Rows 1 .. count - 1 of a column: the last row over every b, then the
// others by divide and conquer, each row trying only the b between the
// best b of the nearest rows done below and above it. The rows wait on a
// stack of spans (rows first .. last, their best b within lo .. hi), the
// lower half of a span first; the stack holds at most one span per level
// and the one being split. A span whose best b are all one b is filled
// row by row without splitting. False on a stop request, the column then
// incomplete.
inline bool fill_column(const row_sums& s, double* var, std::uint32_t* lcl, fill_progress& progress) {
    const std::size_t count = s.count;
    const best_split last = best_in_row(s, count - 1, 1, count - 1);
    var[count - 1] = last.total;
    lcl[count - 1] = last.start;
    if (!progress.row_done(count - 1)) return false;
    // The spans field by field (a span written whole and read back at once
    // would wait on its stores).
    constexpr std::size_t most = 2 * 64;
    std::size_t firsts[most], lasts[most], los[most], his[most];
    std::size_t spans = 0;
    const auto wait = [&](std::size_t first, std::size_t last_row, std::size_t lo, std::size_t hi) {
        firsts[spans] = first;
        lasts[spans] = last_row;
        los[spans] = lo;
        his[spans] = hi;
        ++spans;
    };
    if (count > 2) wait(1, count - 2, 1, last.start != 0 ? last.start : count - 1);
    while (spans > 0) {
        --spans;
        const std::size_t first = firsts[spans], last_row = lasts[spans], lo = los[spans], hi = his[spans];
        if (lo == hi) {
            // One candidate for every row of the span: b = lo.
            const std::size_t b = lo;
            for (std::size_t i = first; i <= last_row; ++i) {
                const double s1 = (s.sum[i + 1] - s.sum[b]) + (s.sum_error[i + 1] - s.sum_error[b]);
                const double s2 = (s.square[i + 1] - s.square[b]) + (s.square_error[i + 1] - s.square_error[b]);
                const double w = static_cast<double>(i + 1 - b);
                const bool equal = s.run_first && b >= s.run_first[i];
                const double total = s.before[b - 1] + (equal ? 0.0 : s2 - s1 * s1 / w);
                const bool found = total < infinite;
                var[i] = found ? total : infinite;
                lcl[i] = found ? static_cast<std::uint32_t>(b) : 0;
            }
            if (!progress.rows_done(last_row + 1 - first)) return false;
            continue;
        }
        const std::size_t middle = first + (last_row - first) / 2;
        const std::size_t top = std::min(middle, hi);
        const best_split best = best_in_row(s, middle, lo, top);
        var[middle] = best.total;
        lcl[middle] = best.start;
        if (!progress.row_done(top + 1 - lo)) return false;
        // A row without a least candidate (every one NaN or infinite)
        // tells nothing of the others.
        if (middle < last_row) wait(middle + 1, last_row, best.start != 0 ? best.start : lo, hi);
        if (middle > first) wait(first, middle - 1, lo, best.start != 0 ? best.start : hi);
    }
    return true;
}

// The entry points of this width.
bool column(const row_sums& s, double* var, std::uint32_t* lcl, fill_progress& progress) {
    return fill_column(s, var, lcl, progress);
}
best_split row(const row_sums& s, std::size_t i, std::size_t lo, std::size_t hi) { return best_in_row(s, i, lo, hi); }

}  // namespace JENKS_LANES_NAMESPACE
