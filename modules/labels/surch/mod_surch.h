// The sea urchins module (family 104, type 615, "Sea urchins"): links
// between the entities of a base map, read from a link table. Each row of
// the table names an origin and a destination entity by their
// identifiers; the module draws one straight line from the centroid of
// the origin to the centroid of the destination, all lines in one colour
// and one thickness. Many links leaving one entity give the picture its
// name.
//
// Link table. A text, dBase, Excel or ODBC source described by a
// kel_data_import (data/sources/data_import.h), which the module owns and
// saves as its "data_import" node. Column 1 of the table read (the first
// selected source column in source order) holds the origin identifiers,
// column 2 the destination identifiers; a table of fewer than two columns
// is refused. Every compute opens the source, reads it whole and closes
// it; the cells stay in the description until the next compute and serve
// the web export.
//
// Matching. Identifiers are compared by their characters, whatever charset
// the map and the table were read in (both as UTF-8), case and blanks
// counting. Among entities sharing an identifier the last one of the
// entity list is the one linked. A row is drawn when both its cells were
// read, both identifiers name entities of the map and the two entities
// differ; other rows are skipped without a message. Duplicate rows give
// superposed lines, in table order.
//
// File path. "path" is absolute, or relative to "base_path" ("absolute"
// says which); the description's own file path is the one the reading
// uses: a copy of an absolute path, or the base folder with the relative
// path applied. A relative path that cannot be applied (it climbs above
// the root) leaves the description's path as it was. Paths of older
// documents written with "\" and drive letters are read as such (the
// document reader parses them), so "C:\links.txt" stays a path that names
// no file here and the compute says it cannot read it.
//
// Failures (the engine then adds "err_in_module" and clears the results):
// "err_mod_input_not_set" when the parent gives no map or no entity list,
// "err_surch_read_none" when no source is chosen (both can come from one
// compute), "err_surch_read_file" when the source cannot be opened or
// read (a source without any data row included), "err_surch_read_colfail"
// when the table has fewer than two columns. A stop request fails without
// a message.
//
// Legend (surch_legend.cpp): a "seaurchin" element without title, one row:
// the line (0, 0)-(5, 0) in the links' colour and thickness and the
// caption title. With automatic height the text height is 1.7 % of the
// larger side of the lines' box (0 without lines).
//
// Web map (surch_web.cpp): the base's map and layer, the layer's keys, a
// plain "stroke" representation once per package, and the pair file
// "data/<B>data<N>.txt": for every row of the last table whose two
// identifiers name entities of the map (rows naming one entity twice
// included), origin TAB destination CR LF; tabs and line ends inside an
// identifier become blanks. A write that fails, or a close that fails,
// fails the export and leaves no file.
//
// Threads. Compute and legend run on the diagram's worker; parameters,
// set_base_path and the web export on the interface thread while the
// worker is idle.
#pragma once

#include <cstdint>

#include "base/system/object.h"
#include "modules/area/prj/mod_prj.h"

class kel_array_set;
class kel_data_import;
class kel_gstroke;
class kel_path;
class kel_string;

class tq_mod_surch : public tq_mod_prj {
public:
    explicit tq_mod_surch(dg_mod_group* group);
    ~tq_mod_surch() override;

    // The representation's output, then exactly one parent: a map.
    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    // The representation's tree, then "path", "absolute", "base_path",
    // "data_import", "col_start", "color", "thickness",
    // "prj_show_caption", "prj_caption_title", "text_color", "right_pos",
    // "has_back_square", "caption_font", "caption_auto_height",
    // "caption_height", "caption_space". Null when memory runs out.
    kel_data_tree* save_parameters() override;
    // Keys of another type are ignored; a negative thickness becomes 0, a
    // text height not above 0 becomes 0 with automatic height, a spacing
    // other than 0, 1 or 2 becomes 1; the caption title comes from
    // "prj_caption_title", else from the older "prj_user_string". Always
    // true for a tree.
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;
    void set_base_folder(const kel_path* folder) override { set_base_path(folder); }

    // Reads the whole link table through the description: open, read every
    // row, close. False with "err_surch_read_file" when the source cannot
    // be opened or read, with "err_surch_read_colfail" when it has fewer
    // than two columns.
    [[nodiscard]] bool read_link_table();
    // Nothing for a null path, or a relative path without base folder;
    // otherwise the path, its flag and (relative) the base folder, and the
    // description's file path from them.
    void set_source_path(const kel_path* path, bool absolute, const kel_path* base);
    // The working folder: the base folder of a relative path (the
    // description's file path follows); an absolute path stays.
    void set_base_path(const kel_path* folder);

    // ---- parameters
    std::int32_t col_start = 0;
    double thickness = 0.0;
    bool show_caption = false;
    bool right_pos = true;
    bool back_square = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    std::int16_t caption_space = 1;

    kel_data_import* link_source() const { return import_.get(); }
    const kel_path* path() const { return path_.get(); }
    bool absolute() const { return absolute_; }
    const kel_path* base_path() const { return base_path_.get(); }
    kel_gstroke* color() const { return color_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* title() const { return title_.get(); }
    kel_string* caption_font() const { return font_.get(); }

    // ---- results of the last compute (owned by the description)
    kel_array_set* link_table() const { return table_; }
    kel_array_set* link_states() const { return states_; }

private:
    // The description's file path from the path fields.
    void update_source_path();
    // The lines of the rows (compute, steps after the reading); false on a
    // stop request or when memory runs out.
    bool draw_links();
    bool write_web_pairs(kel_path& file);

    kel_array_set* table_ = nullptr;
    kel_array_set* states_ = nullptr;
    kel_owned<kel_data_import> import_;
    kel_owned<kel_path> path_;
    kel_owned<kel_path> base_path_;
    bool absolute_ = true;
    kel_owned<kel_gstroke> color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> font_;
};
