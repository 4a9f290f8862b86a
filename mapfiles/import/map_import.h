// The map import: the one door through which a map file of any supported
// format becomes an object list. It does not look at the file name: it
// tries the readers of its registry in their order until one accepts the
// file, optionally only the formats a file-dialog filter names, and
// gathers the reports of the readers that refused it.
//
// An import job (kel_work): progress, status and the stop request reach the
// reader that is running, so a caller on another thread sees the reader's
// progress and can stop it; a stop also passes over the formats not yet
// tried, so a stopped import fails with the reports gathered so far.
//
// Failures. read_map_file answers false, with the list null, when no reader
// accepted the file; the error sink then holds, per refusing reader in the
// order tried, its messages as "<format name> -> <message>" and its details
// under a dashed line naming the format. A missing file gives "nofile"
// alone. Formats whose file does not open leave no trace.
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

class kel_map_format_registry;
class kel_map_reader;
class kel_path;
class kel_string;
class kel_vect_list;

class kel_map_import : public kel_work {
public:
    // Tries the formats of the registry (not owned; it must outlive the
    // import), or of the standard registry when null.
    explicit kel_map_import(const kel_map_format_registry* formats = nullptr);
    ~kel_map_import() override;

    // Reads the map file at path.
    //   out_list: set to null first; receives the new list (the caller owns
    //     it).
    //   out_format: receives the catalogue text of the format found
    //     ("*.vxf"); untouched on failure. May be null.
    //   out_layer_value: when given, set to 1 first and to the file's layer
    //     value after a VXF read; a VXF file is then read with every layer
    //     (as a drawing), without it as a map.
    //   id_column, name_column: 1-based attribute columns for the MapInfo
    //     and shapefile readers.
    //   wanted_format: a file-dialog filter pattern; only the formats whose
    //     pattern it contains are tried. Empty, null or "*.*" tries every
    //     format; "*.*" is emptied (the caller's string is changed).
    //   sink: receives the reports of the readers that refused the file.
    // True when a reader produced a list.
    [[nodiscard]] bool read_map_file(kel_path* path, kel_vect_list** out_list, kel_string* out_format,
                                     std::uint16_t* out_layer_value, std::int32_t id_column, std::int32_t name_column,
                                     kel_string* wanted_format, kel_error* sink);

    // Forwards the stop request to the reader in use, sets the import's own;
    // with wait, then polls the import's running flag every 100 ms.
    void request_stop(bool wait) override;
    // The progress of the reader in use; outside a read, the import's own
    // (0 before the first import, 100 after one).
    double get_progress() const override;
    // A copy of the status of the reader in use, else of the import's own.
    kel_owned<kel_string> get_status() const override;

    // What the reader that produced the list reported without failing
    // (a shapefile's null shapes or Z values passed over), as its details
    // under the format's name; empty when it reported nothing and after a
    // failed import. Kept until the next import starts.
    const kel_error& notes() const { return notes_; }

private:
    void set_reader_in_use(kel_map_reader* reader);

    const kel_map_format_registry* formats_;
    // The reader read_map_file is running or ran last; null outside an
    // import. Changed and used under reader_lock_.
    std::atomic<kel_map_reader*> reader_in_use{nullptr};
    mutable std::mutex reader_lock_;
    kel_error notes_;
};
