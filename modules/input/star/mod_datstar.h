// The STAR data module (family 112, "STAR Datas"): the data module of a
// diagram the STAR partner opened. Its one input is a STAR map module,
// whose map carries the tables and columns STAR declared (mod_mapstar.h);
// the user picks one column by its label (the saved "data_name"), and the
// module reads it with one select from the ODBC source STAR named:
//
//   select <key 1>,...,<key k>,<column> from <table>[ where <filter>]
//
// and gives one value per map object: numbers (type 2, NULL reads 0.0),
// texts (5, NULL reads "", "----" is unavailable) or classes (10,
// numbered 1, 2, ... in the order of first appearance along the map, at
// most 16,384; their names are the class labels, "-" when none). A row's
// key is its key texts (at most 255 characters each) joined with "/"; an
// object takes the first row whose key equals its identifier, and an
// object without identifier or row is unavailable. The rows are indexed
// once, so the join is linear.
//
// The table, key and column names come from the partner: each must be a
// plain SQL identifier (letters, digits and "_", optionally in dotted
// parts) or the compute fails with "err_mod_param_not_set" before the
// driver is reached. The filter is the user's own condition.
//
// Saved: "data_names", "data_types", "data_tables" (the columns offered,
// for readers of the document; never read back), "data_type",
// "data_name", "filter". Source, login and password come from the group's
// partner request at each compute and are not saved.
//
// Failures: no parent map or no partner request ("err_mod_input_not_set"),
// a map without description ("star_no_data"), no source, column or key
// ("err_mod_param_not_set"), the driver's refusals ("SQL" messages, then
// "err_sql_connect" or "err_odbc_bad_request"), no row
// ("err_odbc_empty_select"). A failed compute leaves no results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/module/app_module.h"

// One data column of the map's description.
struct kel_star_data {
    std::string column;       // UTF-8
    std::string label;        // UTF-8
    std::int16_t type = 2;    // 2 numeric, 10 qualitative
    std::string table;        // UTF-8
    std::string table_label;  // UTF-8
    std::vector<std::string> keys;
};

// Whether a name may enter the select: letters, digits and "_", in one or
// more dotted parts, none empty, none starting with a digit.
bool tq_is_sql_identifier(const std::string& name);

class tq_mod_datstar : public tq_mod_gen {
public:
    explicit tq_mod_datstar(dg_mod_group* group);
    ~tq_mod_datstar() override;

    void declare_ports() override;
    bool compute() override;
    bool can_rename() override { return false; }
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // The source, the column list and the selection from the map's
    // description and the group's partner request; false without source.
    [[nodiscard]] bool read_star_description();
    // The select and the outputs; false with the reason recorded.
    [[nodiscard]] bool run_query();
    // Only while the module has no child: 2 and 5 as given, 10 as given,
    // anything else 0. False (nothing changed) with a child.
    bool set_data_type(std::int16_t type);
    void add_key_column(const std::string& name) { key_columns.push_back(name); }

    // ---- data sheet
    std::uint32_t get_row_count() override;
    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t n) override;

    std::int16_t data_type() const { return data_type_; }
    const std::vector<kel_star_data>& columns() const { return columns_; }

    // The partner's source (not saved).
    std::string source_name, login, password;
    // The selected column (not saved).
    std::string table, column;
    std::vector<std::string> key_columns;
    // Saved.
    std::string filter, data_name;

private:
    bool fill_outputs(const std::vector<std::string>& keys, const std::vector<double>& reals,
                      const std::vector<std::string>& texts);

    std::int16_t data_type_ = 2;
    std::vector<kel_star_data> columns_;
};
