// What the benchmarks of the statistics modules share beyond the columns of
// numbers as data modules (bench_column_module, bench/bench_modules.h): the
// run of an R yardstick script that prints its figures as numbers on one
// line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"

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
