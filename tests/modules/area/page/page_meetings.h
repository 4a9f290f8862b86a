// What must stand apart on a composed page, and the pairs that do not: no
// legend meets another legend, a page item (the title, the comments, the
// scale bar, the orientation mark) or a drawing of the page (an object of
// a shown map layer, the map frame), but for the drawings a legend the
// user placed by hand was dropped over. Boxes are read as the view lays the
// page out now, or with every text of the legends and page items laid out
// again at the view's present scale (an export's, as the export draws
// them), at any of the widths an export of the whole page may take.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "geometry/objects/vgroup.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/export_support.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/page/page_support.h"
#include "tests/modules/area/page/page_test_support.h"

namespace page_test {

inline bool overlap(const kel_bounds& a, const kel_bounds& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

inline std::string describe(const kel_bounds& b) {
    return "(" + std::to_string(b.min.x) + ", " + std::to_string(b.min.y) + ")-(" + std::to_string(b.max.x) + ", " +
           std::to_string(b.max.y) + ")";
}

// The union of the members' boxes, nested groups' members included, each
// text laid out again at the view's present scale when `lay_out`; the
// smallest text height met, in device units.
inline void measure(kel_vgroup& group, const kel_view_model& view, bool lay_out, bool& first, kel_bounds& box,
                    double& smallest_px) {
    for (kel_vect_object* o : static_cast<kel_vect_list&>(group)) {
        if (auto* nested = dynamic_cast<kel_vgroup*>(o)) {
            measure(*nested, view, lay_out, first, box, smallest_px);
            continue;
        }
        if (auto* text = dynamic_cast<kel_vtext*>(o)) {
            if (lay_out) text->layout();
            smallest_px = std::min(smallest_px, view.world_to_device_length(text->get_size()));
        }
        if (first)
            box = o->bounds;
        else
            box.extend_to_bounds(o->bounds);
        first = false;
    }
}

// The legend groups of a module on the page, in layer order.
inline std::vector<kel_vgroup*> legends_of(tq_mod_export& page, const tq_mod_gen* module) {
    std::vector<kel_vgroup*> out;
    const tq_layer* record = page.find_record(module);
    kel_vlayer* l = record ? layer(*page.view(), record->item_layer) : nullptr;
    if (!l || !l->objects) return out;
    for (kel_vect_object* o : *l->objects)
        if (auto* legend = dynamic_cast<kel_vgroup*>(o)) out.push_back(legend);
    return out;
}

// A legend's name on the page: its module's and its element's,
// "Filling:quant".
inline std::string legend_name(const std::string& module, kel_vgroup* legend) {
    kel_vect_object* ref = reference_in(legend);
    const kel_gid* id = ref ? ref->get_id() : nullptr;
    return module + ":" + (id && id->text ? utf8(id->text) : std::string("?"));
}

struct page_part {
    std::string name;
    kel_vgroup* group = nullptr;
};

// Every legend of the page by name; every page item (the frame left out).
inline std::vector<page_part> page_legends(tq_mod_export& page) {
    std::vector<page_part> out;
    for (const auto& record : page.layer_records())
        for (kel_vgroup* legend : legends_of(page, record->module))
            out.push_back({legend_name(utf8(&record->name), legend), legend});
    return out;
}
inline std::vector<page_part> page_items(tq_mod_export& page) {
    const char* names[] = {"title", "comment 1", "comment 2", "scale bar", "orientation"};
    std::vector<page_part> out;
    for (std::size_t i = 0; i < tq_page_item_count; ++i) {
        if (static_cast<tq_page_item>(i) == tq_page_item::map_frame) continue;
        kel_vlayer* l = layer(*page.view(), page.page_item(static_cast<tq_page_item>(i)).item_layer);
        if (!l || !l->objects) continue;
        for (kel_vect_object* o : *l->objects)
            if (auto* g = dynamic_cast<kel_vgroup*>(o)) out.push_back({names[i], g});
    }
    return out;
}

// The objects drawn by the modules (their shown map layers) and the map
// frame, each layer with its name: the module's, or "frame".
struct drawn_layer {
    std::string name;
    kel_vlayer* layer = nullptr;
};
inline std::vector<drawn_layer> page_drawings(tq_mod_export& page) {
    std::vector<drawn_layer> out;
    for (const auto& record : page.layer_records())
        if (kel_vlayer* l = layer(*page.view(), record->map_layer); l && l->objects && record->visible)
            out.push_back({utf8(&record->name), l});
    if (kel_vlayer* l = layer(*page.view(), page.page_item(tq_page_item::map_frame).item_layer); l && l->objects)
        out.push_back({"frame", l});
    return out;
}

// The box grown by a ninth of its sides: what a legend may cover at
// another scale.
inline kel_bounds grown(const kel_bounds& box) {
    kel_bounds out = box;
    out.min.x -= box.width() / 9;
    out.max.x += box.width() / 9;
    out.min.y -= box.height() / 9;
    out.max.y += box.height() / 9;
    return out;
}

// The names of drawings (as page_drawings names them) a legend placed by
// hand was dropped over, by the legend's name.
using drawn_names = std::vector<std::string>;
using dropped_over = std::map<std::string, drawn_names>;

inline bool among(const std::string& name, const drawn_names& set) {
    return std::find(set.begin(), set.end(), name) != set.end();
}

// The names of the drawings the page shows now.
inline drawn_names shown_drawings(tq_mod_export& page) {
    drawn_names out;
    for (const drawn_layer& d : page_drawings(page)) out.push_back(d.name);
    return out;
}

// Whether the box meets a page item or one of the given legends, each
// grown as large as it may be drawn.
inline bool meets_items_or_legends(tq_mod_export& page, const kel_bounds& box,
                                   const std::vector<kel_vgroup*>& legends) {
    for (const page_part& item : page_items(page))
        if (overlap(box, grown(item.group->kel_vect_object::bounds))) return true;
    for (kel_vgroup* legend : legends)
        if (overlap(box, grown(legend->kel_vect_object::bounds))) return true;
    return false;
}

// Whether the box meets an object drawn on the page grown by the margin,
// the drawings named in `over` left aside.
inline bool meets_drawings(tq_mod_export& page, const kel_bounds& box, double margin, const drawn_names& over = {}) {
    for (const drawn_layer& d : page_drawings(page)) {
        if (among(d.name, over)) continue;
        for (kel_vect_object* o : *d.layer->objects) {
            if (!o) continue;
            kel_bounds b = o->bounds;
            b.inflate_2d(margin);
            if (overlap(box, b)) return true;
        }
    }
    return false;
}

// Either of the two above.
inline bool meets_any(tq_mod_export& page, const kel_bounds& box, const std::vector<kel_vgroup*>& legends,
                      double drawing_margin, const drawn_names& over = {}) {
    return meets_items_or_legends(page, box, legends) || meets_drawings(page, box, drawing_margin, over);
}

// The pairs that meet on the page as the view lays it out now (its texts
// laid out again at the view's present scale when `lay_out`), each told,
// a legend over a drawing it was dropped over left aside; smallest_px is
// lowered to the smallest text height of the legends and items, in device
// units.
inline std::vector<std::string> meetings(tq_mod_export& page, bool lay_out, double& smallest_px,
                                         const dropped_over& accepted = {}) {
    const kel_view_model& view = *page.view();
    struct boxed {
        std::string name;
        kel_bounds box;
    };
    const auto boxes_of = [&](const std::vector<page_part>& parts) {
        std::vector<boxed> out;
        for (const page_part& p : parts) {
            bool first = true;
            kel_bounds box;
            measure(*p.group, view, lay_out, first, box, smallest_px);
            out.push_back({p.name, box});
        }
        return out;
    };
    const std::vector<boxed> legends = boxes_of(page_legends(page));
    const std::vector<boxed> items = boxes_of(page_items(page));
    std::vector<std::string> out;
    const auto tell = [&](const boxed& a, const std::string& b_name, const kel_bounds& b) {
        out.push_back(a.name + " " + describe(a.box) + " meets " + b_name + " " + describe(b));
    };
    for (std::size_t i = 0; i < legends.size(); ++i) {
        for (std::size_t j = i + 1; j < legends.size(); ++j)
            if (overlap(legends[i].box, legends[j].box)) tell(legends[i], legends[j].name, legends[j].box);
        for (const boxed& item : items)
            if (overlap(legends[i].box, item.box)) tell(legends[i], item.name, item.box);
    }
    for (const drawn_layer& d : page_drawings(page))
        for (const boxed& legend : legends) {
            if (const auto over = accepted.find(legend.name); over != accepted.end() && among(d.name, over->second))
                continue;
            for (kel_vect_object* o : *d.layer->objects)
                if (o && overlap(legend.box, o->bounds)) tell(legend, "the drawing of " + d.name, o->bounds);
        }
    return out;
}

// The widths an export of the whole page is checked at.
inline constexpr std::uint32_t export_widths[] = {400, 520, 640, 800, 1000, 1250, 1600};
inline std::vector<std::uint32_t> every_export_width() { return {std::begin(export_widths), std::end(export_widths)}; }

// The pairs that meet in the view's present layout (`where` names it) and
// at every export width of the whole page (its full extent grown by 2 %
// of its larger side, as the page setup takes it), texts laid out at the
// export's scale; widths whose texts stand below the smallest drawn size
// are passed over (`checked`, when given, counts the others). Each
// meeting is told with its place; a legend over a drawing it was dropped
// over is none. The view's own mapping and layout come back after.
inline std::vector<std::string> meetings_in_pane_and_exports(
    tq_mod_export& page, const std::string& where, const std::vector<std::uint32_t>& widths = every_export_width(),
    int* checked = nullptr, const dropped_over& accepted = {}) {
    kel_view_model& view = *page.view();
    kel_layers_lock lock(view);
    std::vector<std::string> out;
    double ignored = HUGE_VAL;
    for (const std::string& m : meetings(page, false, ignored, accepted)) out.push_back(where + ", in the pane: " + m);
    kel_bounds whole;
    view.get_full_extent(whole);
    whole.inflate_2d(0.02 * std::max(whole.width(), whole.height()));
    view.set_page_bounds(whole);
    for (const std::uint32_t width : widths) {
        const auto height = static_cast<std::uint32_t>(width * whole.height() / whole.width() + 0.5);
        kel_export_detail::view_borrow borrow(view);
        borrow.fit(width, std::max<std::uint32_t>(height, 1), true);
        double smallest_px = HUGE_VAL;
        const std::vector<std::string> met = meetings(page, true, smallest_px, accepted);
        if (smallest_px < tq_page::smallest_drawn_text) continue;
        if (checked) ++*checked;
        for (const std::string& m : met)
            out.push_back(where + ", exported " + std::to_string(width) + " pixels wide: " + m);
    }
    // The pane's own layout again.
    for (const std::vector<page_part>& parts : {page_legends(page), page_items(page)})
        for (const page_part& p : parts) {
            bool first = true;
            kel_bounds box;
            measure(*p.group, view, true, first, box, ignored);
        }
    view.update_point_and_text_bounds();
    return out;
}

}  // namespace page_test
