// The page exports: what a map view shows on its page, written as a raster
// picture (PNG, JPEG, GIF), an Encapsulated PostScript file, an enhanced
// metafile, a one-page PDF document, an SWF movie or an HTML page with a
// client-side image map, each with a world file beside it that ties the
// output to map coordinates (see world_file.h).
//
// Model. An export borrows the view: it fits the view's page (page_bounds,
// the world rectangle of the paper sheet) into a device area (0, 0)-(width,
// height) with device y pointing up, has every visible layer of the list
// (a kel_vlayer whose state has its visible flag) draw itself, first layer
// first, on the device of the format, and gives the view back its map
// extent, device area and visible rectangle. The keep-y flag of the view is
// on for the whole export and off at the end, on every path.
//
// Sizes. Width and height are whole device units: pixels for the raster
// outputs, the metafile and the movie, points for EPS and PDF. Each side
// must be 1 to 10,000 (kel_export_max_side); a larger request is refused,
// never cut to 16 bits. Callers that take a size from the user bring it
// into range with kel_clamp_export_side.
//
// Paths. An export changes the extension of the caller's path object in
// place (".png", ".jpeg", ".gif", ".eps", ".emf", ".pdf", ".swf", ".html"),
// so the caller finds the name actually written in it afterwards.
//
// Failures. Every export returns true on success. It fails, with nothing
// written, when the visible layers of the list have no extent (a single
// point, or no visible layer with objects), when a side is 0 or above
// 10,000, or when the path has no component. Every file is written beside
// its final name and moved into place only when complete, so a failed
// export leaves no partial file under the target name and an existing file
// keeps its old contents. The world file is written only after the output
// itself is in place (a new world file beside a kept old picture would
// misplace it); when it cannot be written the export reports failure.
// Nothing is shown to the user here: callers report a false result.
//
// Threads. Runs on the thread that owns the view (the GUI thread of a
// window), holding the view's layer lock when other threads may change the
// layers; no lock is taken here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/graphics/vector.h"

class kel_list;
class kel_path;
class kel_screen_device;
class kel_vect_object;
class kel_view_model;
class kel_vpoly;
class kel_device_ref;

// Picture kinds of export_view_as_raster; the numbers are those callers
// store.
enum class kel_raster_kind : std::int16_t { gif = 1, png = 2, jpeg = 3 };

// Charset variants of the EPS export: the charset of the text written.
enum class kel_eps_variant : std::int16_t { mac = 2, win = 3 };

inline constexpr std::uint32_t kel_export_max_side = 10000;

// A requested side brought into 1 .. 10,000.
constexpr std::uint32_t kel_clamp_export_side(std::uint64_t side) {
    return side < 1 ? 1u : side > kel_export_max_side ? kel_export_max_side : static_cast<std::uint32_t>(side);
}

// ---------------------------------------------------------------- raster
// The picture is a white true-colour image of width x height pixels drawn
// by the raster device; the page's point and text objects get world bounds
// for the export's scale while it runs. World file ".pgw", ".jgw" or
// ".gfw" with the size of one pixel. JPEG quality is 0 to 100.
[[nodiscard]] bool export_view_as_raster(kel_view_model& view, std::uint32_t width, std::uint32_t height,
                                         kel_path& path, std::uint8_t quality, const kel_list& layers,
                                         kel_raster_kind kind);
[[nodiscard]] bool export_view_as_png(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                                      const kel_list& layers);
[[nodiscard]] bool export_view_as_jpeg(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                                       std::uint8_t quality, const kel_list& layers);
[[nodiscard]] bool export_view_as_gif(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                                      const kel_list& layers);

// ---------------------------------------------------------------- vector
// The common driver of the vector exports: fits the page into (0, 0)-
// (width, height), draws the visible layers on the device, restores the
// view and writes the world file (the path with the extension of the
// device's kind: ".efw", ".psw", ".pfw", ".sfw"; the whole world width and
// height on lines 1 and 4). False, with nothing drawn and no world file,
// on the failures above or for a device of another kind.
[[nodiscard]] bool export_view_to_device(kel_view_model& view, std::uint32_t width, std::uint32_t height,
                                         kel_path& path, const kel_list& layers, const kel_device_ref& device);

// Encapsulated PostScript, one point per device unit; the header, prolog
// and trailer around the objects' drawing. Text is written in the charset
// of the variant.
[[nodiscard]] bool export_view_as_eps(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                                      kel_eps_variant variant, const kel_list& layers);
// An enhanced metafile whose window is (0, 0)-(width, height), framed by an
// invisible rectangle over the whole page.
[[nodiscard]] bool export_view_as_emf(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                                      const kel_list& layers);
// A one-page PDF document of exactly width x height points, its content,
// fonts and pictures deflated, the points of its paths at a hundredth of a
// point (kel_pdf_painter). The PDF library makes no page below kel_pdf_min_side points a side: such a size fails
// (false, no file), as every size the device cannot honour.
inline constexpr std::uint32_t kel_pdf_min_side = 3;
[[nodiscard]] bool export_view_as_pdf(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                                      const kel_list& layers);
// An uncompressed SWF movie of version 7 with a stage of width x height.
[[nodiscard]] bool export_view_as_swf(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                                      const kel_list& layers);

// Draws the visible layers of the list on the toolkit device, first to
// last, in the view's current mapping (the printout sets it). Always 1.
int draw_visible_layers_to_dc(kel_view_model& view, kel_screen_device* device, const kel_list& layers);

// ---------------------------------------------------------------- HTML
// A PNG picture of the page (export_view_as_png to the path with ".png")
// and an HTML page showing it with a client-side image map: every object
// with an identifier becomes clickable areas that show "identifier / name"
// in a floating box and link to "<folder>/<identifier>.html", the folder
// being the catalogue's "im_export_html_folder". Uses the view's own
// layers. False, with no HTML file, when the picture or the areas fail.
[[nodiscard]] bool export_view_as_html(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path);

// The attribute templates of the map's areas; an empty one is left out.
// "%i" stands for the object's identifier, "%n" for its name. What each
// stands in for is escaped for where the attribute puts it: in href the
// identifier is URL-encoded; in the two script attributes it is a string
// of the script (backslash, apostrophe, quotes and line breaks escaped)
// whose text is then shown as HTML (markup characters escaped); every
// attribute value is finally escaped for HTML. Characters outside ASCII
// become character references, so the page is plain ASCII.
struct kel_image_map_templates {
    std::string href;
    std::string onmouseover;
    std::string onmouseout;
};

// Appends the area elements of the visible layers of the list, walked from
// the last layer to the first (browsers take the first area that matches,
// so the top layer wins), to html. The view must be fitted as the export
// fits it (page in (0, 0)-(width, height), keep-y on). False, with html
// unchanged, when the layers have no extent or a side is 0 or above 10,000.
[[nodiscard]] bool build_image_map_areas(kel_view_model& view, std::uint32_t width, std::uint32_t height,
                                         const kel_image_map_templates& templates, const kel_list& layers,
                                         std::string& html);

// The opening texts of area elements ("<area shape=... coords=\"...\""),
// in picture pixels (x right, y down from the top of a picture of the
// image rectangle's height). An object gives none unless its device box
// meets the image rectangle and covers more than 16 square pixels.
//
// A closed polygon is covered by a grid of cells (f = 4.5 x box area /
// polygon area cells a side, at most kel_image_map_max_grid), the cells it
// contains and that meet none of its holes (the rings of its entity inside
// it) are merged and each merged piece is one polygon area. A polygon so
// thin that no cell fits gives its own outline as one area. A hole gives
// no area of its own (build_image_map_areas).
inline constexpr double kel_image_map_max_grid = 40.0;
std::vector<std::string> image_map_polygon_areas(kel_view_model& view, kel_vpoly& polygon, const kel_bounds& image,
                                                 std::span<const kel_vpoly* const> holes = {});
// One rect area with the object's device box.
std::vector<std::string> image_map_rect_area(kel_view_model& view, const kel_vect_object& object,
                                             const kel_bounds& image);
// One polygon area with the four corners of the text's frame.
std::vector<std::string> image_map_text_area(kel_view_model& view, kel_vect_object& text, const kel_bounds& image);

// Escapes used by the HTML page.
std::string kel_html_escape(const std::string& utf8);       // & < > " ' and non-ASCII as references
std::string kel_js_string_escape(const std::string& utf8);  // for a single- or double-quoted string
std::string kel_url_encode(const std::string& utf8);        // all but unreserved characters as %XX
