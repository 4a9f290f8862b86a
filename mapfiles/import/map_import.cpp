#include "mapfiles/import/map_import.h"

#include <vector>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "mapfiles/import/map_reader.h"

namespace {

// The wanted format text names the pattern of the key.
bool names_pattern(const kel_string* wanted, const char* key) {
    if (!key) return false;
    const kel_string* pattern = kel_message_text(key);
    return pattern && pattern->length() > 0 && wanted->find(pattern, 1) != 0;
}

}  // namespace

const kel_string* kel_map_file_result::format_text() const {
    return format ? kel_message_text(format->format_key) : nullptr;
}

kel_map_import::kel_map_import(const kel_map_format_registry* formats)
    : formats_(formats ? formats : &kel_map_format_registry::standard()) {}

kel_map_import::~kel_map_import() = default;

void kel_map_import::set_reader_in_use(kel_map_reader* reader) {
    std::lock_guard<std::mutex> hold(reader_lock_);
    reader_in_use = reader;
}

kel_map_file_result kel_map_import::read_map_file(const kel_map_file_request& request, kel_error* sink) {
    kel_map_file_result result;
    surveyed_ = false;
    notes_.clear();
    start();
    if (kel_string* wanted = request.wanted_format) {
        const kel_string* all = kel_message_text("filtool_ext_all");
        if (all && wanted->equals(all)) (void)wanted->set_length(0);
    }
    const bool every_format = !request.wanted_format || request.wanted_format->length() == 0;
    if (!request.path || !request.path->is_file()) {
        if (sink) sink->add_error("nofile");
    } else {
        try_formats(request, every_format, result, sink);
    }
    if (result.list) {
        if (!surveyed_) result.survey = kel_survey_map(*result.list);
        if (result.survey.empty_ids) notes_.add_detail_line("map_empty_ids", result.survey.empty_ids);
    }
    finish(result.ok() ? 1 : 0);
    return result;
}

void kel_map_import::try_formats(const kel_map_file_request& request, bool every_format, kel_map_file_result& result,
                                 kel_error* sink) {
    kel_map_request call;
    call.path = request.path;
    call.wants_layer_value = request.wants_layer_value;
    call.id_column = request.id_column;
    call.name_column = request.name_column;
    const kel_map_probe probe = kel_map_probe::read(request.path);
    // The readers live until the end of the import: the reader in use is
    // let go of before any of them is deleted.
    std::vector<kel_owned<kel_map_reader>> readers;
    for (const kel_map_format& format : formats_->formats()) {
        if (is_stop_requested()) break;
        if (!every_format && !names_pattern(request.wanted_format, format.pattern_key) &&
            !names_pattern(request.wanted_format, format.other_pattern_key))
            continue;
        const kel_string* name = kel_message_text(format.name_key);
        kel_owned<kel_map_reader> reader(format.make());
        kel_map_reader* current = reader.get();
        try {
            if (reader) readers.push_back(std::move(reader));
        } catch (const std::bad_alloc&) {
            current = nullptr;
        }
        if (!current) {
            if (sink) sink->add_error("err_map_reader_not_made", name);
            continue;
        }
        if (current->identify(probe) == kel_map_identity::not_mine) {
            if (sink) sink->merge(current, name);
            continue;
        }
        if (!current->open_file(call)) continue;
        set_reader_in_use(current);
        kel_vect_list* list = current->read_file(call);
        current->close_file();
        if (list) {
            result.list.reset(list);
            result.format = &format;
            surveyed_ = current->survey_of(list, result.survey);
            if (request.wants_layer_value) result.layer_value = call.layer_value;
            if (current->has_detail) notes_.merge(current, name);
            break;
        }
        if (sink) sink->merge(current, name);
    }
    set_reader_in_use(nullptr);
    readers.clear();
}

void kel_map_import::request_stop(bool wait) {
    {
        std::lock_guard<std::mutex> hold(reader_lock_);
        if (kel_map_reader* reader = reader_in_use) reader->request_stop(false);
        stop_requested = true;
    }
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
