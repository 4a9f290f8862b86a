// What the tests of the frame, the document pane and the application's
// diagram share: test modules under the codes the document pane makes
// (a map that defines entities, STAR data, data, outlines, Displaying and
// a relay), each with a picture; the application context pointed at their
// factory and at a preferences store in a scratch folder; message boxes
// answered from a script and noted; and a shown frame made by a
// controller.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "geometry/screen/wx_text.h"
#include "tests/engine/gui/diagram_test_support.h"
#include "tests/engine/test_modules.h"
#include "tests/support/scratch_folder.h"

namespace frame_test {

using diagram_test::settle;
using diagram_test::settle_until;

// The catalogue's text of a key, as UTF-8.
inline std::string catalogue(const char* key) { return kel_wx_catalogue_text(key).utf8_string(); }

// A test module with a picture and a name of its own.
class pictured_module : public test_module {
public:
    pictured_module(dg_mod_group* group, port_spec spec, dg_family family, dg_module_type type, const char* name,
                    const char* colour)
        : test_module(group, std::move(spec), family, type), picture_(colour) {
        rename(name);
    }
    const char* const* icon_picture() override { return picture_.data(); }

private:
    diagram_test::xpm_picture picture_;
};

// The base map: it defines entities (key holder) and notes the file and
// the base folder it is given; it keeps the two columns among its
// parameters, and the file it needs ("needed_file"; none by default), whose
// absence fails its run as a missing map file does.
class map_module : public pictured_module {
public:
    explicit map_module(dg_mod_group* g)
        : pictured_module(g, source_ports(), dg_family::map, dg_module_type::none, "Map", "#D03030") {
        bind_displayer(nullptr, true);
    }
    void set_map_path(const kel_path* path, bool is_absolute, const kel_path* base) override {
        kel_path copy;
        if (path && copy.assign(path)) file = copy.get_native_text();
        absolute = is_absolute;
        kel_path folder;
        base_given = base && folder.assign(base) ? folder.get_native_text() : "";
    }
    void set_base_folder(const kel_path* folder) override {
        kel_path copy;
        if (folder && copy.assign(folder)) base_folder = copy.get_native_text();
    }
    kel_data_tree* save_parameters() override {
        kel_owned<kel_data_tree> tree(test_module::save_parameters());
        const kel_string needed(needed_file.c_str());
        if (!tree || !tree->set_child_integer("id_column", id_column) ||
            !tree->set_child_integer("name_column", name_column) || !tree->set_child_string("needed_file", &needed))
            return nullptr;
        return tree.release();
    }
    bool load_parameters(kel_data_tree* tree) override {
        if (!test_module::load_parameters(tree)) return false;
        if (tree->find_child_named("id_column")) id_column = tree->get_child_integer("id_column");
        if (tree->find_child_named("name_column")) name_column = tree->get_child_integer("name_column");
        if (kel_string* needed = tree->get_child_string("needed_file")) needed_file = needed->get_utf8();
        return true;
    }
    bool compute() override {
        if (!needed_file.empty() && !std::filesystem::exists(needed_file)) {
            clear_results();
            add_detail_line("err_open_read", needed_file.c_str());
            add_detail_line("err_map_file_not_openable");
            return false;
        }
        return test_module::compute();
    }

    std::string file, base_given, base_folder, needed_file;
    bool absolute = false;
    std::int32_t id_column = 1, name_column = 2;
};

struct star_module : pictured_module {
    explicit star_module(dg_mod_group* g)
        : pictured_module(g, source_ports(), dg_family::partner_data, dg_module_type::none, "STAR", "#A0A0A0") {}
};
struct data_module : pictured_module {
    explicit data_module(dg_mod_group* g)
        : pictured_module(g, relay_ports(), dg_family::data, dg_module_type::none, "Datas", "#30A030") {}
    std::string base_folder;
    void set_base_folder(const kel_path* folder) override {
        kel_path copy;
        if (folder && copy.assign(folder)) base_folder = copy.get_native_text();
    }
};
struct outlines_module : pictured_module {
    explicit outlines_module(dg_mod_group* g)
        : pictured_module(g, relay_ports(), dg_family::representation, dg_module_type::outlines, "Outlines",
                          "#3050D0") {}
};
struct page_module : pictured_module {
    explicit page_module(dg_mod_group* g)
        : pictured_module(g, relay_ports(), dg_family::page, dg_module_type::none, "Displaying", "#D0A020") {}
};
struct relay_module : pictured_module {
    explicit relay_module(dg_mod_group* g)
        : pictured_module(g, relay_ports(), dg_family::processing, dg_module_type::calculator, "Relay", "#8040C0") {}
};

inline void register_modules(tq_mod_builder& builder) {
    ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<map_module>));
    ASSERT_TRUE(builder.register_module(dg_family::partner_data, dg_module_type::none, tq_make_module<star_module>));
    ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<data_module>));
    ASSERT_TRUE(
        builder.register_module(dg_family::representation, dg_module_type::outlines, tq_make_module<outlines_module>));
    ASSERT_TRUE(builder.register_module(dg_family::page, dg_module_type::none, tq_make_module<page_module>));
    ASSERT_TRUE(
        builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<relay_module>));
}

// Answers the modal dialogs shown meanwhile from a script (a dialog with
// no answer left is cancelled) and notes each message box's texts and each
// dialog's parent.
class scripted_boxes : public wxModalDialogHook {
public:
    scripted_boxes() { Register(); }
    ~scripted_boxes() override { Unregister(); }

    int Enter(wxDialog* dialog) override {
        parents.push_back(dialog->GetParent());
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            shown.push_back(box->GetMessage().utf8_string());
            extended.push_back(box->GetExtendedMessage().utf8_string());
        } else {
            shown.push_back("<" + wxString(dialog->GetClassInfo()->GetClassName()).utf8_string() + ">");
            extended.emplace_back();
        }
        if (answers.empty()) return wxID_CANCEL;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}

    std::deque<int> answers;
    std::vector<std::string> shown;
    // Each box's text under its message (empty for other dialogs).
    std::vector<std::string> extended;
    std::vector<wxWindow*> parents;
};

// The application context for one test: the test factory and a fresh
// preferences store; the previous context comes back afterwards.
struct app_context_for_test {
    app_context_for_test() : saved(tq_app()) {
        register_modules(builder);
        db = kel_make<kel_db>();
        if (db && db->open_file((folder / "prefdb").c_str(), 1)) prefs = kel_make<kel_prefman>(db.get());
        tq_app().builder = &builder;
        tq_app().prefs = prefs.get();
        tq_app().help_topics = nullptr;
    }
    ~app_context_for_test() { tq_app() = saved; }

    tq_app_context saved;
    scratch_folder folder;
    tq_mod_builder builder;
    kel_owned<kel_db> db;
    kel_owned<kel_prefman> prefs;
};

// A shown frame of the controller, its document empty and saved.
struct shown_frame {
    explicit shown_frame(tq_auimain_handler& controller, wxSize size = wxSize(900, 640)) {
        frame = controller.new_frame();
        if (!frame) return;
        frame->SetSize(size);
        frame->Show();
        settle_until([&] { return frame->IsShownOnScreen() && doc()->diagram->GetClientSize().x > 0; });
        settle(50);
    }
    ~shown_frame() {
        if (frame) frame->Destroy();
        settle(30);
    }
    shown_frame(const shown_frame&) = delete;
    shown_frame& operator=(const shown_frame&) = delete;

    tq_doc* doc() const { return frame->doc; }
    tq_diagram_handler* handler() const { return frame->doc->handler(); }
    // A new icon with a module of the code at (x, y); null when none.
    tq_diagicon* add(dg_family family, dg_module_type type, int x, int y) const {
        auto* icon = dynamic_cast<tq_diagicon*>(handler()->add_module_icon());
        if (!icon) return nullptr;
        if (!icon->create_module(family, type)) {
            handler()->delete_icon(icon);
            return nullptr;
        }
        icon->set_position(x, y);
        return icon;
    }
    tq_diagicon* icon(std::uint32_t position) const {
        return dynamic_cast<tq_diagicon*>(kel_icon_of(handler()->icons.node_at(position)));
    }
    // The diagram's modules as "name@x,y" with their fathers' positions in
    // brackets, in group order.
    std::string modules() const {
        std::string out;
        dg_mod_group* group = handler()->group();
        for (dg_mod_gen* m : group->modules()) {
            const dg_diagicon* i = handler()->find_icon_of_module(m);
            std::string fathers;
            for (dg_mod_gen* p : m->parent_modules())
                fathers += (fathers.empty() ? "" : ",") + std::to_string(group->index_of(p));
            out += (out.empty() ? "" : " ") + diagram_test::text_of(m->get_name()) + "@" +
                   (i ? std::to_string(int(i->position.x)) + "," + std::to_string(int(i->position.y)) : "-") +
                   (fathers.empty() ? "" : "[" + fathers + "]");
        }
        return out;
    }

    tq_auimain* frame = nullptr;
};

inline kel_owned<kel_path> path_of(const std::string& native) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path && path->set_native_text(native.c_str()));
    return path;
}

}  // namespace frame_test
