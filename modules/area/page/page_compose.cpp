// The composition of the page: the parents' maps, the map frame, the
// legends and the order of the layers; the page items follow
// (page_items.cpp).
//
// The parents are pulled before the view's layer lock is taken: a parent
// that still has to run runs then, while the window keeps painting.
// Everything that touches the layers happens under the lock, the copies of
// the drawings included: each is made in the objects of the layer it
// replaces (tq_spare_objects), so that a recompute reuses the objects, the
// point buffers and the style records of the last composition instead of
// allocating a map's worth of new ones, unless the module hands its drawing
// over as the copy (tq_mod_prj::copy_drawing). A drawing that kept its objects and
// only changed their paint since its copies were made (the same shape
// number, tq_mod_prj::drawing_shape: another class count or method on a
// filling) is not copied again: its copies take the new paint where they
// stand.
#include <algorithm>
#include <optional>
#include <utility>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/page/page_support.h"
#include "modules/area/prj/mod_prj.h"

namespace {

// A list that owns its objects, disposed of with them.
using owned_copy = tq_object_list;

// Whether the box lies inside the other, borders included.
bool inside(const kel_bounds& box, const kel_bounds& other) {
    return box.min.x >= other.min.x && box.max.x <= other.max.x && box.min.y >= other.min.y && box.max.y <= other.max.y;
}

// Layer numbers of the view are 16-bit; records keep -1 for none.
bool is_layer(std::int32_t number) { return number > 0 && number <= 0xFFFF; }
std::uint16_t as_layer(std::int32_t number) { return static_cast<std::uint16_t>(number); }

}  // namespace

kel_bounds tq_mod_export::objects_extent(const kel_vect_list* objects) {
    kel_bounds box;
    if (objects) (void)objects->members_box(box);
    return box;
}

void tq_mod_export::remove_module_layers(const tq_mod_gen* module) {
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (!(*it)->module || static_cast<const tq_mod_gen*>((*it)->module) != module) continue;
        keep_legend_positions(**it);
        delete_view_layer((*it)->map_layer);
        delete_view_layer((*it)->item_layer);
        records_.erase(it);
        return;
    }
}

void tq_mod_export::draw_module_map(tq_mod_prj* module, kel_vect_list* given) {
    owned_copy copy(given);
    if (!module || !view_) return;
    tq_layer* record = find_record(module);
    if (record) take_map_layer(record->map_layer);
    if (!copy) {
        kel_vect_list* drawing = module->map_drawing();
        if (!drawing) {
            remove_module_layers(module);
            return;
        }
        copy.reset(drawing->clone());
        if (!copy) return;
    }
    if (!record) {
        auto made = std::make_unique<tq_layer>();
        made->module = module;
        record = made.get();
        records_.push_back(std::move(made));
    }

    const bool symbols = is_symbol_like(module);
    if (symbols && !map_positions_.empty()) {
        for (kel_vect_object* o : *copy) {
            const kel_gid* id = o ? o->get_id() : nullptr;
            if (!id || !id->text) continue;
            const auto kept = map_positions_.find(map_symbol_key(module->get_name(), id->text));
            if (kept == map_positions_.end()) continue;
            o->translate(kept->second.position.minus(o->get_anchor_point()));
            kept->second.used = true;
        }
    }
    // The objects, with the copy's nodes, now belong to the view's layer.
    const std::uint64_t shape = module->drawing_shape();
    record->copied_shape = 0;
    kel_vlayer* layer = view_->adopt_layer(copy.get(), !symbols, true, false, true);
    if (!layer) return;  // the copy keeps its objects and disposes of them
    record->map_layer = layer->number;
    // Symbols are placed where the user dragged them: never repainted.
    if (!symbols && layer->objects) {
        record->copied_shape = shape;
        record->copied_layer_id = layer->layer_id;
        record->copied_changes = layer->objects->changes();
        record->copied_edits = view_->object_edits();
    }
    layer->set_name(module->get_name());
    if (kel_gstate* state = layer->get_state()) state->set_numbers(dg_code(module->family()), dg_code(module->type()));
    (void)record->name.assign(module->get_name());
}

bool tq_mod_export::repaint_module_map(tq_mod_prj* module) {
    if (!module || !view_ || is_symbol_like(module)) return false;
    tq_layer* record = find_record(module);
    if (!record || record->copied_shape == 0 || record->copied_shape != module->drawing_shape()) return false;
    kel_vlayer* layer = view_->find_layer_by_id(record->copied_layer_id);
    const kel_gstate* state = layer ? layer->get_state() : nullptr;
    if (!layer || !layer->objects || layer->number != record->map_layer || !state || !state->locked ||
        layer->objects->changes() != record->copied_changes || view_->object_edits() != record->copied_edits ||
        !module->repaint_copies(*layer->objects))
        return false;
    layer->set_name(module->get_name());
    if (kel_gstate* numbers = layer->get_state())
        numbers->set_numbers(dg_code(module->family()), dg_code(module->type()));
    (void)record->name.assign(module->get_name());
    return true;
}

void tq_mod_export::place_module_legend(tq_mod_prj* module, const kel_bounds& map_bounds, double& right_edge,
                                        double base_y) {
    if (!module || !view_) return;
    const double unit = tq_page::layout_unit(map_bounds);
    kel_vector start(right_edge + 2 * unit, base_y + unit);

    std::int32_t previous = -1;
    tq_layer* record = find_record(module);
    if (record) {
        if (record->item_layer > 0) previous = record->item_layer;
        record->item_layer = -1;
    } else {
        auto made = std::make_unique<tq_layer>();
        made->module = module;
        (void)made->name.assign(module->get_name());
        record = made.get();
        records_.push_back(std::move(made));
    }

    kel_vect_list* graphics = module->legend_graphics();
    kel_data_tree* legend = module->legend_tree();
    if (graphics && graphics->count() > 0 && legend && legend->child_count() > 0) {
        if (kel_vlayer* layer = view_->add_layer(nullptr, false, true, false, true)) {
            record->item_layer = layer->number;
            kel_string name;
            (void)name.assign(module->get_name());
            (void)name.append_text(" (", kel_charset_win);
            (void)name.append(kel_message_text("drw_cap_layer_name"));
            (void)name.append_text(")", kel_charset_win);
            layer->set_name(&name);
            if (kel_gstate* state = layer->get_state())
                state->set_numbers(dg_code(module->family()), dg_code(module->type()));
            for (std::uint32_t i = 1; i <= legend->child_count(); ++i) {
                kel_data_tree* element = legend->child_at(i);
                if (!element->is_type(kel_dt_untyped_list)) continue;
                arrange_legend_element(layer->number, previous, right_edge, start, unit, graphics, element,
                                       module->get_name(), map_bounds);
            }
        }
    }
    if (previous > 0) delete_view_layer(previous);
}

void tq_mod_export::order_layers() {
    // The records in parent order; records of modules that are no parents
    // (none after a composition) keep their order after them.
    std::vector<std::unique_ptr<tq_layer>> ordered;
    ordered.reserve(records_.size());
    for (const tq_mod_gen* parent : parent_modules()) {
        for (auto& record : records_)
            if (record && record->module && static_cast<const tq_mod_gen*>(record->module) == parent)
                ordered.push_back(std::move(record));
    }
    for (auto& record : records_)
        if (record) ordered.push_back(std::move(record));
    records_ = std::move(ordered);

    if (!view_ || records_.empty() || view_->get_layers().count() == 0) return;
    const kel_vlayer* bottom = kel_view_model::layer_of(view_->get_layers().first_node());
    const tq_layer& first = *records_.front();
    if (bottom && is_layer(first.map_layer)) view_->move_layer(as_layer(first.map_layer), bottom->number, false);
    if (is_layer(first.map_layer) && is_layer(first.item_layer))
        view_->move_layer(as_layer(first.item_layer), as_layer(first.map_layer), true);
    std::int32_t last_legend = is_layer(first.item_layer) ? first.item_layer : -1;
    for (std::size_t i = 1; i < records_.size(); ++i) {
        const tq_layer& record = *records_[i];
        const tq_layer& before = *records_[i - 1];
        if (is_layer(record.item_layer)) {
            const std::int32_t target = last_legend > 0 ? last_legend : before.map_layer;
            if (is_layer(target)) view_->move_layer(as_layer(record.item_layer), as_layer(target), true);
            last_legend = record.item_layer;
        }
        if (is_layer(record.map_layer) && is_layer(before.map_layer))
            view_->move_layer(as_layer(record.map_layer), as_layer(before.map_layer), true);
    }
    for (const auto& record : records_) {
        for (const std::int32_t number : {record->map_layer, record->item_layer}) {
            if (!is_layer(number)) continue;
            if (record->visible)
                view_->show_layer(as_layer(number));
            else
                view_->hide_layer(as_layer(number));
        }
    }
}

void tq_mod_export::draw_map_frame(const kel_bounds& map_bounds) {
    tq_layer& frame = page_item(tq_page_item::map_frame);
    delete_view_layer(frame.item_layer);
    if (!view_) return;
    const kel_bounds& b = map_bounds;
    const kel_vector sides[4][2] = {{{b.min.x, b.min.y}, {b.max.x, b.min.y}},
                                    {{b.max.x, b.min.y}, {b.max.x, b.max.y}},
                                    {{b.max.x, b.max.y}, {b.min.x, b.max.y}},
                                    {{b.min.x, b.max.y}, {b.min.x, b.min.y}}};
    owned_copy lines = tq_make_object_list();
    if (!lines) return;
    for (const auto& side : sides) {
        kel_vpoly* line = tq_page::make_polyline(side, 2, kel_color_black, 0.0);
        if (!line || !lines->append_object(line)) {
            if (line) kel_object::discard(line);
            return;
        }
    }
    if (kel_vlayer* layer = view_->add_layer(lines.get(), true, false, false, true)) {
        lines->remove_all();
        frame.item_layer = layer->number;
    }
}

bool tq_mod_export::compute() {
    progress = 0;
    tq_mod_gen::clear_results();

    // ---- without the lock: the parents' maps (running parents that have
    // to run) and the map bounds.
    struct parent_entry {
        tq_mod_gen* module;
        tq_mod_prj* drawing_module;
        const kel_vect_list* map;
        owned_copy copy;
    };
    std::vector<parent_entry> entries;
    for (tq_mod_gen* parent : parent_modules()) {
        auto* drawing_module = dynamic_cast<tq_mod_prj*>(parent);
        const kel_vect_list* map = parent ? parent->results().map().list() : nullptr;
        entries.push_back({parent, drawing_module, drawing_module ? map : nullptr, nullptr});
    }
    kel_bounds map_bounds;
    bool have_bounds = false;
    for (const parent_entry& e : entries) {
        const kel_bounds* drawn = e.map ? e.drawing_module->drawing_bounds() : nullptr;
        if (!drawn || drawn->is_degenerate()) continue;
        if (!have_bounds)
            map_bounds = *drawn;
        else
            map_bounds.extend_to_bounds(*drawn);
        have_bounds = true;
    }
    bool stopped = false;

    // ---- under the lock: the layers.
    std::optional<kel_layers_lock> lock;
    if (view_) lock.emplace(*view_);

    // Departed modules, and parents without a map, lose their layers.
    std::vector<const tq_mod_gen*> gone;
    for (const auto& r : records_) {
        const bool still = std::any_of(entries.begin(), entries.end(), [&](const parent_entry& e) {
            return r->module && static_cast<const tq_mod_gen*>(r->module) == e.module;
        });
        if (!still) gone.push_back(r->module);
    }
    for (const tq_mod_gen* m : gone) remove_module_layers(m);
    for (const parent_entry& e : entries)
        if (!e.map) remove_module_layers(e.module);

    bool ok = true;
    bool maps_changed = false;
    bool refit = false;  // the page fitted into the window at the end
    if (!have_bounds) {
        add_error("err_draw_no_map");
        ok = false;
    } else if (!view_) {
        add_error("err_mod_param_not_set");
        ok = false;
    }

    if (ok) {
        // The same parents' maps keep the view's extent and zoom. A map is
        // known by its serial too: a new map made where a freed one stood (a
        // filter's, after its conditions changed) is another map.
        std::size_t with_map = 0;
        bool all_known = true;
        for (const parent_entry& e : entries) {
            if (!e.map) continue;
            ++with_map;
            const auto at = std::find(parent_maps_.begin(), parent_maps_.end(), e.map);
            if (at == parent_maps_.end() ||
                parent_map_serials_[static_cast<std::size_t>(at - parent_maps_.begin())] != e.map->serial())
                all_known = false;
        }
        const bool same =
            parent_maps_.size() == entries.size() && all_known &&
            std::all_of(parent_maps_.begin(), parent_maps_.end(), [&](const kel_vect_list* m) {
                return std::any_of(entries.begin(), entries.end(), [&](const parent_entry& e) { return e.map == m; });
            });
        if (!same) {
            maps_changed = true;
            parent_maps_.clear();
            parent_map_serials_.clear();
            for (const parent_entry& e : entries)
                if (e.map) {
                    parent_maps_.push_back(e.map);
                    parent_map_serials_.push_back(e.map->serial());
                }
            view_->set_map_extent(page_extent(map_bounds));
        }
        for (auto& [key, kept] : map_positions_) kept.used = false;

        const double total = 2.0 * static_cast<double>(with_map) + 20.0;
        double steps = 0;
        for (parent_entry& e : entries) {
            if (stopped || is_stop_requested()) {
                stopped = true;
                break;
            }
            if (!e.map) continue;
            progress = ++steps / total * 100.0;
            if (repaint_module_map(e.drawing_module)) {
                if (is_stop_requested()) stopped = true;
                continue;
            }
            // The layer this copy replaces gives its objects to the copy.
            if (tq_layer* record = find_record(e.drawing_module)) take_map_layer(record->map_layer);
            e.copy.reset(e.drawing_module->copy_drawing(spare_copies_));
            spare_copies_.discard_all();
            draw_module_map(e.drawing_module, e.copy.release());
            if (is_stop_requested()) stopped = true;
        }
        std::erase_if(map_positions_, [](const auto& entry) { return !entry.second.used; });

        if (map_back_square)
            draw_map_frame(map_bounds);
        else
            delete_view_layer(page_item(tq_page_item::map_frame).item_layer);
        // The legends' and the page items' texts are measured in the view,
        // and their places and boxes keep what they measured: they are
        // measured at the scale a fresh composition has here (the maps and
        // the frame fitted into the window), not at the zoom the user or the
        // last composition left. The view gets its own mapping back after.
        // New maps are fitted for good (the window's fit counts the last
        // composition's legends and items too).
        std::optional<kept_mapping> own;
        refit = maps_changed;
        if (maps_changed) {
            zoom_to_fit_window();
            if (has_legend_or_item_layers()) (void)fit_maps_for_measuring();
        } else {
            own = fit_maps_for_measuring();
        }

        // The page items first: a legend that comes keeps clear of them.
        if (!stopped) {
            place_page_items(map_bounds);
            progress = 80;
        }
        double right_edge = map_bounds.max.x;
        const double base_y = map_bounds.min.y;
        placed_legends_.clear();
        for (parent_entry& e : entries) {
            if (stopped) break;
            if (!e.map) continue;
            progress = 80 + ++steps / total * 10.0;
            place_module_legend(e.drawing_module, map_bounds, right_edge, base_y);
            if (is_stop_requested()) stopped = true;
        }
        const std::optional<kel_bounds> new_legends = settle_legends(map_bounds);
        order_layers();
        progress = 90;
        // A legend that came where the user's view does not reach is shown:
        // the page is fitted into the window, as for new maps.
        if (own && new_legends && !inside(*new_legends, own->visible)) {
            own.reset();
            refit = true;
        }
        if (own) {
            view_->set_mapping(own->area, own->extent, own->visible, own->zoom);
            view_->update_point_and_text_bounds();
        }
    }

    if (view_) {
        if (refit) zoom_to_fit_window();
        lock.reset();
        if (repaint_) repaint_();
    }
    return ok && !stopped;
}

kel_bounds tq_mod_export::page_extent(const kel_bounds& map_bounds) {
    kel_bounds extent = map_bounds;
    const double margin = tq_page_margin_percent / 100.0 * std::max(map_bounds.width(), map_bounds.height());
    extent.min.x -= margin;
    extent.min.y -= margin;
    extent.max.x += margin;
    extent.max.y += margin;
    return extent;
}

std::vector<std::int32_t> tq_mod_export::legend_and_item_layers() const {
    std::vector<std::int32_t> out;
    for (const auto& record : records_)
        if (is_layer(record->item_layer)) out.push_back(record->item_layer);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (static_cast<tq_page_item>(i) != tq_page_item::map_frame && is_layer(items_[i].item_layer))
            out.push_back(items_[i].item_layer);
    return out;
}

bool tq_mod_export::has_legend_or_item_layers() const { return !legend_and_item_layers().empty(); }

std::optional<tq_mod_export::kept_mapping> tq_mod_export::fit_maps_for_measuring() {
    if (!view_) return std::nullopt;
    // Every layer but the legends and the page items (the frame counts),
    // as a fresh composition has them when it fits its maps.
    const std::vector<std::int32_t> left_out = legend_and_item_layers();
    kel_list counted;
    const kel_list& layers = view_->get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        kel_vlayer* layer = kel_view_model::layer_of(n);
        if (!layer || std::find(left_out.begin(), left_out.end(), std::int32_t{layer->number}) != left_out.end())
            continue;
        if (!counted.append(layer)) return std::nullopt;
    }
    kel_bounds content;
    if (!view_->get_layers_extent(counted, content)) return std::nullopt;
    kept_mapping own{view_->device_area, view_->map_extent, view_->visible_rect, view_->zoom};
    const kel_bounds area = view_->get_device_area();
    const double w = std::clamp(area.width(), 0.0, 65535.0);
    const double h = std::clamp(area.height(), 0.0, 65535.0);
    if (!view_->fit_content(content, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h))) {
        view_->set_mapping(own.area, own.extent, own.visible, own.zoom);
        return std::nullopt;
    }
    return own;
}

void tq_mod_export::zoom_to_fit_window() {
    if (!view_) return;
    const kel_bounds area = view_->get_device_area();
    const double w = std::clamp(area.width(), 0.0, 65535.0);
    const double h = std::clamp(area.height(), 0.0, 65535.0);
    view_->zoom_to_fit(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
}
