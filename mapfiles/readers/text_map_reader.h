// What the text map readers (BNA, DXF, Illustrator, NUM, ungenerate) share:
// the file held in a text store, the reading of one line into fields with
// the end of the data told apart from a line that cannot be read, and the
// making of a point or a polyline from the points of one path.
//
// Lines. The store reads lines of any length ended by CR, LF or CR LF. A
// line holding a NUL byte is not text: the readers take it as unreadable
// and fail, so a binary file never passes for a text map (the import tries
// the text formats before the binary ones).
//
// Failures leave the store as it was at the failing line; its line count is
// the position the readers report.
//
// The check (identify): a file whose first line holds a NUL byte is not
// text, and the read refuses it on that line; the refusal's report is made
// by the format's own read of that first line, from memory. A file the
// probe holds whole (up to 4 KiB, an empty one too) is read whole from
// memory: its answer and report are the read's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "mapfiles/import/map_reader.h"

class kel_astore;
class kel_list;
class kel_string;
class kel_vect_list;
class kel_vect_object;

// One attempt at the next line.
enum class kel_text_line { fields, end, unreadable };

// A line read into fields: what the attempt gave, the store's fields list
// (owned by the store; null unless got is fields) and the number of fields
// (0 for an empty line, also where the store keeps empty fields between
// separators).
struct kel_text_fields {
    kel_text_line got = kel_text_line::unreadable;
    kel_list* fields = nullptr;
    std::uint32_t count = 0;
};

// Reads the next line of the store into its fields. End at the end of the
// data, unreadable when the read failed before the end (memory, a failing
// file) or the line holds a NUL byte.
[[nodiscard]] kel_text_fields kel_read_text_fields(kel_astore* store);

// The same for a whole line into the store's work_line.
[[nodiscard]] kel_text_line kel_read_text_line(kel_astore* store);

// True when the text holds a code unit 0 (a NUL byte of the file).
bool kel_text_has_nul(const kel_string* text);

// The 1-based field of a fields list, null past its end.
kel_string* kel_field_at(kel_list* fields, std::uint32_t index);

// A new object for the points of one path: a point for one point, a
// polyline through them in order for more; null for none, for a point that
// cannot be stored or when memory ran out. The identifier and the name are
// copied when given and not null.
[[nodiscard]] kel_vect_object* kel_new_path_object(std::span<const kel_vector> points, const kel_string* id,
                                                   const kel_string* name);

// Hands the points of one path to the list as kel_new_path_object makes
// them, and empties the points; nothing without points. False when the
// object cannot be made or appended (it is then deleted).
[[nodiscard]] bool kel_emit_path_object(kel_vect_list* list, std::vector<kel_vector>& points, const kel_string* id,
                                        const kel_string* name);

// A reader whose file is opened in a text store by open_file.
class kel_text_map_reader : public kel_map_reader {
public:
    ~kel_text_map_reader() override;

    // Not mine when the first line holds a NUL byte (see above).
    [[nodiscard]] kel_map_identity identify(const kel_map_probe& probe) override;
    // The file in a text store; false when it does not open.
    [[nodiscard]] bool open_file(kel_map_request& request) override;
    // The format's read of the opened store.
    [[nodiscard]] kel_vect_list* read_file(kel_map_request&) final { return read_text(opened_store()); }
    void close_file() override;

protected:
    // The format's own read of a text store (its entry read (store)).
    [[nodiscard]] virtual kel_vect_list* read_text(kel_astore* store) = 0;
    kel_astore* opened_store() const { return store_.get(); }
    // Progress before a line: the store's byte position over its size.
    void set_progress_of(const kel_astore* store);
    // The number of lines the store has read, for "line_position".
    static std::int64_t lines_read(const kel_astore* store);

private:
    kel_owned<kel_astore> store_;
};
