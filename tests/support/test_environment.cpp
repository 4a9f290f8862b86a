#include "tests/support/test_environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include OSTREL_TEST_ENVIRONMENT

#ifdef OSTREL_TEST_LINKS_BASE
#include <climits>

#include "base/system/library.h"
#include "base/system/toolkit_environment.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#endif
// The catalogue from the map files and the data side up, and in every
// program of windows; below them, the tests of the catalogue and of the
// projections' texts set up their own.
#if defined(OSTREL_TEST_LINKS_MAPFILES) || defined(OSTREL_TEST_LINKS_DATA) || \
    (defined(OSTREL_TEST_GUI) && defined(OSTREL_TEST_LINKS_CATALOGUE))
#define OSTREL_TEST_ENGLISH_CATALOGUE 1
#include "catalogue/local.h"
#endif
// The toolkit in every program of windows that links the project (the
// program of the toolkit's own start-up links nothing and starts it in its
// test).
#if defined(OSTREL_TEST_GUI) && defined(OSTREL_TEST_LINKS_BASE)
#define OSTREL_TEST_TOOLKIT 1
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#endif
#ifdef OSTREL_TEST_LINKS_ENGINE
#include "engine/factory/module_factory.h"

// The registration of each family the program links (modules/<family>/).
#define OSTREL_TEST_FAMILY(name) [[nodiscard]] bool tq_register_##name##_modules(tq_mod_builder& builder);
OSTREL_TEST_FAMILIES
#undef OSTREL_TEST_FAMILY
#endif

// Inside a namespace of its own: in a unity build this file shares its unit
// with the program's tests, whose internal names must not meet these.
namespace ostrel_test {
namespace {

#ifdef OSTREL_TEST_LINKS_ENGINE
tq_mod_builder* the_factory = nullptr;
#endif

class test_environment : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef OSTREL_TEST_LINKS_BASE
        // The program's own path, as the application hands its argv[0].
        static char program[PATH_MAX] = {};
        const ssize_t n = ::readlink("/proc/self/exe", program, sizeof program - 1);
        ASSERT_GT(n, 0) << "the test program's own path";
#ifdef OSTREL_TEST_LINKS_CATALOGUE  // any program above the base library's own
        static char* argv[] = {program, nullptr};
        ASSERT_TRUE(kel_library_init(argv));
        ASSERT_TRUE(kel_data_tree_init_types());
#else
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
#endif
#endif
#ifdef OSTREL_TEST_ENGLISH_CATALOGUE
        catalogue_ = kel_make<kel_local>(kel_catalogue_english);
        ASSERT_TRUE(catalogue_);
#endif
#ifdef OSTREL_TEST_LINKS_ENGINE
        the_factory = new tq_mod_builder;
#define OSTREL_TEST_FAMILY(name) ASSERT_TRUE(tq_register_##name##_modules(*the_factory)) << #name;
        OSTREL_TEST_FAMILIES
#undef OSTREL_TEST_FAMILY
#endif
#ifdef OSTREL_TEST_TOOLKIT
        // On the virtual display, with the image handlers of the exports.
        static char* toolkit_argv[] = {program, nullptr};
        int toolkit_argc = 1;
        kel_prepare_toolkit_environment();
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(toolkit_argc, toolkit_argv));
        wxInitAllImageHandlers();
        // A failed check of the toolkit fails the test that made it, where
        // the toolkit's own handler would hold the test in a modal dialog.
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString&, const wxString& condition, const wxString& message) {
                ADD_FAILURE() << "toolkit check failed at " << file.utf8_str() << ":" << line << ": "
                              << condition.utf8_str() << " " << message.utf8_str();
            });
#endif
    }

    void TearDown() override {
#ifdef OSTREL_TEST_TOOLKIT
        wxEntryCleanup();
#endif
#ifdef OSTREL_TEST_LINKS_ENGINE
        delete the_factory;
        the_factory = nullptr;
#endif
#ifdef OSTREL_TEST_ENGLISH_CATALOGUE
        catalogue_.reset();
#endif
#ifdef OSTREL_TEST_LINKS_BASE
#ifdef OSTREL_TEST_LINKS_CATALOGUE
        kel_library_cleanup();
#else
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
#endif
#endif
    }

private:
#ifdef OSTREL_TEST_ENGLISH_CATALOGUE
    kel_owned<kel_local> catalogue_;
#endif
};

[[maybe_unused]] ::testing::Environment* const environment_added =
    ::testing::AddGlobalTestEnvironment(new test_environment);

// Ends the process when a case runs longer than OSTREL_CASE_TIMEOUT seconds
// (300 when unset, none when 0), naming the case on the error stream: many
// cases share one process, and a hung one must not hold the others nor
// leave the report without its name (tests/support/run_cases.sh).
class case_watch : public ::testing::EmptyTestEventListener {
public:
    case_watch() {
        const char* text = std::getenv("OSTREL_CASE_TIMEOUT");
        limit_ = std::chrono::seconds(text ? std::atoi(text) : 300);
    }

    void OnTestStart(const ::testing::TestInfo& info) override {
        if (limit_.count() <= 0) return;
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { watch(); });
        running_ = std::string(info.test_suite_name()) + "." + info.name();
        deadline_ = std::chrono::steady_clock::now() + limit_;
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::unique_lock lock(mutex_);
        running_.clear();
        changed_.notify_all();
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        {
            std::unique_lock lock(mutex_);
            done_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (running_.empty()) {
                changed_.wait(lock);
                continue;
            }
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !running_.empty() &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "\n[ TIMEOUT  ] %s still running after %lld s\n", running_.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::fflush(stdout);
                _exit(124);
            }
        }
    }

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::string running_;
    std::chrono::steady_clock::time_point deadline_;
    bool done_ = false;
};

[[maybe_unused]] const bool watch_added = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new case_watch);
    return true;
}();

}  // namespace

#ifdef OSTREL_TEST_LINKS_ENGINE
tq_mod_builder& factory() { return *the_factory; }
#endif

}  // namespace ostrel_test

// Nothing of this file's own switches reaches a source after it in a unity
// build.
#undef OSTREL_TEST_ENGLISH_CATALOGUE
#undef OSTREL_TEST_TOOLKIT
