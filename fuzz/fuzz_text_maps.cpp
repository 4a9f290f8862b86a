// The five text map readers (NUM, ungenerate with and without a label
// companion, Illustrator, BNA, DXF) on arbitrary bytes. A read either hands
// back a list of objects that all carry an identifier, or fails with its
// error and the line position; it never hands back an empty list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/graphics/color.h"
#include "base/io/store.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "fuzz/map_fuzz_support.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/readers/bna_file.h"
#include "mapfiles/readers/dxf_file.h"
#include "mapfiles/readers/ill_file.h"
#include "mapfiles/readers/num_file.h"
#include "mapfiles/readers/ung_file.h"

namespace {

// Two stores kept across inputs (their buffers are large), opened on the
// bytes for one read and closed after it.
kel_astore* store_number(int which) {
    static kel_astore* stores[2] = {kel_create<kel_astore>(), kel_create<kel_astore>()};
    check(stores[which] != nullptr, "no store");
    return stores[which];
}

kel_astore* open_store(int which, const void* data, std::size_t size) {
    static const char none = 0;
    kel_astore* store = store_number(which);
    check(store->open_read_memory(size ? data : &none, static_cast<std::uint32_t>(size)), "store does not open");
    return store;
}

template <typename R, typename Read>
void run(const std::uint8_t* data, std::size_t size, Read read) {
    kel_owned<R> reader = kel_make<R>();
    check(reader != nullptr, "no reader");
    kel_astore* store = open_store(0, data, size);
    kel_vect_list* list = read(*reader, store);
    (void)store->close();
    if (!list) {
        check(reader->has_error && reader->messages && reader->messages->count() == 1, "a failure without its error");
        return;
    }
    check(list->count() > 0, "an empty list handed back");
    for (const kel_vect_object* o : *list) check(o->get_id() != nullptr, "an object without identifier");
    list->delete_all();
    kel_object::discard(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = fuzz_set_up_tables();
    if (!ready) std::abort();
    if (size > 1000000) return 0;

    run<kel_num_file>(data, size, [](kel_num_file& r, kel_astore* s) { return r.read(s); });
    run<kel_ung_file>(data, size, [](kel_ung_file& r, kel_astore* s) { return r.read(s, nullptr); });
    // The same bytes as the map and, cut at their middle, as its companion.
    run<kel_ung_file>(data, size, [&](kel_ung_file& r, kel_astore* s) {
        kel_astore* companion = open_store(1, data + size / 2, size - size / 2);
        kel_vect_list* list = r.read(s, companion);
        (void)companion->close();
        return list;
    });
    run<kel_ill_file>(data, size, [](kel_ill_file& r, kel_astore* s) { return r.read(s); });
    run<kel_bna_file>(data, size, [](kel_bna_file& r, kel_astore* s) { return r.read(s); });
    run<kel_dxf_file>(data, size, [](kel_dxf_file& r, kel_astore* s) { return r.read(s); });
    return 0;
}
