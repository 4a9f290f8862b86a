/*
 * Takes a block from the heap below one megabyte and from mmap from there on. mapping_ records
 * which way was taken, and release follows it; moving hands over all four fields and leaves the
 * source empty.
 */
#include "data/excel/big_block.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace {

constexpr std::size_t mapped_from = std::size_t(1) << 20;
constexpr std::size_t huge_page = std::size_t(2) << 20;

}  // namespace

xls_big_block::xls_big_block(std::size_t size) : size_(size) {
    if (size == 0) return;
    if (size < mapped_from) {
        data_ = new std::uint8_t[size];
        return;
    }
    // One huge page more than needed, so that the block can start on a
    // huge-page boundary; the pages never touched cost nothing.
    const std::size_t length = (size + 2 * huge_page - 1) / huge_page * huge_page;
    // For 3 MB the length is 6 MB: two huge pages for the data and one to spare for moving the
    // start up to a boundary.
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    mapping_ = p;
    mapped_ = length;
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + huge_page - 1) / huge_page * huge_page;
    data_ = reinterpret_cast<std::uint8_t*>(start);
#ifdef MADV_HUGEPAGE
    // Only advice: its result is ignored, as the block works with ordinary pages too.
    madvise(data_, (size + huge_page - 1) / huge_page * huge_page, MADV_HUGEPAGE);
#endif
}

xls_big_block::~xls_big_block() { release(); }

xls_big_block::xls_big_block(xls_big_block&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)) {}

xls_big_block& xls_big_block::operator=(xls_big_block&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void xls_big_block::release() {
    // data_ may lie inside the mapping rather than at its start, so munmap needs the stored
    // address and length.
    if (mapping_)
        munmap(mapping_, mapped_);
    else
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
    mapping_ = nullptr;
    mapped_ = 0;
}
