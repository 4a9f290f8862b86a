// The base of the factor analyses (the principal components and the
// correspondence analysis): a module of the processing family whose output
// is factor coordinates, owning its values and flags, with the axes asked
// for. It saves those axes ("all_axis", "axis1", "axis2") and the sizes of
// the last table ("ind_nb", "var_nb"); loading reads the axes back as they
// were stored (each analysis brings them into range when it computes) and
// leaves a key that is absent or of another type as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/module/app_module.h"

class kel_data_tree;
class kel_list;

// The individuals of an analysis or a classification: the map positions
// of the entities of the list whose summed flag (`flags`, `flag_count` of
// them, indexed by map position - 1) is 0, in the map's order (the list's
// own until a data sheet sorts it), so that a sheet sorted before a
// compute gives the very rows, sums and results a sheet sorted after it
// does; an entity whose position lies outside the map or beyond the flags
// is left out.
std::vector<std::uint32_t> tq_individual_positions(const kel_list* entities, const std::uint8_t* flags,
                                                   std::uint32_t flag_count);

class tq_mod_factor : public tq_mod_gen {
public:
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;

    // ---- parameters
    bool all_axis() const { return all_axis_; }
    std::int32_t axis1() const { return axis1_; }
    std::int32_t axis2() const { return axis2_; }

    // ---- sizes of the last successful compute's table
    virtual std::uint32_t entity_count() const = 0;
    virtual std::uint32_t variable_count() const = 0;

protected:
    // The module's codes and its name from the message key; a name that
    // cannot be set leaves the module invalid.
    tq_mod_factor(dg_mod_group* group, dg_module_type type, const char* name_key);

    // Factor coordinates out; inputs of the type, 2 to 100 of them.
    void declare_factor_ports(dg_data_type inputs);
    // The individuals of the output list and flags, in the map's order
    // (tq_individual_positions). Their map positions become the rows of
    // the table, of every result and of the values (output_row_positions),
    // so that a data sheet that reorders the list, before the compute or
    // after it, changes none of them. The count recorded.
    std::uint32_t record_individuals();

    bool all_axis_ = false;
    std::int32_t axis1_ = 1;
    std::int32_t axis2_ = 2;
};
