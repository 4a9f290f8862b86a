// The VXF reader on arbitrary bytes, through its three reads (map, drawing,
// background image). Whatever a read hands back must be written again
// (every list a reader makes fits the format) and read back with as many
// objects of the same kinds.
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
#include "mapfiles/vxf/vxf_file.h"

namespace {

enum class mode { map, drawing, background_image };

kel_vect_list* read(kel_vxf_file* vxf, const void* data, std::size_t size, mode m) {
    static const char none = 0;
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    if (!store || !store->open_read_memory(size ? data : &none, static_cast<std::uint32_t>(size))) return nullptr;
    kel_vect_list* list = m == mode::map       ? vxf->read_map(store.get())
                          : m == mode::drawing ? vxf->read_drawing(store.get())
                                               : vxf->read_background_image(store.get());
    (void)store->close();
    return list;
}

// The kinds of the objects in order, one letter each.
std::string kinds(const kel_vect_list* list) {
    std::string out;
    for (const kel_vect_object* o : *list)
        out += o->is_layer() ? 'L' : o->is_poly() ? 'P' : o->is_point() ? 'p' : o->is_image() ? 'I' : '?';
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = fuzz_set_up_tables();
    if (!ready) std::abort();
    if (size > 4000000) return 0;

    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    check(vxf != nullptr, "no reader");
    for (mode m : {mode::map, mode::drawing, mode::background_image}) {
        owned_list first(read(vxf.get(), data, size, m));
        if (!first.list) {
            check(vxf->has_error, "a failed read without its error");
            continue;
        }
        check(first.list->count() > 0, "an empty list handed back");
        for (const kel_vect_object* o : *first.list) check(o->get_id() != nullptr, "an object without identifier");

        // Written with layer value 0, a map keeps every object.
        kel_owned<kel_bstore> out = kel_make<kel_bstore>();
        unsigned char* buffer = nullptr;
        std::int32_t length = 0;
        check(out && out->open_write_memory(&buffer, &length), "no memory store");
        const bool written = vxf->write_layered_list(first.list, 0, out.get());
        (void)out->close();
        check(written, "a list read could not be written");
        owned_list second(read(vxf.get(), buffer, static_cast<std::size_t>(length), mode::map));
        std::free(buffer);
        check(second.list != nullptr, "a written list did not read back");
        check(kinds(first.list) == kinds(second.list), "the objects read back differ");
    }
    return 0;
}
