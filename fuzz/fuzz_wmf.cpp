// The metafile reader on arbitrary bytes. A read hands back a non-empty
// list of identified objects with finite coordinates, or null with its
// error; the same bytes read twice give the same objects.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/graphics/color.h"
#include "base/io/store.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "fuzz/map_fuzz_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/readers/wmf_file.h"

namespace {

kel_vect_list* read(kel_wmf_file* wmf, const void* data, std::size_t size) {
    static const char none = 0;
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    if (!store || !store->open_read_memory(size ? data : &none, static_cast<std::uint32_t>(size))) return nullptr;
    kel_vect_list* list = wmf->read(store.get());
    (void)store->close();
    return list;
}

// The kinds and point counts of the objects in order.
std::string shape(const kel_vect_list* list) {
    std::string out;
    for (const kel_vect_object* o : *list) {
        if (o->is_poly()) {
            const auto* poly = static_cast<const kel_vpoly*>(o);
            out += "P" + std::to_string(poly->count());
            for (const kel_vector& p : poly->stored_points())
                check(std::isfinite(p.x) && std::isfinite(p.y), "a coordinate that is not finite");
        } else {
            out += o->is_point() ? "p" : "?";
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = fuzz_set_up_tables();
    if (!ready) std::abort();
    if (size > 4000000) return 0;

    kel_owned<kel_wmf_file> wmf = kel_make<kel_wmf_file>();
    check(wmf != nullptr, "no reader");
    owned_list first(read(wmf.get(), data, size));
    if (!first.list) {
        check(wmf->has_error, "a failed read without its error");
        return 0;
    }
    check(first.list->count() > 0, "an empty list handed back");
    for (const kel_vect_object* o : *first.list) check(o->get_id() != nullptr, "an object without identifier");
    owned_list second(read(wmf.get(), data, size));
    check(second.list != nullptr && shape(first.list) == shape(second.list), "a second read differs");
    return 0;
}
