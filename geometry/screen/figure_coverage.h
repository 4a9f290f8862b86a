// What cairo's scan conversion made of a figure, kept for the next drawing
// of the same figure: the share of each pixel its fill and its outline
// cover (0 to 255), over the box of the pixels they reach.
//
// Why. Drawing a small filled figure with a thin outline is almost all
// scan conversion (turning the outline's polygon into pixel shares, 15
// rows of samples per pixel row); putting the colour on the pixels of a
// solid source takes a tenth of that. A restyle draws the same figures in
// other colours: with the shares kept, it only puts the colours on. The
// pixels are cairo's bit for bit: the shares are those cairo's converter
// gives (drawn on an image of shares, kel_cairo_image_device), and the
// colour goes on as cairo puts a solid opaque colour on opaque pixels
// (kel_cover_pixels).
//
// The key of a figure names everything its shares depend on except the
// colours: the image's rectangle, the clip, whether it is filled and
// outlined, the pen's width, cap, join and dashes, and the device points.
// A figure is kept when it is met in a second drawing (a figure drawn
// once costs a look into a table), or at once by a drawing that says it
// will come again; a key met again after that finds its shares.
//
// Threads. Any number of threads may look up and keep figures at once,
// and begin a drawing or forget (a figure found stays whole while it is
// drawn). Failures: a store that is full keeps nothing more until
// forget_if_full empties it; a figure not found is drawn through cairo as
// without a store.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

struct kel_figure_coverage {
    // The box of pixels (device units) the shares are given for, row
    // after row; a part absent (not filled, not outlined) is empty.
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> fill, outline;

    std::size_t bytes() const { return sizeof(*this) + fill.size() + outline.size(); }
};

// A solid opaque colour (0x00RRGGBB) put on the opaque pixels of an image
// (32 bits each, 0xXXRRGGBB, rows `stride` bytes apart, the first pixel of
// the box at `first`) with the shares of a box of `width` x `height`, as
// cairo puts such a colour on its image surfaces.
void kel_cover_pixels(unsigned char* first, std::ptrdiff_t stride, std::int32_t width, std::int32_t height,
                      const std::uint8_t* shares, std::uint32_t color);

class kel_figure_coverage_cache {
public:
    // Keeps figures until about `most_bytes` are held.
    explicit kel_figure_coverage_cache(std::size_t most_bytes = std::size_t(64) << 20);
    kel_figure_coverage_cache(const kel_figure_coverage_cache&) = delete;
    kel_figure_coverage_cache& operator=(const kel_figure_coverage_cache&) = delete;

    static std::uint64_t hash_of(std::span<const std::int32_t> key);

    // The shares kept for the key (hash: hash_of(key)); null when none.
    // Without them, `seen` tells whether the key was met before (and the
    // key is remembered as met).
    [[nodiscard]] std::shared_ptr<const kel_figure_coverage> find(std::span<const std::int32_t> key, std::uint64_t hash,
                                                                  bool& seen);
    // Keeps the shares for the key, unless full or kept already.
    void keep(std::span<const std::int32_t> key, std::uint64_t hash,
              std::shared_ptr<const kel_figure_coverage> coverage);

    // A new drawing begins (a figure met in an earlier one is met before),
    // and the store forgets everything when it holds more than it may.
    void begin_drawing();
    void forget_if_full();
    // Forgets every figure kept and met.
    void forget();
    std::size_t bytes() const { return bytes_.load(std::memory_order_relaxed); }
    std::size_t figures() const;

private:
    struct entry {
        std::vector<std::int32_t> key;
        std::shared_ptr<const kel_figure_coverage> coverage;
    };
    struct shard {
        mutable std::mutex mutex;
        std::unordered_map<std::uint64_t, entry> kept;
    };
    static constexpr std::size_t shard_count = 64;
    shard& shard_of(std::uint64_t hash) { return shards_[hash % shard_count]; }

    std::size_t most_bytes_;
    std::atomic<std::size_t> bytes_{0};
    std::array<shard, shard_count> shards_;
    // The hashes of figures met, each in the place its hash names (a
    // figure whose place another took is met anew).
    static constexpr std::size_t seen_places = std::size_t(1) << 17;
    std::atomic<std::uint64_t>* seen_table();
    std::once_flag seen_made_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> seen_;
    std::atomic<std::uint32_t> drawing_{1};
};
