// The data sheets of the matrix modules on the virtual display: a map of
// three named squares feeding the flying distance, which feeds the matrix
// operations, in a module diagram over its worker. Each module's sheet
// names every pair in its first column ("idA>idB", identifiers only) with
// the cell beside it, and its saved text reads back into a data module as
// the same matrix; a module renamed while its sheet is open relabels its
// column; the diagram saved as a document and opened again in a new
// diagram shows the same sheets.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/document/document_file.h"
#include "app/panes/sheet_exports.h"
#include "app/panes/sheet_pane.h"
#include "base/containers/hash_container.h"
#include "base/text/messages.h"
#include "data/sheet/sheet_displayer.h"
#include "data/sources/table_values.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/vxf_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_matope.h"
#include "tests/app/panes/pane_test_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/support/gui_wait.h"
#include "tests/support/scratch_folder.h"

namespace measures_sheet_gui_test {

namespace {

kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

// Three unit squares, A at the origin, B 3 to its right, C 4 above A
// (centroids 3, 4 and 5 apart), each named.
std::string squares_file(const scratch_folder& folder) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    const struct {
        const char* id;
        const char* name;
        double x, y;
    } squares[] = {{"A", "Alpha", 0, 0}, {"B", "Beta", 3, 0}, {"C", "Gamma", 0, 4}};
    for (const auto& s : squares) {
        kel_vpoly* p = kel_create<kel_vpoly>();
        const double xy[] = {s.x, s.y, s.x + 1, s.y, s.x + 1, s.y + 1, s.x, s.y + 1, s.x, s.y};
        if (!p || !p->add_points_xy(xy, 5)) return {};
        p->close();
        const kel_string id(s.id), name(s.name);
        p->set_id(&id);
        p->set_name(&name);
        if (!list->append_object(p)) return {};
    }
    list->update_bounds();
    const std::string file = folder.file("squares.vxf");
    kel_owned<kel_path> path = native_path(file);
    const bool written = path && export_vect_list_as_vxf(list.get(), path.get());
    list->delete_all();
    return written ? file : std::string();
}

// A module's sheet pane in a frame of its own, the pane as the module's
// icon opens it.
struct shown_pane {
    wxFrame* frame = nullptr;
    tq_sheet* pane = nullptr;

    shown_pane(dg_diagicon* icon, tq_pane_host* host, wxPoint at) {
        frame = new wxFrame(nullptr, wxID_ANY, "sheet", at, wxSize(500, 400));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        pane = new tq_sheet(frame, icon, host);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        test_gui::settle(100);
    }
    ~shown_pane() {
        if (frame) frame->Destroy();
        test_gui::settle(20);
    }
    shown_pane(const shown_pane&) = delete;
    shown_pane& operator=(const shown_pane&) = delete;
};

// The icons of the diagram's modules, loaded from a document.
class diagram_target : public tq_document_target {
public:
    explicit diagram_target(dg_diagram_handler& handler) : handler_(handler) {}
    dg_mod_gen* add_module_like(dg_mod_gen* model, tq_icon_position at) override {
        dg_diagicon* icon = handler_.add_module_icon();
        dg_mod_gen* made = icon ? icon->create_module_like(model) : nullptr;
        if (!made) return nullptr;
        icon->set_position(at.x, at.y);
        icons[made] = icon;
        return made;
    }
    bool link(dg_mod_gen* father, dg_mod_gen* child) override {
        auto f = icons.find(father), c = icons.find(child);
        return f != icons.end() && c != icons.end() && f->second->can_link_to(c->second) &&
               f->second->link_to(c->second);
    }
    void adopt_extra_data(kel_owned<kel_data_tree>) override {}
    void apply_perspective(const kel_string*) override {}
    dg_diagicon* icon_of(dg_module_type type) const {
        for (const auto& [module, icon] : icons)
            if (module->type() == type) return icon;
        return nullptr;
    }

    std::map<dg_mod_gen*, dg_diagicon*> icons;

private:
    dg_diagram_handler& handler_;
};

struct matrix_sheets : ::testing::Test {
    scratch_folder folder;
    tq_mod_builder builder;
    pane_test::test_host host;
    diagram_window::shown_diagram diagram;
    dg_diagicon* map_icon = nullptr;
    dg_diagicon* fly_icon = nullptr;
    dg_diagicon* fold_icon = nullptr;
    std::string map_file;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<tq_mod_map>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<tq_mod_dat>));
        ASSERT_TRUE(builder.register_module(dg_family::processing, dg_module_type::flying_distance,
                                            tq_make_module<tq_mod_flydist>));
        ASSERT_TRUE(builder.register_module(dg_family::processing, dg_module_type::matrix_operations,
                                            tq_make_module<tq_mod_matope>));
        map_file = squares_file(folder);
        ASSERT_FALSE(map_file.empty());
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(720, 0), wxSize(400, 300)));
        map_icon = diagram.add(dg_family::map, dg_module_type::none, 40, 40);
        fly_icon = diagram.add(dg_family::processing, dg_module_type::flying_distance, 40, 140);
        fold_icon = diagram.add(dg_family::processing, dg_module_type::matrix_operations, 40, 240);
        ASSERT_TRUE(map_icon && fly_icon && fold_icon);
        kel_owned<kel_path> path = native_path(map_file);
        static_cast<tq_mod_map*>(map_icon->module())->set_path(path.get(), true, nullptr);
        ASSERT_TRUE(map_icon->connect_to(fly_icon));
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(fly_icon->connect_to(fold_icon));
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(fly_icon->module()->is_done());
        ASSERT_TRUE(fold_icon->module()->is_done());
    }
    void TearDown() override {
        diagram.close();
        test_gui::settle(20);
    }
};

// What the sheet pane of the icon's module shows, then its saved text.
struct sheet_seen {
    tq_sheet_contents contents;
    std::string saved;  // the text file's path
};

sheet_seen sheet_of(dg_diagicon* icon, tq_pane_host& host, const std::string& file) {
    sheet_seen seen;
    shown_pane shown(icon, &host, wxPoint(0, 0));
    seen.contents = shown.pane->contents();
    shown.pane->save_path_hook = [&] { return native_path(file).release(); };
    wxCommandEvent none;
    shown.pane->on_save_data(none);
    seen.saved = file;
    return seen;
}

const std::vector<std::string> pair_names = {"A>A", "A>B", "A>C", "B>A", "B>B", "B>C", "C>A", "C>B", "C>C"};

// The rows of a sheet: the pair's name, then its cell.
std::map<std::string, std::string> rows_of(const tq_sheet_contents& contents) {
    std::map<std::string, std::string> rows;
    for (const auto& row : contents.rows) rows[row.at(0)] = row.size() > 1 ? row[1] : std::string("?");
    return rows;
}

// The cells of a data module's matrix by pair name.
std::map<std::string, double> read_back(dg_diagicon* map_icon, diagram_window::shown_diagram& diagram,
                                        const std::string& file) {
    std::map<std::string, double> cells;
    dg_diagicon* dat_icon = diagram.add(dg_family::data, dg_module_type::none, 200, 40);
    if (!dat_icon) return cells;
    auto* dat = static_cast<tq_mod_dat*>(dat_icon->module());
    dat->set_output_type(dg_data_type::numeric_matrix);
    kel_owned<kel_path> path = native_path(file);
    dat->set_file_path(path.get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = 1;
    EXPECT_TRUE(map_icon->connect_to(dat_icon));
    EXPECT_TRUE(diagram.wait());
    if (!dat->is_done()) {
        kel_owned<kel_string> report(dat->make_text_report(nullptr));
        ADD_FAILURE() << "the data module did not read " << file << ": " << (report ? report->to_utf8() : "");
        return cells;
    }
    // Every pair of the map's identifiers, looked up as a child reads the
    // matrix.
    const kel_hash_container* matrix = dat->results().matrix();
    std::vector<const kel_string*> ids;
    for (const tq_entity e : dat->results().entities()) ids.push_back(e.head->entity_key());
    for (const kel_string* a : ids) {
        for (const kel_string* b : ids) {
            kel_owned<kel_string> key(kel_make_matrix_key(a, b));
            if (const auto* v = matrix ? static_cast<const double*>(matrix->get_object_key(key.get())) : nullptr)
                cells[key->to_utf8()] = *v;
        }
    }
    diagram.handler->delete_icon(dat_icon);
    return cells;
}

}  // namespace

TEST_F(matrix_sheets, each_pair_is_named_and_the_saved_text_reads_back_as_the_matrix) {
    const std::string pairs_title = kel_message_text("id")->to_utf8();
    // The flying distance between centroids, then its fold by sum.
    const sheet_seen fly = sheet_of(fly_icon, host, folder.file("flying.txt"));
    ASSERT_EQ(fly.contents.labels.size(), 2u) << "the pairs, then the distances";
    EXPECT_EQ(fly.contents.labels[0], pairs_title);
    EXPECT_EQ(fly.contents.labels[1], fly_icon->module()->get_name()->to_utf8());
    EXPECT_EQ(fly.contents.names, fly.contents.labels);
    ASSERT_EQ(fly.contents.rows.size(), 9u);
    for (std::size_t r = 0; r < 9; ++r) EXPECT_EQ(fly.contents.rows[r][0], pair_names[r]) << "row " << r + 1;
    const std::map<std::string, std::string> want_fly = {{"A>A", "0"}, {"A>B", "3"}, {"A>C", "4"},
                                                         {"B>A", "3"}, {"B>B", "0"}, {"B>C", "5"},
                                                         {"C>A", "4"}, {"C>B", "5"}, {"C>C", "0"}};
    EXPECT_EQ(rows_of(fly.contents), want_fly);

    const sheet_seen fold = sheet_of(fold_icon, host, folder.file("fold.txt"));
    ASSERT_EQ(fold.contents.labels.size(), 2u);
    EXPECT_EQ(fold.contents.labels[0], pairs_title);
    const std::map<std::string, std::string> want_fold = {{"A>A", "0"}, {"A>B", "----"}, {"A>C", "----"},
                                                          {"B>A", "6"}, {"B>B", "0"},    {"B>C", "----"},
                                                          {"C>A", "8"}, {"C>B", "10"},   {"C>C", "0"}};
    EXPECT_EQ(rows_of(fold.contents), want_fold);

    // Renamed while its sheet is open, the module's column takes the new
    // name; the pairs keep theirs.
    {
        shown_pane shown(fly_icon, &host, wxPoint(0, 0));
        const kel_string renamed("Distances");
        ASSERT_TRUE(fly_icon->module()->set_name(&renamed));
        test_gui::settle(50);
        EXPECT_EQ(shown.pane->contents().labels, (std::vector<std::string>{pairs_title, "Distances"}));
    }

    // The saved texts, read by a data module of the map as a numeric
    // matrix, give the cells the sheets show.
    const std::map<std::string, double> fly_back = read_back(map_icon, diagram, fly.saved);
    EXPECT_EQ(fly_back, (std::map<std::string, double>{{"A>A", 0},
                                                       {"A>B", 3},
                                                       {"A>C", 4},
                                                       {"B>A", 3},
                                                       {"B>B", 0},
                                                       {"B>C", 5},
                                                       {"C>A", 4},
                                                       {"C>B", 5},
                                                       {"C>C", 0}}));
    const std::map<std::string, double> fold_back = read_back(map_icon, diagram, fold.saved);
    EXPECT_EQ(fold_back,
              (std::map<std::string, double>{{"A>A", 0}, {"B>A", 6}, {"B>B", 0}, {"C>A", 8}, {"C>B", 10}, {"C>C", 0}}));

    // Saved as a document and opened again in a new diagram: the same
    // sheets once it has run.
    kel_error messages;
    dg_diagram_handler* handler = diagram.handler;
    kel_owned<kel_data_tree> tree(tq_build_document_tree(
        handler->group(), [](dg_mod_gen*) { return std::optional<tq_icon_position>(tq_icon_position{}); }, nullptr));
    ASSERT_TRUE(tree);
    kel_owned<kel_path> document = native_path(folder.file("matrices.tq"));
    ASSERT_TRUE(tq_save_document(tree.get(), document.get(), &messages));
    kel_owned<kel_data_tree> read(tq_read_document_file(document.get(), &messages));
    ASSERT_TRUE(read);
    diagram_window::shown_diagram again;
    ASSERT_NO_FATAL_FAILURE(again.show(builder, wxPoint(720, 320), wxSize(400, 300), "again"));
    diagram_target target(*again.handler);
    ASSERT_TRUE(tq_load_document(read.get(), &builder, target, &messages).loaded);
    ASSERT_TRUE(again.handler->run_command("ALLFROMROOT", nullptr));
    ASSERT_TRUE(again.wait());
    dg_diagicon* fly_again = target.icon_of(dg_module_type::flying_distance);
    dg_diagicon* fold_again = target.icon_of(dg_module_type::matrix_operations);
    ASSERT_TRUE(fly_again && fold_again);
    EXPECT_EQ(sheet_of(fly_again, host, folder.file("flying2.txt")).contents.rows, fly.contents.rows);
    EXPECT_EQ(sheet_of(fold_again, host, folder.file("fold2.txt")).contents.rows, fold.contents.rows);
    again.close();
}

}  // namespace measures_sheet_gui_test
