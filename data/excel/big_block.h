// An owned block of bytes, not zeroed, for the large buffers of the Excel
// reader (a workbook stream, a sheet's cells). Blocks of a megabyte or more
// come straight from the system, in huge pages where it gives them, so that
// filling tens of megabytes does not fault page after page; smaller ones
// come from the heap. Allocation failure throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>

class xls_big_block {
public:
    xls_big_block() = default;
    explicit xls_big_block(std::size_t size);
    ~xls_big_block();
    xls_big_block(xls_big_block&& other) noexcept;
    xls_big_block& operator=(xls_big_block&& other) noexcept;
    xls_big_block(const xls_big_block&) = delete;
    xls_big_block& operator=(const xls_big_block&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // the system mapping, when the block has one
    std::size_t mapped_ = 0;
};
