// The map import: the one door through which a map file of any supported
// format becomes an object list. It does not look at the file name: it
// tries the readers of its registry in their order until one accepts the
// file, optionally only the formats a file-dialog filter names, and
// gathers the reports of the readers that refused it. Before a reader
// opens the file, the reader's check answers from the file's name and
// first bytes (read once, kel_map_probe) whether it may be its own; a
// reader that says no leaves the report its read would have left, so the
// reports are those of the reads.
//
// An import job (kel_work): progress, status and the stop request reach the
// reader that is running, so a caller on another thread sees the reader's
// progress and can stop it; a stop also passes over the formats not yet
// tried, so a stopped import fails with the reports gathered so far.
//
// Failures. read_map_file answers no list when no reader accepted the
// file; the error sink then holds, per refusing reader in the order tried,
// its messages as "<format name> -> <message>" and its details under a
// dashed line naming the format. When some format recognised the file (its
// extension is one of the format's patterns, or its first bytes bear the
// format's mark: kel_map_reader::recognises), only the recognising formats'
// refusals are kept: theirs is what the file was meant to be read as, and
// the other readers' refusals say nothing a person needs. A missing file
// gives "nofile" alone. Formats whose file does not open leave no trace.
// The same refusals, as a person is told them, are the import's
// refusal_text.
//
// The check (check_map_file) asks every reader's check alone, from the
// file's name and first bytes, opening and reading nothing: when every
// reader says "not mine", the read would fail with the very report the
// check leaves, so a caller can say so before it builds anything on the
// file. A check that passes promises nothing: a reader may still refuse the
// file further in.
//
// Threads. read_map_file runs on one thread (the module worker). Progress,
// status and request_stop may be called from any other thread while it
// runs: they reach the reader in use under a lock, and the import lets go
// of the reader in use under the same lock before deleting its readers, so
// no query ever touches a deleted reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/system/work.h"
#include "base/text/error.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/map_survey.h"

struct kel_map_format;
class kel_map_format_registry;
class kel_map_reader;
class kel_path;
class kel_string;

// What read_map_file is asked to read.
struct kel_map_file_request {
    // The map file (not owned).
    kel_path* path = nullptr;
    // Read a VXF file as a drawing (every layer kept) and hand back its
    // layer value; without it a VXF file is read as a map.
    bool wants_layer_value = false;
    // 1-based attribute columns of the identifier and the name, for the
    // MapInfo and shapefile readers.
    std::int32_t id_column = 1;
    std::int32_t name_column = 1;
    // A file-dialog filter pattern; only the formats whose pattern it
    // contains are tried. Null, empty or "*.*" tries every format; "*.*" is
    // emptied (the caller's string is changed).
    kel_string* wanted_format = nullptr;
};

// What check_map_file found.
struct kel_map_check {
    // Some reader's check did not refuse the file: a read may succeed.
    bool may_read = false;
    // The first format that recognised the file (in the import's
    // registry); null when none did.
    const kel_map_format* recognised = nullptr;
    // The recognising format's check did not refuse the file.
    bool recognised_may_read = false;
};

// What read_map_file answers.
struct kel_map_file_result {
    // The map, objects and all (the caller owns it); null when no reader
    // accepted the file.
    kel_owned_vect_list list;
    // The entry of the format that read it (in the import's registry);
    // null on failure.
    const kel_map_format* format = nullptr;
    // The first format that recognised the file, whether or not it read it;
    // null when none did.
    const kel_map_format* recognised = nullptr;
    // The file's layer value after a VXF read asked with wants_layer_value;
    // 1 otherwise.
    std::uint16_t layer_value = 1;
    // The objects of the map counted and their box (kel_map_survey): from
    // the reader's final pass, or from a walk of the import's own after a
    // reader without one. All zero on failure.
    kel_map_survey survey;

    bool ok() const { return list != nullptr; }
    // The catalogue text of the format found ("*.vxf"); null on failure.
    const kel_string* format_text() const;
};

class kel_map_import : public kel_work {
public:
    // Tries the formats of the registry (not owned; it must outlive the
    // import), or of the standard registry when null.
    explicit kel_map_import(const kel_map_format_registry* formats = nullptr);
    ~kel_map_import() override;

    // Reads the map file of the request. sink (may be null) receives the
    // reports of the readers that refused the file.
    [[nodiscard]] kel_map_file_result read_map_file(const kel_map_file_request& request, kel_error* sink);
    // The check alone (see above): no file is opened beyond the probe of
    // its first bytes. sink (may be null) receives the refusals, as after a
    // failed read, when no reader may read the file.
    [[nodiscard]] kel_map_check check_map_file(const kel_map_file_request& request, kel_error* sink);

    // The refusals of the last failed import or check, as a person is told
    // them (the recognising formats', or every reader's when none
    // recognised the file): per format, its name, ": " and its messages,
    // one a line, then its detail lines; "nofile" for a missing file.
    // Empty after a success; kept until the next import or check starts.
    const kel_string& refusal_text() const { return refusal_; }

    // Forwards the stop request to the reader in use, sets the import's own;
    // with wait, then polls the import's running flag every 100 ms.
    void request_stop(bool wait) override;
    // The progress of the reader in use; outside a read, the import's own
    // (0 before the first import, 100 after one).
    double get_progress() const override;
    // A copy of the status of the reader in use, else of the import's own.
    kel_owned<kel_string> get_status() const override;

    // What the import of the last list passed over without failing: the
    // details of the reader that produced it (a shapefile's null shapes or
    // Z values passed over) under the format's name, then the number of
    // objects that came without an identifier ("map_empty_ids": each is an
    // entity of its own and joins no data row). Empty when there is nothing
    // to say and after a failed import; kept until the next import starts.
    const kel_error& notes() const { return notes_; }

private:
    void set_reader_in_use(kel_map_reader* reader);
    // Tries the formats in order on an existing file; the list of the first
    // that reads it, with its format and layer value, into result. With
    // check_only, each format's check alone, and what it found into check.
    void try_formats(const kel_map_file_request& request, bool every_format, bool check_only,
                     kel_map_file_result& result, kel_map_check& check, kel_error* sink);
    // The start of an import or a check: notes and refusal text emptied,
    // a "*.*" wanted format emptied; whether every format is wanted.
    bool begin(const kel_map_file_request& request);

    const kel_map_format_registry* formats_;
    // The reader read_map_file is running or ran last; null outside an
    // import. Changed and used under reader_lock_.
    std::atomic<kel_map_reader*> reader_in_use{nullptr};
    mutable std::mutex reader_lock_;
    kel_error notes_;
    kel_string refusal_;
    // The result's survey came from the reader's final pass.
    bool surveyed_ = false;
};
