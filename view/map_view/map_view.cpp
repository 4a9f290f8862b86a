#include "view/map_view/map_view.h"

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"

namespace {

// Room for the identifiers of a usual selection.
constexpr std::uint32_t id_table_size = 200;

}  // namespace

kel_map_view::kel_map_view() : gui_thread_(std::this_thread::get_id()) {
    selection = kel_make<kel_hash_table>(false);
    selected_by_key = kel_make<kel_hash_table>(false);
    selected_id_counts = kel_make<kel_hash_counter>(id_table_size);
    selected_id_order = kel_make<kel_hash_counter>(id_table_size);
    for (std::size_t i = 0; i < corner_handles.size(); ++i) {
        corner_handles[i] = std::make_unique<kel_wxdom_handle>();
        corner_handles[i]->view = this;
        corner_handles[i]->index = static_cast<std::int32_t>(i);
    }
    input_enabled = valid && selection && selected_by_key && selected_id_counts && selected_id_order;
}

kel_map_view::~kel_map_view() {
    // No notification may leave a view that is going away.
    if (kel_vect_seldispatcher* d = get_dispatcher()) d->remove_listener(this);
    kel_vect_sellistener::set_dispatcher(nullptr);
    // The records hold objects taken out of the layers; they go first.
    undo_list.records_.clear();
    undo_list.position_ = 0;
    if (copy_buffer) copy_buffer->delete_all();
    // The layers and their objects go with the view model.
}

// ==================================================================== threads

void kel_map_view::run_on_gui_thread(std::function<void()> work) {
    if (!work) return;
    if (on_gui_thread()) {
        work();
        return;
    }
    std::lock_guard<std::mutex> hold(queue_mutex_);
    queued_.push_back(std::move(work));
}

bool kel_map_view::run_queued_work() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> hold(queue_mutex_);
        work.swap(queued_);
    }
    for (auto& w : work) w();
    return !work.empty();
}

void kel_map_view::refresh_world_area(const kel_bounds& world, bool marks_only) {
    // The box is taken by the thread that changed the selection, which has
    // the mapping to itself (it holds the layer lock, or is the GUI thread
    // between two commands of the worker); the GUI thread gets the box.
    kel_bounds device;
    world_to_device_rect(world, device);
    device.inflate_2d(10);
    run_on_gui_thread([this, device, marks_only] {
        if (marks_only)
            refresh_marks_rect(device);
        else
            refresh_device_rect(device);
    });
}

void kel_map_view::tell_delegate(kel_wxdom_event code) {
    if (action_delegate) action_delegate->on_mouse_action(this, static_cast<std::int32_t>(code));
}

void kel_map_view::toggle_figure(const kel_overlay_figure& figure) {
    overlay_.toggle(figure);
    refresh_feedback_rect(figure.device_box());
}

bool kel_map_view::ask_yes_no(const kel_string&) { return headless_answer; }

bool kel_map_view::ask_text(kel_view_question, const kel_string&, kel_string& answer) {
    if (headless_texts.empty()) return false;
    const std::optional<std::string> next = headless_texts.front();
    headless_texts.pop_front();
    return next && answer.set_utf8(next->c_str());
}

bool kel_map_view::ask_image_file(kel_path& path) {
    return !headless_image_file.empty() && path.set_native_text(headless_image_file.c_str());
}

void kel_map_view::show_message(const kel_string& text, const kel_string&) {
    kel_string copy;
    (void)copy.assign(&text);
    const char* utf8 = copy.get_utf8();
    headless_messages.emplace_back(utf8 ? utf8 : "");
}

// ==================================================================== layers

bool kel_map_view::ensure_active_layer_editable() {
    kel_vlayer* layer = nullptr;
    kel_string question;
    {
        kel_layers_guard hold(*this);
        const kel_list& layers = get_layers();
        if (layers.count() == 0) return false;
        layer = active_layer ? active_layer : layer_of(layers.last_node());
        if (!layer) return false;
        const kel_gstate* state = layer->get_state();
        if (!state || (!state->locked && state->visible)) return true;
        // The question names the layer in double quotes (nothing without a
        // name).
        const kel_string* pattern = kel_message_text("uid_wxdoms_change_layer_properties");
        if (pattern) (void)question.assign(pattern);
        kel_string name;
        if (const kel_gname* n = layer->get_name(); n && n->text && n->text->length() > 0) {
            (void)name.append_text("\"", kel_charset_unicode);
            (void)name.append(n->text);
            (void)name.append_text("\"", kel_charset_unicode);
        }
        kel_string marker("%s");
        question.replace_all(&marker, &name);
    }
    // The question is asked without the lock: the worker may go on meanwhile.
    if (!ask_yes_no(question)) return false;
    {
        kel_layers_guard hold(*this);
        // The layer may have gone while the user answered.
        if (!layers_contain(layer)) return false;
        // Unselected whatever the layer's state was: a hidden layer may still
        // hold objects selected before it was hidden.
        if (layer->objects) {
            std::vector<kel_vect_object*> objects;
            for (kel_vect_object* o : *layer->objects) objects.push_back(o);
            select_list(false, objects, true, false, false, true);
        }
        const kel_gstate* state = layer->get_state();
        const std::uint8_t html = state ? state->html : 0;
        const std::uint16_t n1 = state ? state->number1 : 0, n2 = state ? state->number2 : 0;
        layer->set_state(0, 1, html, 1, n1, n2);
    }
    refresh_all();
    // Refilled without the lock: the manager takes it itself.
    if (layers_manager) layers_manager->fill_grid();
    return false;
}

void kel_map_view::unselect_layer_objects(const kel_vlayer* layer) {
    if (!layer || !layer->objects) return;
    std::vector<kel_vect_object*> objects;
    for (kel_vect_object* o : *layer->objects) objects.push_back(o);
    select_list(false, objects, true, false, false, true);
}

bool kel_map_view::layers_contain(const kel_vlayer* layer) const {
    return layer && get_layers().find_node(layer) != nullptr;
}
