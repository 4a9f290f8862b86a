// What the benchmarks of the statistics modules share: a column of numbers
// as a numeric data module (the first column makes a map of points "c0",
// "c1" ..., the others pass that map on), and the run of an R yardstick
// script that prints its figures as numbers on one line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"

class bench_numeric_column : public tq_mod_gen {
public:
    bench_numeric_column(dg_mod_group* group, std::vector<double> column, bench_numeric_column* map_from)
        : tq_mod_gen(group), values_(std::move(column)), map_from_(map_from) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = true;
        map_owned = map_from == nullptr;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        const auto n = static_cast<std::uint32_t>(values_.size());
        if (map_from_) {
            output_map = map_from_->get_output_map();
            output_entities = map_from_->get_output_entities();
        } else {
            output_map = kel_create<kel_vect_list>();
            if (!output_map) return false;
            for (std::uint32_t i = 0; i < n; ++i) {
                kel_vpoint* point = kel_create<kel_vpoint>();
                if (!point) return false;
                kel_string id(("c" + std::to_string(i)).c_str());
                point->set_id(&id);
                output_map->append_object(point);
            }
            build_entities_from_map();
        }
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_map || !output_values || !output_unavailable) return false;
        std::memcpy(output_values, values_.data(), n * sizeof(double));
        value_count = unavailable_count = n;
        return true;
    }

private:
    std::vector<double> values_;
    bench_numeric_column* map_from_;
};

// Runs bench/<script> with the (quoted) arguments and reads `count`
// numbers from its output; empty when it fails or prints fewer.
inline std::vector<double> bench_anchor_numbers(const char* script, const std::string& arguments, std::size_t count) {
    const std::string command = std::string("'") + OSTREL_BENCH_SOURCE + "/" + script + "' " + arguments;
    std::vector<double> numbers;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    double value = 0;
    while (numbers.size() < count && std::fscanf(pipe, "%lf", &value) == 1) numbers.push_back(value);
    if (pclose(pipe) != 0 || numbers.size() != count) return {};
    return numbers;
}
