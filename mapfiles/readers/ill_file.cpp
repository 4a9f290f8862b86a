/*
 * Collects the points of moveto and lineto lines into paths and hands each finished path to a
 * vector list. read checks the header, skips the setup, then walks the fields of each line. A
 * moveto sends out the path gathered so far under current_id and only then takes over pending_id,
 * so a note read ahead of it names the coming path and not the one being finished. Failures, stops
 * and success alike leave through end_read, which receives the list and the outcome.
 */
#include "mapfiles/readers/ill_file.h"

#include <new>
#include <vector>

#include "base/containers/list.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/label_parsing.h"

namespace {

kel_map_reader* make_ill_reader() { return kel_create<kel_ill_file>(); }

// Each length below must match its text: 11 characters here, 10 for the note.
constexpr const char* header_start = "%!PS-Adobe-";
constexpr std::uint32_t header_start_length = 11;
constexpr const char* note_start = "%AI3_Note:";
constexpr std::uint32_t note_start_length = 10;

}  // namespace

kel_map_format kel_ill_file::format() {
    return kel_map_format::of(5, "filtool_ext_ill", "filtool_ext_ill_name", &make_ill_reader);
}

// read acts on moveto and lineto only; the other kinds are passed over there just like op_other.
kel_ill_file::operator_kind kel_ill_file::classify_operator(const kel_string* token) {
    if (!token) return op_other;
    static constexpr struct {
        const char* text;
        operator_kind kind;
    } operators[] = {{"m", op_moveto},    {"l", op_lineto},     {"c", op_curveto},   {"v", op_curveto_v},
                     {"y", op_curveto_y}, {"Tp", op_text_path}, {"Tk", op_text_kind}};
    for (const auto& o : operators)
        if (token->equals_text(o.text, kel_charset_win)) return o.kind;
    return op_other;
}

kel_vect_list* kel_ill_file::read(kel_astore* store) {
    begin_read();
    if (!store || !store->reading) return end_read(nullptr, false, "err_ill_not_ill", "line_position", 0);
    store->set_separator(false, ' ');
    kel_vect_list* list = kel_create<kel_vect_list>();
    if (!list) return end_read(nullptr, false, "err_ill_not_ill", "line_position", lines_read(store));

    // Ends the read as failed at the current line; a null detail adds no extra line to the errors.
    auto fail = [&](const char* detail) {
        if (detail) add_detail_line(detail);
        return end_read(list, false, "err_ill_not_ill", "line_position", lines_read(store));
    };

    // The header line, then everything up to the end of the setup.
    kel_text_line got = kel_read_text_line(store);
    if (got == kel_text_line::unreadable) return fail("err_ill_unreadable_line");
    if (got == kel_text_line::fields) {
        if (store->work_line->length() < header_start_length ||
            !store->work_line->range_equals_text(header_start, kel_charset_win, 1, header_start_length))
            return fail("err_ill_no_adobe");
        for (;;) {
            set_progress_of(store);
            got = kel_read_text_line(store);
            if (got == kel_text_line::end) return fail("err_ill_no_endsetup");
            if (got == kel_text_line::unreadable) return fail("err_ill_unreadable_line");
            if (store->work_line->equals_text("%%EndSetup", kel_charset_win)) break;
            if (is_stop_requested()) return fail(nullptr);
        }
    }

    std::vector<kel_vector> path;
    kel_string current_id;
    kel_string pending_id;
    bool note = false;
    std::uint32_t path_number = 0;
    bool ok = true;
    // Hands the current path to the list under the current identifier.
    auto emit = [&]() {
        if (path.empty()) return true;
        note = false;
        // Points from lineto lines ahead of the first moveto have an empty current_id, so their
        // path goes out with a null identifier.
        return kel_emit_path_object(list, path, current_id.length() ? &current_id : nullptr, nullptr);
    };
    try {
        while (ok) {
            set_progress_of(store);
            const auto [line, fields, n] = kel_read_text_fields(store);
            got = line;
            if (got == kel_text_line::end) break;
            if (got == kel_text_line::unreadable) return fail("err_ill_unreadable_line");
            // A note counts only as a single field, so one whose text holds a blank is split and
            // not taken. Lines of two or more fields leave a waiting note in force until the next
            // moveto.
            if (n == 1) {
                const kel_string* field = kel_field_at(fields, 1);
                // Strictly longer, so a note with nothing after its colon cancels instead of
                // giving an empty identifier.
                if (field->length() > note_start_length &&
                    field->range_equals_text(note_start, kel_charset_win, 1, note_start_length)) {
                    // Positions count from 1: in "%AI3_Note:Lake" the colon is at 10 and
                    // characters 11 to 14 give "Lake".
                    const std::uint32_t colon = field->find_char(':', kel_charset_win, 1);
                    if (!pending_id.assign_substring(field, colon + 1, field->length())) return fail(nullptr);
                    note = true;
                } else {
                    note = false;
                }
            } else if (n >= 3) {
                // Counted from the end, so leading extra fields do no harm: "0 10 20 l" has n = 4
                // and takes x from field 2 and y from field 3.
                const operator_kind op = classify_operator(kel_field_at(fields, n));
                if (op == op_moveto || op == op_lineto) {
                    kel_vector v;
                    if (!kel_parse_coordinate_pair(kel_field_at(fields, n - 2), kel_field_at(fields, n - 1), &v))
                        return fail(nullptr);
                    if (op == op_moveto) {
                        if (!note) {
                            // Only paths without a note use up a number: unnamed, "Lake", unnamed
                            // become 1, Lake, 2.
                            ++path_number;
                            if (!pending_id.set_text("", kel_charset_win) || !pending_id.append_ulong(path_number))
                                return fail(nullptr);
                        }
                        // Must come before current_id changes. Nothing in this function clears
                        // path, so the new path relies on this call having emptied it. With an
                        // empty path emit returns early and leaves note set, hence the reset
                        // below.
                        if (!emit()) return fail(nullptr);
                        // The note names this path only.
                        note = false;
                        if (!current_id.assign(&pending_id)) return fail(nullptr);
                    }
                    path.push_back(v);
                }
            }
            if (is_stop_requested()) ok = false;
        }
        // No moveto follows the last path, so it is sent out here; after a stop it is not.
        if (ok && !emit()) ok = false;
    } catch (const std::bad_alloc&) {
        // Growing path can throw; that becomes an ordinary failed read.
        ok = false;
    }
    return end_read(list, ok, "err_ill_not_ill", "line_position", lines_read(store));
}
