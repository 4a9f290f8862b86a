/*
 * Reads the text as pairs of lines, a code and a value, and builds points and polylines from them.
 * Everything passes through read_group, which leaves the pair in the store's last_long and
 * last_string and raises flags for the keywords it meets. The main loop reads groups until a flag
 * shows an entity, and the matching entity reader then clears that flag and reads on from the same
 * place. Because each group overwrites the last, a value needed later must be copied before the
 * next read. The end of the data is no failure of read_group, so callers check ended as well as
 * its result.
 */
#include "mapfiles/readers/dxf_file.h"

#include <new>
#include <vector>

#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/label_parsing.h"

namespace {

kel_map_reader* make_dxf_reader() { return kel_create<kel_dxf_file>(); }

// The whole text is one integer: blanks, an optional sign, digits, blanks.
bool is_group_code(const kel_string* text) {
    const std::uint32_t* u = text->code_units();
    const std::uint32_t n = text->length();
    std::uint32_t i = 0;
    while (i < n && (u[i] == ' ' || u[i] == '\t')) ++i;
    if (i < n && (u[i] == '-' || u[i] == '+')) ++i;
    const std::uint32_t digits = i;
    while (i < n && u[i] >= '0' && u[i] <= '9') ++i;
    // At least one digit is needed: a blank line or a lone sign is no code. "  -5 " passes, while
    // "1 0" fails at the final test because text is left after the blank.
    if (i == digits) return false;
    while (i < n && (u[i] == ' ' || u[i] == '\t')) ++i;
    return i == n;
}

// One line of the store into the target.
kel_text_line read_line_into(kel_astore* store, kel_string* target) {
    // Only a clean end of the data counts as the end; a failed read at the same place is reported
    // as unreadable.
    if (!store->read_line(target))
        return store->at_end && !store->io_failed() ? kel_text_line::end : kel_text_line::unreadable;
    return kel_text_has_nul(target) ? kel_text_line::unreadable : kel_text_line::fields;
}

bool make_text(kel_string*& target, const char* text) {
    // The string is stored in the member before its text is set, so the destructor frees it even
    // when setting the text fails.
    target = kel_create<kel_string>();
    return target && target->set_text(text, kel_charset_win);
}

}  // namespace

kel_dxf_file::kel_dxf_file() {
    x_text_ = kel_make<kel_string>();
    // The chain stops at the first failure and leaves the later keywords null, which the
    // destructor allows for. read refuses to start when valid is false.
    if (!make_text(polyline_keyword, "POLYLINE") || !make_text(point_keyword, "POINT") ||
        !make_text(end_keyword, "SEQEND") || !make_text(vertex_keyword, "VERTEX") || !x_text_)
        valid = false;
}

kel_dxf_file::~kel_dxf_file() {
    for (kel_string* s : {polyline_keyword, point_keyword, end_keyword, vertex_keyword})
        if (s) kel_object::discard(s);
}

kel_map_format kel_dxf_file::format() {
    return kel_map_format::of(7, "filtool_ext_dxf", "filtool_ext_dxf_name", &make_dxf_reader);
}

bool kel_dxf_file::read_group(kel_astore* store) {
    // Code and value pass through the same string, so the code is parsed into a local before the
    // value line replaces it.
    kel_text_line got = read_line_into(store, store->last_string);
    std::int32_t code = 0;
    if (got == kel_text_line::fields) {
        if (!is_group_code(store->last_string) || !store->last_string->parse_long(code)) {
            add_detail_line("err_dxf_bad_token");
            return false;
        }
        got = read_line_into(store, store->last_string);
    }
    // Covers an end before the code as well as between code and value. last_long keeps its old
    // code, so a caller that skips the ended test would act on a stale group.
    if (got == kel_text_line::end) {
        ended = 1;
        return true;
    }
    if (got == kel_text_line::unreadable) {
        add_detail_line("err_dxf_bad_token");
        return false;
    }
    store->last_long = code;
    const kel_string* value = store->last_string;
    // Keywords count only under code 0; the same word as the value of another code starts nothing.
    // Flags are only raised here and are cleared by the entity readers.
    if (code == 0) {
        if (value->equals(polyline_keyword))
            polyline_seen = 1;
        else if (value->equals(point_keyword))
            point_seen = 1;
        else if (value->equals(vertex_keyword))
            vertex_seen = 1;
    } else if (code == 70 && !vertex_seen) {
        // The polyline's own flags: only the value 1 closes it.
        kel_string a;
        kel_string b;
        kel_vector flag;
        // The parser wants a pair, so the value is given as both x and y and only x is looked at.
        // Compared as a number, "1" and "1.0" both close the polyline, while "129" does not.
        if (a.assign(value) && b.assign(value) && kel_parse_coordinate_pair(&a, &b, &flag) && flag.x == 1.0) closed = 1;
    }
    return true;
}

bool kel_dxf_file::find_first_coordinate(kel_astore* store, kel_owned<kel_string>& id, kel_owned<kel_string>& name) {
    for (;;) {
        if (!read_group(store) || ended) return false;
        const std::int32_t code = store->last_long;
        if (code == 10) return true;
        // Only the first label counts; later groups of code 5 or 999 are passed over by the second
        // loop. On success the x value is still in last_string, where read_coordinate expects it.
        if (code == 5 || code == 999) break;
        if (is_stop_requested()) return false;
    }
    id.reset(kel_label_id_part(store->last_string));
    name.reset(kel_label_name_part(store->last_string));
    // A label must yield an identifier, but may lack a name.
    if (!id) return false;
    for (;;) {
        if (!read_group(store) || ended) return false;
        if (store->last_long == 10) return true;
        if (is_stop_requested()) return false;
    }
}

bool kel_dxf_file::read_coordinate(kel_astore* store, kel_vector& out) {
    // The x text is copied first, because reading the group of y overwrites last_string.
    if (!x_text_->assign(store->last_string)) return false;
    if (!read_group(store) || ended || store->last_long != 20) return false;
    return kel_parse_coordinate_pair(x_text_.get(), store->last_string, &out);
}

kel_vect_object* kel_dxf_file::read_point(kel_astore* store) {
    // Cleared before reading on, or the main loop would take the same keyword for a further point.
    point_seen = 0;
    kel_owned<kel_string> id;
    kel_owned<kel_string> name;
    kel_vector v;
    if (!find_first_coordinate(store, id, name) || !read_coordinate(store, v)) {
        add_detail_line("err_dxf_point_info");
        return nullptr;
    }
    kel_vect_object* point = kel_new_path_object({&v, 1}, id.get(), name.get());
    if (!point) add_detail_line("err_dxf_point_info");
    return point;
}

kel_vpoly* kel_dxf_file::read_polyline(kel_astore* store) {
    // Reset before the header is read, so that a closing flag or a VERTEX from an earlier polyline
    // does not count for this one.
    polyline_seen = 0;
    closed = 0;
    vertex_seen = 0;
    kel_owned<kel_string> id;
    kel_owned<kel_string> name;
    if (!find_first_coordinate(store, id, name)) return nullptr;
    std::vector<kel_vector> points;
    bool error = false;
    bool finished = false;
    try {
        // Each turn starts with an x value waiting in last_string and takes one point; the inner
        // loop then reads on to the next code 10 or to SEQEND.
        while (!ended && !error && !finished) {
            kel_vector v;
            if (!read_coordinate(store, v)) {
                error = true;
                break;
            }
            points.push_back(v);
            for (;;) {
                // Remembered before the read, so the points are cleared only when the first VERTEX
                // appears. With a header point 0,0 and two vertices, the 0,0 is dropped and both
                // vertices stay.
                const bool vertex_before = vertex_seen;
                if (!read_group(store)) {
                    error = true;
                    break;
                }
                // finished stays false here, so a polyline cut off by the end of the data is not
                // built.
                if (ended) break;
                // The coordinates before the first vertex are the header's
                // placeholder.
                if (!vertex_before && vertex_seen) points.clear();
                if (store->last_string->equals(end_keyword)) {
                    finished = true;
                    break;
                }
                if (store->last_long == 10) break;
                if (is_stop_requested()) {
                    error = true;
                    break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Growing the vector can throw; it becomes an ordinary failure here and does not leave the
        // reader.
        error = true;
    }
    kel_vpoly* poly = nullptr;
    if (!error && finished && !points.empty()) {
        poly = kel_create<kel_vpoly>();
        if (poly && !poly->add_points(points.data(), static_cast<std::uint32_t>(points.size()))) {
            kel_object::discard(poly);
            poly = nullptr;
        }
        if (poly && id) poly->set_id(id.get());
        if (poly && name) poly->set_name(name.get());
        // A label that was read but could not be stored fails the polyline rather than leaving it
        // unnamed.
        if (poly && ((id && !poly->get_id()) || (name && !poly->get_name()))) {
            kel_object::discard(poly);
            poly = nullptr;
        }
    }
    if (!poly) {
        add_detail_line("err_dxf_poly_info");
        return nullptr;
    }
    if (closed) poly->close();
    return poly;
}

kel_vect_list* kel_dxf_file::read(kel_astore* store) {
    begin_read();
    polyline_seen = 0;
    point_seen = 0;
    closed = 0;
    vertex_seen = 0;
    // Must be cleared for each read; left set from an earlier one, it would end the loop at once
    // with an empty list.
    ended = 0;
    if (!valid || !store || !store->reading)
        return end_read(nullptr, false, "err_dxf_not_dxf", "line_position", lines_read(store));
    kel_vect_list* list = kel_create<kel_vect_list>();
    bool ok = list != nullptr;
    while (ok && !ended) {
        set_progress_of(store);
        while (!polyline_seen && !point_seen && !ended) {
            if (!read_group(store) || is_stop_requested()) {
                ok = false;
                break;
            }
            set_progress_of(store);
        }
        // Running out of data while looking for the next entity is the normal end, and ok stays
        // true.
        if (!ok || ended) break;
        kel_vect_object* object = polyline_seen ? read_polyline(store) : read_point(store);
        if (!object) {
            ok = false;
            break;
        }
        // An entity that ends exactly at the end of the data is kept too.
        if (!list->append_or_discard(object)) {
            ok = false;
            break;
        }
        if (is_stop_requested()) ok = false;
    }
    return end_read(list, ok, "err_dxf_not_dxf", "line_position", lines_read(store));
}
