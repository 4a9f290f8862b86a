// Companion files of a map: the files beside it that carry the rest of the
// map under the same name with another extension (a shapefile's ".shx",
// ".dbf" and ".cpg", a label file ".txt").
//
// Maps often come from systems whose file names ignore case, so the
// companion is looked for in three spellings of its extension, in order:
// as given (each letter in the case of the same letter of the map's own
// extension, so "ROADS.SHP" looks for "ROADS.DBF" first and "roads.shp"
// for "roads.dbf"; an extension of another length stays as the caller
// wrote it), then in lower case, then in upper case. The name before the
// extension is kept as it is. The first spelling that names a regular file
// wins.
//
// Failures. Nothing found, a path without a name or memory running out
// answers null or an empty text; nothing is changed on disk.
#pragma once

#include <string>

class kel_path;

// The native name (UTF-8) of the companion of the map file with the
// extension (with its dot: ".dbf"); empty when none exists.
std::string kel_find_companion_name(const std::string& map_name, const char* extension);

// The same as a new path (the caller owns it); null when none exists.
[[nodiscard]] kel_path* kel_find_companion(kel_path* map, const char* extension);
