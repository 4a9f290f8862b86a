// What the run of the page setup does besides its windows: the nine file
// types of the export with the export function of each, the files an
// export writes (so that none replaces an existing file without the user's
// word), the comment file beside an export and the comment as printed HTML.
//
// Types. The save dialog offers, in this order, "filtool_ext_pdf", _html,
// _png, _gif, _jpeg, _epswin, _epsmac, _emf, _swf; the type the user chose
// is recognised by its label (the catalogue text of the key + "_name"),
// compared in the order PNG, GIF, JPEG, EPS mac, EPS win, PDF, HTML, SWF,
// EMF. JPEG is written at quality 80.
//
// Files. Each export writes its file under the extension it forces and a
// world file beside it; the HTML export writes its page, the PNG picture
// of it and that picture's world file. A comment is written beside as
// ".txt", in the Windows charset, through a temporary file.
//
// Failures. The export functions report false (nothing shown here); the
// caller shows "err_export" and writes no comment. Every file goes through
// a temporary file, so a failed export or comment keeps the old file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class kel_path;
class kel_string;
class kel_view_model;

enum class kel_page_export_type : std::uint8_t { png, gif, jpeg, eps_mac, eps_win, pdf, html, swf, emf };

inline constexpr std::uint8_t kel_page_export_jpeg_quality = 80;

// The filter keys of the save dialog, in the order offered.
const std::vector<const char*>& kel_page_export_filter_keys();
// The type whose label key's catalogue text equals the label; none for
// another label (or null).
std::optional<kel_page_export_type> kel_page_export_type_of_label(const kel_string* label);
// The label key of a type ("filtool_ext_png_name" ...).
const char* kel_page_export_label_key(kel_page_export_type type);

// The export of the type: the view's page at width x height into the path,
// whose extension the export may change. False when it failed.
[[nodiscard]] bool kel_run_page_export(kel_view_model& view, kel_page_export_type type, std::uint32_t width,
                                       std::uint32_t height, kel_path& path);

// The native names of every file the export of the type to the path
// writes, the main file first, then its companions, then the comment file
// when with_comment is set.
std::vector<std::string> kel_page_export_files(kel_page_export_type type, const kel_path& path, bool with_comment);

// The comment written beside the exported file: the path gets ".txt" (in
// place) and the text goes there in the Windows charset. False when it
// could not be written (an old file is kept).
[[nodiscard]] bool kel_write_page_comment(const kel_string& comment, kel_path& path);

// The file a comment printed to a file goes to, beside the page's file:
// "map.pdf" -> "map_comment.pdf".
std::string kel_comment_print_file(const std::string& page_file);

// The comment as HTML text for the printer: "<" -> "&lt;", then ">" ->
// "&gt;", then every line feed -> "<br>"; the rest unchanged.
[[nodiscard]] bool kel_page_comment_html(const kel_string& comment, kel_string& out);
