// A polygon shapefile rewritten as a VXF map by our writer, for the tests
// that need several maps in the format of their own: one polygon per ring,
// in file order, identified "1", "2", ... No attribute is carried over.
#pragma once

#include <cstdint>
#include <string>

#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/vxf_export.h"
#include "tests/geometry/objects/shp_rings.h"

namespace mapfiles_test {

// False when the shapefile gives no ring, a polygon cannot be made or the
// file is not written.
inline bool write_shapefile_as_vxf(const std::string& shapefile, const std::string& file) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    kel_path path;
    if (!list || !path.set_native_text(file.c_str())) return false;
    int n = 0;
    for (const auto& record : shp_test::read_polygon_rings(shapefile))
        for (const shp_test::ring& ring : record) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            if (!p || !p->add_points_xy_arrays(ring.x.data(), ring.y.data(), std::uint32_t(ring.x.size()))) {
                if (p) kel_object::discard(p);
                list->delete_all();
                return false;
            }
            kel_string id(std::to_string(++n).c_str());
            p->set_id(&id);
            list->append_object(p);
        }
    const bool written = export_vect_list_as_vxf(list.get(), &path);
    list->delete_all();
    return written && n > 0;
}

}  // namespace mapfiles_test
