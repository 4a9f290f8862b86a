// Headless text measuring against HarfBuzz and the fonts' own headers
// (tests/fixtures/text_measure), from one thread and from many at once, and
// the choice between a view's own measurer and the headless one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "geometry/text/text_measure.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/text_labels.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

using geometry_test::liberation;

// One row of the fixture file: the font descriptor, size and text to measure, and the extent they
// must give.
struct extent_case {
    std::string descriptor;
    int size = 0;
    std::string text;
    kel_text_extent expected;
};

// Splits each row at '|' into six fields. Empty rows and rows starting with '#' are skipped, and a
// row with another number of fields is dropped without a message; the count checked in SetUp is
// what reveals a lost row.
std::vector<extent_case> read_cases() {
    std::vector<extent_case> out;
    std::ifstream in(ostrel_test::fixture_file("text_measure/text_extents.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string part; std::getline(s, part, '|');) f.push_back(part);
        // getline yields no part after a final separator: "a|b|" splits into two parts, so the
        // empty third is added here to keep the field count right.
        if (line.back() == '|') f.emplace_back();
        if (f.size() != 6) continue;
        extent_case c;
        c.descriptor = f[0];
        c.size = std::stoi(f[1]);
        c.text = f[2];
        c.expected = {std::stod(f[3]), std::stod(f[4]), std::stod(f[5])};
        out.push_back(c);
    }
    return out;
}

class TextMeasure : public ::testing::Test {
protected:
    // The font check comes first, so a machine without the fonts skips the tests before the
    // catalogue is started.
    void SetUp() override {
        if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) GTEST_SKIP() << "fonts-liberation missing";
        kel_fs::set_user_folder(folder.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));
        cases = read_cases();
        ASSERT_EQ(cases.size(), 8u);
    }
    // GoogleTest runs this after a skipped or failed SetUp too, so the cleanup is also called when
    // the catalogue was never started.
    void TearDown() override { kel_font_catalogue_cleanup(); }

    static bool measure(kel_view_model& view, const extent_case& c, kel_text_extent& out) {
        kel_string descriptor(c.descriptor.c_str());
        kel_string text(c.text.c_str());
        return view.measure_text(&descriptor, c.size, &text, out);
    }

    scratch_folder folder;
    std::vector<extent_case> cases;
};

TEST_F(TextMeasure, AgreesWithTheShaper) {
    kel_view_model view;
    for (const extent_case& c : cases) {
        kel_text_extent got;
        ASSERT_TRUE(measure(view, c, got)) << c.descriptor << " " << c.text;
        EXPECT_NEAR(got.width, c.expected.width, 1e-6) << c.descriptor << " '" << c.text << "'";
        EXPECT_NEAR(got.height, c.expected.height, 1e-6) << c.descriptor;
        EXPECT_NEAR(got.descent, c.expected.descent, 1e-6) << c.descriptor;
    }

    // Starts at ones, so that the zero width after the refused call shows that the call itself
    // cleared the result.
    kel_text_extent out{1, 1, 1};
    kel_string d("family:Arial-face:medium");
    kel_string t("x");
    EXPECT_FALSE(view.measure_text(&d, 0, &t, out)) << "no size";
    EXPECT_EQ(out.width, 0);
    EXPECT_TRUE(view.measure_text(nullptr, 12, &t, out)) << "the default face";
    EXPECT_GT(out.width, 0);
}

// The extents measured on one thread first are the reference. The threads share the view and only
// read the two vectors; equal input must give exactly equal numbers, hence no tolerance.
TEST_F(TextMeasure, ManyThreadsAtOnce) {
    kel_view_model view;
    std::vector<kel_text_extent> alone(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) ASSERT_TRUE(measure(view, cases[i], alone[i]));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                // Shifts the start by thread, so that neighbours measure different cases in the
                // same round: with 8 cases, thread 5 in round 4 takes 9 % 8 = 1.
                const std::size_t i = static_cast<std::size_t>(t + round) % cases.size();
                kel_text_extent got;
                if (!measure(view, cases[i], got) || got.width != alone[i].width || got.height != alone[i].height)
                    ++mismatches;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches, 0);
}

// A measurer that answers one fixed extent.
class fixed_measurer : public kel_text_measurer {
public:
    bool measure(const kel_string*, int, const kel_string*, kel_text_extent& out) override {
        out = {1000, 2000, 3};
        return true;
    }
};

TEST_F(TextMeasure, AViewsOwnMeasurerServesOnlyItsThread) {
    kel_view_model view;
    fixed_measurer toolkit;
    view.set_text_measurer(&toolkit);
    kel_text_extent here;
    ASSERT_TRUE(measure(view, cases[0], here));
    EXPECT_EQ(here.width, 1000);

    kel_text_extent there;
    bool ok = false;
    // The worker writes `ok` and `there`, which are read after the join, so they need no lock.
    std::thread worker([&] { ok = measure(view, cases[0], there); });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_NEAR(there.width, cases[0].expected.width, 0.5) << "another thread measures headless";

    // Without a measurer of its own the view measures headless on this thread too.
    view.set_text_measurer(nullptr);
    ASSERT_TRUE(measure(view, cases[0], here));
    EXPECT_NEAR(here.width, cases[0].expected.width, 0.5);
}

}  // namespace
