#include "geometry/screen/figure_coverage.h"

#include <algorithm>
#include <string_view>

namespace {

// Two 8-bit channels held 16 bits apart, each times a share over 255,
// rounded as cairo's image compositor rounds (a half of 127/255 added).
inline std::uint32_t times_share(std::uint32_t channels, std::uint32_t share) {
    const std::uint32_t t = (channels & 0x00ff00ffU) * share + 0x007f007fU;
    return ((t + ((t >> 8) & 0x00ff00ffU)) >> 8) & 0x00ff00ffU;
}

// The sum of two such pairs, each channel held to 255.
inline std::uint32_t add_saturated(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a + b;
    t |= 0x01000100U - ((t >> 8) & 0x00ff00ffU);
    return t & 0x00ff00ffU;
}

// The colour over the pixel by the share (1 ..< 255).
inline std::uint32_t blend(std::uint32_t color, std::uint32_t share, std::uint32_t pixel) {
    const std::uint32_t rest = 255U - share;
    return add_saturated(times_share(color, share), times_share(pixel, rest)) |
           add_saturated(times_share(color >> 8, share), times_share(pixel >> 8, rest)) << 8;
}

}  // namespace

void kel_cover_pixels(unsigned char* first, std::ptrdiff_t stride, std::int32_t width, std::int32_t height,
                      const std::uint8_t* shares, std::uint32_t color) {
    // The opaque pixel value cairo writes (its unused byte full).
    const std::uint32_t solid = color | 0xff000000U;
    for (std::int32_t row = 0; row < height; ++row) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(first + row * stride);
        const std::uint8_t* share = shares + std::ptrdiff_t(row) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t s = share[x];
            if (s == 0) continue;
            pixel[x] = s == 255 ? solid : blend(solid, s, pixel[x]);
        }
    }
}

kel_figure_coverage_cache::kel_figure_coverage_cache(std::size_t most_bytes) : most_bytes_(most_bytes) {}

std::atomic<std::uint64_t>* kel_figure_coverage_cache::seen_table() {
    // Made at the first look: a canvas that never draws in bands has none.
    std::call_once(seen_made_, [this] {
        seen_.reset(new std::atomic<std::uint64_t>[seen_places]);
        for (std::size_t i = 0; i < seen_places; ++i) seen_[i].store(0, std::memory_order_relaxed);
    });
    return seen_.get();
}

std::uint64_t kel_figure_coverage_cache::hash_of(std::span<const std::int32_t> key) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(std::int32_t)));
}

std::shared_ptr<const kel_figure_coverage> kel_figure_coverage_cache::find(std::span<const std::int32_t> key,
                                                                           std::uint64_t hash, bool& seen) {
    // A figure kept was met before: the table of figures met answers first
    // (a figure of a new view costs a look there only), the figures kept
    // are searched for one found in it.
    //
    // Four places for each hash, an empty one taken first: a figure is
    // forgotten only when four others of its places came after it (it is
    // then met anew). A place holds the hash with the drawing it was met
    // in (in its low byte, never all 0): a figure met again in the same
    // drawing (it reaches two bands) is not met before.
    const std::uint64_t drawing = drawing_.load(std::memory_order_relaxed) & 0xff;
    const std::uint64_t figure = hash & ~std::uint64_t{0xff};
    const std::uint64_t mark = figure | (figure == 0 && drawing == 0 ? 1 : drawing);
    std::atomic<std::uint64_t>* places = seen_table() + ((hash >> 7) % (seen_places / 4)) * 4;
    seen = false;
    bool met = false;
    for (int i = 0; i < 4 && !met; ++i) {
        std::uint64_t held = places[i].load(std::memory_order_relaxed);
        if (held == 0 && places[i].compare_exchange_strong(held, mark, std::memory_order_relaxed)) return nullptr;
        if ((held & ~std::uint64_t{0xff}) == figure && held != 0) {
            met = true;
            seen = held != mark;
        }
    }
    if (!met) {
        places[(hash >> 3) % 4].store(mark, std::memory_order_relaxed);
        return nullptr;
    }
    shard& s = shard_of(hash);
    const std::lock_guard<std::mutex> hold(s.mutex);
    const auto it = s.kept.find(hash);
    // Another figure of the same hash has no shares here.
    if (it == s.kept.end() || !std::equal(key.begin(), key.end(), it->second.key.begin(), it->second.key.end()))
        return nullptr;
    seen = true;
    return it->second.coverage;
}

void kel_figure_coverage_cache::keep(std::span<const std::int32_t> key, std::uint64_t hash,
                                     std::shared_ptr<const kel_figure_coverage> coverage) {
    if (!coverage) return;
    const std::size_t size = coverage->bytes() + key.size() * sizeof(std::int32_t) + 64;
    if (bytes_.load(std::memory_order_relaxed) + size > most_bytes_) return;
    shard& s = shard_of(hash);
    const std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.kept.try_emplace(hash, entry{{key.begin(), key.end()}, std::move(coverage)}).second) return;
    bytes_.fetch_add(size, std::memory_order_relaxed);
}

void kel_figure_coverage_cache::begin_drawing() {
    drawing_.fetch_add(1, std::memory_order_relaxed);
    forget_if_full();
}

void kel_figure_coverage_cache::forget_if_full() {
    if (bytes_.load(std::memory_order_relaxed) > most_bytes_ * 7 / 8) forget();
}

void kel_figure_coverage_cache::forget() {
    for (shard& s : shards_) {
        const std::lock_guard<std::mutex> hold(s.mutex);
        s.kept.clear();
    }
    // The table may not be made yet: figures kept with no look-up before.
    std::atomic<std::uint64_t>* seen = seen_table();
    for (std::size_t i = 0; i < seen_places; ++i) seen[i].store(0, std::memory_order_relaxed);
    bytes_.store(0, std::memory_order_relaxed);
}

std::size_t kel_figure_coverage_cache::figures() const {
    std::size_t count = 0;
    for (const shard& s : shards_) {
        const std::lock_guard<std::mutex> hold(s.mutex);
        count += s.kept.size();
    }
    return count;
}
