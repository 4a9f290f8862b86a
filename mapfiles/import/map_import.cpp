/*
 * Runs a map file past the registered readers in order and hands back the list of the first that
 * reads it, or the reasons for refusal. Reads and checks share one loop, try_formats: a reader is
 * first asked from a probe of the file, and in a read one that does not refuse is then opened,
 * read and closed. Refusals wait until the outcome is known. begin must run before the loop, since
 * it empties the last run's texts and settles the filter. Other threads reach the running reader
 * through reader_in_use, under reader_lock_.
 */
#include "mapfiles/import/map_import.h"

#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "mapfiles/import/map_reader.h"

namespace {

// The wanted format text names the pattern of the key.
bool names_pattern(const kel_string* wanted, const char* key) {
    if (!key) return false;
    const kel_string* pattern = kel_message_text(key);
    // wanted is used without a null test: the loop asks here only when begin found a filter that
    // is neither null nor empty. A filter "*.tab;*.mif" contains "*.mif", so it selects that
    // format.
    return pattern && pattern->length() > 0 && wanted->find(pattern, 1) != 0;
}

// A reader that refused the file, kept until the import decides which
// refusals it reports.
struct refusal {
    kel_map_reader* reader = nullptr;
    const kel_string* name = nullptr;
    bool recognised = false;
};

// The refusal as a person reads it: the name, ": " and the messages, one a
// line, then the detail lines; a blank line before it when the text holds
// another already.
void append_refusal(kel_string& text, const refusal& r) {
    // A reader that refused without a word (the SVG parser) tells nothing.
    const bool says = (r.reader->messages && r.reader->messages->count() > 0) ||
                      (r.reader->details && r.reader->details->length() > 0);
    if (!says) return;
    if (text.length() > 0) (void)text.append_text("\n\n", kel_charset_win);
    if (r.name) (void)text.append(r.name);
    bool first = true;
    for (const kel_string* message : kel_list_view<kel_string>(r.reader->messages)) {
        (void)text.append_text(first ? ": " : "\n", kel_charset_win);
        (void)text.append(message);
        first = false;
    }
    const kel_string* details = r.reader->details;
    if (!details || details->length() == 0) return;
    // Trailing line ends are cut so that the blank line between two refusals stays a single one:
    // "a\nb\n\n" has 5 units, and last falls to 3.
    std::uint32_t last = details->length();
    while (last > 0 && details->get_code_unit(last) == '\n') --last;
    if (last == 0) return;
    kel_string lines;
    if (!lines.assign_substring(details, 1, last)) return;
    (void)text.append_code_unit('\n', kel_charset_win);
    (void)text.append(&lines);
}

}  // namespace

const kel_string* kel_map_file_result::format_text() const {
    return format ? kel_message_text(format->format_key) : nullptr;
}

kel_map_import::kel_map_import(const kel_map_format_registry* formats)
    : formats_(formats ? formats : &kel_map_format_registry::standard()) {}

kel_map_import::~kel_map_import() = default;

void kel_map_import::set_reader_in_use(kel_map_reader* reader) {
    // Queries hold this lock for their whole call into the reader, so the pointer changes only
    // once a running query has finished with the old one.
    std::lock_guard<std::mutex> hold(reader_lock_);
    reader_in_use = reader;
}

bool kel_map_import::begin(const kel_map_file_request& request) {
    surveyed_ = false;
    notes_.clear();
    refusal_.clear();
    if (kel_string* wanted = request.wanted_format) {
        const kel_string* all = kel_message_text("filtool_ext_all");
        if (all && wanted->equals(all)) (void)wanted->set_length(0);
    }
    // The length is tested after the "*.*" text was emptied above, so that filter counts as no
    // filter, like a null one.
    return !request.wanted_format || request.wanted_format->length() == 0;
}

kel_map_file_result kel_map_import::read_map_file(const kel_map_file_request& request, kel_error* sink) {
    kel_map_file_result result;
    kel_map_check check;
    start();
    const bool every_format = begin(request);
    if (!request.path || !request.path->is_file()) {
        if (sink) sink->add_error("nofile");
        (void)refusal_.append(kel_message_text("nofile"));
    } else {
        try_formats(request, every_format, false, result, check, sink);
    }
    if (result.list) {
        // The walk over all objects is made only when the reader brought no survey of its own for
        // this list.
        if (!surveyed_) result.survey = kel_survey_map(*result.list);
        if (result.survey.empty_ids)
            notes_.add_detail_line(kel_count_key(result.survey.empty_ids, "map_empty_ids_one", "map_empty_ids"),
                                   result.survey.empty_ids);
    }
    finish(result.ok() ? 1 : 0);
    return result;
}

kel_map_check kel_map_import::check_map_file(const kel_map_file_request& request, kel_error* sink) {
    kel_map_file_result result;
    kel_map_check check;
    // A check calls neither start nor finish, so the job's progress and running state stay as the
    // last import left them.
    const bool every_format = begin(request);
    if (!request.path || !request.path->is_file()) {
        if (sink) sink->add_error("nofile");
        (void)refusal_.append(kel_message_text("nofile"));
        return check;
    }
    try_formats(request, every_format, true, result, check, sink);
    return check;
}

void kel_map_import::try_formats(const kel_map_file_request& request, bool every_format, bool check_only,
                                 kel_map_file_result& result, kel_map_check& check, kel_error* sink) {
    kel_map_request call;
    call.path = request.path;
    call.wants_layer_value = request.wants_layer_value;
    call.id_column = request.id_column;
    call.name_column = request.name_column;
    const kel_map_probe probe = kel_map_probe::read(request.path);
    // The readers live until the end of the import: the reader in use is
    // let go of before any of them is deleted, and the refusals are read
    // from them once the import knows which to report.
    std::vector<kel_owned<kel_map_reader>> readers;
    // These entries point into the readers above. When that vector grows it moves the owning
    // pointers, not the readers, so the entries stay valid until readers is cleared.
    std::vector<refusal> refusals;
    bool any_recognised = false;
    for (const kel_map_format& format : formats_->formats()) {
        // A check passes over the stop flag, because it starts no job and the flag may still be
        // that of an earlier import.
        if (!check_only && is_stop_requested()) break;
        if (!every_format && !names_pattern(request.wanted_format, format.pattern_key) &&
            !names_pattern(request.wanted_format, format.other_pattern_key))
            continue;
        const kel_string* name = kel_message_text(format.name_key);
        kel_owned<kel_map_reader> reader(format.make());
        kel_map_reader* current = reader.get();
        try {
            if (reader) readers.push_back(std::move(reader));
        } catch (const std::bad_alloc&) {
            // The local owner deletes this reader at the end of the pass, so a pointer to it kept
            // in refusals or reader_in_use would dangle. The format is reported as not made
            // instead.
            current = nullptr;
        }
        if (!current) {
            if (sink) sink->add_error("err_map_reader_not_made", name);
            continue;
        }
        const bool recognised = format.names_extension(probe.extension) || current->recognises(probe);
        // The first recognising format in trying order is kept; later ones do not replace it.
        if (recognised && !check.recognised) {
            check.recognised = &format;
            result.recognised = &format;
        }
        any_recognised = any_recognised || recognised;
        const bool refused = current->identify(probe) == kel_map_identity::not_mine;
        // Only the answer of the format kept above counts here, while may_read below is set by any
        // reader that does not refuse, recognised or not.
        if (recognised && check.recognised == &format) check.recognised_may_read = !refused;
        if (!refused) check.may_read = true;
        try {
            if (refused) {
                refusals.push_back({current, name, recognised});
                continue;
            }
            if (check_only) continue;
            if (!current->open_file(call)) continue;
            // Set before the read starts, so that progress queries and stop requests from other
            // threads reach this reader while it works.
            set_reader_in_use(current);
            kel_vect_list* list = current->read_file(call);
            current->close_file();
            if (list) {
                result.list.reset(list);
                result.format = &format;
                // False when the reader did not take its survey of this very list; read_map_file
                // then counts the objects itself.
                surveyed_ = current->survey_of(list, result.survey);
                if (request.wants_layer_value) result.layer_value = call.layer_value;
                if (current->has_detail) notes_.merge(current, name);
                break;
            }
            refusals.push_back({current, name, recognised});
        } catch (const std::bad_alloc&) {
            // The refusal cannot be kept: merged at once.
            if (sink) sink->merge(current, name);
        }
    }
    // Must come before readers is cleared: after this call, queries fall back to the import's own
    // progress and status.
    set_reader_in_use(nullptr);
    // A success keeps every refusal before it; a failure, those of the
    // formats that recognised the file when there are any. A check that
    // passes reports nothing.
    const bool failed = !result.list && !(check_only && check.may_read);
    if (!check_only || failed) {
        for (const refusal& r : refusals) {
            // When at least one format recognised the file, refusals of the others are dropped. If
            // only the shapefile format recognises "roads.shp" and nothing reads it, its report
            // stands alone. After a success this test never skips, so the sink gets all refusals
            // while refusal_ stays empty.
            if (failed && any_recognised && !r.recognised) continue;
            if (sink) sink->merge(r.reader, r.name);
            if (failed) append_refusal(refusal_, r);
        }
    }
    readers.clear();
}

void kel_map_import::request_stop(bool wait) {
    {
        std::lock_guard<std::mutex> hold(reader_lock_);
        if (kel_map_reader* reader = reader_in_use) reader->request_stop(false);
        stop_requested = true;
    }
    // The lock is already released here. The import needs it to let go of its reader before it can
    // finish, so waiting while holding it would never end.
    if (!wait) return;
    while (running) kel_sleep_ms(100);
}

double kel_map_import::get_progress() const {
    std::lock_guard<std::mutex> hold(reader_lock_);
    if (const kel_map_reader* reader = reader_in_use) return reader->get_progress();
    return kel_work::get_progress();
}

kel_owned<kel_string> kel_map_import::get_status() const {
    std::lock_guard<std::mutex> hold(reader_lock_);
    if (const kel_map_reader* reader = reader_in_use) return reader->get_status();
    return kel_work::get_status();
}
