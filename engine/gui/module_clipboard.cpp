// Copy, paste and drop of modules in the module diagram. None of them
// computes: pasted and dropped modules come without links and are flagged
// as needing recomputation.
#include <wx/clipbrd.h>

#include <algorithm>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/gui/module_data.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/module/mod_gen.h"

namespace {

// Pasted icons step 40 pixels to the right and alternate between two rows.
constexpr std::int32_t paste_step = 40;
constexpr std::int32_t paste_low_row = 80;
constexpr std::int32_t paste_high_row = 40;

// The integer child as a 16-bit code (0 when missing); a code no
// enumerator names passes on and the factory refuses it.
std::uint16_t code_in(const kel_data_tree* tree, const char* name) {
    return static_cast<std::uint16_t>(tree->get_child_integer(name) & 0xFFFF);
}

}  // namespace

void dg_diagram_handler::copy_icons(kel_list& selection) {
    tell("tqdoc_copiedmodules", false);
    check_worker_idle();
    wxClipboardLocker open(wxTheClipboard);
    if (!open) return;
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return;
    root->set_name("module_group");
    if (!root->set_list_type(kel_dt_untyped_list)) return;
    for (kel_list_node* n = selection.first_node(); n; n = selection.next_node(n)) {
        dg_mod_gen* m = dg_module_of(kel_icon_of(n));
        kel_data_tree* saved = m ? m->save_parameters() : nullptr;
        if (!saved) continue;
        if (!root->add_child(saved)) kel_object::discard(saved);
    }
    wxTheClipboard->SetData(new dg_modules_data(root.get()));
    // Without a clipboard manager (a bare X server) the data stays only
    // while the program runs: not an error.
    (void)wxTheClipboard->Flush();
}

void dg_diagram_handler::paste() {
    bool pasted = false;
    {
        wxClipboardLocker open(wxTheClipboard);
        if (!open) return;
        dg_modules_data data;
        if (wxTheClipboard->IsSupported(data.GetFormat()) && wxTheClipboard->GetData(data) && data.tree()) {
            paste_modules(data.tree());
            pasted = true;
        }
    }
    // The clipboard is closed before a message box holds the window.
    if (!pasted) tell("dg_nodiaginclip", true);
}

std::uint32_t dg_diagram_handler::paste_modules(kel_data_tree* root) {
    if (!root) return 0;
    check_worker_idle();
    std::uint32_t pasted = 0;
    for (std::uint32_t e = 1; e <= root->child_count(); ++e) {
        kel_data_tree* child = root->child_at(e);
        dg_diagicon* icon = add_module_icon();
        if (!icon) continue;
        dg_mod_gen* m = icon->create_module(static_cast<dg_family>(code_in(child, "mod_type")),
                                            static_cast<dg_module_type>(code_in(child, "mod_subtype")));
        if (!m || !m->load_parameters(child)) {
            delete_icon(icon);
            continue;
        }
        icon->set_position(scroll_x + paste_step * static_cast<std::int32_t>(e) + paste_step,
                           scroll_y + (e % 2 == 1 ? paste_low_row : paste_high_row));
        icon->make_unique_name();
        set_modified(true);
        m->set_needs_recompute(true);
        icon->refresh_state();
        window->Refresh(true);
        ++pasted;
    }
    return pasted;
}

void dg_diagram_handler::drop(dg_modorfiledrop_data& data, std::int32_t x, std::int32_t y) {
    if (!paste_enabled) return;
    if (data.file_drop) {
        (void)on_drop_files(data.files->GetFilenames(), x, y);
        return;
    }
    kel_data_tree* tree = data.module->tree();
    if (!tree) return;
    check_worker_idle();
    dg_diagicon* icon = add_module_icon();
    if (!icon) return;
    dg_mod_gen* m = icon->create_module(data.module->family, data.module->type);
    if (!m) {
        delete_icon(icon);
        return;
    }
    (void)m->load_parameters(tree);
    icon->make_unique_name();
    const std::int32_t w = icon->picture ? icon->picture->GetWidth() : 0;
    const std::int32_t h = icon->picture ? icon->picture->GetHeight() : 0;
    const std::int32_t at_x = std::min(std::max(x + scroll_x - w / 2, 0), kel_diagram_extent - w);
    const std::int32_t at_y = std::min(std::max(y + scroll_y - h / 2, 0), kel_diagram_extent - h);
    icon->set_position(at_x, at_y);
    set_modified(true);
    m->set_needs_recompute(true);
    icon->refresh_state();
    pressed_icon = nullptr;
    drag_set.remove_all();
    window->Refresh(true);
}
