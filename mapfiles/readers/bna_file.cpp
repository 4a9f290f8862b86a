/*
 * Turns comma-separated text records into a list of polygons in a single pass over the lines. The
 * number of fields decides what a line is: three start a new object, two add a point to the
 * current one. The current polygon belongs to the read loop until it is handed to the list, which
 * happens at the next header, when a new ring starts after a closed one, and at the end of the
 * data. Any failure or a requested stop clears one flag, and the common end then drops the
 * unfinished polygon and closes the read.
 */
#include "mapfiles/readers/bna_file.h"

#include <cmath>

#include "base/containers/list.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/label_parsing.h"

namespace {

kel_map_reader* make_bna_reader() { return kel_create<kel_bna_file>(); }

// Appends a polygon that holds points, deletes one that does not. False
// when the list cannot take it (the polygon is then deleted).
bool keep_or_drop(kel_vpoly* poly, kel_vect_list* list) {
    if (!poly) return true;
    if (poly->count() == 0) {
        kel_object::discard(poly);
        return true;
    }
    return list->append_or_discard(poly);
}

}  // namespace

kel_map_format kel_bna_file::format() {
    return kel_map_format::of(6, "filtool_ext_bna", "filtool_ext_bna_name", &make_bna_reader);
}

kel_vect_list* kel_bna_file::read(kel_astore* store) {
    begin_read();
    if (!store || !store->reading) return end_read(nullptr, false, "err_bna_not_bna", "line_position", 0);
    store->set_separator(true, ',');
    // A polygon exists before any header, to take points that come without one. While ok holds,
    // poly is never null.
    kel_vect_list* list = kel_create<kel_vect_list>();
    kel_vpoly* poly = kel_create<kel_vpoly>();
    bool ok = list && poly;
    // The first point belongs to the whole object, not to the ring: only a header makes it pending
    // again, so later rings are compared with the same point.
    kel_vector first;
    bool first_pending = true;
    bool ring_closed = false;
    bool first_ring = true;
    while (ok) {
        set_progress_of(store);
        const auto [got, fields, n] = kel_read_text_fields(store);
        if (got == kel_text_line::end) break;
        if (got == kel_text_line::unreadable) {
            add_detail_line("err_bna_unreadable_line");
            ok = false;
            break;
        }
        if (n == 3) {
            // The previous object goes to the list or is deleted here, so poly is replaced in
            // either case and must not be discarded again.
            ok = keep_or_drop(poly, list);
            poly = ok ? kel_create<kel_vpoly>() : nullptr;
            if (!poly) {
                ok = false;
                break;
            }
            poly->set_id(kel_field_at(fields, 2));
            poly->set_name(kel_field_at(fields, 1));
            // A null after setting means the text could not be stored, which fails the read.
            if (!poly->get_id() || !poly->get_name()) {
                ok = false;
                break;
            }
            first_pending = true;
            ring_closed = false;
            first_ring = true;
        } else if (n == 2) {
            kel_vector v;
            if (!kel_parse_coordinate_pair(kel_field_at(fields, 1), kel_field_at(fields, 2), &v)) {
                add_detail_line("err_bna_numerical_coord");
                ok = false;
                break;
            }
            if (first_pending) first = v;
            // The split waits for the next point, so a ring that ends its object leaves no empty
            // polygon behind. Points A B C A D E A give the polygons A B C A and D E.
            if (ring_closed) {
                // The next ring of an island: the polygon so far is kept and
                // a copy with its attributes but no points goes on.
                kel_vpoly* next = poly->clone();
                if (!next) {
                    ok = false;
                    break;
                }
                next->clear_points();
                // On failure poly still belongs to this function and is discarded after the loop.
                if (!list->append_object(poly)) {
                    kel_object::discard(next);
                    ok = false;
                    break;
                }
                poly = next;
                ring_closed = false;
                first_ring = false;
            }
            bool add = true;
            // The pending test keeps the first point from closing the ring by matching itself.
            if (!first_pending && v.nearly_equals(first, std::fabs(poly->bounds.width()))) {
                ring_closed = true;
                add = first_ring;
            }
            if (add && !poly->add_point(v)) {
                add_detail_line("err_bna_numerical_coord");
                ok = false;
                break;
            }
            first_pending = false;
        } else if (n != 0) {
            add_detail_line("err_bna_field_count");
            ok = false;
            break;
        }
        if (is_stop_requested()) ok = false;
    }
    if (ok) {
        // No header follows the last object, so it is handed over here.
        ok = keep_or_drop(poly, list);
        poly = nullptr;
    }
    if (poly) kel_object::discard(poly);
    return end_read(list, ok, "err_bna_not_bna", "line_position", lines_read(store));
}
