// The data module as a column of the data sheet: reading and editing rows,
// writing edits back into the linked file, its own table, its parameters
// and the export of its column.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>
#include <utility>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/tree/data_tree.h"
#include "data/sources/dbf_file.h"
#include "data/sources/table_values.h"
#include "data/sources/txt_file.h"
#include "tests/modules/input/input_support.h"

using namespace input_test;

namespace {

// The values a reader finds in column `column` of the file, by id.
std::map<std::string, std::string> read_back(const std::string& file, bool dbf, bool header, std::int16_t column) {
    std::map<std::string, std::string> out;
    kel_owned<kel_path> p = native_path(file);
    kel_table_results* results = nullptr;
    kel_owned<kel_txt_file> txt;
    kel_owned<kel_dbf_file> dbase;
    if (dbf) {
        dbase = kel_make<kel_dbf_file>();
        if (!dbase->open_read(p.get()) || !dbase->read_data(column, kel_value_real, false)) return out;
        results = dbase.get();
    } else {
        txt = kel_make<kel_txt_file>();
        if (!txt->open_read(p.get()) || !txt->read_data(header, column, kel_value_real, false)) return out;
        results = txt.get();
    }
    for (std::uint32_t r = 1; r <= results->ids->count(); ++r) {
        std::ostringstream v;
        if (results->missing->get_char(r))
            v << "----";
        else
            v << results->reals->get_double(r);
        out[utf8(results->ids->get_string(r))] = v.str();
    }
    return out;
}

// The row of the entity with the id.
std::uint32_t row_of(tq_mod_dat* dat, const std::string& id) {
    kel_list* entities = dat->get_output_entities();
    std::uint32_t row = 1;
    for (const kel_vect_object* entity : kel_list_view<kel_vect_object>(entities)) {
        const kel_gid* gid = entity->get_id();
        if (gid && utf8(gid->text) == id) return row;
        ++row;
    }
    return 0;
}

struct write_back_case {
    const char* name;
    const char* file;
    bool dbf;
};

class mod_dat_write_back : public ::testing::TestWithParam<write_back_case> {};

// Editing one county and clearing another rewrites only their cells; the
// other counties keep their values, the old file stays as a backup and
// the recompute reads the new values.
TEST_P(mod_dat_write_back, rewrites_the_edited_cells_only) {
    const write_back_case& c = GetParam();
    scratch_folder folder;
    const std::string data = folder.file(c.file);
    std::filesystem::copy_file(fixture(c.file), data);
    diagram d(write_nc_map(folder));
    d.link_file(data);
    d.dat->has_header = !c.dbf;
    d.dat->column_nb = 2;
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    const auto before = read_back(data, c.dbf, !c.dbf, 2);
    ASSERT_FALSE(before.empty());

    const double edited = 12345.5;
    d.dat->set_value_and_commit(row_of(d.dat, "37001"), &edited);
    EXPECT_TRUE(d.dat->last_write_back_ok()) << report_of(*d.dat);
    // The old file is kept whole beside the new one.
    EXPECT_EQ(read_file(data + ".bak"), read_file(fixture(c.file)));
    d.dat->set_value_and_commit(row_of(d.dat, "37005"), nullptr);
    EXPECT_TRUE(d.dat->last_write_back_ok()) << report_of(*d.dat);

    const auto after = read_back(data, c.dbf, !c.dbf, 2);
    ASSERT_EQ(after.size(), before.size() + 1);  // Wake gained a row
    for (const auto& [id, v] : before) {
        if (id == "37001")
            EXPECT_EQ(after.at(id), "12345.5");
        else if (id == "37005")
            EXPECT_EQ(after.at(id), "----");
        else if (id == "37009")
            EXPECT_EQ(after.at(id), "1");  // both Ashe rows carry the module's value
        else
            EXPECT_EQ(after.at(id), v) << id;
    }
    EXPECT_EQ(after.at("37183"), "----");
    EXPECT_TRUE(std::filesystem::exists(data + ".bak"));
    // The recompute after the commit read the rewritten file.
    ASSERT_TRUE(d.dat->is_done());
    auto got = d.numbers();
    EXPECT_EQ(got["37001"], "12345.5");
    EXPECT_EQ(got["37005"], "----");
}

INSTANTIATE_TEST_SUITE_P(formats, mod_dat_write_back,
                         ::testing::Values(write_back_case{"text", "nc_indicators.txt", false},
                                           write_back_case{"dbase", "nc_indicators.dbf", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A data file that went away: the commit reports it, keeps the edit in
// the outputs and does not recompute from a file that was not written.
TEST(mod_dat_write_back_failure, is_reported_and_keeps_the_edit) {
    scratch_folder folder;
    const std::string data = folder.file("t.txt");
    std::filesystem::copy_file(fixture("nc_indicators.txt"), data);
    diagram d(write_nc_map(folder));
    d.link_file(data);
    d.dat->has_header = true;
    d.dat->column_nb = 2;
    ASSERT_TRUE(d.run());
    std::filesystem::remove(data);
    const double edited = 7;
    d.dat->set_value_and_commit(row_of(d.dat, "37001"), &edited);
    EXPECT_FALSE(d.dat->last_write_back_ok());
    EXPECT_NE(details_of(*d.dat).find("Cannot open the file"), std::string::npos) << report_of(*d.dat);
    EXPECT_EQ(d.numbers()["37001"], "7");
    EXPECT_FALSE(std::filesystem::exists(data));
}

// Matrix rows. The input matrix dialog's: row (A - 1) x n + B is the pair
// A>B, for reading and for writing, so that the cell edited is the cell
// written. The module's own, those of its sheet: the pairs it holds, each
// read as its pair.
TEST(mod_dat_matrix_rows, read_and_write_the_same_pair) {
    scratch_folder folder;
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    (void)list->append_object(square(0, 0, "A", ""));
    (void)list->append_object(square(1, 0, "B", ""));
    (void)list->append_object(square(2, 0, "C", ""));
    list->update_bounds();
    diagram d(write_vxf(list.get(), folder.file("m.vxf")));
    list->delete_all();
    d.dat->set_output_type(dg_data_type::numeric_matrix);
    ASSERT_TRUE(d.run());  // own table: an empty matrix
    EXPECT_EQ(d.dat->get_row_count(), 0u);
    const auto [entities, cells] = d.dat->matrix_dialog_holders(nullptr);
    ASSERT_TRUE(entities && cells && cells != d.dat);
    EXPECT_EQ(entities->get_row_count(), 3u);
    ASSERT_EQ(cells->get_row_count(), 9u);
    EXPECT_TRUE(cells->has_column_flag(kel_dt_column_editable));
    const std::uint32_t a_to_c = (1 - 1) * 3 + 3;
    const double v = 4.25;
    cells->set_value(a_to_c, &v);
    const void* read = cells->get_value(a_to_c);
    ASSERT_TRUE(read);
    EXPECT_EQ(*static_cast<const double*>(read), 4.25);
    EXPECT_EQ(cells->get_value((3 - 1) * 3 + 1), nullptr);  // C>A untouched
    ASSERT_EQ(d.dat->get_row_count(), 1u);
    ASSERT_TRUE(d.dat->get_value(1));
    EXPECT_EQ(*static_cast<const double*>(d.dat->get_value(1)), 4.25);
    const double w = 2;
    d.dat->set_value(1, &w);
    EXPECT_EQ(*static_cast<const double*>(cells->get_value(a_to_c)), 2.0);
    kel_hash_container* m = d.dat->get_output_matrix();
    kel_owned<kel_string> key(kel_create<kel_string>("A>C"));
    bool found = false;
    for (kel_hash_entry* e = m->first_entry(); e; e = m->next_entry(e)) found = true;
    EXPECT_TRUE(found);
    // The own table keeps the pair under "A>C".
    kel_owned<kel_data_tree> tree(d.dat->table_to_tree());
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->child_count(), 1u);
    EXPECT_EQ(utf8(tree->child_at(1)->get_child_string("id")), "A>C");
}

// Editing by row: a cleared number keeps its value but is missing; class
// 0 is stored and missing; two objects of one id both take the edit.
TEST(mod_dat_rows, edits_follow_the_rules_of_each_type) {
    scratch_folder folder;
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    (void)list->append_object(square(0, 0, "A", ""));
    (void)list->append_object(square(1, 0, "B", ""));
    (void)list->append_object(square(2, 0, "A", ""));
    list->update_bounds();
    const std::string map = write_vxf(list.get(), folder.file("m.vxf"));
    list->delete_all();
    {
        diagram d(map);
        ASSERT_TRUE(d.run());
        ASSERT_EQ(d.dat->get_row_count(), 2u);
        const double v = 3.5;
        d.dat->set_value(1, &v);
        double* values = d.dat->get_output_values();
        std::uint8_t* flags = d.dat->get_output_unavailable();
        EXPECT_EQ(values[0], 3.5);
        EXPECT_EQ(values[2], 3.5);
        EXPECT_EQ(flags[2], 0);
        d.dat->set_value(1, nullptr);
        EXPECT_EQ(d.dat->get_value(1), nullptr);
        EXPECT_EQ(values[0], 3.5);
        EXPECT_EQ(flags[0], 1);
    }
    {
        diagram d(map);
        d.dat->set_output_type(dg_data_type::quantified);
        ASSERT_TRUE(d.run());
        const std::int32_t zero = 0, two = 2;
        d.dat->set_value(2, &two);
        d.dat->set_value(1, &zero);
        EXPECT_EQ(d.dat->get_value(1), nullptr);
        EXPECT_EQ(d.dat->get_output_classes()[0], 0);
        ASSERT_TRUE(d.dat->get_value(2));
        EXPECT_EQ(*static_cast<const std::int32_t*>(d.dat->get_value(2)), 2);
    }
}

// The own table goes into the document and comes back onto a map whose
// objects stand in another order.
TEST(mod_dat_own_table, is_saved_and_laid_again_by_identifier) {
    scratch_folder folder;
    kel_owned<kel_data_tree> saved;
    {
        diagram d(squares_map(folder, {"A", "B", "C"}, "abc.vxf"));
        d.dat->set_output_type(dg_data_type::text);
        ASSERT_TRUE(d.run());
        kel_string a("alpha"), c("gamma");
        d.dat->set_value(1, &a);
        d.dat->set_value(3, &c);
        saved.reset(d.dat->save_parameters());
        ASSERT_TRUE(saved);
        kel_data_tree* list = saved->find_child_named("data_list");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->child_count(), 2u);
    }
    diagram d(squares_map(folder, {"C", "D", "A"}, "cda.vxf"));
    d.dat->set_output_type(dg_data_type::text);
    ASSERT_TRUE(d.dat->load_parameters(saved.get()));
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    kel_string** t = d.dat->get_output_texts();
    std::uint8_t* f = d.dat->get_output_unavailable();
    EXPECT_EQ(utf8(t[0]), "gamma");
    EXPECT_EQ(utf8(t[1]), "----");
    EXPECT_EQ(f[1], 1);
    EXPECT_EQ(utf8(t[2]), "alpha");
}

// A document saved while the map readers gave a dBase number column as
// the file pads it keeps its own table under those identifiers: they are
// found under their shortest form, which the readers give now, and the
// table is saved again under the map's identifiers.
TEST(mod_dat_own_table, finds_identifiers_saved_in_their_long_number_form) {
    scratch_folder folder;
    kel_owned<kel_data_tree> saved;
    {
        diagram d(squares_map(folder, {"37009.000000000000000", "0.114000000000000", "7.5"}, "long.vxf"));
        d.dat->set_output_type(dg_data_type::numeric);
        ASSERT_TRUE(d.run());
        const double first = 1091, second = 487, third = 3;
        d.dat->set_value(1, &first);
        d.dat->set_value(2, &second);
        d.dat->set_value(3, &third);
        saved.reset(d.dat->save_parameters());
        ASSERT_TRUE(saved);
    }
    diagram d(squares_map(folder, {"0.114", "37009", "7.50", "7.5"}, "short.vxf"));
    d.dat->set_output_type(dg_data_type::numeric);
    ASSERT_TRUE(d.dat->load_parameters(saved.get()));
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    const double* v = d.dat->get_output_values();
    const std::uint8_t* f = d.dat->get_output_unavailable();
    ASSERT_TRUE(v && f);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(v[0], 487);
    EXPECT_EQ(f[1], 0);
    EXPECT_EQ(v[1], 1091);
    EXPECT_EQ(f[2], 1) << "an identifier that matches no key stays without value";
    EXPECT_EQ(f[3], 0) << "an identifier's own key";
    EXPECT_EQ(v[3], 3);
    kel_owned<kel_data_tree> again(d.dat->save_parameters());
    std::vector<std::string> ids;
    for (std::uint32_t i = 1; i <= again->find_child_named("data_list")->child_count(); ++i)
        ids.push_back(utf8(again->find_child_named("data_list")->child_at(i)->find_child_named("id")->get_string()));
    EXPECT_EQ(ids, (std::vector<std::string>{"0.114", "37009", "7.5"}));
}

// A matrix own table read from a document holds its keys in code page
// 1252: it is laid onto identifiers of that charset and of another one
// alike, each pair under the key of the map's identifiers.
TEST(mod_dat_own_table, matrix_pairs_found_whatever_the_charset_of_the_identifiers) {
    for (const std::int16_t charset : {kel_charset_win, kel_charset_unicode}) {
        SCOPED_TRACE(charset);
        scratch_folder folder;
        diagram d(squares_map(folder, {"A", "B", "C"}, "abc.vxf"));
        ASSERT_TRUE(d.dat);
        // The map read, its identifiers then brought into the charset.
        d.map->run();
        ASSERT_TRUE(d.map->is_done());
        for (kel_vect_object* o : *d.map->get_output_map()) {
            kel_string id;
            ASSERT_TRUE(id.assign(o->get_id()->text));
            id.convert_to_charset(charset);
            o->set_id(&id);
        }
        tq_mod_dat* dat = d.dat;
        dat->set_output_type(dg_data_type::numeric_matrix);
        kel_owned<kel_data_tree> list = kel_make<kel_data_tree>();
        ASSERT_TRUE(list->set_list_type(kel_dt_untyped_list));
        for (const auto& [id, value] : {std::pair{"A>B", 1.5}, {"B>A", 2.5}, {"C>C", 4.0}, {"A>Z", 9.0}}) {
            kel_owned<kel_data_tree> entry = kel_make<kel_data_tree>();
            ASSERT_TRUE(entry->set_list_type(kel_dt_untyped_list) &&
                        entry->set_child_text("id", id, kel_charset_unicode) &&
                        entry->child_for("val")->set_double(value) && list->add_child(entry.get()));
            (void)entry.release();
        }
        ASSERT_TRUE(dat->table_from_tree(list.get()));
        dat->run();
        ASSERT_TRUE(dat->is_done()) << report_of(*dat);
        const kel_hash_container* m = dat->get_output_matrix();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->entry_count(), 3u);
        for (const auto& [a, b, value] : {std::tuple{"A", "B", 1.5}, {"B", "A", 2.5}, {"C", "C", 4.0}}) {
            kel_string x(a), y(b);
            x.convert_to_charset(charset);
            y.convert_to_charset(charset);
            kel_owned<kel_string> key(kel_make_matrix_key(&x, &y));
            const kel_hash_entry* e = m->find_entry_object_key(key.get());
            ASSERT_TRUE(e) << a << ">" << b;
            double v = 0;
            std::memcpy(&v, e->value, sizeof v);
            EXPECT_EQ(v, value);
        }
    }
}

// Parameters: limits, the older keys, conflicting sources and the
// default request text.
TEST(mod_dat_parameters, load_applies_limits_and_falls_back) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_dat* dat = make_module<tq_mod_dat>(group.get());
    ASSERT_TRUE(dat);
    kel_owned<kel_data_tree> tree(dat->save_parameters());
    ASSERT_TRUE(tree);
    EXPECT_EQ(utf8(tree->get_child_string("request")), "select idfield,datafield from table where field>5");
    ASSERT_TRUE(tree->set_child_integer("column_nb", 0));
    ASSERT_TRUE(tree->set_child_integer("xls_col_id", 1001));
    ASSERT_TRUE(tree->set_child_integer("xls_col_data", 0));
    ASSERT_TRUE(tree->set_child_boolean("linked_to_file", 1));
    ASSERT_TRUE(tree->set_child_boolean("linked_to_odbc", 1));
    ASSERT_TRUE(dat->load_parameters(tree.get()));
    EXPECT_EQ(dat->column_nb, 1);
    EXPECT_EQ(dat->xls_col_id, 1);
    EXPECT_EQ(dat->xls_col_data, 2);
    EXPECT_EQ(dat->source(), tq_dat_source::none);
    EXPECT_TRUE(dat->editable());

    ASSERT_TRUE(tree->set_child_boolean("linked_to_file", 0));
    ASSERT_TRUE(tree->set_child_boolean("linked_to_odbc", 0));
    kel_data_tree* odbc = tree->find_child_named("linked_to_odbc");
    (void)tree->delete_child(odbc);
    ASSERT_TRUE(tree->set_child_boolean("linked_odbc", 1));
    ASSERT_TRUE(dat->load_parameters(tree.get()));
    EXPECT_EQ(dat->source(), tq_dat_source::odbc);
    EXPECT_FALSE(dat->editable());
}

TEST(mod_dat_export, writes_id_and_title_then_one_line_per_id) {
    scratch_folder folder;
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    (void)list->append_object(square(0, 0, "A", ""));
    (void)list->append_object(square(1, 0, "B", ""));
    list->update_bounds();
    diagram d(write_vxf(list.get(), folder.file("m.vxf")));
    list->delete_all();
    ASSERT_TRUE(d.run());
    kel_string name("Population");
    ASSERT_TRUE(d.dat->set_name(&name));
    const double v = 2.5;
    d.dat->set_value(1, &v);
    d.dat->column_nb = 4;
    kel_owned<kel_path> out = native_path(folder.file("out.txt"));
    ASSERT_TRUE(d.dat->save_as_text_file(out.get())) << report_of(*d.dat);
    EXPECT_EQ(d.dat->column_nb, 1);
    const auto rows = read_table(folder.file("out.txt"));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "Population"}));
    std::map<std::string, std::string> cells;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].size() == 2) cells[rows[i][0]] = rows[i][1];
    EXPECT_EQ(cells["A"], "2.5");
    EXPECT_EQ(cells["B"], "----");

    // Nothing to export.
    diagram empty(folder.file("m.vxf"));
    empty.dat->column_nb = 3;
    EXPECT_FALSE(empty.dat->save_as_text_file(out.get()));
    EXPECT_EQ(empty.dat->column_nb, 1);
    EXPECT_NE(details_of(*empty.dat).find("No data found to save"), std::string::npos);
}

// The export of a matrix lists as missing every pair key of two entities
// (itself with itself too) that the matrix does not hold: the keys, and
// their order in the table (that of the lines of the exported file), of
// the plain loop over every origin and destination that makes each key
// from the two identifiers' texts; on identifiers in code page 1252 and
// beyond it and one holding ">". Missing pairs beyond the memory limit
// are refused with a message.
TEST(mod_dat_export, lists_every_absent_pair_of_a_matrix) {
    scratch_folder folder;
    diagram d(squares_map(folder, {"B", "\xc3\xa9t\xc3\xa9", "A", "x>y", "x", "y", "w"}, "m.vxf"));
    ASSERT_TRUE(d.dat);
    d.dat->set_output_type(dg_data_type::numeric_matrix);
    // The last identifier beyond code page 1252, as a map of another
    // charset gives it.
    d.map->run();
    ASSERT_TRUE(d.map->is_done());
    const kel_string omega("\xce\xa9");
    kel_list_item<kel_vect_object>(d.map->get_output_map()->last_node())->set_id(&omega);
    d.dat->run();
    ASSERT_TRUE(d.dat->is_done());
    // Four pairs set through the input matrix dialog's rows: entities 3>1,
    // 5>6, 4>5, 2>2 (A>B, x>y, x>y>x, été>été).
    const double v = 1.5;
    kel_dt_holder* cells = d.dat->matrix_dialog_holders(nullptr).second;
    ASSERT_TRUE(cells && cells != d.dat);
    for (const auto& [a, b] : {std::pair{3u, 1u}, {5u, 6u}, {4u, 5u}, {2u, 2u}}) cells->set_value((a - 1) * 7 + b, &v);
    kel_owned<kel_hash_table> values = kel_make<kel_hash_table>(), missing = kel_make<kel_hash_table>();
    std::vector<kel_owned<kel_string>> keys;
    ASSERT_TRUE(d.dat->export_tables(values.get(), missing.get(), keys));
    EXPECT_EQ(values->entry_count(), 4u);

    std::vector<std::string> ids;
    for (const kel_vect_object* entity : kel_list_view<kel_vect_object>(d.dat->get_output_entities()))
        ids.push_back(utf8(entity->entity_key()));
    ASSERT_EQ(ids, (std::vector<std::string>{"B", "\xc3\xa9t\xc3\xa9", "A", "x>y", "x", "y", "\xce\xa9"}));
    kel_owned<kel_hash_table> plain = kel_make<kel_hash_table>();
    for (const std::string& a : ids)
        for (const std::string& b : ids) {
            kel_string key((a + ">" + b).c_str());
            key.convert_to_charset(kel_charset_win);
            if (!values->get_object_key(&key)) ASSERT_TRUE(plain->insert_object_key(&key, reinterpret_cast<void*>(1)));
        }
    const auto in_order = [](const kel_hash_table& table) {
        std::vector<std::string> out;
        for (const kel_hash_entry* e = table.first_entry(); e; e = table.next_entry(e))
            out.emplace_back(reinterpret_cast<const char*>(e->key), e->key_length);
        return out;
    };
    EXPECT_EQ(missing->entry_count(), 49u - 4u);
    EXPECT_EQ(in_order(*missing), in_order(*plain));

    // Missing pairs beyond the memory the export may take: refused before
    // any is listed.
    d.dat->set_memory_limit(1000);
    kel_owned<kel_hash_table> refused_values = kel_make<kel_hash_table>(), refused = kel_make<kel_hash_table>();
    EXPECT_FALSE(d.dat->export_tables(refused_values.get(), refused.get(), keys));
    EXPECT_EQ(refused->entry_count(), 0u);
    EXPECT_NE(details_of(*d.dat).find("The matrix of 7 entities does not fit in memory"), std::string::npos)
        << details_of(*d.dat);
}

}  // namespace
