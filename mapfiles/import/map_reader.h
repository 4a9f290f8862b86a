// The map reader contract: what every reader of a map format offers the map
// import (import/map_import.h), and the steps all of them share.
//
// Model. A reader is an error list (kel_error) and a job (kel_work): it
// clears its list and starts the job when a read begins, sets its progress
// while it reads, polls the stop request after every line, record, feature
// or object, and ends the job. One read turns one file into a new
// kel_vect_list owned by the caller, or into null with its reasons in the
// reader's own error list: detail lines for what went wrong where, then one
// error, the format's "not this format" key, followed by a position detail
// ("line_position" or "byte_position").
//
// The import drives a reader in four calls: identify (is this file mine?
// asked from its name and first bytes, before anything is opened, beside
// recognises: does the file bear the format's mark?),
// open_file (take hold of the file the way the format needs: a binary or
// text store, companions, or nothing), read_file (read it), close_file (let
// go). A format whose file does not open is passed over silently; a format
// that refuses the file, at the check or in the read, leaves its report,
// which the import merges into the caller's. The check only ever answers
// "not mine" where the read would refuse the file, and then leaves the very
// report the read would have left: it saves the read, never changes what
// the user is told.
//
// Recognition. A format recognises a file whose extension is one of its
// patterns, or whose first bytes bear its mark (recognises). It decides
// nothing about the read; it tells whose refusal a person is shown when no
// reader accepts the file (import/map_import.h).
//
// Formats. A kel_map_format names a reader for the import: its place in
// the trying order, its file-dialog pattern keys, the format text handed
// back on success, the name that heads its merged report, and the function
// that makes the reader. A kel_map_format_registry holds the formats the
// import tries, in order; the standard registry holds every reader built
// into the program (import/map_formats.cpp).
//
// Failures. The shared end of a read (end_read) deletes the objects and the
// list of a failed read, so a failed read never hands back part of a map.
//
// Threads. A read runs on the caller's thread (the module worker for base
// maps). Progress, status and the stop request may be touched from another
// thread; everything else belongs to the reading thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/system/work.h"
#include "base/text/error.h"
#include "mapfiles/import/map_survey.h"

class kel_path;
class kel_vect_list;

// The columns of a map's attribute table that give each object its
// identifier and its name until the user chooses others (the column
// wizard's and the base-map module's first choice). The shapefile reader
// takes the names from the identifier column when the table lacks the
// default name column (a table of one column).
inline constexpr std::int32_t kel_default_id_column = 1;
inline constexpr std::int32_t kel_default_name_column = 2;

// What the import hands a reader, and what a reader may hand back beside
// its list.
struct kel_map_request {
    // The map file, an existing regular file (not owned).
    kel_path* path = nullptr;
    // The caller wants the file's layer value: a VXF file is then read as a
    // drawing (every layer kept) rather than as a map.
    bool wants_layer_value = false;
    // Out: the layer value of a VXF file read successfully; 1 otherwise.
    std::uint16_t layer_value = 1;
    // 1-based columns of the identifier and the name, for the formats whose
    // attributes come in tables (MapInfo, shapefile).
    std::int32_t id_column = 1;
    std::int32_t name_column = 1;
};

// What the import learns of a file once, before any reader looks at it:
// its name and its first bytes (kel_map_probe::read). Readers answer the
// check from it without opening the file.
struct kel_map_probe {
    // The bytes read from the start of the file (fewer for a smaller file).
    static constexpr std::size_t head_size = 4096;

    // The map file (not owned) and its native name.
    kel_path* path = nullptr;
    std::string native_name;
    // The extension of the name in lower case with its point (".shp"),
    // empty when the name has none.
    std::string extension;
    // False when the file could not be read: every reader then answers
    // may_be_mine, and the file's opening fails or succeeds in open_file as
    // it would without the check.
    bool readable = false;
    std::int64_t size = 0;
    std::vector<unsigned char> head;

    std::span<const unsigned char> first_bytes() const { return head; }
    // The head holds the whole file.
    bool whole() const { return static_cast<std::int64_t>(head.size()) == size; }

    // The probe of the file at path (never fails: an unreadable file gives
    // readable false).
    static kel_map_probe read(kel_path* path);
};

// A reader's answer to the check.
enum class kel_map_identity {
    // The file may be of the format: the import opens and reads it.
    may_be_mine,
    // The read would refuse the file; the reader holds its report.
    not_mine,
};

class kel_map_reader : public kel_error, public kel_work {
public:
    kel_map_reader() = default;
    ~kel_map_reader() override = default;

    // ---- the calls of the import
    // The cheap check before the read, from the probe alone (no file is
    // opened). not_mine only where read_file would refuse the file: the
    // reader's error list then holds the report that read would have left
    // (the job started and finished with false, as after a refused read),
    // and the import merges it without opening the file. may_be_mine, the
    // answer of a reader that cannot tell, lets the import go on with
    // open_file and read_file.
    [[nodiscard]] virtual kel_map_identity identify(const kel_map_probe& probe);
    // Whether the file's first bytes bear the format's own mark (a
    // signature); false when the format has none or the reader cannot
    // tell. Asked beside identify, from the same probe, never opening
    // anything.
    virtual bool recognises(const kel_map_probe& probe) const;
    // Takes hold of the file (opens its store, finds its companions). False
    // when the file does not open for this format: the import then passes
    // the format over and leaves no report.
    [[nodiscard]] virtual bool open_file(kel_map_request& request) = 0;
    // Reads the file taken by open_file: a new list (the caller owns it) or
    // null, with the reasons in this reader's error list.
    [[nodiscard]] virtual kel_vect_list* read_file(kel_map_request& request) = 0;
    // Lets go of what open_file took. Called once after read_file, and
    // harmless when nothing is open.
    virtual void close_file() = 0;

    // ---- the steps every reader shares
    // The final pass over a list read successfully, in list order: a name
    // whose text is empty is removed; a name whose text (units and
    // charset) an earlier object's name has is replaced by that object's
    // record, so that each text of a column that repeats (categories,
    // codes, numbers) is held once, not once per object (the records never
    // change, so every object reads what it read before); an object
    // without identifier gets "id" followed by a running number from 0
    // (id0, id1, ...), counted over the objects that needed one. False when
    // memory ran out (names that could not be shared stay as read).
    [[nodiscard]] static bool finish_objects(kel_vect_list* list);
    // The same, each object counted into survey (when given) once it is
    // finished.
    [[nodiscard]] static bool finish_objects(kel_vect_list* list, kel_map_survey* survey);
    // The survey end_read's final pass took of the list it handed back:
    // true, and survey set, when list is that list; false otherwise (a
    // reader without final pass, or another list).
    [[nodiscard]] bool survey_of(const kel_vect_list* list, kel_map_survey& survey) const;

protected:
    // Clears the error list and starts the job (progress 0, no stop request).
    void begin_read();
    // Progress = position / size x 100, with a size of 0 counted as 1e9.
    void set_progress_at(std::int64_t position, std::int64_t size);
    // The end of every read. With ok set and a non-empty list: the final
    // pass, the job finished with true, the list handed back. Otherwise
    // (not ok, an empty list: detail "err_no_entity", or the final pass
    // failing): the objects and the list are deleted, the error
    // `not_format_key` is added with, when position_key is given, the detail
    // position_key with the position; the job finishes with false and null
    // comes back. A null list is a failure.
    kel_vect_list* end_read(kel_vect_list* list, bool ok, const char* not_format_key, const char* position_key,
                            std::int64_t position);
    // The check's answer after the format's own read of the file's first
    // bytes (held in memory) on a file that the read refuses at its head:
    // not mine, the read's report left in place; should the bytes read
    // after all, the list is let go and the file may be mine.
    kel_map_identity answer_from_head_read(kel_vect_list* list);
    // The refusal of a check whose read would fail before reading anything:
    // the job started and ended as end_read ends a failed read (error
    // not_format_key, the position detail when position_key is given).
    kel_map_identity refuse(const char* not_format_key, const char* position_key, std::int64_t position);

private:
    // What end_read's final pass found, and the list it was taken of.
    kel_map_survey survey_;
    const kel_vect_list* surveyed_ = nullptr;
};

// A reader made by a format entry (the caller owns it; null when it could
// not be made).
using kel_map_reader_maker = kel_map_reader* (*)();

// A format's entry: kel_map_format::of for a format whose format text is its
// pattern, an aggregate for any other.
struct kel_map_format {
    // Place in the order the import tries the formats (1 first). Two formats
    // never share a place.
    std::uint16_t order = 0;
    // Catalogue key of the file-dialog pattern ("filtool_ext_vxf": "*.vxf").
    // A wanted format text that does not contain the pattern passes the
    // format over.
    const char* pattern_key = nullptr;
    // A second pattern that also selects the format (MapInfo: "*.mif" beside
    // "*.tab"), or null.
    const char* other_pattern_key = nullptr;
    // Catalogue key of the format text handed to the caller on success.
    const char* format_key = nullptr;
    // Catalogue key of the name that heads the format's merged report
    // ("filtool_ext_vxf_name": "Maps (*.vxf)").
    const char* name_key = nullptr;
    kel_map_reader_maker make = nullptr;

    // Whether the extension (lower case, with its point: ".shp") is one of
    // the format's patterns ("*.shp", or any of "*.jpeg;*.jpg").
    bool names_extension(const std::string& extension) const;

    // The entry of a format with one pattern, which is also the format text
    // handed back on success.
    static kel_map_format of(std::uint16_t order, const char* pattern_key, const char* name_key,
                             kel_map_reader_maker make) {
        return {
            .order = order, .pattern_key = pattern_key, .format_key = pattern_key, .name_key = name_key, .make = make};
    }
};

// The formats an import tries, kept sorted by their order.
class kel_map_format_registry {
public:
    // False, with nothing added, when the entry has no order, no pattern,
    // format or name key, no maker, or its order is taken already.
    [[nodiscard]] bool add(const kel_map_format& format);
    const std::vector<kel_map_format>& formats() const { return formats_; }

    // Every reader built into the program, filled on first use and not
    // changed afterwards (safe to read from any thread).
    static const kel_map_format_registry& standard();

private:
    std::vector<kel_map_format> formats_;
};

// Adds the readers built into the program (import/map_formats.cpp).
void kel_add_standard_map_formats(kel_map_format_registry& registry);
