#include "app/library/stdlib_panel.h"

#include <wx/aui/aui.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/document_file.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "app/library/user_library_file.h"
#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "widgets/buttons/bitmap_button.h"

namespace {

// The menu button's picture: a small arrow pointing down.
const char* const menu_picture[] = {
    "12 24 2 1",    ". c None",     "k c #404040",  "............", "............", "............", "............",
    "............", "............", "............", "............", "............", ".kkkkkkkkkk.", "..kkkkkkkk..",
    "...kkkkkk...", "....kkkk....", ".....kk.....", "............", "............", "............", "............",
    "............", "............", "............", "............", "............", "............",
};

kel_owned<kel_string> copy_or_empty(const kel_string* text) {
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (copy && text) (void)copy->assign(text);
    return copy;
}

// What a docked pane adds to its window's height in its column: caption,
// gripper on top and the border above and below.
int pane_frame_height(const wxAuiPaneInfo& pane, wxAuiDockArt* art) {
    int height = 0;
    if (pane.HasCaption()) height += art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
    if (pane.HasGripper() && pane.HasGripperTop()) height += art->GetMetric(wxAUI_DOCKART_GRIPPER_SIZE);
    if (pane.HasBorder()) height += 2 * art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
    return height;
}

}  // namespace

wxBEGIN_EVENT_TABLE(tq_stdlib, wxPanel) EVT_BUTTON(tq_stdlib::id_menu_button, tq_stdlib::on_menu_button)
    EVT_MENU(tq_stdlib::id_names, tq_stdlib::on_toggle_names) EVT_MENU(tq_stdlib::id_move_up, tq_stdlib::on_move)
        EVT_MENU(tq_stdlib::id_move_down, tq_stdlib::on_move) EVT_MENU(tq_stdlib::id_copy, tq_stdlib::on_copy)
            EVT_MENU(tq_stdlib::id_paste, tq_stdlib::on_paste) EVT_MENU(tq_stdlib::id_rename, tq_stdlib::on_rename)
                EVT_MENU(tq_stdlib::id_delete_library, tq_stdlib::on_delete)
                    EVT_MENU(tq_stdlib::id_new_library, tq_stdlib::on_new_library) wxEND_EVENT_TABLE()

                        tq_stdlib::tq_stdlib(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                             const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel"),
      library_name_(kel_make<kel_string>()),
      display_name_(kel_make<kel_string>()) {}

tq_stdlib::~tq_stdlib() = default;

tq_diagram_handler* tq_stdlib::handler() const { return diagram ? diagram->app_handler() : nullptr; }

void tq_stdlib::setup(tq_auimain* frame, const kel_string* library_name, const kel_path* file, bool show_names) {
    owner = frame;
    library_name_ = copy_or_empty(library_name);
    diagram = new tq_diagram(this, id_diagram, frame);
    // Rows that the pane cannot show have a scroll bar the user sees.
    kel_gtk_use_classic_scroll_bars(diagram);
    user_library_ = file != nullptr;
    if (file) {
        file_ = kel_make<kel_path>();
        if (file_ && !file_->assign(file)) file_.reset();
    }
    if (tq_diagram_handler* h = handler()) {
        h->is_library = true;
        h->paste_tint = tq_hue_tint("tq_diaguserhue");
        h->set_up_library_row(this, user_library_, show_names);
    }
    load_names_preference();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(diagram, 1, wxEXPAND, 0);
    const wxBitmap picture(menu_picture);
    menu_button = new kel_wxbbut(this, id_menu_button, picture, picture, picture);
    row->Add(menu_button, 0, wxALL, 0);
    SetSizer(row);
    SetBackgroundColour(wxColour(255, 255, 255));
}

void tq_stdlib::load_names_preference() {
    tq_diagram_handler* h = handler();
    kel_prefman* prefs = tq_app().prefs;
    if (!h || !prefs) return;
    const bool on = prefs->get_bool(tq_library_names_key(library_name_.get()).c_str());
    if (prefs->found) h->show_names = on;
}

bool tq_stdlib::add_module(dg_family family, dg_module_type type, kel_data_tree* parameters) {
    tq_diagram_handler* h = handler();
    dg_diagicon* icon = h ? h->add_module_icon() : nullptr;
    if (!icon) return false;
    dg_mod_gen* module = icon->create_module(family, type);
    if (!module) {
        (void)h->delete_icon(icon);
        return false;
    }
    if (parameters) (void)module->load_parameters(parameters);
    return true;
}

void tq_stdlib::load_library() {
    if (!user_library_ || !file_) return;
    kel_owned<kel_error> ignored = kel_make<kel_error>();
    tq_user_library_content content = tq_read_user_library(file_.get(), tq_app().builder, ignored.get());
    if (!content.read) return;
    if (content.group) {
        loading = true;
        for (dg_mod_gen* model : content.group->modules()) {
            kel_owned<kel_data_tree> parameters(model->save_parameters());
            (void)add_module(model->family(), model->type(), parameters.get());
        }
        loading = false;
        arrange();
    }
    if (content.name) library_name_ = std::move(content.name);
    if (content.display_name) display_name_ = std::move(content.display_name);
}

bool tq_stdlib::save_library() {
    tq_diagram_handler* h = handler();
    if (!user_library_ || !file_ || loading || !h) return true;
    kel_owned<kel_data_tree> root(tq_build_user_library_tree(h->group(), library_name_.get(), display_name_.get()));
    if (!root) return true;
    kel_owned<kel_error> error = kel_make<kel_error>();
    if (tq_write_user_library(root.get(), file_.get(), error.get())) return true;
    // The old file is kept; the user learns that the change is not stored.
    kel_owned<kel_string> text(error ? tq_save_failure_text(error.get()) : nullptr);
    kel_wxwin_message_box(
        text && text->length() > 0 ? kel_wx_text(text.get()) : kel_wx_catalogue_text("err_open_write"), "Message",
        wxOK | wxICON_ERROR, this);
    return false;
}

void tq_stdlib::on_modified(bool) {
    if (loading) return;
    arrange();
    // One user action may mark the diagram several times (an icon added,
    // its module made, its label set): the file is written once, after it.
    if (save_pending_ || !user_library_) return;
    save_pending_ = true;
    CallAfter([this] {
        save_pending_ = false;
        (void)save_library();
    });
}

void tq_stdlib::arrange() {
    tq_diagram_handler* h = handler();
    if (!h) return;
    wxSizeEvent event(diagram->GetSize());
    h->on_size(event);
}

void tq_stdlib::set_display_name(const kel_string* text) { display_name_ = copy_or_empty(text); }

std::unique_ptr<wxMenu> tq_stdlib::make_menu() const {
    auto menu = std::make_unique<wxMenu>();
    tq_diagram_handler* h = handler();
    const bool names = h && h->show_names;
    menu->Append(id_names, kel_wx_catalogue_text(names ? "tq_lib_nameoff" : "tq_lib_nameon"));
    menu->AppendSeparator();
    if (user_library_) {
        menu->Append(id_move_up, kel_wx_catalogue_text("tq_lib_up"));
        menu->Append(id_move_down, kel_wx_catalogue_text("tq_lib_down"));
        menu->AppendSeparator();
    }
    menu->Append(id_copy, kel_wx_catalogue_text("tq_lib_copy"));
    if (user_library_) {
        menu->Append(id_paste, kel_wx_catalogue_text("tq_lib_paste"));
        menu->AppendSeparator();
        menu->Append(id_rename, kel_wx_catalogue_text("tq_lib_rename"));
        menu->Append(id_delete_library, kel_wx_catalogue_text("tq_lib_delbut"));
    }
    menu->AppendSeparator();
    menu->Append(id_new_library, kel_wx_catalogue_text("menu_file_newlib"));
    return menu;
}

void tq_stdlib::on_menu_button(wxCommandEvent&) {
    if (!menu_button) return;
    std::unique_ptr<wxMenu> menu = make_menu();
    const wxRect at = menu_button->GetRect();
    PopupMenu(menu.get(), at.GetRight() + 1, at.GetBottom() + 1);
}

void tq_stdlib::on_toggle_names(wxCommandEvent&) {
    tq_diagram_handler* h = handler();
    if (!h) return;
    h->show_names = !h->show_names;
    h->arrange_icons();
    const wxSize size = GetSize();
    SetSize(size.x + 1, size.y);
    SetSize(size);
    Layout();
    // The other standard library shares the column: both keep their rows.
    if (user_library_ || !owner)
        fit_docked_height();
    else
        fit_standard_libraries(owner, false, false);
    diagram->Refresh();
    if (kel_prefman* prefs = tq_app().prefs)
        (void)prefs->set_bool(tq_library_names_key(library_name_.get()).c_str(), h->show_names);
}

void tq_stdlib::fit_docked_height(bool grow_only) {
    const int proportion = fitted_proportion(grow_only);
    if (proportion <= 0) return;
    owner->aui.GetPane(this).dock_proportion = proportion;
    owner->aui.Update();
}

int tq_stdlib::fitted_proportion(bool grow_only) const {
    tq_diagram_handler* h = handler();
    if (!owner || !diagram || !h) return 0;
    const wxAuiPaneInfo& pane = owner->aui.GetPane(const_cast<tq_stdlib*>(this));
    if (!pane.IsOk() || !pane.IsShown() || !pane.IsDocked()) return 0;
    if (pane.dock_direction != wxAUI_DOCK_LEFT && pane.dock_direction != wxAUI_DOCK_RIGHT) return 0;
    // The panes of the column, each with its frame (caption, borders): the
    // docking manager shares the column's height among them in proportion
    // to their dock proportions, and a pane whose share would be less than
    // its least height keeps that height and takes no part in the sharing.
    struct other_pane {
        long long proportion;
        int least;
    };
    std::vector<other_pane> others;
    wxAuiDockArt* art = owner->aui.GetArtProvider();
    wxAuiPaneInfoArray& panes = owner->aui.GetAllPanes();
    int windows = 0, total = 0, own_frame = 0, own_least = 0;
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& p = panes.Item(i);
        if (!p.IsShown() || !p.IsDocked() || p.dock_direction != pane.dock_direction ||
            p.dock_layer != pane.dock_layer || p.dock_row != pane.dock_row)
            continue;
        const int frame_height = pane_frame_height(p, art);
        const int least_height = std::max(p.min_size.y, 1) + frame_height;
        windows += p.rect.height;
        total += p.rect.height + frame_height;
        if (p.window == this) {
            own_frame = frame_height;
            own_least = least_height;
        } else {
            others.push_back({p.dock_proportion, least_height});
        }
    }
    // Every row of icons, with the margin above the first one also below
    // the last, and what the panel shows around its diagram's client area.
    // Icons the library arranges are measured as they lie in the diagram's
    // whole width: the pane that shows them all has no scroll bar, whatever
    // it has now (the toolkit arranges them anew only once it has sized
    // the window again).
    const kel_bounds box = h->icons_movable
                               ? h->get_icons_bounds()
                               : h->arranged_bounds(diagram->GetSize().x - diagram->GetWindowBorderSize().x);
    const int icons = static_cast<int>(std::ceil(box.max.y + std::max(box.min.y, 0.0)));
    const int around = pane.rect.height - diagram->GetClientSize().y;
    const int wanted = std::min(icons, windows / 3) + around;
    if (others.empty() || wanted <= 0 || wanted >= windows) return 0;
    if (grow_only && pane.rect.height >= wanted) return 0;
    const int target = std::max(wanted + own_frame, own_least);
    std::vector<bool> kept_least(others.size(), false);
    long long sharing = 0;
    int rest = 0;
    for (bool again = true; again;) {
        again = false;
        sharing = 0;
        rest = total - target;
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (kept_least[i])
                rest -= others[i].least;
            else
                sharing += others[i].proportion;
        }
        if (sharing <= 0 || rest <= 0) return 0;
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (kept_least[i] || double(rest) * double(others[i].proportion) / double(sharing) >= others[i].least)
                continue;
            kept_least[i] = true;
            again = true;
        }
    }
    return static_cast<int>(
        std::clamp<long long>(static_cast<long long>(std::ceil(double(sharing) * target / rest)), 1, 1 << 30));
}

void tq_stdlib::fit_standard_libraries(tq_auimain* frame, bool named_only, bool grow_only) {
    if (!frame) return;
    tq_stdlib* const libraries[] = {frame->operators_library, frame->displayers_library};
    // One round gives each library the proportion its rows want beside the
    // others' present ones; the column's heights stay as they are meanwhile.
    const auto round = [&] {
        bool moved = false;
        for (tq_stdlib* library : libraries) {
            tq_diagram_handler* h = library ? library->handler() : nullptr;
            if (!h || (named_only && !h->show_names)) continue;
            const int proportion = library->fitted_proportion(grow_only);
            wxAuiPaneInfo& pane = frame->aui.GetPane(library);
            if (proportion <= 0 || proportion == pane.dock_proportion) continue;
            pane.dock_proportion = proportion;
            moved = true;
        }
        return moved;
    };
    // Each round moves the shares less than the one before (a library takes
    // a third of the column at most), so a few settle them. A pane that got
    // or lost its scroll bar arranges its icons anew in the width it has:
    // the rows are measured again after each update, a few times at most.
    constexpr int rounds = 8, updates = 3;
    for (int update = 0; update < updates; ++update) {
        bool changed = false;
        for (int r = 0; r < rounds && round(); ++r) changed = true;
        if (!changed) break;
        frame->aui.Update();
    }
}

void tq_stdlib::on_move(wxCommandEvent& event) {
    tq_diagram_handler* h = handler();
    if (!h || !user_library_) return;
    h->move_selection_in_order(event.GetId() == id_move_down, true);
    h->arrange_icons();
    diagram->Refresh();
}

void tq_stdlib::on_copy(wxCommandEvent&) {
    if (tq_diagram_handler* h = handler()) h->copy_selection();
}

void tq_stdlib::on_paste(wxCommandEvent&) {
    tq_diagram_handler* h = handler();
    if (h && user_library_) h->paste();
}

void tq_stdlib::on_rename(wxCommandEvent&) {
    if (!user_library_) return;
    kel_owned<kel_string> prompt = kel_make<kel_string>();
    if (prompt) (void)prompt->set_utf8(kel_wx_catalogue_text("tq_libnewname").utf8_str());
    kel_owned<kel_string> answer(kel_wxwin_ask_text(this, nullptr, prompt.get(), display_name_.get(), 0, 0));
    rename_to(answer.get());
}

void tq_stdlib::rename_to(const kel_string* text) {
    if (!text || !user_library_) return;
    set_display_name(text);
    if (owner) {
        wxAuiPaneInfo& pane = owner->aui.GetPane(this);
        if (pane.IsOk()) pane.Caption(kel_wx_text(display_name_.get()));
        owner->aui.Update();
    }
    (void)save_library();
}

void tq_stdlib::on_delete(wxCommandEvent&) {
    if (!user_library_) return;
    if (kel_wxwin_message_box(kel_wx_catalogue_text("tq_lib_del"), "Message", wxYES_NO | wxICON_QUESTION, this) !=
        wxYES)
        return;
    if (file_) (void)file_->remove();
    if (owner) {
        (void)owner->aui.DetachPane(this);
        owner->aui.Update();
    }
    Destroy();
}

void tq_stdlib::on_new_library(wxCommandEvent& event) {
    if (owner && owner->controller) owner->controller->on_new_user_library(event, owner);
}
