#include "mapfiles/readers/binary_map_reader.h"

#include "base/io/store.h"

kel_binary_map_reader::~kel_binary_map_reader() { kel_binary_map_reader::close_file(); }

bool kel_binary_map_reader::open_file(kel_map_request& request) {
    kel_binary_map_reader::close_file();
    store_ = kel_make<kel_bstore>();
    if (!store_ || !store_->open_read(request.path)) {
        store_.reset();
        return false;
    }
    return true;
}

void kel_binary_map_reader::close_file() {
    if (!store_) return;
    // A reader has nothing to commit: closing cannot lose anything.
    (void)store_->close();
    store_.reset();
}

kel_owned<kel_bstore> kel_binary_map_reader::head_store(const kel_map_probe& probe) {
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    const std::span<const unsigned char> head = probe.first_bytes();
    // An empty file's head has no bytes to point at; the store wants some.
    static const unsigned char nothing = 0;
    if (!store ||
        !store->open_read_memory(head.empty() ? &nothing : head.data(), static_cast<std::uint32_t>(head.size())))
        store.reset();
    return store;
}
