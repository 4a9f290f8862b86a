// A frame with its module libraries, to first paint:
//  - FrameToFirstPaint: a new frame with both standard libraries full (28
//    operators, 17 displayers) and 20 user libraries of 50 modules each,
//    read from their files, shown and every library diagram painted once;
//    with argument 0 the same frame without the user libraries;
//  - ReadLibrariesAnchor: the 20 library files read into data trees by the
//    tree reader alone, the floor under their loading; the first reports
//    its ratio over it, measured in the same run.
//
// The frame needs a display: without one the program runs itself again
// under xvfb-run.
#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/diagram/diagram.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "app/library/stdlib_panel.h"
#include "app/library/user_library_file.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/system/library.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/module/app_module.h"

namespace {

constexpr int user_library_count = 20;
constexpr int modules_per_library = 50;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1280x900x24");

// The 45 codes of the standard libraries, operators first.
const std::vector<tq_library_code>& all_codes() {
    static const std::vector<tq_library_code> codes = [] {
        std::vector<tq_library_code> all(tq_operator_codes().begin(), tq_operator_codes().end());
        all.insert(all.end(), tq_displayer_codes().begin(), tq_displayer_codes().end());
        return all;
    }();
    return codes;
}

// A module of one of those codes.
class library_module : public tq_mod_gen {
public:
    library_module(dg_mod_group* group, const tq_library_code& code) : tq_mod_gen(group) {
        set_codes(code.family, code.type);
    }
};

template <std::size_t I>
dg_mod_gen* make_coded(dg_mod_group* group) {
    return new (std::nothrow) library_module(group, all_codes()[I]);
}

template <std::size_t... I>
bool register_all(tq_mod_builder& builder, std::index_sequence<I...>) {
    return (builder.register_module(all_codes()[I].family, all_codes()[I].type, make_coded<I>) && ...);
}

struct libraries_bench {
    std::string error;
    std::string folder = bench_temp_folder();
    kel_owned<kel_local> catalogue;
    tq_mod_builder builder;
    tq_auimain_handler controller;
    std::vector<kel_owned<kel_path>> files;
    double anchor_seconds = 0;
    int expected_libraries = user_library_count + 2;

    libraries_bench() {
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        static char program[] = "/proc/self/exe";
        static char* argv[] = {program, nullptr};
        if (!kel_library_init(argv) || !kel_data_tree_init_types()) {
            error = "library start-up";
            return;
        }
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        if (!register_all(builder, std::make_index_sequence<45>()) || !bench_start_toolkit("bench_libraries")) {
            error = "the toolkit or the factory did not start";
            return;
        }
        tq_app().builder = &builder;
        kel_owned<kel_path> user = kel_make<kel_path>();
        if (!user || !user->set_native_text(folder.c_str())) {
            error = "user folder";
            return;
        }
        kel_set_user_folder(user.get());
        write_libraries();
    }
    ~libraries_bench() {
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // 20 files in "libraries", each of 50 modules taken in turn from the
    // 45 codes.
    void write_libraries() {
        std::filesystem::create_directories(folder + "/libraries");
        const std::vector<tq_library_code>& codes = all_codes();
        for (int n = 0; n < user_library_count; ++n) {
            dg_mod_group group;
            group.set_builder(&builder);
            for (int k = 0; k < modules_per_library; ++k) {
                const tq_library_code& c = codes[(n + k) % codes.size()];
                if (!builder.create_module(c.family, c.type, &group)) error = "modules";
            }
            const std::string name = "lib" + std::to_string(n);
            const kel_string lib_name(("tq_userlib_" + name).c_str()), display(("Library " + name).c_str());
            kel_owned<kel_data_tree> root(tq_build_user_library_tree(&group, &lib_name, &display));
            kel_owned<kel_path> file = kel_make<kel_path>();
            kel_error write_error;
            if (!root || !file || !file->set_native_text((folder + "/libraries/" + name).c_str()) ||
                !tq_write_user_library(root.get(), file.get(), &write_error))
                error = "library files";
            files.push_back(std::move(file));
        }
    }

    // A new frame with every library, shown, each library painted once.
    tq_auimain* frame_and_paint() {
        tq_auimain* frame = controller.new_frame();
        frame->SetSize(1200, 860);
        frame->Show();
        wxAuiPaneInfoArray& panes = frame->aui.GetAllPanes();
        int libraries = 0;
        for (std::size_t i = 0; i < panes.GetCount(); ++i) {
            auto* library = dynamic_cast<tq_stdlib*>(panes.Item(i).window);
            if (!library) continue;
            ++libraries;
            library->diagram->Refresh();
            library->diagram->Update();
        }
        if (libraries != expected_libraries) error = "not every library has its pane";
        return frame;
    }
};

libraries_bench& bench() {
    static libraries_bench b;
    return b;
}

void ReadLibrariesAnchor(benchmark::State& state) {
    libraries_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (kel_owned<kel_path>& file : b.files) {
            kel_owned<kel_error> error = kel_make<kel_error>();
            kel_owned<kel_data_tree> root(kel_data_tree_read_file(file.get(), error.get()));
            benchmark::DoNotOptimize(root.get());
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    b.anchor_seconds = total / static_cast<double>(state.iterations());
}

void FrameToFirstPaint(benchmark::State& state) {
    libraries_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    // Argument 0: the same frame without the user libraries (the folder
    // set aside), the part the standard libraries and the frame take.
    const bool with_user_libraries = state.range(0) != 0;
    const std::string libraries = b.folder + "/libraries", aside = b.folder + "/aside";
    if (!with_user_libraries) std::filesystem::rename(libraries, aside);
    b.expected_libraries = with_user_libraries ? user_library_count + 2 : 2;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tq_auimain* frame = b.frame_and_paint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    if (!with_user_libraries) std::filesystem::rename(aside, libraries);
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    const int users = with_user_libraries ? user_library_count : 0;
    state.counters["user_libraries"] = users;
    state.counters["modules"] = 45 + users * modules_per_library;
    if (b.anchor_seconds > 0) state.counters["ratio_over_tree_read"] = total / state.iterations() / b.anchor_seconds;
}

}  // namespace

BENCHMARK(ReadLibrariesAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameToFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
