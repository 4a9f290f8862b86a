// The page settings file: "<document file name>.pagesetup" beside the
// document, the line text form of the "pagesetup" tree that
// kel_page_layout::save_settings builds (its layout is at the top of
// page_settings.cpp), written in the Windows charset.
//
// Failures. Writing goes through a temporary file, so a failed write keeps
// the old file; the result says whether the new one is in place. A file
// that cannot be read as a data tree gives null and is not offered.
#pragma once

class kel_data_tree;
class kel_page_layout;
class kel_path;

inline constexpr const char* kel_page_settings_root = "pagesetup";
// The program version the settings record, as documents record it.
inline constexpr const char* kel_page_settings_version = "5.6";
inline constexpr const char* kel_page_settings_extension = ".pagesetup";

// The layout's settings written to the path; false when the tree could
// not be built or the file not written.
[[nodiscard]] bool kel_write_page_settings(kel_page_layout& layout, kel_path* path);
// A new tree (caller owns) read from the file; null when it cannot be read
// or its root is not a "pagesetup" list.
[[nodiscard]] kel_data_tree* kel_read_page_settings(kel_path* path);
