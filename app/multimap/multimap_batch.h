// The multi-map batch run without windows: one exported page per input
// file, fed into a base-map or data module of a diagram.
//
// Model. The diagram's modules in icon order, each with its icon's label
// (the module's name). The target is the last module of the chosen family
// whose label is the chosen name, the page module the last module of
// family 105 (the walk stops once both are found). Both modules' parameter
// trees are saved first; working copies get, for each file, the file's
// path and kind keys (only nodes that exist with their type are set) and,
// with dynamic titles, the page title: the starting title, a blank and the
// file's stem for base maps, the starting title, a blank and the header
// name of the data column for data files. After the copies are loaded the
// diagram is recomputed ("ALLFROMROOT", waited for), the page module's view
// is copied into a headless page at the chosen size and each chosen device
// writes "multimap_<stem>" in the output folder, in the order png, jpeg
// (quality 100), gif, pdf, swf, eps (win), emf, html. Each base map is
// composed as a page of its own: the page module forgets its layers and
// kept places before the recompute, so its title and legends take their
// default places on that map; data files keep the document's places.
//
// Failures. A module load that fails, or a device that fails, stops the
// run: files written before stay, later formats and files are skipped. A
// file after whose recomputation the target or the page module has failed
// (or not finished) is exported in no format, named in the final message,
// and the run goes on with the next file. In every case where both modules
// were found they get their saved trees back and the diagram is
// recomputed once more. The outcome lists the messages to show, in order.
//
// Threads. The interface thread (or the one thread of a test), with the
// diagram's worker idle between the recompute calls; modules are touched
// only outside recompute.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/multimap/multimap_settings.h"

class dg_mod_gen;
class kel_list;
class kel_path;
class kel_view_model;

// A module of the diagram with its icon's label.
struct tq_multimap_icon {
    dg_mod_gen* module = nullptr;
    std::string label;  // UTF-8
};

// A device: writes the page (its visible layers in the list) at the size
// into the path, giving the path its own extension; false on failure.
using tq_multimap_device = std::function<bool(kel_view_model& page, std::uint32_t width, std::uint32_t height,
                                              kel_path& path, const kel_list& layers)>;
// The page exports in format order.
std::array<tq_multimap_device, tq_multimap_format_count> tq_multimap_devices();

// The check before the wizard: the key of the first failure (no document
// path "tqdoc_multimap_nosave_fail"; not exactly one module of family 105
// "tqdoc_multimap_adraw_fail"; no module of family 101 or 102
// "tqdoc_multimap_amap_adat_fail"), null when the batch can run.
const char* tq_multimap_check(bool has_document_path, const std::vector<tq_multimap_icon>& modules);

// The header names of a data file for a dynamic title: the column titles
// of the sheet for ".xls" (empty without a sheet name), the field names of
// a dBase file or, for a text file, an empty name then the titles of its
// value columns; any other ending gives none.
std::vector<std::string> tq_multimap_read_header(kel_path* file, const std::string& sheet_name);

struct tq_multimap_outcome {
    // Catalogue keys in the order they are shown; the last is the final
    // message ("tqdoc_multimap_export_over" or "tqdoc_multimap_export_fail").
    std::vector<std::string> messages;
    // The files whose target or page module failed (their file names).
    std::vector<std::string> failed_files;
    // The native paths of every file written, in order.
    std::vector<std::string> written;
    bool failed = false;
};

class tq_multimap_batch {
public:
    tq_multimap_batch(const tq_multimap_settings& settings, std::vector<tq_multimap_icon> modules);

    // Posts "ALLFROMROOT" and waits for it (required).
    std::function<void()> recompute;
    // The view in which the page module composes; null: the batch lends a
    // view of its own to the page module for the run and takes it back.
    kel_view_model* page_view = nullptr;
    // The devices; tests replace some.
    std::array<tq_multimap_device, tq_multimap_format_count> devices = tq_multimap_devices();
    // Reads a data file's header (tests replace it).
    std::function<std::vector<std::string>(kel_path* file, const std::string& sheet)> read_header =
        tq_multimap_read_header;

    tq_multimap_outcome run();

private:
    const tq_multimap_settings& settings_;
    std::vector<tq_multimap_icon> modules_;
};
