// The data sheets of the matrix modules on the virtual display: a map of
// three named squares feeding the flying distance, which feeds the matrix
// operations, in a module diagram over its worker. Each module's sheet
// names every pair in its first column ("idA>idB", identifiers only) with
// the cell beside it, and its saved text reads back into a data module as
// the same matrix; a module renamed while its sheet is open relabels its
// column; the diagram saved as a document and opened again in a new
// diagram shows the same sheets. So does every other module that passes
// on a matrix (a filter on the distances, free operations, a
// quantization, a data module reading a matrix from a file and the free
// operations and filter on it), in its own sheet or in that of the key
// holder above it, with the column of free operations "A" on it beside
// its own; the rows of a filter's sheet are the pairs it kept, those of
// the data module's the pairs it read, and the matrices below them show
// theirs on those rows. A filter's sheet open before its first link
// turns to pairs when the link gives it a matrix, and back to entities
// when a map replaces it.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
#include "modules/operations/calc/mod_calc.h"
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/quant/mod_quant.h"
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
        ASSERT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::filter, tq_make_module<tq_mod_filter>));
        ASSERT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<tq_mod_calc>));
        ASSERT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::quantization, tq_make_module<tq_mod_quant>));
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

sheet_seen seen_in(tq_sheet& pane, const std::string& file) {
    sheet_seen seen;
    seen.contents = pane.contents();
    pane.save_path_hook = [&] { return native_path(file).release(); };
    wxCommandEvent none;
    pane.on_save_data(none);
    seen.saved = file;
    return seen;
}

sheet_seen sheet_of(dg_diagicon* icon, tq_pane_host& host, const std::string& file) {
    shown_pane shown(icon, &host, wxPoint(0, 0));
    return seen_in(*shown.pane, file);
}

const std::vector<std::string> pair_names = {"A>A", "A>B", "A>C", "B>A", "B>B", "B>C", "C>A", "C>B", "C>C"};
// Those under 4.5 apart: all but B>C and C>B.
const std::vector<std::string> near_pairs = {"A>A", "A>B", "A>C", "B>A", "B>B", "C>A", "C>C"};

// The rows of a sheet: the pair's name, then its cell.
std::map<std::string, std::string> rows_of(const tq_sheet_contents& contents) {
    std::map<std::string, std::string> rows;
    for (const auto& row : contents.rows) rows[row.at(0)] = row.size() > 1 ? row[1] : std::string("?");
    return rows;
}

// The cells of a data module's matrix by pair name, read from the file's
// value column of that number.
std::map<std::string, double> read_back(dg_diagicon* map_icon, diagram_window::shown_diagram& diagram,
                                        const std::string& file, std::int16_t column = 1) {
    std::map<std::string, double> cells;
    dg_diagicon* dat_icon = diagram.add(dg_family::data, dg_module_type::none, 200, 40);
    if (!dat_icon) return cells;
    auto* dat = static_cast<tq_mod_dat*>(dat_icon->module());
    dat->set_output_type(dg_data_type::numeric_matrix);
    kel_owned<kel_path> path = native_path(file);
    dat->set_file_path(path.get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = column;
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

// ---- every module that passes on a matrix

namespace {

// A column of the sheet by pair name (the key column's text); empty when no
// column has that label.
std::map<std::string, std::string> column_of(const tq_sheet_contents& contents, const std::string& label) {
    std::map<std::string, std::string> cells;
    const auto at = std::find(contents.labels.begin(), contents.labels.end(), label);
    if (at == contents.labels.end()) return cells;
    const std::size_t c = std::size_t(at - contents.labels.begin());
    for (const auto& row : contents.rows) cells[row.at(0)] = c < row.size() ? row[c] : std::string("?");
    return cells;
}

// The numbers of a column's texts ("----" has none).
std::map<std::string, double> numbers_of(const std::map<std::string, std::string>& cells) {
    std::map<std::string, double> numbers;
    for (const auto& [pair, text] : cells)
        if (text != "----") numbers[pair] = std::stod(text);
    return numbers;
}

std::string name_of(dg_diagicon* icon) { return icon->module()->get_name()->to_utf8(); }

// What a module's failed run says.
std::string why(dg_diagicon* icon) {
    kel_owned<kel_string> lines(icon->module()->error_lines());
    return lines ? lines->to_utf8() : std::string();
}

// The first cells of each row: what the key column names.
std::vector<std::string> keys_of(const tq_sheet_contents& contents) {
    std::vector<std::string> keys;
    for (const auto& row : contents.rows) keys.push_back(row.at(0));
    return keys;
}

// A filter of the distances under 4.5 (every pair but B>C and C>B), its
// sheet open from before its link as a new module's is.
dg_diagicon* add_near_filter(diagram_window::shown_diagram& diagram) {
    dg_diagicon* icon = diagram.add(dg_family::processing, dg_module_type::filter, 200, 140, "Near");
    if (icon) static_cast<tq_mod_filter*>(icon->module())->set_formula("A<4.5");
    return icon;
}

// Links the parent to the child as a user's gesture does (the child's
// accepting the parent fixes what it works on), and waits for the run.
bool join(diagram_window::shown_diagram& diagram, dg_diagicon* parent, dg_diagicon* child) {
    return parent->can_link_to(child) && parent->connect_to(child) && diagram.wait();
}

dg_diagicon* add_operations(diagram_window::shown_diagram& diagram, const char* label, const char* formula, int y) {
    dg_diagicon* icon = diagram.add(dg_family::processing, dg_module_type::calculator, 360, y, label);
    if (icon) static_cast<tq_mod_calc*>(icon->module())->set_formula(formula);
    return icon;
}

// A data module reading the file's first value column as a numeric matrix
// (its type chosen before it feeds anything, as its panel does).
dg_diagicon* add_matrix_data(diagram_window::shown_diagram& diagram, const std::string& file) {
    dg_diagicon* icon = diagram.add(dg_family::data, dg_module_type::none, 520, 40);
    if (!icon) return nullptr;
    auto* dat = static_cast<tq_mod_dat*>(icon->module());
    dat->set_output_type(dg_data_type::numeric_matrix);
    kel_owned<kel_path> path = native_path(file);
    dat->set_file_path(path.get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = 1;
    return icon;
}

// Four pairs of the squares, not in the order of the map: a matrix the
// user saved, wrote or was given.
std::string pairs_file(const scratch_folder& folder) {
    const std::string file = folder.file("pairs.txt");
    std::ofstream out(file, std::ios::binary);
    out << "Identifiers\tRead\r\nC>A\t1.5\r\nA>B\t7\r\nB>C\t-2\r\nB>B\t0\r\n";
    return out ? file : std::string();
}

}  // namespace

TEST_F(matrix_sheets, every_module_passing_on_a_matrix_shows_saves_and_feeds_its_pairs) {
    // The sheets are open before the modules below their key holders run,
    // as the panes of a document are.
    shown_pane fly_pane(fly_icon, &host, wxPoint(0, 0));
    shown_pane fold_pane(fold_icon, &host, wxPoint(0, 420));
    dg_diagicon* filter_icon = add_near_filter(diagram);
    ASSERT_NE(filter_icon, nullptr);
    shown_pane filter_pane(filter_icon, &host, wxPoint(500, 420));
    // A data module reading a matrix from a file, with a filter of its own.
    const std::string read_file = pairs_file(folder);
    ASSERT_FALSE(read_file.empty());
    dg_diagicon* read_icon = add_matrix_data(diagram, read_file);
    dg_diagicon* positive_icon = diagram.add(dg_family::processing, dg_module_type::filter, 520, 140, "Positive");
    ASSERT_TRUE(read_icon && positive_icon);
    static_cast<tq_mod_filter*>(positive_icon->module())->set_formula("A>0");
    shown_pane read_pane(read_icon, &host, wxPoint(0, 420));
    shown_pane positive_pane(positive_icon, &host, wxPoint(500, 0));
    const std::map<dg_diagicon*, tq_sheet*> panes = {{fly_icon, fly_pane.pane},
                                                     {fold_icon, fold_pane.pane},
                                                     {filter_icon, filter_pane.pane},
                                                     {read_icon, read_pane.pane},
                                                     {positive_icon, positive_pane.pane}};
    ASSERT_TRUE(join(diagram, fly_icon, filter_icon));
    ASSERT_TRUE(join(diagram, map_icon, read_icon));
    ASSERT_TRUE(read_icon->module()->is_done()) << why(read_icon);
    dg_diagicon* twice_icon = add_operations(diagram, "Twice", "A*2", 40);
    dg_diagicon* plus_icon = add_operations(diagram, "Plus one", "A+1", 140);
    dg_diagicon* read_twice_icon = add_operations(diagram, "Read twice", "A*2", 340);
    dg_diagicon* classes_icon = diagram.add(dg_family::processing, dg_module_type::quantization, 200, 240, "Classes");
    ASSERT_TRUE(twice_icon && plus_icon && read_twice_icon && classes_icon);
    auto* quant = static_cast<tq_mod_quant*>(classes_icon->module());
    quant->set_quant_type(tq_quant_method::equal_widths);
    quant->set_class_nb(2);
    for (const auto& [parent, child] :
         {std::pair{fly_icon, twice_icon}, std::pair{filter_icon, plus_icon}, std::pair{fly_icon, classes_icon},
          std::pair{read_icon, read_twice_icon}, std::pair{read_icon, positive_icon}})
        ASSERT_TRUE(join(diagram, parent, child));

    // Each module's matrix, in the sheet that shows it: its own, or that of
    // the key holder above it. The distances' sheets have every pair as a
    // row, the filter's the pairs it kept, the data module's the pairs it
    // read (in the order of the map). A module's column is labelled with
    // its name, but in a filter's own sheet: there the filter names the
    // pairs, and its cells are the column of its output's type.
    const std::string output_type = kel_message_text("dt_mat_double")->to_utf8();
    const struct {
        const char* what;
        dg_diagicon* module;
        dg_diagicon* sheet;
        bool typed_column;
        bool numbers;  // free operations take it
        std::map<std::string, std::string> cells;
    } cases[] = {
        {"flying distance",
         fly_icon,
         fly_icon,
         false,
         true,
         {{"A>A", "0"},
          {"A>B", "3"},
          {"A>C", "4"},
          {"B>A", "3"},
          {"B>B", "0"},
          {"B>C", "5"},
          {"C>A", "4"},
          {"C>B", "5"},
          {"C>C", "0"}}},
        {"matrix operations",
         fold_icon,
         fold_icon,
         false,
         true,
         {{"A>A", "0"},
          {"A>B", "----"},
          {"A>C", "----"},
          {"B>A", "6"},
          {"B>B", "0"},
          {"B>C", "----"},
          {"C>A", "8"},
          {"C>B", "10"},
          {"C>C", "0"}}},
        {"filter",
         filter_icon,
         filter_icon,
         true,
         true,
         {{"A>A", "0"}, {"A>B", "3"}, {"A>C", "4"}, {"B>A", "3"}, {"B>B", "0"}, {"C>A", "4"}, {"C>C", "0"}}},
        {"free operations on the distances",
         twice_icon,
         fly_icon,
         false,
         true,
         {{"A>A", "0"},
          {"A>B", "6"},
          {"A>C", "8"},
          {"B>A", "6"},
          {"B>B", "0"},
          {"B>C", "10"},
          {"C>A", "8"},
          {"C>B", "10"},
          {"C>C", "0"}}},
        {"free operations on the filter",
         plus_icon,
         filter_icon,
         false,
         true,
         {{"A>A", "1"}, {"A>B", "4"}, {"A>C", "5"}, {"B>A", "4"}, {"B>B", "1"}, {"C>A", "5"}, {"C>C", "1"}}},
        // Two classes of equal width over 0 .. 5.
        {"quantization",
         classes_icon,
         fly_icon,
         false,
         false,
         {{"A>A", "1"},
          {"A>B", "2"},
          {"A>C", "2"},
          {"B>A", "2"},
          {"B>B", "1"},
          {"B>C", "2"},
          {"C>A", "2"},
          {"C>B", "2"},
          {"C>C", "1"}}},
        {"data module reading a matrix",
         read_icon,
         read_icon,
         false,
         true,
         {{"A>B", "7"}, {"B>B", "0"}, {"B>C", "-2"}, {"C>A", "1.5"}}},
        {"free operations on the data module",
         read_twice_icon,
         read_icon,
         false,
         true,
         {{"A>B", "14"}, {"B>B", "0"}, {"B>C", "-4"}, {"C>A", "3"}}},
        {"filter on the data module", positive_icon, positive_icon, true, true, {{"A>B", "7"}, {"C>A", "1.5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.module->module()->is_done());
        // Free operations "A" on the module: a column of the same sheet,
        // showing the same cells.
        dg_diagicon* same = nullptr;
        if (c.numbers) {
            same = add_operations(diagram, "Same", "A", 240);
            ASSERT_NE(same, nullptr);
            ASSERT_TRUE(join(diagram, c.module, same));
            ASSERT_TRUE(same->module()->is_done()) << why(same);
        }
        const std::string file = folder.file(std::string(c.what) + ".txt");
        const sheet_seen seen = seen_in(*panes.at(c.sheet), file);
        std::vector<std::string> rows;
        for (const auto& [pair, text] : c.cells) rows.push_back(pair);
        EXPECT_EQ(keys_of(seen.contents), rows);
        const std::string label = c.typed_column ? output_type : name_of(c.module);
        EXPECT_EQ(column_of(seen.contents, label), c.cells);
        if (same) {
            EXPECT_EQ(column_of(seen.contents, name_of(same)), c.cells) << "free operations \"A\"";
            diagram.handler->delete_icon(same);
            ASSERT_TRUE(diagram.wait());
        }
        // The saved text, read by a data module of the map as a numeric
        // matrix from the module's column, gives its numbers.
        const auto at = std::find(seen.contents.labels.begin(), seen.contents.labels.end(), label);
        ASSERT_NE(at, seen.contents.labels.end());
        const auto column = static_cast<std::int16_t>(at - seen.contents.labels.begin());
        EXPECT_EQ(read_back(map_icon, diagram, seen.saved, column), numbers_of(c.cells));
    }
}

// A filter's sheet open before its first link: a matrix makes its rows the
// pairs; unlinked and fed the map instead (a text filter passing on the
// map), its rows are entities again, labelled by identifier and name.
TEST_F(matrix_sheets, a_filter_sheet_follows_what_its_first_link_passes_on) {
    dg_diagicon* filter_icon = add_near_filter(diagram);
    ASSERT_NE(filter_icon, nullptr);
    shown_pane shown(filter_icon, &host, wxPoint(0, 420));
    ASSERT_TRUE(join(diagram, fly_icon, filter_icon));
    ASSERT_TRUE(filter_icon->module()->is_done()) << why(filter_icon);
    EXPECT_EQ(keys_of(shown.pane->contents()), near_pairs);

    fly_icon->unlink(filter_icon);
    ASSERT_TRUE(diagram.wait());
    auto* filter = static_cast<tq_mod_filter*>(filter_icon->module());
    filter->set_compared(tq_filter_compared::identifier);
    filter->set_condition(0, {1, tq_filter_operator::different, "b", ""});
    ASSERT_TRUE(join(diagram, map_icon, filter_icon));
    ASSERT_TRUE(filter->is_done()) << why(filter_icon);
    const tq_sheet_contents contents = shown.pane->contents();
    EXPECT_EQ(contents.labels, std::vector<std::string>{"Near"});
    EXPECT_EQ(keys_of(contents), (std::vector<std::string>{"A-Alpha", "C-Gamma"}));
}

}  // namespace measures_sheet_gui_test
