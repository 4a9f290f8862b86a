/*
 * Holds the steps the format readers share: sampling a file's name and first bytes, matching
 * extensions, and starting and ending a read. A read goes from begin_read through progress updates
 * to end_read, which finishes the objects and hands back the list, or deletes it and records the
 * errors. refuse takes the same path without a file, so a refusal at the check is reported like
 * one from a read. end_read also remembers which list its survey was taken of, and survey_of
 * answers for that list alone.
 */
#include "mapfiles/import/map_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/object_walk.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/name_records.h"

kel_map_probe kel_map_probe::read(kel_path* path) {
    kel_map_probe probe;
    probe.path = path;
    const char* native = path ? path->get_native_text() : nullptr;
    if (!native) return probe;
    try {
        probe.native_name = native;
        const std::size_t slash = probe.native_name.rfind('/');
        const std::size_t point = probe.native_name.rfind('.');
        // A point before the last slash belongs to a directory: "/maps.v2/roads" has no extension.
        if (point != std::string::npos && (slash == std::string::npos || point > slash)) {
            probe.extension = probe.native_name.substr(point);
            for (char& c : probe.extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        kel_owned<kel_bstore> store = kel_make<kel_bstore>();
        // A file that does not open still leaves its name and extension in the probe, so it can be
        // recognised by extension.
        if (!store || !store->open_read(path)) return probe;
        probe.size = store->file_size;
        // A file of 10000 bytes gives a head of 4096, one of 300 bytes a head of 300; a negative
        // size counts as 0.
        probe.head.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(probe.size, 0, head_size)));
        const std::uint32_t wanted = static_cast<std::uint32_t>(probe.head.size());
        const std::uint32_t got = wanted > 0 ? store->read_block(probe.head.data(), wanted) : 0;
        // A reader has nothing to commit: closing cannot lose anything.
        (void)store->close();
        // A short read makes the probe unreadable, so no reader judges a partial head. An empty
        // file wants 0 bytes, gets 0 and counts as readable.
        probe.readable = got == wanted;
        if (!probe.readable) probe.head.clear();
    } catch (const std::bad_alloc&) {
        probe.readable = false;
        probe.head.clear();
    }
    return probe;
}

kel_map_identity kel_map_reader::identify(const kel_map_probe&) { return kel_map_identity::may_be_mine; }

bool kel_map_reader::recognises(const kel_map_probe&) const { return false; }

namespace {

// The pattern list of the key ("*.jpeg;*.jpg") names the extension.
bool pattern_names(const char* key, const std::string& extension) {
    if (!key || extension.empty()) return false;
    const kel_string* text = kel_message_text(key);
    if (!text) return false;
    kel_string copy;
    if (!copy.assign(text)) return false;
    const char* patterns = copy.get_text(3);
    if (!patterns) return false;
    std::string list(patterns);
    std::size_t start = 0;
    // For "*.jpeg;*.jpg" (12 characters) the passes start at 0 and 7, and start then becomes 13,
    // which ends the loop. An empty piece matches nothing, as the extension is not empty here.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string pattern = list.substr(start, end - start);
        if (pattern.starts_with("*")) pattern.erase(0, 1);
        for (char& c : pattern) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (pattern == extension) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool kel_map_format::names_extension(const std::string& extension) const {
    return pattern_names(pattern_key, extension) || pattern_names(other_pattern_key, extension);
}

kel_map_identity kel_map_reader::answer_from_head_read(kel_vect_list* list) {
    if (!list) return kel_map_identity::not_mine;
    list->delete_all();
    kel_object::discard(list);
    return kel_map_identity::may_be_mine;
}

kel_map_identity kel_map_reader::refuse(const char* not_format_key, const char* position_key, std::int64_t position) {
    begin_read();
    (void)end_read(nullptr, false, not_format_key, position_key, position);
    return kel_map_identity::not_mine;
}

bool kel_map_reader::finish_objects(kel_vect_list* list) { return finish_objects(list, nullptr); }

bool kel_map_reader::finish_objects(kel_vect_list* list, kel_map_survey* survey) {
    if (!list) return false;
    std::uint32_t next_id = 0;
    kel_string id;
    kel_name_records names;
    // The objects ahead are asked for early: on a large map a plain walk
    // waits for each object and its records in turn.
    return kel_walk_objects_ahead(*list, [&](kel_vect_object* object) {
        if (!object) return true;
        const kel_gname* name = object->get_name();
        if (name && (!name->text || name->text->length() == 0))
            object->remove_name();
        else if (name)
            names.share(*object);
        if (!object->get_id()) {
            if (!id.set_text("id", kel_charset_win) || !id.append_ulong(next_id)) return false;
            object->set_id(&id);
            // set_id hands back no result that is tested, so reading the identifier again is how a
            // failure is noticed.
            if (!object->get_id()) return false;
            ++next_id;
        }
        // Counted last, so the survey sees the object with its final name and identifier.
        if (survey) survey->add(*object);
        return true;
    });
}

bool kel_map_reader::survey_of(const kel_vect_list* list, kel_map_survey& survey) const {
    // The remembered pointer is only compared, never followed, since the list belongs to the
    // caller and may be gone by now.
    if (!list || list != surveyed_) return false;
    survey = survey_;
    return true;
}

void kel_map_reader::begin_read() {
    kel_error::clear();
    kel_work::start();
}

void kel_map_reader::set_progress_at(std::int64_t position, std::int64_t size) {
    // Position 500 of 2000 gives 25. With an unknown size of 0 the divisor 1e9 keeps the value
    // near 0 and avoids a division by zero.
    const double divisor = size > 0 ? static_cast<double>(size) : 1e9;
    progress.store(static_cast<double>(std::max<std::int64_t>(position, 0)) / divisor * 100.0);
}

kel_vect_list* kel_map_reader::end_read(kel_vect_list* list, bool ok, const char* not_format_key,
                                        const char* position_key, std::int64_t position) {
    if (ok && list && list->count() == 0) {
        add_detail_line("err_no_entity");
        ok = false;
    }
    // Forgotten before the final pass: if that pass fails halfway, survey_ holds partial counts,
    // but surveyed_ stays null and survey_of refuses them.
    surveyed_ = nullptr;
    survey_ = kel_map_survey{};
    if (ok && list && !finish_objects(list, &survey_)) ok = false;
    if (ok && list) {
        surveyed_ = list;
        finish(1);
        return list;
    }
    if (list) {
        list->delete_all();
        kel_object::discard(list);
    }
    add_error(not_format_key);
    // The detail takes a 32-bit number, so a position of 3000000000 is reported as 2147483647.
    if (position_key)
        add_detail_line(position_key, static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, INT32_MAX)));
    finish(0);
    return nullptr;
}
