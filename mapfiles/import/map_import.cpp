#include "mapfiles/import/map_import.h"

#include <vector>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/map_reader.h"

namespace {

// The wanted format text names the pattern of the key.
bool names_pattern(const kel_string* wanted, const char* key) {
    if (!key) return false;
    const kel_string* pattern = kel_message_text(key);
    return pattern && pattern->length() > 0 && wanted->find(pattern, 1) != 0;
}

}  // namespace

kel_map_import::kel_map_import(const kel_map_format_registry* formats)
    : formats_(formats ? formats : &kel_map_format_registry::standard()) {}

kel_map_import::~kel_map_import() = default;

void kel_map_import::set_reader_in_use(kel_map_reader* reader) {
    std::lock_guard<std::mutex> hold(reader_lock_);
    reader_in_use = reader;
}

bool kel_map_import::read_map_file(kel_path* path, kel_vect_list** out_list, kel_string* out_format,
                                   std::uint16_t* out_layer_value, std::int32_t id_column, std::int32_t name_column,
                                   kel_string* wanted_format, kel_error* sink) {
    if (out_layer_value) *out_layer_value = 1;
    if (out_list) *out_list = nullptr;
    notes_.clear();
    start();
    if (!out_list) {
        finish(0);
        return false;
    }

    if (wanted_format) {
        const kel_string* all = kel_message_text("filtool_ext_all");
        if (all && wanted_format->equals(all)) (void)wanted_format->set_length(0);
    }
    const bool every_format = !wanted_format || wanted_format->length() == 0;

    // The readers live until the end of the import: the reader in use is
    // let go of before any of them is deleted.
    std::vector<kel_owned<kel_map_reader>> readers;
    if (!path || !path->is_file()) {
        if (sink) sink->add_error("nofile");
    } else {
        kel_map_request request;
        request.path = path;
        request.wants_layer_value = out_layer_value != nullptr;
        request.id_column = id_column;
        request.name_column = name_column;
        for (const kel_map_format& format : formats_->formats()) {
            if (is_stop_requested()) break;
            if (!every_format && !names_pattern(wanted_format, format.pattern_key) &&
                !names_pattern(wanted_format, format.other_pattern_key))
                continue;
            kel_owned<kel_map_reader> reader(format.make());
            if (!reader) {
                if (sink) sink->add_error("err_map_reader_not_made", kel_message_text(format.name_key));
                continue;
            }
            kel_map_reader* current = reader.get();
            try {
                readers.push_back(std::move(reader));
            } catch (const std::bad_alloc&) {
                if (sink) sink->add_error("err_map_reader_not_made", kel_message_text(format.name_key));
                continue;
            }
            if (!current->open_file(request)) continue;
            set_reader_in_use(current);
            kel_vect_list* list = current->read_file(request);
            current->close_file();
            if (list) {
                *out_list = list;
                if (out_format) (void)out_format->assign(kel_message_text(format.format_key));
                if (out_layer_value) *out_layer_value = request.layer_value;
                if (current->has_detail) notes_.merge(current, kel_message_text(format.name_key));
                break;
            }
            if (sink) sink->merge(current, kel_message_text(format.name_key));
        }
    }
    set_reader_in_use(nullptr);
    readers.clear();
    const bool ok = *out_list != nullptr;
    finish(ok ? 1 : 0);
    return ok;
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
