// The formats the program reads, and the registry the import tries them
// from. A reader joins the program with one line in
// kel_add_standard_map_formats; its entry's order decides where it is tried.
#include <algorithm>

#include "mapfiles/import/map_reader.h"
#include "mapfiles/readers/bna_file.h"
#include "mapfiles/readers/dxf_file.h"
#include "mapfiles/readers/ill_file.h"
#include "mapfiles/readers/mif_file.h"
#include "mapfiles/readers/num_file.h"
#include "mapfiles/readers/shp_file.h"
#include "mapfiles/readers/svg_file.h"
#include "mapfiles/readers/ung_file.h"
#include "mapfiles/readers/wmf_file.h"
#include "mapfiles/vxf/vxf_file.h"

bool kel_map_format_registry::add(const kel_map_format& format) {
    if (format.order == 0 || !format.pattern_key || !format.format_key || !format.name_key || !format.make)
        return false;
    const auto at = std::lower_bound(formats_.begin(), formats_.end(), format.order,
                                     [](const kel_map_format& f, std::uint16_t order) { return f.order < order; });
    if (at != formats_.end() && at->order == format.order) return false;
    try {
        formats_.insert(at, format);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const kel_map_format_registry& kel_map_format_registry::standard() {
    static const kel_map_format_registry registry = [] {
        kel_map_format_registry r;
        kel_add_standard_map_formats(r);
        return r;
    }();
    return registry;
}

void kel_add_standard_map_formats(kel_map_format_registry& registry) {
    // Order: 1 VXF, 2 NUM, 3 SVG, 4 ungenerate, 5 Illustrator, 6 BNA, 7 DXF,
    // 8 WMF, 9 MapInfo, 10 shapefile.
    (void)registry.add(kel_vxf_file::format());
    (void)registry.add(kel_num_file::format());
    (void)registry.add(kel_svg_file::format());
    (void)registry.add(kel_ung_file::format());
    (void)registry.add(kel_ill_file::format());
    (void)registry.add(kel_bna_file::format());
    (void)registry.add(kel_dxf_file::format());
    (void)registry.add(kel_wmf_file::format());
    (void)registry.add(kel_mif_file::format());
    (void)registry.add(kel_shp_file::format());
}
