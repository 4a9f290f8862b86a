/*
 * Gathers coordinate lines into one vector of points and hands it over as an object when the next
 * identifier line comes or the data ends. The id and name set at an identifier line are therefore
 * used only at the following one. A companion, when present, is read first into a table from
 * identifier to label text. The number of fields decides how each map line is treated, and
 * previous_count tells whether the point before a coordinate line was only a label point. A
 * failure clears ok, and end_read receives the list together with that outcome.
 */
#include "mapfiles/readers/ung_file.h"

#include <cmath>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/containers/list.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/companion_files.h"
#include "mapfiles/import/label_parsing.h"

namespace {

kel_map_reader* make_ung_reader() { return kel_create<kel_ung_file>(); }

// The result is a copy, so the table can keep keys and labels after the store has gone on to other
// lines. A null string gives an empty text.
std::u32string units_of(const kel_string* s) {
    return s ? std::u32string(reinterpret_cast<const char32_t*>(s->code_units()), s->length()) : std::u32string();
}

using label_table = std::unordered_map<std::u32string, std::u32string>;

// The companion's pairs: identifier (field 1) and label text (field 2) of
// every line of two fields or more. False, with the table emptied, when the
// companion cannot be read whole.
bool read_labels(kel_astore* companion, label_table& table) {
    companion->set_separator(true, '\t');
    try {
        for (;;) {
            const auto [got, fields, n] = kel_read_text_fields(companion);
            if (got == kel_text_line::end) return true;
            if (got == kel_text_line::unreadable) break;
            if (n < 2) continue;
            // When an identifier occurs on several lines, the last line's label stands.
            table.insert_or_assign(units_of(kel_field_at(fields, 1)), units_of(kel_field_at(fields, 2)));
        }
    } catch (const std::bad_alloc&) {
    }
    // Reached after an unreadable line or a failed allocation. A half-filled table would relabel
    // some identifiers and leave others, so none is kept.
    table.clear();
    return false;
}

}  // namespace

kel_map_format kel_ung_file::format() {
    return kel_map_format::of(4, "filtool_ext_ung", "filtool_ext_ung_name", &make_ung_reader);
}

bool kel_ung_file::open_file(kel_map_request& request) {
    // This class's own close_file has to run here: the base's open_file closes only the map's
    // store and would leave a companion from an earlier map in place.
    close_file();
    if (!kel_text_map_reader::open_file(request)) return false;
    const kel_owned<kel_path> labels(kel_find_companion(request.path, ".txt"));
    if (labels) {
        companion_ = kel_make<kel_astore>();
        // A companion that does not open is dropped without failing the map; read then gets null
        // and uses the identifiers as they are.
        if (companion_ && !companion_->open_read(labels.get())) companion_.reset();
    }
    return true;
}

void kel_ung_file::close_file() {
    if (companion_) {
        (void)companion_->close();
        companion_.reset();
    }
    kel_text_map_reader::close_file();
}

kel_vect_list* kel_ung_file::read(kel_astore* store, kel_astore* companion) {
    begin_read();
    if (!store || !store->reading || (companion && !companion->reading))
        return end_read(nullptr, false, "err_ung_not_ung", "line_position", 0);
    store->set_separator(false, ' ');
    kel_vect_list* list = kel_create<kel_vect_list>();
    bool ok = list != nullptr;
    label_table labels;
    if (ok && companion) (void)read_labels(companion, labels);

    std::vector<kel_vector> points;
    kel_owned<kel_string> id;
    kel_owned<kel_string> name;
    kel_string label;
    kel_string upper;
    std::uint32_t previous_count = 0;
    auto emit = [&]() { return kel_emit_path_object(list, points, id.get(), name.get()); };
    while (ok) {
        set_progress_of(store);
        const auto [got, fields, n] = kel_read_text_fields(store);
        if (got == kel_text_line::end) break;
        if (got == kel_text_line::unreadable) {
            add_detail_line("err_ung_unreadable_line");
            ok = false;
            break;
        }
        // previous_count is left alone, so an empty line between "id x y" and the first coordinate
        // line does not keep the label point from being dropped.
        if (n == 0) continue;
        if (n >= 4) {
            ok = false;
            break;
        }
        if (n == 1 && upper.assign(kel_field_at(fields, 1))) {
            upper.to_upper();
            // END emits nothing itself: the points wait for the next identifier line or the end of
            // the data. Without the continue below, the word would be taken as an identifier.
            if (upper.equals_text("END", kel_charset_win)) {
                if (is_stop_requested()) ok = false;
                continue;
            }
        }
        try {
            if (n == 1 || n == 3) {
                // This must come before id and name change, because the points gathered so far
                // belong to the previous identifier. At a first line there are none and emit
                // simply succeeds.
                if (!emit()) {
                    add_detail_line("err_ung_numerical_coord");
                    ok = false;
                    break;
                }
                const kel_string* field = kel_field_at(fields, 1);
                const auto found = labels.find(units_of(field));
                if (found != labels.end()) {
                    std::vector<std::uint32_t> text(found->second.begin(), found->second.end());
                    if (!label.set_length(static_cast<std::uint32_t>(text.size()))) {
                        ok = false;
                        break;
                    }
                    if (!text.empty()) label.put_code_units(text.data(), 1, static_cast<std::uint32_t>(text.size()));
                    label.set_charset_id(field->charset_id());
                } else if (!label.assign(field)) {
                    ok = false;
                    break;
                }
                id.reset(kel_label_id_part(&label));
                name.reset(kel_label_name_part(&label));
                // Only the identifier is required. A null name is accepted, since
                // kel_new_path_object then leaves the name unset.
                if (!id) {
                    ok = false;
                    break;
                }
            }
            if (n == 2 || n == 3) {
                kel_vector v;
                const std::uint32_t at = n == 2 ? 1 : 2;
                if (!kel_parse_coordinate_pair(kel_field_at(fields, at), kel_field_at(fields, at + 1), &v)) {
                    add_detail_line("err_ung_numerical_coord");
                    ok = false;
                    break;
                }
                // For "7 5 5" followed by "0 0" and "9 0", the first line stores 5 5, the second
                // appends 0 0 and erases 5 5, and the third finds previous_count 2 and erases
                // nothing, leaving the line from 0 0 to 9 0.
                points.push_back(v);
                // The point of an identifier line followed by coordinates
                // only labels the polygon.
                if (n == 2 && previous_count == 3) points.erase(points.begin());
            }
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
        previous_count = n;
        if (is_stop_requested()) ok = false;
    }
    // The last object has no identifier line after it to send it out.
    if (ok && !emit()) {
        add_detail_line("err_ung_numerical_coord");
        ok = false;
    }
    return end_read(list, ok, "err_ung_not_ung", "line_position", lines_read(store));
}
