// The file types of the page export, the files each writes, the comment.
#include "mapfiles/pagesetup/page_run.h"

#include "base/io/binary_rw.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"

namespace {

// Ties each export type to its label key, the extension its file gets and the extension of its
// world file. Recognising a chosen label, giving a type's label key and listing the files to be
// written all read this one table, while kel_run_page_export picks the export function in a switch
// of its own. A new type therefore needs a row here, a case there and a filter key. The comment
// functions stand apart: they turn the user's text into a file beside the export or into HTML for
// the printer.
struct type_entry {
    kel_page_export_type type;
    const char* label_key;
    const char* extension;        // forced by the export
    const char* world_extension;  // the world file beside it
};

// In the order labels are compared.
constexpr type_entry types[] = {
    {kel_page_export_type::png, "filtool_ext_png_name", ".png", ".pgw"},
    {kel_page_export_type::gif, "filtool_ext_gif_name", ".gif", ".gfw"},
    {kel_page_export_type::jpeg, "filtool_ext_jpeg_name", ".jpeg", ".jgw"},
    {kel_page_export_type::eps_mac, "filtool_ext_epsmac_name", ".eps", ".psw"},
    {kel_page_export_type::eps_win, "filtool_ext_epswin_name", ".eps", ".psw"},
    {kel_page_export_type::pdf, "filtool_ext_pdf_name", ".pdf", ".pfw"},
    {kel_page_export_type::html, "filtool_ext_html_name", ".html", nullptr},
    {kel_page_export_type::swf, "filtool_ext_swf_name", ".swf", ".sfw"},
    {kel_page_export_type::emf, "filtool_ext_emf_name", ".emf", ".efw"},
};

// Each of the nine types has a row; a value outside the enum gets the PNG row, so the reference is
// valid in either case.
const type_entry& entry_of(kel_page_export_type type) {
    for (const type_entry& e : types)
        if (e.type == type) return e;
    return types[0];
}

// The native name of a copy of the path with the extension; empty when it
// cannot be made.
std::string with_extension(const kel_path& path, const char* extension) {
    // replace_extension_text changes the path it is called on, so the caller's path is copied
    // first and keeps its own extension.
    kel_path copy;
    if (!copy.assign(&path) || copy.get_component_count() == 0 ||
        !copy.replace_extension_text(extension, kel_charset_win))
        return {};
    const char* native = copy.get_native_text();
    return native ? native : std::string();
}

}  // namespace

// The order differs from that of the types table, so a position in this list must not be used as
// an index there; the way from a choice to its type is the label.
const std::vector<const char*>& kel_page_export_filter_keys() {
    static const std::vector<const char*> keys = {"filtool_ext_pdf",    "filtool_ext_html", "filtool_ext_png",
                                                  "filtool_ext_gif",    "filtool_ext_jpeg", "filtool_ext_epswin",
                                                  "filtool_ext_epsmac", "filtool_ext_emf",  "filtool_ext_swf"};
    return keys;
}

std::optional<kel_page_export_type> kel_page_export_type_of_label(const kel_string* label) {
    if (!label) return std::nullopt;
    for (const type_entry& e : types) {
        const kel_string* text = kel_message_text(e.label_key);
        // The first equal text wins: if a catalogue gave both EPS types the same label, eps_mac
        // would be returned, as its row comes first. A key without a text is passed over.
        if (text && text->equals(label)) return e.type;
    }
    return std::nullopt;
}

const char* kel_page_export_label_key(kel_page_export_type type) { return entry_of(type).label_key; }

bool kel_run_page_export(kel_view_model& view, kel_page_export_type type, std::uint32_t width, std::uint32_t height,
                         kel_path& path) {
    const kel_list& layers = view.get_layers();
    // Without a default label the compiler can warn about a type that has no case; a value outside
    // the enum falls through to the false below.
    switch (type) {
        case kel_page_export_type::png:
            return export_view_as_png(view, width, height, path, layers);
        case kel_page_export_type::gif:
            return export_view_as_gif(view, width, height, path, layers);
        case kel_page_export_type::jpeg:
            return export_view_as_jpeg(view, width, height, path, kel_page_export_jpeg_quality, layers);
        case kel_page_export_type::eps_mac:
            return export_view_as_eps(view, width, height, path, kel_eps_variant::mac, layers);
        case kel_page_export_type::eps_win:
            return export_view_as_eps(view, width, height, path, kel_eps_variant::win, layers);
        case kel_page_export_type::pdf:
            return export_view_as_pdf(view, width, height, path, layers);
        case kel_page_export_type::html:
            return export_view_as_html(view, width, height, path);
        case kel_page_export_type::swf:
            return export_view_as_swf(view, width, height, path, layers);
        case kel_page_export_type::emf:
            return export_view_as_emf(view, width, height, path, layers);
    }
    return false;
}

std::vector<std::string> kel_page_export_files(kel_page_export_type type, const kel_path& path, bool with_comment) {
    const type_entry& e = entry_of(type);
    std::vector<std::string> names = {with_extension(path, e.extension)};
    // The HTML row has a null world extension, so it must not reach the other branch. The world
    // file belongs to the picture: "map.html" gives "map.html", "map.png" and "map.pgw", whereas
    // eps_win gives "map.eps" and "map.psw".
    if (type == kel_page_export_type::html) {
        names.push_back(with_extension(path, ".png"));
        names.push_back(with_extension(path, ".pgw"));
    } else {
        names.push_back(with_extension(path, e.world_extension));
    }
    if (with_comment) names.push_back(with_extension(path, ".txt"));
    // Names that could not be made are dropped, so a path without components gives an empty list.
    std::vector<std::string> out;
    for (std::string& n : names)
        if (!n.empty()) out.push_back(std::move(n));
    return out;
}

bool kel_write_page_comment(const kel_string& comment, kel_path& path) {
    // The path keeps its new extension even when the write below fails.
    if (path.get_component_count() == 0 || !path.replace_extension_text(".txt", kel_charset_win)) return false;
    kel_string text;
    return text.assign(&comment) && kel_write_string_to_file(&text, &path, kel_charset_win);
}

bool kel_page_comment_html(const kel_string& comment, kel_string& out) {
    if (!out.assign(&comment)) return false;
    out.replace_all_text("<", "&lt;", kel_charset_win);
    out.replace_all_text(">", "&gt;", kel_charset_win);
    // Line feeds come last because "<br>" itself holds "<" and ">", which the replacements above
    // would turn into text. "a<b", a line feed and "c" become "a&lt;b<br>c".
    out.replace_all_text("\n", "<br>", kel_charset_win);
    return true;
}

std::string kel_comment_print_file(const std::string& page_file) {
    const std::size_t slash = page_file.rfind('/');
    const std::size_t dot = page_file.rfind('.');
    // A dot counts only inside the file name and not as its first character after a slash:
    // "/a.d/map" gives "/a.d/map_comment" and "/a/.map" gives "/a/.map_comment". The last dot
    // decides, so "a.tar.gz" gives "a.tar_comment.gz".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!has_extension) return page_file + "_comment";
    return page_file.substr(0, dot) + "_comment" + page_file.substr(dot);
}
