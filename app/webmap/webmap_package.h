// The web-map package of a saved document: a folder "<document>.tqweb"
// beside it that a web map viewer shows, and the same folder zipped into
// "<document>.zip".
//
// Model. One view per page-composition module (family 105), in group order.
// The folder holds "maps", "data" and "img" (the module contributions fill
// them), "params_tq.xml" (the "xmldiagram" tree in the typed XML form: per
// view a "modules" node with the parameter trees of the page module's
// parents, each completed by its contribution, then the page module's own
// tree named "view"), "params_tqweb.xml" (the "votrecarte" tree in the
// attribute XML form: base maps, data, representations, one layer entry,
// one indicator "I<k>" and one comment per view, the first indicator
// shown on start, and the ODBC requests of the data modules) and
// "preview.png", 800 x 800 pixels of the first view's visible layers (their
// extent with half the widest stroke and a two-pixel white band around,
// so that the outermost outlines show whole). The
// viewer's own files come from "tqweb.zip" of the program folder when it
// exists (this build ships none).
//
// Publishing. The package is meant to be put on a web server: no ODBC
// password goes into it, neither under "odbcrequests" nor in a module's
// parameter tree ("src_psswd" is left out of both XML files).
//
// Failures. The package counts as written when both XML files were
// written (params_tqweb.xml only after params_tq.xml); then the preview,
// the viewer files and the zip follow and are not checked. A page module
// without an open map (no view) gives its part of both trees, but the
// package has no preview when the first view has none, and the caller
// tells the user (result.preview_missing). An existing folder is written
// over file by file; the zip is made anew.
//
// Threads. The interface thread with the diagram's worker idle: the
// contributions may run a module that has no result yet.
#pragma once

#include <span>
#include <string>

#include "base/system/object.h"

class dg_mod_gen;
class dg_mod_group;
class kel_path;
class kel_view_model;

// A page-composition module and the map view of its open map pane (null
// when none is open).
struct tq_webmap_page {
    dg_mod_gen* module = nullptr;
    kel_view_model* view = nullptr;
};

struct tq_webmap_result {
    bool written = false;          // both XML files
    bool preview_missing = false;  // the first page has no open map
};

// The package folder: the document's path with its extension replaced by
// ".tqweb". Null without a document path.
[[nodiscard]] kel_owned<kel_path> tq_webmap_folder(const kel_path* document);
// The zip beside it: ".tqweb" replaced by ".zip".
[[nodiscard]] kel_owned<kel_path> tq_webmap_zip(const kel_path* folder);
// The base name of the package's map files: the folder's last component
// up to its first ".tqweb", blanks around it removed, accents stripped,
// "&" and blanks turned into "_", one "_" appended ("Mon été & co.tqweb"
// gives "Mon_ete___co_").
std::string tq_webmap_base_name(const kel_path* folder);

// Writes the package of the pages into the folder (which exists). `group`
// gives the data modules for the ODBC requests; `viewer_archive` is
// "tqweb.zip" of the program folder (null or missing: no viewer files).
tq_webmap_result write_webmap_package(kel_path* folder, std::span<const tq_webmap_page> pages, dg_mod_group* group,
                                      const std::string& base_name, kel_path* viewer_archive);
