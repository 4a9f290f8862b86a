// The sheets of the modules that make a map: each is the key holder of a
// sheet of its own whose rows are its entities, labelled by identifier and
// name, with the values it carries beside them, after a compute and after
// the diagram was saved as a module tree and loaded again (the sheets then
// exist before anything runs, as the panes of a reopened document do).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/sheet_exports.h"
#include "base/io/path.h"
#include "base/table_model/dt_displayer.h"
#include "base/tree/data_tree.h"
#include "data/sheet/cell_text.h"
#include "data/sources/txt_file.h"
#include "engine/factory/module_factory.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/vxf_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/spatial/poles/mod_select.h"
#include "modules/spatial/square/mod_square.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "tests/engine/owned_group.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace map_sheets_test {

using ostrel_test::native_path;

// A data sheet without window: the holders it was told of, key first, and
// the rows as the sheet shows them (the key holder's order, each cell the
// sheet's text of the holder's value).
class text_sheet : public kel_dt_displayer {
public:
    // Every holder told of, also by a notification still queued, lets the
    // sheet go.
    ~text_sheet() override {
        flush_notifications();
        detach_all();
    }

    void on_column_attached(kel_dt_holder* h) override {
        if (std::find(holders_.begin(), holders_.end(), h) == holders_.end()) holders_.push_back(h);
    }
    void on_key_attached(kel_dt_holder* h) override {
        std::erase(holders_, h);
        holders_.insert(holders_.begin(), h);
    }
    void on_column_detached(kel_dt_holder* h) override {
        std::erase(holders_, h);
        h->forget_displayer();
    }
    void on_key_detached(kel_dt_holder* h) override {
        if (!holders_.empty() && holders_.front() == h) detach_all();
    }
    void on_column_values_ready(kel_dt_holder* h) override { ready_[h] = true; }
    void on_key_values_ready(kel_dt_holder* h) override { ready_[h] = true; }
    void on_column_values_cleared(kel_dt_holder* h) override { ready_[h] = false; }
    void on_key_values_cleared(kel_dt_holder* h) override { ready_[h] = false; }
    void on_column_name_changed(kel_dt_holder*) override {}
    void on_key_name_changed(kel_dt_holder*) override {}
    void detach_all() override {
        for (kel_dt_holder* h : holders_) h->forget_displayer();
        holders_.clear();
        drop_notifications();
    }
    kel_dt_holder* get_key_holder() override { return holders_.empty() ? nullptr : holders_.front(); }
    std::uint32_t get_column_count() override { return holders_.empty() ? 0 : std::uint32_t(holders_.size() - 1); }
    kel_dt_holder* get_column_holder(std::uint32_t k) override {
        return k >= 2 && k <= holders_.size() ? holders_[k - 1] : nullptr;
    }
    kel_dt_holder* select_column(void*, std::uint32_t) override { return nullptr; }

    // The column names, then one row per key row: its cells, key first.
    // As the sheet does, rows come only from a key holder whose values
    // are ready and of a type it shows; a column whose values are not
    // ready shows empty cells.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (kel_dt_holder* h : holders_) out.push_back(h->get_name() ? h->get_name()->to_utf8() : std::string());
        return out;
    }
    std::vector<std::vector<std::string>> rows() {
        std::vector<std::vector<std::string>> out;
        kel_dt_holder* key = get_key_holder();
        if (!key || !ready_[key] || !kel_sheet_type_shown(key->value_type)) return out;
        const std::uint32_t n = key->get_row_count();
        if (n > 0) (void)key->sort_rows_by(key);
        for (std::uint32_t r = 1; r <= n; ++r) {
            std::vector<std::string> cells;
            for (kel_dt_holder* h : holders_)
                cells.push_back(ready_[h] ? kel_sheet_cell_text(*h, h->value_type, h->get_value(r)) : std::string());
            out.push_back(std::move(cells));
        }
        return out;
    }

private:
    std::vector<kel_dt_holder*> holders_;
    std::map<kel_dt_holder*, bool> ready_;
};

kel_vpoly* square(const char* id, const char* name, double x, double y, double side) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double xs[] = {x, x + side, x + side, x, x};
    const double ys[] = {y, y, y + side, y + side, y};
    if (!p || !p->add_points_xy_arrays(xs, ys, 5)) std::abort();
    kel_string id_text(id), name_text(name);
    p->set_id(&id_text);
    p->set_name(&name_text);
    return p;
}

std::string write_map(const scratch_folder& folder, const std::string& file, std::vector<kel_vpoly*> polygons) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    for (kel_vpoly* p : polygons) (void)list->append_object(p);
    list->update_bounds();
    const std::string path = folder.file(file);
    const bool written = export_vect_list_as_vxf(list.get(), native_path(path).get());
    list->delete_all();
    return written ? path : std::string();
}

// The modules of the diagram, by their place in the group (1-based).
enum place : std::uint32_t {
    zones = 1,
    frame,
    values,
    filter,
    poles,
    weights,
    grid,
    trade,
    classes,
    melt,
    union_of,
    inclusion,
    count = inclusion,
};
const place map_makers[] = {zones, filter, poles, grid, trade, melt, union_of, inclusion};

// Zones A, B, C and D (D in two parts, the larger on the right) with
// values 1 to 4; a frame around them; the filter keeps every zone but
// "Beta"; the poles are A and D as centroids, weighted 1 and 2; a grid of
// squares of side 1 over the zones (relative data); the trade area of the
// zones' values among the poles; the zones melted by two classes; the
// union of the zones with the frame, and the zones included in the frame.
struct diagram {
    scratch_folder folder;
    tq_mod_builder& builder = ostrel_test::factory();
    std::string zones_file, frame_file, values_file, weights_file;

    diagram() {
        zones_file =
            write_map(folder, "zones.vxf",
                      {square("A", "Alpha", 0, 0, 1), square("B", "Beta", 1, 0, 1), square("C", "Gamma", 3, 0, 2),
                       square("D", "Delta", 6, 0, 1), square("D", "Delta", 8, 0, 2)});
        frame_file = write_map(folder, "frame.vxf", {square("F", "Frame", -1, -1, 12)});
        values_file = folder.write("values.txt", "id\tvalue\nA\t1\nB\t2\nC\t3\nD\t4\n");
        weights_file = folder.write("weights.txt", "id\tweight\nA\t1\nD\t2\n");
    }

    tq_mod_gen* make(dg_mod_group* g, dg_family family, dg_module_type type) {
        return dynamic_cast<tq_mod_gen*>(builder.create_module(family, type, g, nullptr));
    }

    // The modules made and linked in a group; false when any is missing.
    bool build(dg_mod_group* g) {
        g->set_builder(&builder);
        auto* zone_map = dynamic_cast<tq_mod_map*>(make(g, dg_family::map, dg_module_type::none));
        auto* frame_map = dynamic_cast<tq_mod_map*>(make(g, dg_family::map, dg_module_type::none));
        auto* value_data = dynamic_cast<tq_mod_dat*>(make(g, dg_family::data, dg_module_type::none));
        auto* filter_module = dynamic_cast<tq_mod_filter*>(make(g, dg_family::processing, dg_module_type::filter));
        auto* select = dynamic_cast<tq_mod_select*>(make(g, dg_family::processing, dg_module_type::pole_selection));
        auto* weight_data = dynamic_cast<tq_mod_dat*>(make(g, dg_family::data, dg_module_type::none));
        auto* square_grid = dynamic_cast<tq_mod_square*>(make(g, dg_family::processing, dg_module_type::square_grid));
        auto* trade_area = dynamic_cast<tq_mod_tradearea*>(make(g, dg_family::processing, dg_module_type::trade_areas));
        auto* quant = dynamic_cast<tq_mod_quant*>(make(g, dg_family::processing, dg_module_type::quantization));
        tq_mod_gen* melt_module = make(g, dg_family::processing, dg_module_type::surface_grouping);
        tq_mod_gen* union_module = make(g, dg_family::processing, dg_module_type::zone_union);
        tq_mod_gen* inclusion_module = make(g, dg_family::processing, dg_module_type::inclusion);
        if (!zone_map || !frame_map || !value_data || !filter_module || !select || !weight_data || !square_grid ||
            !trade_area || !quant || !melt_module || !union_module || !inclusion_module)
            return false;
        zone_map->set_path(native_path(zones_file).get(), true, nullptr);
        frame_map->set_path(native_path(frame_file).get(), true, nullptr);
        for (const auto& [data, file] : {std::pair{value_data, values_file}, std::pair{weight_data, weights_file}}) {
            data->set_output_type(dg_data_type::numeric);
            data->set_file_path(native_path(file).get(), true, nullptr);
            data->link_to_file(true);
            data->has_header = true;
            data->column_nb = 1;
        }
        filter_module->set_compared(tq_filter_compared::name);
        filter_module->set_condition(0, {1, tq_filter_operator::different, "beta", ""});
        select->set_poles({"A", "D"});
        select->set_output_centroid(true);
        tq_square_settings grid_settings = square_grid->settings();
        grid_settings.is_auto_size = false;
        grid_settings.size = 1.0;
        grid_settings.is_auto_origin = false;
        grid_settings.origin = kel_vector(0.5, 0.5, 0);
        square_grid->set_settings(grid_settings);
        trade_area->radius = 100;
        quant->set_quant_type(tq_quant_method::equal_counts);
        quant->set_class_nb(2);
        const auto join = [](tq_mod_gen* parent, tq_mod_gen* child) {
            return parent->can_feed(child) && parent->link_child(child);
        };
        return join(zone_map, value_data) && join(zone_map, filter_module) && join(zone_map, select) &&
               join(select, weight_data) && join(value_data, square_grid) && join(weight_data, trade_area) &&
               join(value_data, trade_area) && join(value_data, quant) && join(quant, melt_module) &&
               join(zone_map, union_module) && join(frame_map, union_module) && join(frame_map, inclusion_module) &&
               join(zone_map, inclusion_module);
    }

    // The group's module tree through its text form, as a document keeps it.
    static kel_data_tree* saved(dg_mod_group* g) {
        kel_owned<kel_data_tree> tree(g->to_tree());
        return through_text(tree.get());
    }

    // Loads the tree into the group and links the modules as it says.
    bool reopen(dg_mod_group* g, kel_data_tree* tree) {
        g->set_builder(&builder);
        if (!g->from_tree(tree) || g->count() != count) return false;
        for (std::uint32_t i = 1; i <= g->count(); ++i) {
            dg_mod_gen* m = g->module_at(i);
            for (const std::uint16_t* p = m->parent_positions(); *p != 0 && *p <= g->count(); ++p)
                if (!g->module_at(*p)->can_feed(m) || !g->module_at(*p)->link_child(m)) return false;
        }
        return true;
    }
};

tq_mod_gen* module_at(dg_mod_group* g, place p) { return dynamic_cast<tq_mod_gen*>(g->module_at(p)); }

// The sheet of each map-making module, attached as a sheet pane attaches
// it (before the run, as when a document opens), then run and delivered.
std::map<place, std::unique_ptr<text_sheet>> sheets_of(dg_mod_group* g) {
    std::map<place, std::unique_ptr<text_sheet>> sheets;
    for (const place p : map_makers) {
        tq_mod_gen* m = module_at(g, p);
        EXPECT_TRUE(m && m->is_key_holder()) << p;
        if (!m) continue;
        auto sheet = std::make_unique<text_sheet>();
        m->attach_displayer(sheet.get(), true);
        sheets[p] = std::move(sheet);
    }
    return sheets;
}

std::string short_number(double v) {
    kel_string text;
    return text.set_double(v) ? text.to_utf8() : std::string();
}

// What every sheet must show: one row per entity of its module, in the
// order of their names, each labelled "id-name", and, for the modules that
// carry numbers, each entity's number beside its label.
void expect_sheets(dg_mod_group* g, std::map<place, std::unique_ptr<text_sheet>>& sheets) {
    for (auto& [p, sheet] : sheets) sheet->flush_notifications();
    const auto labels = [&](place p) {
        std::vector<std::string> out;
        for (const std::vector<std::string>& row : sheets[p]->rows()) out.push_back(row.at(0));
        return out;
    };
    EXPECT_EQ(labels(zones), (std::vector<std::string>{"A-Alpha", "B-Beta", "D-Delta", "C-Gamma"}));
    EXPECT_EQ(labels(filter), (std::vector<std::string>{"A-Alpha", "D-Delta", "C-Gamma"}));
    EXPECT_EQ(labels(poles), (std::vector<std::string>{"A-Alpha", "D-Delta"}));
    EXPECT_EQ(labels(inclusion), (std::vector<std::string>{"A-Alpha", "B-Beta", "D-Delta", "C-Gamma"}));
    for (const place p : {union_of, melt}) {
        SCOPED_TRACE(p);
        const tq_mod_gen* m = module_at(g, p);
        ASSERT_TRUE(m && m->is_done());
        EXPECT_EQ(sheets[p]->rows().size(), const_cast<tq_mod_gen*>(m)->get_output_entities()->count());
        EXPECT_FALSE(sheets[p]->rows().empty());
    }
    // The trade area's totals by pole, beside the poles' labels.
    tq_mod_gen* trade_area = module_at(g, trade);
    ASSERT_TRUE(trade_area->is_done());
    EXPECT_EQ(sheets[trade]->names().size(), 2u);
    const std::vector<std::vector<std::string>> totals = sheets[trade]->rows();
    ASSERT_EQ(totals.size(), 2u);
    const double* t = trade_area->get_output_values();
    EXPECT_EQ(totals[0], (std::vector<std::string>{"A-Alpha", short_number(t[0])}));
    EXPECT_EQ(totals[1], (std::vector<std::string>{"D-Delta", short_number(t[1])}));
    EXPECT_NEAR(t[0] + t[1], 10.0, 1e-9);
    // The grid: a cell per covered square, its value beside its label.
    tq_mod_gen* square_grid = module_at(g, grid);
    const std::vector<std::vector<std::string>> cells = sheets[grid]->rows();
    ASSERT_EQ(cells.size(), square_grid->get_output_entities()->count());
    std::map<std::string, std::string> by_id;
    for (const tq_entity e : square_grid->results().entities())
        by_id[e.head->entity_key()->to_utf8()] = short_number(square_grid->get_output_values()[e.position.index()]);
    std::vector<std::string> values;
    for (const std::vector<std::string>& row : cells) {
        ASSERT_EQ(row.size(), 2u);
        const std::string id = row[0].substr(0, row[0].find('-'));
        EXPECT_EQ(row[0], id + "- ( = " + by_id[id] + " )");
        EXPECT_EQ(row[1], by_id[id]);
        values.push_back(row[1]);
    }
    std::sort(values.begin(), values.end());
    // Zone A (1) and B (2), C over four squares (3), D over one and four.
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3", "3", "3", "3", "4", "4", "4", "4", "4"}));
}

TEST(MapSheets, EveryMapMakingModuleShowsItsEntitiesAfterComputeAndReopen) {
    diagram d;
    ASSERT_FALSE(d.zones_file.empty() || d.frame_file.empty());
    owned_group first;
    ASSERT_TRUE(d.build(first.get()));
    {
        std::map<place, std::unique_ptr<text_sheet>> sheets = sheets_of(first.get());
        first.get()->run_all();
        SCOPED_TRACE("after compute");
        expect_sheets(first.get(), sheets);
    }
    kel_owned<kel_data_tree> tree(diagram::saved(first.get()));
    ASSERT_NE(tree, nullptr);
    owned_group reopened;
    ASSERT_TRUE(d.reopen(reopened.get(), tree.get()));
    std::map<place, std::unique_ptr<text_sheet>> sheets = sheets_of(reopened.get());
    reopened.get()->run_all();
    SCOPED_TRACE("after save and reopen");
    expect_sheets(reopened.get(), sheets);
}

// The grid's sheet saved as a text file (the sheet pane's "save data")
// reads back through the data reader, the label giving each cell's
// identifier: every square's value as the module computed it, and those
// values are the ones worked out by hand for the zones.
TEST(MapSheets, SavedGridSheetReadsBackTheSquaresValues) {
    diagram d;
    owned_group g;
    ASSERT_TRUE(d.build(g.get()));
    std::map<place, std::unique_ptr<text_sheet>> sheets = sheets_of(g.get());
    g.get()->run_all();
    text_sheet& sheet = *sheets[grid];
    sheet.flush_notifications();
    tq_sheet_contents contents;
    contents.names = sheet.names();
    contents.labels = contents.names;
    contents.rows = sheet.rows();
    const std::string file = d.folder.file("grid.txt");
    ASSERT_TRUE(tq_write_sheet_text(contents, native_path(file).get()));

    kel_owned<kel_txt_file> text = kel_make<kel_txt_file>();
    ASSERT_TRUE(text->open_read(native_path(file).get()));
    ASSERT_TRUE(text->read_data(true, 1, kel_value_real, false));
    tq_mod_gen* square_grid = module_at(g.get(), grid);
    std::map<std::string, double> computed;
    for (const tq_entity e : square_grid->results().entities())
        computed[e.head->entity_key()->to_utf8()] = square_grid->get_output_values()[e.position.index()];
    ASSERT_EQ(text->ids->count(), computed.size());
    std::vector<double> read;
    for (std::uint32_t i = 1; i <= text->ids->count(); ++i) {
        const std::string id = text->ids->get_string(i)->to_utf8();
        ASSERT_TRUE(computed.contains(id)) << id;
        ASSERT_EQ(text->missing->get_char(i), 0) << id;
        EXPECT_EQ(text->reals->get_double(i), computed[id]) << id;
        read.push_back(text->reals->get_double(i));
    }
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<double>{1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4}));
}

}  // namespace map_sheets_test
