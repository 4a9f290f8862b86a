// The base-map module (family 101, type 0, "Map"): the source of every
// diagram, and the key holder of its data sheet (its entities are the
// rows; the flag is raised at construction). It reads one vector map file in any format the map import knows
// and hands the map and its entity list to the modules below it. It has no
// inputs.
//
// A compute clears the previous map, resolves the path (absolute, or
// relative to the base folder), reads the file through a kel_map_import
// (which becomes the importer in use, so that progress, status and stop
// requests from the interface thread reach the running reader), then: sets
// the format text, names the module after the file (automatic naming),
// clears the messages of the readers that refused the file, gives every
// top-level object without identifier the text of a counter from 1000,
// builds the entity list and counts points, open lines and closed
// surfaces.
//
// Failures: missing parameters ("err_mod_param_not_set"), a path that does
// not resolve or is not a regular file ("bad_path_specif" or
// "err_regular_file" + "err_file_info", then "err_map_file_not_openable"),
// no reader accepting the file or a stop request ("err_open_read_map"
// naming the file, the statistics reset; the import's refusals kept for
// file_refusal). The map output is empty after any failure.
//
// A map held in the partner database is fetched with "get_blob" over the
// partner link (partner_link.h) into a temporary file of its own in the
// user folder, read, and the file removed. No answer: "err_no_database";
// an answer with a status other than 0: "err_database_err"; either way, and
// after any failure of a database map, "err_database_getmap".
#pragma once

#include <cstdint>
#include <string>

#include "base/graphics/vector.h"
#include "engine/module/app_module.h"
#include "engine/module/located_file.h"
#include "mapfiles/import/map_reader.h"

class kel_map_import;
struct kel_map_survey;
class kel_path;
class kel_string;
class kel_vect_list;

class tq_mod_map : public tq_mod_gen {
public:
    explicit tq_mod_map(dg_mod_group* group);
    ~tq_mod_map() override;

    void declare_ports() override;
    bool compute() override;
    bool can_rename() override { return !auto_naming; }
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // Forwarded to the importer in use while a read runs.
    void request_stop(bool wait) override;
    double get_progress() const override;
    kel_owned<kel_string> get_status() const override;

    // Nothing for a null path, or a relative path without base folder.
    void set_path(const kel_path* path, bool absolute, const kel_path* base);
    // Copies the folder into the base folder when the path is relative.
    void set_base_path(const kel_path* folder);
    // The document's operations: set_path and set_base_path.
    void set_map_path(const kel_path* path, bool absolute, const kel_path* base) override {
        set_path(path, absolute, base);
    }
    void set_base_folder(const kel_path* folder) override { set_base_path(folder); }
    // A new absolute path of an existing regular file (caller owns), or
    // null with the details in the record.
    [[nodiscard]] kel_path* resolve_map_path();
    // The import's refusal text after a read that no reader accepted
    // (kel_map_import::refusal_text); null otherwise.
    const kel_string* file_refusal() const override;

    const kel_path* path() const { return path_.get(); }
    bool absolute() const { return absolute_; }

    bool auto_naming = true;
    std::uint16_t id_column = kel_default_id_column;
    std::uint16_t name_column = kel_default_name_column;
    bool in_database = false;
    // The wait for the partner's answer (20 s; tests shorten it).
    std::uint32_t partner_timeout_ms = 20000;
    kel_owned<kel_string> table_name, key_name, data_name, key;

    // Statistics of the last successful read.
    std::int32_t entity_nb = 0, pt_nb = 0, line_nb = 0, surf_nb = 0;
    kel_vector bottom_left{0, 0, 0}, top_right{0, 0, 0};
    // The display name of the format last read (a catalogue text).
    const kel_string* format_text() const { return format_; }

    // Gives every top-level object without identifier the decimal text of a
    // counter that starts at 1000, in list order. (A VXF map has none: its
    // objects without identifier were written as "?".)
    static void number_unidentified(kel_vect_list* map);

private:
    // One walk over the map just read, each object looked at once while
    // it is at hand: the objects without identifier numbered as
    // number_unidentified numbers them, the points, lines and surfaces
    // counted, and the map's box taken (as kel_vect_list::update_bounds
    // takes it). The entity count is left to the caller, once the entities
    // are made.
    void survey_map();
    // What survey_map finds, taken from the import's walk over the map
    // (kel_map_survey) when no object needs a number.
    void take_survey(const kel_map_survey& survey);
    void reset_statistics();
    void apply_auto_name();
    [[nodiscard]] kel_path* fetch_database_map(std::string& temp_name);

    kel_owned<kel_path> path_, base_path_;
    bool absolute_ = true;
    const kel_string* format_ = nullptr;
    kel_owned<kel_string> refusal_;
    // The import running a read.
    tq_reader_in_use importer_;
};
