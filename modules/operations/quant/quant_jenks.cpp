// Jenks natural breaks: the partition of the sorted values into n classes
// of contiguous values with the least sum of squared deviations within the
// classes, found by dynamic programming over two tables of N rows and n
// columns: VAR[i][j], the least sum for the values 0..i in j + 1 classes,
// and LCL[i][j], where the last of those classes begins.
//
// Row i is filled by extending its last class downwards from value i: for
// b = i, i - 1, ..., 1, d is the sum of squared deviations of the values
// b..i (s2 - s1 * s1 / w, s1 and s2 accumulated from value i down), and
// every column j >= 1 takes VAR[b - 1][j - 1] + d when that is at or below
// what it holds. Since b runs downwards and equality also replaces, among
// equal totals the smallest b (the longest last class) wins. Column 0 is
// the deviation of the values 0..i; row 0 is 0 throughout, so the first
// classes may also pile up, empty, on the first value.
//
// What makes it faster than the plain table walk without changing a single
// decision:
// - eight rows are filled at once, one row per vector lane. Lane k walks
//   its own row: at step t it adds the value b = r + k - t to its sums, in
//   the order of the plain walk, so its d are exactly the doubles the plain
//   walk computes; their quotient s1 * s1 / w is made, where it is exact,
//   of a product and two fused multiply-adds instead of a division (see
//   fused_steps_8). A column then offers each lane its candidates
//   VAR[b - 1][j - 1] + d; taking them one by one, a lane would end with
//   the least of them and the smallest b giving it, which is what the walk
//   keeps (see walk_steps). The columns of the eight rows are filled in
//   column order, so a lane meets the rows before it, in the same block,
//   complete in the column before;
// - a column stops walking once no smaller b can do better in any lane: a
//   candidate below b0 is at least VAR[b0 - 1][j] + d(b0) (the best split
//   of the values 0..b0-1 in one class more, plus the deviation of b0..i,
//   which only grows as the class does), so once that, less a margin
//   covering the rounding of the sums, is beyond the lane's best, nothing
//   further down can replace it;
// - column 0 needs the full sums down to value 0 for every row: they are
//   run for 32 rows at once, each lane adding the same values in the same
//   order as the walk of its row would;
// - the tables stay with their values (tq_jenks_tables), so that another
//   class count over the same values computes only what is missing.
// The kernels are compiled for vectors of 8, 4 and 2 doubles and the
// widest the processor runs is chosen; every width performs the same
// operations on each lane.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "modules/operations/quant/quant_methods.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t lanes = 8;
constexpr double unreached = 1e30;
// Steps of a column walked between two looks at its bounds.
constexpr std::size_t bound_every = 32;
// Deviations computed ahead at a time.
constexpr std::size_t deviation_chunk = 256;

// The eight lanes are handled as 8 / W vectors of W doubles, W being the
// width of the machine's vectors (8, 4 or 2); every width performs the same
// operations on each lane.
template <std::size_t W>
struct lane_vectors {
    typedef double reals __attribute__((vector_size(W * sizeof(double))));
    static constexpr std::size_t groups = lanes / W;
};

template <class V>
[[gnu::always_inline]] inline void load(V& out, const void* p) {
    std::memcpy(&out, p, sizeof out);
}
template <class V>
[[gnu::always_inline]] inline void store(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// Rows summed together for column 0.
constexpr std::size_t leading_rows = 32;

// The sums s1 and s2 of rows r0 .. r0 + 31 after their steps t = 0 .. r0:
// lane k has added the values r0 + k down to k. The rows go 4 vectors at a
// time, so that each addition need not wait for the one before it.
template <std::size_t W>
[[gnu::always_inline]] inline void leading_sums(const double* v, const double* squares, std::size_t r0, double* s1_out,
                                                double* s2_out) {
    using L = lane_vectors<W>;
    constexpr std::size_t together = 4;
    for (std::size_t first = 0; first < leading_rows; first += together * W) {
        typename L::reals s1[together] = {};
        typename L::reals s2[together] = {};
        for (std::size_t t = 0; t <= r0; ++t) {
            for (std::size_t g = 0; g < together; ++g) {
                typename L::reals a, q;
                load(a, v + (r0 - t) + first + g * W);
                load(q, squares + (r0 - t) + first + g * W);
                s1[g] += a;
                s2[g] += q;
            }
        }
        for (std::size_t g = 0; g < together; ++g) {
            store(s1_out + first + g * W, s1[g]);
            store(s2_out + first + g * W, s2[g]);
        }
    }
}

// Steps t0 .. t1 - 1 of the rows r .. r + 7: lane k adds the value at
// r + k - t (values and squares are read with `front` spare entries before
// the first value) and writes its d at out[t * 8 + k]. The sums carry over
// from one call to the next in s1_state and s2_state.
template <std::size_t W>
[[gnu::always_inline]] inline void deviation_steps(const double* values, const double* squares, std::size_t front,
                                                   std::size_t r, std::size_t t0, std::size_t t1, double* s1_state,
                                                   double* s2_state, double* out) {
    using L = lane_vectors<W>;
    typename L::reals s1[L::groups], s2[L::groups];
    for (std::size_t g = 0; g < L::groups; ++g) {
        load(s1[g], s1_state + g * W);
        load(s2[g], s2_state + g * W);
    }
    for (std::size_t t = t0; t < t1; ++t) {
        const double w = static_cast<double>(t + 1);
        for (std::size_t g = 0; g < L::groups; ++g) {
            typename L::reals a, q;
            load(a, values + front + r - t + g * W);
            load(q, squares + front + r - t + g * W);
            s1[g] += a;
            s2[g] += q;
            const typename L::reals d = s2[g] - s1[g] * s1[g] / w;
            store(out + t * lanes + g * W, d);
        }
    }
    for (std::size_t g = 0; g < L::groups; ++g) {
        store(s1_state + g * W, s1[g]);
        store(s2_state + g * W, s2[g]);
    }
}

// What one column of a block of eight rows walks.
struct column_walk {
    const double* before;      // column j - 1 at row 0 (rows -8 .. N + 7 readable)
    const double* more;        // column j at row 0, complete below the block
    const double* deviations;  // d of step t, lane k at [t * 8 + k]
    const double* margins;     // the eight rows' margins
    double* stretch_least;     // room for the least of every stretch of a run
    std::size_t r;             // the block's first row (>= 1)
    std::size_t rows;          // rows of the block that exist (1 .. 8)
};

// Steps t0 .. t1 - 1 of a column: each lane takes the candidate of its row
// at b = r + k - t when it is at or below its best. Once t reaches r the
// lanes run out of b one after the other (lane k after t = r + k - 1), and
// those last steps go lane by lane. Every `bound_every` steps past the
// block the lanes' bounds are looked at. True once the column is done for
// every lane that exists: closed by its bound or past its b = 1.
//
// Taking candidates one by one as the plain walk does, a lane ends a run of
// steps with the least of what it held and of the run's candidates, and,
// when that least came from the run (was at or below what it held), with
// the last candidate of the run equal to it. So the steps before r only
// keep, per lane, the least candidate of every stretch of `bound_every`
// steps (a NaN is never the lesser); the last candidate equal to the least
// is then looked for in the last stretch whose least it is. The least of a
// stretch is taken over `phases` interleaved subsets of its steps, so that
// a step need not wait for the comparison of the step before.
template <std::size_t W>
[[gnu::always_inline]] inline bool walk_steps(const column_walk& c, std::size_t t0, std::size_t t1, double* best_state,
                                              std::int64_t* where_state) {
    using L = lane_vectors<W>;
    using reals = typename L::reals;
    constexpr std::size_t phases = L::groups >= 4 ? 1 : 4 / L::groups;
    static_assert(bound_every % phases == 0);
    const double infinite = std::numeric_limits<double>::infinity();
    const auto candidate_at = [&](std::size_t t, std::size_t k) {
        return c.before[c.r + k - t - 1] + c.deviations[t * lanes + k];
    };
    std::size_t t = t0;
    const std::size_t vector_end = std::min(t1, c.r);
    bool closed = false;
    if (t < vector_end) {
        reals none;
        for (std::size_t k = 0; k < W; ++k) none[k] = infinite;
        reals run_least[L::groups];
        for (std::size_t g = 0; g < L::groups; ++g) run_least[g] = none;
        std::size_t stretches = 0;
        while (t < vector_end && !closed) {
            const std::size_t end = std::min(vector_end, (t / bound_every + 1) * bound_every);
            reals least[phases][L::groups];
            for (std::size_t p = 0; p < phases; ++p)
                for (std::size_t g = 0; g < L::groups; ++g) least[p][g] = none;
            const auto step = [&](std::size_t p, std::size_t at) {
                for (std::size_t g = 0; g < L::groups; ++g) {
                    reals d, before;
                    load(d, c.deviations + at * lanes + g * W);
                    load(before, c.before + c.r - at - 1 + g * W);
                    const reals candidate = before + d;
                    least[p][g] = candidate < least[p][g] ? candidate : least[p][g];
                }
            };
            if (t % phases == 0) {
                for (; t + phases <= end; t += phases)
                    for (std::size_t p = 0; p < phases; ++p) step(p, t + p);
            }
            for (; t < end; ++t) step(t % phases, t);
            for (std::size_t g = 0; g < L::groups; ++g) {
                reals m = least[0][g];
                for (std::size_t p = 1; p < phases; ++p) m = least[p][g] < m ? least[p][g] : m;
                store(c.stretch_least + stretches * lanes + g * W, m);
                run_least[g] = m < run_least[g] ? m : run_least[g];
            }
            ++stretches;
            if (t % bound_every == 0 && t >= lanes) {
                // The lane's best so far: the lesser of what it held and
                // of the run.
                closed = true;
                for (std::size_t k = 0; k < c.rows && closed; ++k) {
                    if (c.r + k <= t) continue;
                    const double best = std::min(best_state[k], run_least[k / W][k % W]);
                    const double bound = c.more[c.r + k - t] + c.deviations[(t - 1) * lanes + k] - c.margins[k];
                    closed = bound > best;
                }
            }
        }
        // The last candidate equal to the run's least, when that is at or
        // below what the lane held.
        for (std::size_t k = 0; k < lanes; ++k) {
            const double least = run_least[k / W][k % W];
            if (!(best_state[k] >= least)) continue;
            bool found = false;
            for (std::size_t s = stretches; s-- > 0 && !found;) {
                if (c.stretch_least[s * lanes + k] != least) continue;
                const std::size_t first = s == 0 ? t0 : (t0 / bound_every + s) * bound_every;
                const std::size_t last = std::min(t, (t0 / bound_every + s + 1) * bound_every);
                for (std::size_t u = last; u-- > first;) {
                    const double candidate = candidate_at(u, k);
                    if (candidate == least) {
                        best_state[k] = candidate;
                        where_state[k] = static_cast<std::int64_t>(c.r + k - u);
                        found = true;
                        break;
                    }
                }
            }
        }
        // Lane k's last step is t = r + k - 1: the last lane that exists
        // ends the column.
        if (closed || t + 1 >= c.r + c.rows) return true;
    }
    for (; t < t1; ++t) {
        for (std::size_t k = t - c.r + 1; k < c.rows; ++k) {
            const double candidate = candidate_at(t, k);
            if (best_state[k] >= candidate) {
                best_state[k] = candidate;
                where_state[k] = static_cast<std::int64_t>(c.r + k - t);
            }
        }
        if (t + 2 >= c.r + c.rows) return true;
    }
    return false;
}

// The kernels for one vector width.
struct jenks_kernels {
    std::size_t width;
    void (*leading_sums)(const double*, const double*, std::size_t, double*, double*);
    // Also given the reciprocals 1 / (t + 1), correctly rounded.
    void (*deviation_steps)(const double*, const double*, std::size_t, std::size_t, std::size_t, std::size_t, double*,
                            double*, double*, const double*);
    bool (*walk_steps)(const column_walk&, std::size_t, std::size_t, double*, std::int64_t*);
};

template <std::size_t W>
struct kernels_of;

#define JENKS_KERNEL_SET(W, TARGET, DEVIATIONS)                                                                        \
    template <>                                                                                                        \
    struct kernels_of<W> {                                                                                             \
        TARGET static void leading(const double* v, const double* q, std::size_t r0, double* s1, double* s2) {         \
            leading_sums<W>(v, q, r0, s1, s2);                                                                         \
        }                                                                                                              \
        TARGET static void divided(const double* v, const double* q, std::size_t front, std::size_t r, std::size_t t0, \
                                   std::size_t t1, double* s1, double* s2, double* out, const double*) {               \
            deviation_steps<W>(v, q, front, r, t0, t1, s1, s2, out);                                                   \
        }                                                                                                              \
        TARGET static bool walk(const column_walk& c, std::size_t t0, std::size_t t1, double* best,                    \
                                std::int64_t* where) {                                                                 \
            return walk_steps<W>(c, t0, t1, best, where);                                                              \
        }                                                                                                              \
        static constexpr jenks_kernels set{W, &leading, DEVIATIONS, &walk};                                            \
    };

JENKS_KERNEL_SET(2, , &divided)

#if defined(__x86_64__) && defined(__GNUC__)
#define JENKS_WIDE_KERNELS 1

// The quotient q / w of the deviations, q = s1 * s1 rounded and w = t + 1,
// without a division: with y the reciprocal of w correctly rounded,
//   z0 = q * y (rounded),  e = q - z0 * w (fused, exact),  z = z0 + e * y (fused)
// gives the correctly rounded q / w for q = 0 and for 2^-960 <= q < inf,
// w an integer from 1 to 2^20:
// - z0 is within 2 ulp of q / w, so e is a multiple of ulp(z0) (q is a
//   multiple of it, z0 * w too) below 2^22 ulp(z0), a double: the fused
//   operation gives it exactly;
// - q / w = z0 + e / w exactly, and z0 + e * y differs from it by at most
//   |e| |y - 1/w| <= 2^-105 q / w, while q / w lies at least 2^-74 of its
//   power of two away from every midpoint between two doubles (q - w m is a
//   non-zero multiple of 2^-54 of that power for a midpoint m, since q / w
//   is never a midpoint: the odd part of q would need 54 bits), so both
//   round alike.
// Any other q (below 2^-960 but not 0, infinite or NaN) in a lane sends the
// whole range back to the plain division.
constexpr double fused_smallest = 0x1p-960;

__attribute__((target("arch=x86-64-v4"))) bool fused_steps_8(const double* values, const double* squares,
                                                             std::size_t front, std::size_t r, std::size_t t0,
                                                             std::size_t t1, double* s1_state, double* s2_state,
                                                             double* out, const double* reciprocals) {
    __m512d s1 = _mm512_loadu_pd(s1_state);
    __m512d s2 = _mm512_loadu_pd(s2_state);
    const __m512d smallest = _mm512_set1_pd(fused_smallest);
    const __m512d infinite = _mm512_set1_pd(std::numeric_limits<double>::infinity());
    const __m512d zero = _mm512_setzero_pd();
    __mmask8 usable = 0xFF;
    for (std::size_t t = t0; t < t1; ++t) {
        s1 = _mm512_add_pd(s1, _mm512_loadu_pd(values + front + r - t));
        s2 = _mm512_add_pd(s2, _mm512_loadu_pd(squares + front + r - t));
        const __m512d w = _mm512_set1_pd(static_cast<double>(t + 1));
        const __m512d y = _mm512_set1_pd(reciprocals[t]);
        const __m512d q = _mm512_mul_pd(s1, s1);
        const __m512d z0 = _mm512_mul_pd(q, y);
        const __m512d e = _mm512_fnmadd_pd(z0, w, q);
        const __m512d z = _mm512_fmadd_pd(e, y, z0);
        usable &= (_mm512_cmp_pd_mask(q, smallest, _CMP_GE_OQ) & _mm512_cmp_pd_mask(q, infinite, _CMP_LT_OQ)) |
                  _mm512_cmp_pd_mask(q, zero, _CMP_EQ_OQ);
        _mm512_storeu_pd(out + t * lanes, _mm512_sub_pd(s2, z));
    }
    if (usable != 0xFF) return false;
    _mm512_storeu_pd(s1_state, s1);
    _mm512_storeu_pd(s2_state, s2);
    return true;
}

__attribute__((target("arch=x86-64-v3"))) bool fused_steps_4(const double* values, const double* squares,
                                                             std::size_t front, std::size_t r, std::size_t t0,
                                                             std::size_t t1, double* s1_state, double* s2_state,
                                                             double* out, const double* reciprocals) {
    __m256d s1[2] = {_mm256_loadu_pd(s1_state), _mm256_loadu_pd(s1_state + 4)};
    __m256d s2[2] = {_mm256_loadu_pd(s2_state), _mm256_loadu_pd(s2_state + 4)};
    const __m256d smallest = _mm256_set1_pd(fused_smallest);
    const __m256d infinite = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d zero = _mm256_setzero_pd();
    __m256d usable = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (std::size_t t = t0; t < t1; ++t) {
        const __m256d w = _mm256_set1_pd(static_cast<double>(t + 1));
        const __m256d y = _mm256_set1_pd(reciprocals[t]);
        for (std::size_t g = 0; g < 2; ++g) {
            s1[g] = _mm256_add_pd(s1[g], _mm256_loadu_pd(values + front + r - t + 4 * g));
            s2[g] = _mm256_add_pd(s2[g], _mm256_loadu_pd(squares + front + r - t + 4 * g));
            const __m256d q = _mm256_mul_pd(s1[g], s1[g]);
            const __m256d z0 = _mm256_mul_pd(q, y);
            const __m256d e = _mm256_fnmadd_pd(z0, w, q);
            const __m256d z = _mm256_fmadd_pd(e, y, z0);
            const __m256d in_range =
                _mm256_and_pd(_mm256_cmp_pd(q, smallest, _CMP_GE_OQ), _mm256_cmp_pd(q, infinite, _CMP_LT_OQ));
            usable = _mm256_and_pd(usable, _mm256_or_pd(in_range, _mm256_cmp_pd(q, zero, _CMP_EQ_OQ)));
            _mm256_storeu_pd(out + t * lanes + 4 * g, _mm256_sub_pd(s2[g], z));
        }
    }
    if (_mm256_movemask_pd(usable) != 0xF) return false;
    for (std::size_t g = 0; g < 2; ++g) {
        _mm256_storeu_pd(s1_state + 4 * g, s1[g]);
        _mm256_storeu_pd(s2_state + 4 * g, s2[g]);
    }
    return true;
}

template <std::size_t W>
void fused_or_divided(const double* v, const double* q, std::size_t front, std::size_t r, std::size_t t0,
                      std::size_t t1, double* s1, double* s2, double* out, const double* reciprocals);

JENKS_KERNEL_SET(4, __attribute__((target("arch=x86-64-v3"))), &fused_or_divided<4>)
JENKS_KERNEL_SET(8, __attribute__((target("arch=x86-64-v4"))), &fused_or_divided<8>)

template <std::size_t W>
void fused_or_divided(const double* v, const double* q, std::size_t front, std::size_t r, std::size_t t0,
                      std::size_t t1, double* s1, double* s2, double* out, const double* reciprocals) {
    const bool fused = W == 8 ? fused_steps_8(v, q, front, r, t0, t1, s1, s2, out, reciprocals)
                              : fused_steps_4(v, q, front, r, t0, t1, s1, s2, out, reciprocals);
    if (!fused) kernels_of<W>::divided(v, q, front, r, t0, t1, s1, s2, out, reciprocals);
}
#endif
#undef JENKS_KERNEL_SET

bool runs(std::size_t width) {
#ifdef JENKS_WIDE_KERNELS
    __builtin_cpu_init();
    if (width == 8)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") && runs(4);
    if (width == 4)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
#endif
    return width == 2;
}

const jenks_kernels* set_of(std::size_t width) {
#ifdef JENKS_WIDE_KERNELS
    if (width == 8) return &kernels_of<8>::set;
    if (width == 4) return &kernels_of<4>::set;
#endif
    return width == 2 ? &kernels_of<2>::set : nullptr;
}

const jenks_kernels* widest() {
    for (std::size_t width : {8, 4})
        if (runs(width)) return set_of(width);
    return &kernels_of<2>::set;
}

std::atomic<const jenks_kernels*> chosen_kernels{nullptr};

// The set in use: the widest the processor runs unless a narrower one was
// asked for.
const jenks_kernels& kernels() {
    const jenks_kernels* set = chosen_kernels.load(std::memory_order_acquire);
    if (!set) {
        set = widest();
        chosen_kernels.store(set, std::memory_order_release);
    }
    return *set;
}

}  // namespace

std::size_t tq_jenks_vector_width(std::size_t wanted) {
    if (wanted == 0) {
        chosen_kernels.store(widest(), std::memory_order_release);
    } else if (runs(wanted)) {
        chosen_kernels.store(set_of(wanted), std::memory_order_release);
    }
    return kernels().width;
}

std::vector<double> tq_jenks_leading_deviations(std::span<const double> v) {
    const std::size_t count = v.size();
    std::vector<double> out(count, 0.0);
    if (count == 0) return out;
    std::vector<double> squares(count);
    for (std::size_t p = 0; p < count; ++p) squares[p] = v[p] * v[p];

    std::size_t r0 = 0;
    for (; r0 + leading_rows <= count; r0 += leading_rows) {
        // Lane k holds row r0 + k and adds v[r0 + k - t] at step t; the
        // values below k follow one by one.
        double s1[leading_rows];
        double s2[leading_rows];
        kernels().leading_sums(v.data(), squares.data(), r0, s1, s2);
        for (std::size_t k = 0; k < leading_rows; ++k) {
            for (std::size_t p = k; p-- > 0;) {
                s1[k] += v[p];
                s2[k] += squares[p];
            }
            const double w = double(r0 + k + 1);
            out[r0 + k] = s2[k] - s1[k] * s1[k] / w;
        }
    }
    for (std::size_t i = r0; i < count; ++i) {
        double s1 = 0;
        double s2 = 0;
        for (std::size_t p = i + 1; p-- > 0;) {
            s1 += v[p];
            s2 += squares[p];
        }
        out[i] = s2 - s1 * s1 / double(i + 1);
    }
    return out;
}

std::vector<double> tq_jenks_row_deviations(std::span<const double> v, std::size_t i, std::size_t steps) {
    const std::size_t count = v.size();
    if (i >= count) return {};
    steps = std::min(steps, i + 1);
    // The row is lane 0 of a block; the other lanes read the spare entries.
    constexpr std::size_t front = lanes;
    std::vector<double> values(count + 2 * front, 0.0), squares(count + 2 * front, 0.0), reciprocals(steps);
    for (std::size_t p = 0; p < count; ++p) {
        values[front + p] = v[p];
        squares[front + p] = v[p] * v[p];
    }
    for (std::size_t t = 0; t < steps; ++t) reciprocals[t] = 1.0 / static_cast<double>(t + 1);
    std::vector<double> lanes_out(steps * lanes);
    double s1[lanes] = {};
    double s2[lanes] = {};
    for (std::size_t t = 0; t < steps; t += deviation_chunk)
        kernels().deviation_steps(values.data(), squares.data(), front, i, t, std::min(steps, t + deviation_chunk), s1,
                                  s2, lanes_out.data(), reciprocals.data());
    std::vector<double> out(steps);
    for (std::size_t t = 0; t < steps; ++t) out[t] = lanes_out[t * lanes];
    return out;
}

// ---- the kept tables

void tq_jenks_tables::clear() {
    values_ = {};
    var_ = {};
    lcl_ = {};
    columns_ = 0;
    stride_ = 0;
}

bool tq_jenks_tables::holds(std::span<const double> sorted) const {
    return sorted.size() == values_.size() &&
           (sorted.empty() || std::memcmp(sorted.data(), values_.data(), sorted.size() * sizeof(double)) == 0);
}

std::size_t tq_jenks_tables::bytes() const {
    return values_.capacity() * sizeof(double) + var_.capacity() * sizeof(double) +
           lcl_.capacity() * sizeof(std::uint32_t);
}

double tq_jenks_tables::total(std::size_t row, std::size_t column) const { return var_[at(row, column)]; }

std::uint32_t tq_jenks_tables::start(std::size_t row, std::size_t column) const { return lcl_[at(row, column)]; }

std::uint32_t tq_jenks_tables::last_row_start(std::size_t column) const {
    const std::size_t i = values_.size() - 1;
    if (column == 0 || i == 0) return 0;
    const double* before = var_.data() + at(0, column - 1);
    double best = unreached;
    std::uint32_t where = 0;
    double s1 = 0, s2 = 0, w = 0;
    for (std::size_t b = i; b >= 1; --b) {
        s1 += values_[b];
        s2 += values_[b] * values_[b];
        w += 1;
        const double d = s2 - s1 * s1 / w;
        const double candidate = before[b - 1] + d;
        if (best >= candidate) {
            best = candidate;
            where = static_cast<std::uint32_t>(b);
        }
    }
    return where;
}

bool tq_jenks_tables::extend(std::size_t columns, tq_quant_progress& progress) {
    const std::size_t count = values_.size();
    const std::size_t from = columns_;
    std::vector<double> padded_values, padded_squares, margins, deviations, reciprocals, stretch_least;
    try {
        stride_ = count + 2 * pad;
        var_.resize(columns * stride_, 0.0);
        lcl_.resize(columns * stride_, 0);
        padded_values.assign(count + 2 * pad, 0.0);
        padded_squares.assign(count + 2 * pad, 0.0);
        margins.assign(count + lanes, 0.0);
        reciprocals.resize(count + lanes);
        stretch_least.resize((count / bound_every + 2) * lanes);
        if (from == 0) {
            const std::vector<double> leading = tq_jenks_leading_deviations(values_);
            for (std::size_t i = 1; i < count; ++i) var_[at(i, 0)] = leading[i];
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t j = std::max<std::size_t>(from, 1); j < columns; ++j) {
        std::fill_n(var_.begin() + j * stride_, stride_, 0.0);
        std::fill_n(lcl_.begin() + j * stride_, stride_, 0u);
    }

    // Bound of the rounding error of any d or table total of row i,
    // relative to the sum of the squares of the values 0..i (a generous
    // multiple of the textbook bound for running sums), so that closing a
    // column early never skips a candidate that could still win.
    const double per_square = double(columns + 3) * 4.0 * std::numeric_limits<double>::epsilon();
    double sum_of_squares = 0;
    for (std::size_t p = 0; p < reciprocals.size(); ++p) reciprocals[p] = 1.0 / static_cast<double>(p + 1);
    for (std::size_t p = 0; p < count; ++p) {
        padded_values[pad + p] = values_[p];
        padded_squares[pad + p] = values_[p] * values_[p];
        sum_of_squares += padded_squares[pad + p];
        margins[p] = per_square * (3.0 * double(p + 1) + 16.0) * sum_of_squares;
    }

    const std::size_t first_column = std::max<std::size_t>(from, 1);
    for (std::size_t r = 1; r < count; r += lanes) {
        const std::size_t rows = std::min(lanes, count - r);
        // Steps of the block: the last lane that exists ends at b = 1.
        const std::size_t steps = r + rows - 1;
        std::size_t computed = 0;
        alignas(64) double s1[lanes] = {};
        alignas(64) double s2[lanes] = {};
        for (std::size_t j = first_column; j < columns; ++j) {
            const column_walk walk{var_.data() + at(0, j - 1),
                                   var_.data() + at(0, j),
                                   nullptr,
                                   margins.data() + r,
                                   stretch_least.data(),
                                   r,
                                   rows};
            alignas(64) double best[lanes];
            alignas(64) std::int64_t where[lanes] = {};
            std::fill_n(best, lanes, unreached);
            for (std::size_t t = 0; t < steps;) {
                if (computed <= t) {
                    const std::size_t end = std::min(steps, computed + deviation_chunk);
                    try {
                        if (deviations.size() < end * lanes) deviations.resize(std::max(end, 2 * computed) * lanes);
                    } catch (const std::bad_alloc&) {
                        return false;
                    }
                    kernels().deviation_steps(padded_values.data(), padded_squares.data(), pad, r, computed, end, s1,
                                              s2, deviations.data(), reciprocals.data());
                    computed = end;
                }
                column_walk at_t = walk;
                at_t.deviations = deviations.data();
                if (kernels().walk_steps(at_t, t, computed, best, where)) break;
                t = computed;
            }
            for (std::size_t k = 0; k < rows; ++k) {
                var_[at(r + k, j)] = best[k];
                lcl_[at(r + k, j)] = static_cast<std::uint32_t>(where[k]);
            }
        }
        if (!progress.steps(rows)) return false;
    }
    columns_ = columns;
    return true;
}

bool tq_jenks_tables::breaks(std::span<const double> sorted, std::uint16_t class_nb, std::vector<float>& firsts,
                             tq_quant_progress& progress) {
    const std::size_t count = sorted.size();
    const std::size_t n = class_nb;
    firsts.clear();
    if (count == 0 || n == 0) return false;
    if (count > tq_jenks_max_values) return false;
    if (std::uint64_t(count) * n * (sizeof(double) + sizeof(std::uint32_t)) > tq_jenks_table_limit) return false;

    if (!holds(sorted)) {
        clear();
        try {
            values_.assign(sorted.begin(), sorted.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Column n - 1 is read at its last row only: from a complete column,
    // from one row walked over the complete column before it, or from
    // columns made complete up to it.
    const std::size_t last = n - 1;
    std::uint32_t last_start = 0;
    if (last < columns_ || last == 0) {
        if (count > 1 && !progress.steps(count - 1)) return false;
        if (last > 0) last_start = start(count - 1, last);
    } else if (last == columns_) {
        if (count > 1 && !progress.steps(count - 1)) return false;
        last_start = last_row_start(last);
    } else {
        if (!extend(n, progress)) return false;
        last_start = start(count - 1, last);
    }

    // Back from the last value: the first value of each class, last class
    // first. A path that reaches value 0 before the first column ends the
    // list early; the missing thresholds then repeat the maximum.
    try {
        firsts.reserve(n + 1);
        std::size_t m = count;
        for (std::size_t t = 0; t < n && m >= 1; ++t) {
            const std::size_t column = n - 1 - t;
            m = t == 0 ? last_start : (column == 0 ? 0 : start(m - 1, column));
            firsts.push_back(static_cast<float>(values_[m]));
        }
        std::reverse(firsts.begin(), firsts.end());
        while (firsts.size() < n + 1) firsts.push_back(static_cast<float>(values_[count - 1]));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool tq_quantize_jenks(std::span<const double> v, std::uint16_t class_nb, tq_quant_lists& lists,
                       tq_quant_progress& progress, tq_jenks_tables& tables) {
    const std::size_t count = v.size();
    if (count == 0 || class_nb == 0) return false;
    progress.begin(5, count);
    lists.automatic.clear();
    if (!tables.breaks(v, class_nb, lists.automatic, progress)) return false;
    const bool done = tq_quant_assign_classes(v, lists.automatic, class_nb, true, lists, progress);
    progress.add_to_total(lists.classes.size());
    return done;
}

bool tq_quantize_jenks(std::span<const double> v, std::uint16_t class_nb, tq_quant_lists& lists,
                       tq_quant_progress& progress) {
    tq_jenks_tables tables;
    return tq_quantize_jenks(v, class_nb, lists, progress, tables);
}
