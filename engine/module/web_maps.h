// What one web-map export shares between the contributions of all its
// modules (tq_mod_gen::export_web_map): the maps already written, each map
// list (by identity) with the file name it was given, and the writer of map
// files, supplied by the package writer (the map file format lives with
// the map files). A map is written whenever a module's contribution asks
// for it; without a writer no map can be written and the contributions
// fail.
//
// One export on one thread (the interface thread, the worker idle).
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

class kel_path;
class kel_vect_list;

struct tq_web_maps {
    // Writes the map into the file (the folder exists); true on success.
    std::function<bool(const kel_vect_list& map, kel_path& file)> write_map;
    std::unordered_map<const kel_vect_list*, std::string> file_names;  // UTF-8
};
