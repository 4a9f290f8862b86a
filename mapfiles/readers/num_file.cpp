/*
 * Reads tab-separated point lines and gathers neighbouring ones into path objects. The read loop
 * keeps one object open, adds points while segment and identifier stay the same, and hands it to
 * the list when either changes. One success flag steers the loop: once it drops, no further line
 * is read, the open object is not emitted, and the closing call receives the failure.
 */
#include "mapfiles/readers/num_file.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/containers/list.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/label_parsing.h"

namespace {

kel_map_reader* make_num_reader() { return kel_create<kel_num_file>(); }

// Counts over the whole read: a good line does not reset the tally.
constexpr int max_bad_lines = 5;

// The object being gathered: its label parts, segment and points.
struct num_object {
    kel_owned<kel_string> id;
    kel_owned<kel_string> name;
    std::int32_t segment = -1;
    std::vector<kel_vector> points;

    // Hands the object to the list (nothing without points). False when it
    // could not be made or appended.
    bool emit(kel_vect_list* list) { return kel_emit_path_object(list, points, id.get(), name.get()); }
};

}  // namespace

kel_map_format kel_num_file::format() {
    return kel_map_format::of(2, "filtool_ext_num", "filtool_ext_num_name", &make_num_reader);
}

kel_vect_list* kel_num_file::read(kel_astore* store) {
    begin_read();
    if (!store || !store->reading) return end_read(nullptr, false, "err_num_not_num", "line_position", 0);
    store->set_separator(true, '\t');
    kel_vect_list* list = kel_create<kel_vect_list>();
    bool ok = list != nullptr;
    num_object current;
    int bad_lines = 0;
    while (ok) {
        set_progress_of(store);
        const auto [got, fields, n] = kel_read_text_fields(store);
        if (got == kel_text_line::end) break;
        if (got == kel_text_line::unreadable) {
            add_detail_line("err_num_unreadable_line");
            ok = false;
            break;
        }
        // A passed-over line leaves the open object alone, so matching lines on either side of it
        // still join.
        if (n != 4) {
            add_detail_line("err_num_4_column", store->line_count);
            if (++bad_lines >= max_bad_lines) ok = false;
        } else {
            kel_owned<kel_string> id(kel_label_id_part(kel_field_at(fields, 1)));
            kel_owned<kel_string> name(kel_label_name_part(kel_field_at(fields, 1)));
            std::int32_t segment = 0;
            kel_vector v;
            // The checks run in order and stop at the first failure: a line with a bad segment and
            // a bad x reports only the segment. A missing identifier adds no detail here.
            if (!id) {
                ok = false;
            } else if (!kel_field_at(fields, 4)->parse_long(segment)) {
                add_detail_line("err_num_numerical_seg");
                ok = false;
            } else if (!kel_parse_coordinate_pair(kel_field_at(fields, 2), kel_field_at(fields, 3), &v) ||
                       !std::isfinite(v.x) || !std::isfinite(v.y)) {
                add_detail_line("err_num_numerical_coord");
                ok = false;
            } else {
                // The points test marks "no object yet"; segment -1 cannot, since a file may hold
                // that number. Names are not compared.
                const bool same =
                    !current.points.empty() && segment == current.segment && current.id && current.id->equals(id.get());
                try {
                    if (!same) {
                        if (!current.emit(list)) {
                            add_detail_line("err_num_numerical_coord");
                            ok = false;
                        }
                        // The points are not cleared here: the new object relies on emit leaving
                        // them empty.
                        current.id = std::move(id);
                        current.name = std::move(name);
                        current.segment = segment;
                    }
                    if (ok) current.points.push_back(v);
                } catch (const std::bad_alloc&) {
                    ok = false;
                }
            }
        }
        if (is_stop_requested()) ok = false;
    }
    // The last object has no later line to close it. With lines A/1, A/1, B/1, the loop emits A at
    // the third line and B goes out here.
    if (ok && !current.emit(list)) {
        add_detail_line("err_num_numerical_coord");
        ok = false;
    }
    return end_read(list, ok, "err_num_not_num", "line_position", lines_read(store));
}
