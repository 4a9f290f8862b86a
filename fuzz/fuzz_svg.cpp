// The SVG reader on arbitrary documents. A read hands back a list of
// polygons with finite coordinates and z = 0, or null; it never reaches a
// file or the network (the seeds hold documents with external entities and
// DTDs, which must read as empty) and entity bombs end quickly.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/readers/svg_file.h"
#include "mapfiles/readers/xml_library.h"

namespace {

bool set_up() {
    return kel_create_charset_tables() && kel_create_string_pool() && kel_color_pool_init() && kel_start_xml_library();
}

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_svg: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = set_up();
    if (!ready) std::abort();
    if (size > 1000000) return 0;
    static kel_svg_file* reader = kel_create<kel_svg_file>();
    check(reader && reader->valid, "no reader");
    kel_vect_list* list = reader->read_memory(data, size);
    if (!list) return 0;
    for (const kel_vect_object* o : *list) {
        check(o->is_poly(), "an object that is not a polygon");
        const auto* poly = static_cast<const kel_vpoly*>(o);
        check(poly->count() > 0, "a polygon without points");
        for (const kel_vector& p : poly->stored_points())
            check(std::isfinite(p.x) && std::isfinite(p.y) && p.z == 0, "a point that is not finite and flat");
    }
    list->delete_all();
    kel_object::discard(list);
    return 0;
}
