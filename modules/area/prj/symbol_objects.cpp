// The symbol services of the representation base: the built-in shapes and
// image symbols as group objects, built from the geometry of
// symbol_shapes.h.
#include <new>

#include "base/io/path.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/symbol_shapes.h"

namespace {

kel_bounds box_around(const tq_symbol_member& member) {
    const double hw = member.width / 2;
    const double hh = member.height / 2;
    return kel_bounds({member.centre.x - hw, member.centre.y - hh, 0}, {member.centre.x + hw, member.centre.y + hh, 0});
}

// One member as its object: ellipses as full ellipses (the default sweep
// of an arc), rectangles as their box, polygons with their points. Null
// when memory runs out.
kel_owned<kel_vect_object> make_member(const tq_symbol_member& member) {
    switch (member.kind) {
        case tq_symbol_member_kind::ellipse: {
            kel_owned<kel_varc> arc = kel_make<kel_varc>();
            if (!arc || !arc->set_angles(0, 360)) return nullptr;
            arc->fit_into_box(box_around(member));
            return arc;
        }
        case tq_symbol_member_kind::rectangle: {
            kel_owned<kel_vrect> rect = kel_make<kel_vrect>();
            if (!rect) return nullptr;
            rect->fit_into_box(box_around(member));
            return rect;
        }
        case tq_symbol_member_kind::polygon: {
            kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
            if (!poly || !poly->add_points(member.points.data(), static_cast<std::uint32_t>(member.points.size())))
                return nullptr;
            return poly;
        }
    }
    return nullptr;
}

// Hands the member over to the group; false, the member deleted, when the
// group refuses it.
bool add_member(kel_vgroup& group, kel_owned<kel_vect_object> member) {
    if (!member || !group.append(static_cast<kel_vect_object*>(member.get()))) return false;
    (void)member.release();
    return true;
}

}  // namespace

kel_vgroup* tq_mod_prj::make_builtin_symbol(std::int16_t code) {
    try {
        kel_owned<kel_vgroup> group = kel_make<kel_vgroup>();
        if (!group) return nullptr;
        for (const tq_symbol_member& member : tq_builtin_symbol_members(code))
            if (!add_member(*group, make_member(member))) return nullptr;
        return group.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

kel_vgroup* tq_mod_prj::make_image_symbol(const kel_path* file) {
    kel_owned<kel_vgroup> group = kel_make<kel_vgroup>();
    kel_owned<kel_vimage> image = kel_make<kel_vimage>();
    if (!group || !image) return nullptr;
    bool loaded = false;
    switch (tq_image_symbol_format_of(file)) {
        case tq_image_symbol_format::jpeg:
            loaded = image->load_jpeg(file);
            break;
        case tq_image_symbol_format::png:
            loaded = image->load_png(file);
            break;
        case tq_image_symbol_format::gif:
            loaded = image->load_gif(file);
            break;
        case tq_image_symbol_format::none:
            break;
    }
    // A file that cannot be read gives the blank picture, without message.
    if (!loaded && !image->create_image(true, tq_image_symbol_blank_side, tq_image_symbol_blank_side)) return nullptr;
    const kel_vector size = tq_image_symbol_size(image->picture_width(), image->picture_height());
    image->set_size(size.x, size.y);
    if (!add_member(*group, kel_owned<kel_vect_object>(image.release()))) return nullptr;
    return group.release();
}
