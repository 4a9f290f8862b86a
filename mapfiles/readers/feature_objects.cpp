/*
 * Turns runs of x and y values into list objects that carry one feature's texts. Both entry points
 * check the whole run first, then build an object and pass it to append, which sets its texts
 * before the list gets it. first_ outlives a call, so all parts of a feature share records until
 * next_feature clears it.
 */
#include "mapfiles/readers/feature_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/graphics/graphic_attributes.h"
#include "base/system/object.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/name_records.h"

// Surplus values in the longer run are ignored. Once set, not_finite_ stays set for the builder's
// life.
bool kel_feature_objects::all_finite(std::span<const double> xs, std::span<const double> ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            not_finite_ = true;
            return false;
        }
    return true;
}

bool kel_feature_objects::points(std::span<const double> xs, std::span<const double> ys) {
    if (!all_finite(xs, ys)) return false;
    const std::size_t n = std::min(xs.size(), ys.size());
    for (std::size_t i = 0; i < n; ++i) {
        kel_owned<kel_vpoint> point = kel_make<kel_vpoint>();
        if (!point) return false;
        point->move_to(kel_vector{xs[i], ys[i], 0.0});
        // The owner lets go only after append succeeds; until then a failure leaves the object
        // with it.
        if (!append(point.get())) return false;
        (void)point.release();
    }
    return true;
}

bool kel_feature_objects::line(std::span<const double> xs, std::span<const double> ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0) return true;  // a part without vertex gives nothing
    if (!all_finite(xs, ys)) return false;
    kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
    if (!poly || !poly->add_points_xy_arrays(xs.data(), ys.data(), static_cast<std::uint32_t>(n))) return false;
    if (!append(poly.get())) return false;
    (void)poly.release();
    return true;
}

bool kel_feature_objects::append(kel_vect_object* object) {
    if (first_) {
        // The record texts of the first object are shared, not copied.
        object->set_id(first_->get_id()->text);
        object->set_name(first_->get_name()->text);
    } else {
        object->set_id(id_);
        const kel_gname* known = names_ && name_ ? names_->find(*name_) : nullptr;
        object->set_name(known ? known->text : name_);
        // Offered to the table only now, when the object already holds its name record.
        if (names_ && !known) names_->share(*object);
    }
    // The setters' outcome shows here: a missing record counts as failure.
    if (!object->get_id() || !object->get_name()) return false;
    if (!list_->append_object(object)) return false;
    // Set only after the list took the object, since a refused one goes away with its owner.
    if (!first_) first_ = object;
    return true;
}
