// The page of the page setup without its window: the sheet laid over a map
// view in page mode, its size, its scale and its position, the two modes
// (printing on the configured paper, or an image of a size in pixels), the
// print zone, the copy of a map view's layers, and the settings tree that
// keeps all of it with the page's undo history. The page setup dialog
// (page_setup.h) derives from it and shows the state in its controls; the
// batch export, the benchmarks, the fuzz target and the tests use it on a
// headless page view.
//
// Model. The sheet is the world rectangle page_bounds of the page view (P).
// Its size on paper is (A, B): (print_width, print_height) printer pixels
// in print mode, (image_width, image_height) pixels in image mode. P has
// the aspect of (A, B) and scale = width(P) / A world units per paper
// pixel. Every mode switch refits P around the content (fit_page_to_map):
// the content's extent E grown by max(width, height) / 20 on each side,
// then widened or heightened to the paper's aspect, centred on E.
//
// Sizes. Image sides are 1 .. 10,000 pixels (kel_clamp_export_side): the
// exports refuse anything larger, so a size applied from the fields, a
// print zone or a settings file is brought into that range. Fields below
// 10 become 10, and a size whose area passes 100,000,000 pixels is brought
// under it keeping the aspect where both sides are large.
//
// Refusals. A scale that is not a number, not finite or not above 0, and a
// size that is not a whole number, are refused: nothing changes and the
// field shows the value in use again. A print zone without width or height
// is not applied: the page keeps its rectangle and scale.
//
// The undo history of the page is the view's (kel_map_view::undo_list); the
// settings carry its data-tree mirror and rebuild it with
// kel_map_view::replay_undo_records.
//
// Threads. GUI thread of the page view (or the one thread of a headless
// view). The source view of a copy may be filled by a module worker: its
// layers are cloned under its layer lock.
#pragma once

#include <cstdint>
#include <string>

#include "base/graphics/vector.h"

class kel_data_tree;
class kel_map_view;
class kel_string;
class kel_view_model;

enum class kel_page_mode : std::uint8_t { image, print };

// The printer choices kept with the settings, without the toolkit: the
// toolkit's print data holds the same values (the dialog converts).
struct kel_print_choices {
    std::string printer_name;  // UTF-8; empty: the default printer
    bool collate = false;
    bool color = true;
    std::int32_t copies = 1;
    std::int32_t orientation = 1;  // 1 portrait, 2 landscape
    std::int32_t paper_id = 0;     // the toolkit's paper identifier, 0 none
    std::int32_t quality = -1;     // the toolkit's: -1 high .. -4 draft, else dots per inch
};

// The page the page setup lays around a content of extent E on paper of
// A x B (printer pixels or image pixels): E grown by max(width, height) /
// 20 on each side, then widened or heightened to the paper's aspect,
// centred on E. An export of that page draws the content's outermost
// outlines (a legend's frame) whole; one of E alone puts them on the
// picture's last pixel or past it.
kel_bounds kel_page_around_content(const kel_bounds& E, double A, double B);

// What applying a size or a scale typed by the user did.
enum class kel_field_result : std::uint8_t { applied, refused };

class kel_page_layout {
public:
    static constexpr std::uint32_t default_print_width = 2100;
    static constexpr std::uint32_t default_print_height = 2970;
    static constexpr std::uint32_t smallest_typed_side = 10;
    static constexpr std::uint64_t largest_area = 100000000;

    // Without a page view until attach_page.
    kel_page_layout() = default;
    explicit kel_page_layout(kel_map_view* page) : page_(page) {}
    virtual ~kel_page_layout() = default;
    kel_page_layout(const kel_page_layout&) = delete;
    kel_page_layout& operator=(const kel_page_layout&) = delete;

    // The page view is the caller's; it must outlive this object.
    void attach_page(kel_map_view* page) { page_ = page; }
    kel_map_view* page() const { return page_; }

    // (A, B): the paper of the mode.
    std::uint32_t paper_width() const { return mode == kel_page_mode::print ? print_width : image_width; }
    std::uint32_t paper_height() const { return mode == kel_page_mode::print ? print_height : image_height; }
    bool in_print_mode() const { return mode == kel_page_mode::print; }

    // ---- modes
    // Print mode: the paper of the configured printer (2100 x 2970 until
    // one is known), the page refitted, the print zone's dragged corners
    // keeping its aspect, the view fitted to its window.
    virtual void show_print_mode();
    // Image mode with that size (each side brought into 1 .. 10,000), the
    // page refitted, free print-zone corners, the view fitted.
    virtual void show_export_mode(std::uint32_t width, std::uint32_t height);
    // The mode switched to again: the page refitted, a typed scale lost.
    void recenter();

    // ---- page and scale
    // P around the content as said at the top; the scale follows.
    void fit_page_to_map();
    // The page resized for the scale (A x s by B x s world units), centred
    // on the content; the view fitted. False, nothing changed, for a scale
    // that is not finite and above 0 or a page that would not be finite.
    bool set_scale(double s);
    // The scale field's text (a point or a comma as separator, blanks
    // around): set_scale, or refused (the field shows the scale in use).
    kel_field_result apply_scale_text(const std::string& text);
    // The size fields' texts (whole numbers, blanks around): each side at
    // least 10, the area at most 100,000,000, each side at most 10,000,
    // then show_export_mode. Refused (the fields show the size in use)
    // when a text is not a whole number.
    kel_field_result apply_size_text(const std::string& width, const std::string& height);
    // The size rules of apply_size_text on numbers.
    static void limit_typed_size(std::uint64_t& width, std::uint64_t& height);

    // ---- print zone
    // First press of the print-zone tool: the zone's corner handles on the
    // page, the handle tool on, the editing tools and the side panel off.
    void begin_print_zone();
    // Second press: the zone between the bottom-left and the top-right
    // handle becomes the page and the map extent; scale = width / A; in
    // image mode the image takes the zone's aspect (width / scale by
    // height / scale pixels, truncated, each side 1 .. 10,000). False, with
    // the page and scale unchanged, for a zone without width or height.
    // Either way the selection ends: tools, selection tool and panel back.
    bool end_print_zone();

    // ---- layers
    // Rebuilds the page from the source's visible layers: see
    // kel_copy_view_layers (page_copy.h). False when the page is missing.
    bool copy_view_layers(kel_view_model& source, bool split_groups, const kel_string* credit);

    // ---- settings (page_settings.cpp)
    // A new "pagesetup" tree (the caller owns it): mode, sizes or printer
    // choices, scale, the page's bottom-left corner, grid, and the undo
    // history when a record is current. Null when memory runs out.
    [[nodiscard]] kel_data_tree* save_settings();
    // Applies a "pagesetup" tree; missing and mistyped nodes are skipped
    // one by one, values out of range too (sizes below 1 or above 10,000
    // are clamped, scales not above 0 dropped). Nothing for another root.
    void load_settings(kel_data_tree* root);

    // ---- state
    kel_page_mode mode = kel_page_mode::image;
    std::uint32_t image_width = 500;
    std::uint32_t image_height = 500;
    std::uint32_t print_width = default_print_width;
    std::uint32_t print_height = default_print_height;
    // A printer was configured (its paper size read) or its settings
    // loaded; never goes back to false.
    bool print_size_known = false;
    double scale = 1.0;
    kel_print_choices print_choices;

protected:
    // ---- what a window shows of the state; headless: nothing
    // The scale field shows `scale` (the short number form); applied: the
    // value was just applied, nothing is left to apply.
    virtual void show_scale(bool applied) { (void)applied; }
    // The size fields show the image size.
    virtual void show_image_size() {}
    // Run button label, radio buttons, which controls are enabled.
    virtual void show_mode() {}
    // The print zone began (selecting true) or ended; applied tells whether
    // the zone became the page.
    virtual void show_print_zone_state(bool selecting, bool applied) {
        (void)selecting;
        (void)applied;
    }
    // print_choices were loaded: the window takes them into its print data
    // (a printer that is not installed gives way to the default).
    virtual void take_print_choices() {}
    // The grid setting of the view was loaded.
    virtual void show_grid() {}
    // The whole page shown in the view: headless, fitted into the view's
    // device area.
    virtual void fit_view_to_window();
    virtual void refresh_view() {}

private:
    // The page rectangle with its corner handles following it.
    void place_page(const kel_bounds& page_rect);
    void fit_and_refresh();

    kel_map_view* page_ = nullptr;  // not owned
};

// The text of a whole decimal number ("12", " 12 "; no sign, no other
// character): true with the value, saturated at 4,294,967,295.
[[nodiscard]] bool kel_parse_whole_number(const std::string& text, std::uint64_t& value);
// The text of a decimal number as kel_string::parse_double reads it (point
// or comma), blanks around allowed, nothing else after it: true with the
// value.
[[nodiscard]] bool kel_parse_decimal_number(const std::string& text, double& value);
