// The background image module (family 104, type 604, "Back Image"): the
// pictures of a VXF map file (a scanned map, a satellite view, placed in
// map coordinates) drawn under or over the thematic layers of a page. It
// has no input and no legend.
//
// Parameters. The file as the base-map module keeps its own: "path", an
// absolute flag "absolute" and the folder "base_path" a relative path
// starts from (engine/module/located_file.h). A new module names the
// component "Back Image" in the process's current folder, which does not
// exist.
//
// Compute. The file is read whole by the VXF reader, which is the reader
// in use for the length of the read, so the wait dialog's progress, status
// and stop requests reach it. Every object read (pictures and anything
// else the file holds) moves into the map drawing, in file order; the
// output map, which the module owns, holds one rectangle per object, its
// box with the object's identifier, and the entity list one entity per
// rectangle. The messages a successful read left are dropped.
//
// Failures (the engine then adds "err_in_module"): "err_mod_param_not_set"
// without a path, or with a relative one and no base folder; the path's
// own reasons ("bad_path_specif", or "err_regular_file" and
// "err_file_info") then "err_map_file_not_openable"; a read that gave no
// map or was stopped: "err_map_no_image" then the reader's messages
// prefixed "VXF" and the store's prefixed "VXF:Store", then
// "err_open_read_map" naming the file. A stopped read that still handed a
// list back keeps its objects in the drawing. The parameters never change
// on a failure.
//
// Web map (bkimage_web.cpp): no map file and no layer; each picture of the
// drawing written as "img/image<N>_<k>.png" (N the map number, k counting
// the pictures from 0; other objects take no number) and listed under the
// module tree's "xml_images" with its corners. A picture that cannot be
// written fails the contribution, naming the file.
//
// Threads. Compute and web export run on the diagram's worker;
// request_stop, get_progress and get_status may come from any thread.
#pragma once

#include "base/system/object.h"
#include "engine/module/located_file.h"
#include "modules/area/prj/mod_prj.h"

class kel_path;
class kel_string;

class tq_mod_bkimage : public tq_mod_prj {
public:
    explicit tq_mod_bkimage(dg_mod_group* group);
    ~tq_mod_bkimage() override;

    // The representation's ports, with no parent accepted.
    void declare_ports() override;
    bool compute() override;
    // The representation's tree, then "path", "absolute", "base_path".
    kel_data_tree* save_parameters() override;
    // The representation's keys; then, when "path" is a path and either
    // "absolute" is true or "base_path" is a path, set_path with them. Any
    // other tree keeps the file. Always true for a tree.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;

    // Forwarded to the reader in use while a read runs.
    void request_stop(bool wait) override;
    double get_progress() const override;
    kel_owned<kel_string> get_status() const override;

    // Nothing for a null path, or a relative path without base folder; the
    // base folder is taken only with a relative path.
    void set_path(const kel_path* path, bool absolute, const kel_path* base);
    // The working folder: becomes the base folder when the path is
    // relative.
    void set_base_path(const kel_path* folder);
    void set_base_folder(const kel_path* folder) override { set_base_path(folder); }
    // A new absolute path of an existing regular file (caller owns), or
    // null with the reasons in the record.
    [[nodiscard]] kel_path* full_path();

    const kel_path* path() const { return path_.get(); }
    bool absolute() const { return absolute_; }
    const kel_path* base_path() const { return base_path_.get(); }

private:
    kel_owned<kel_path> path_, base_path_;
    bool absolute_ = true;
    tq_reader_in_use reader_;
};
