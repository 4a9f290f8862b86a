// The projection catalogue: its build from the message catalogue, lookup
// by code, ownership of the entries and release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/projections/latlong_proj.h"

namespace {

class ProjectionCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be read before the create call below: it records whether the tables existed
        // already, so that the suite destroys only tables it made itself and leaves those of
        // others alone.
        created_tables_ = !kel_charset_tables_global;
        ASSERT_TRUE(kel_create_charset_tables());
    }
    static void TearDownTestSuite() {
        if (created_tables_) kel_destroy_charset_tables();
    }
    void TearDown() override {
        // Also runs after tests that have released the registry themselves; a second release does
        // nothing, as BuildOnceReleaseOnce checks. Without this the next test would find a
        // registry still filled from this one.
        kel_latlong_proj_free_registry();
        catalogue_.reset();
    }
    void with_catalogue() {
        catalogue_ = kel_make<kel_local>();
        ASSERT_TRUE(catalogue_);
        // Creating the object is enough to make it the current catalogue.
        // WithoutCatalogueTheKeysStandForTheTexts needs the opposite state and therefore doesn't
        // call this helper.
        ASSERT_EQ(kel_local::current.load(), catalogue_.get());
    }

    kel_owned<kel_local> catalogue_;
    static inline bool created_tables_ = false;
};

// A missing string counts as different, so the check fails instead of reading through a null
// pointer.
bool text_is(const kel_string* s, const char* text) { return s && s->equals_text(text, kel_charset_win); }

TEST_F(ProjectionCatalogue, BuildRegistersEveryProjectionWithItsTexts) {
    with_catalogue();
    kel_latlong_proj_build_catalogue();
    ASSERT_NE(kel_latlong_proj_registry, nullptr);
    // The count has to match the formula table: 39 entries less the 8 without an inverse listed
    // below leave the 31 that the round-trip test of the formulas counts. Adding a projection
    // changes these numbers together.
    EXPECT_EQ(kel_latlong_proj_registry->entry_count(), 39u);

    std::vector<std::string> without_inverse;
    for (const kel_proj_formula& f : kel_proj_formulas()) {
        SCOPED_TRACE(f.code);
        const kel_latlong_proj* entry = kel_latlong_proj_find(f.code);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->code(), f.code);
        // The entry holds the very functions of the formula table, so function pointers are
        // compared, not results. A missing inverse is null on both sides.
        EXPECT_EQ(entry->forward(), f.forward);
        EXPECT_NE(entry->forward(), nullptr);
        EXPECT_EQ(entry->inverse(), f.inverse);
        if (!entry->has_inverse()) without_inverse.push_back(f.code);
        for (double r : entry->reserved) EXPECT_EQ(r, -1.0);
        // Every text comes from the catalogue, none stands in for its key.
        for (const kel_string* text : {entry->name(), entry->comment(), entry->parameter_notes()}) {
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(text->equals_text(("pj_" + std::string(f.code)).c_str(), kel_charset_win));
        }
    }
    // The polyconic offers no inverse rather than one that returns its input.
    EXPECT_EQ(without_inverse, (std::vector<std::string>{"denoy", "gins8", "lagrng", "lask", "poly", "tpers", "vandg4",
                                                         "post_processing"}));

    const kel_latlong_proj* merc = kel_latlong_proj_find("merc");
    EXPECT_TRUE(text_is(merc->name(), "Mercator"));
    EXPECT_TRUE(text_is(merc->comment(), "Conformal cylindrical projection."));
    EXPECT_TRUE(text_is(merc->parameter_notes(), "No1: weighting factor, between 0 and 1 (default 1)."));
    EXPECT_TRUE(text_is(kel_latlong_proj_find("putp4p")->name(), "Putnins P4'"));
    EXPECT_TRUE(text_is(kel_latlong_proj_find("lambIIet")->name(), "Lambert Conic II extended"));

    // Codes are case-sensitive and looked up whole.
    EXPECT_NE(kel_latlong_proj_find("lambI"), nullptr);
    // Near misses of real codes: other capitals, a mere beginning, a trailing space, the empty
    // code and the key of a text. None may find an entry.
    for (const char* other : {"lambi", "LambI", "LAMBI", "lamb", "lambI ", "", "pj_merc"})
        EXPECT_EQ(kel_latlong_proj_find(other), nullptr) << other;
    EXPECT_EQ(kel_latlong_proj_find(nullptr), nullptr);
}

TEST_F(ProjectionCatalogue, BuildOnceReleaseOnce) {
    with_catalogue();
    // Looking up a code before the first build is allowed and finds nothing; it doesn't build the
    // registry.
    EXPECT_EQ(kel_latlong_proj_find("merc"), nullptr);
    kel_latlong_proj_build_catalogue();
    kel_hash_table* registry = kel_latlong_proj_registry;
    const kel_latlong_proj* merc = kel_latlong_proj_find("merc");
    kel_latlong_proj_build_catalogue();
    // The second build keeps the same table and the same entries, so pointers obtained earlier
    // remain valid. Only the release ends them.
    EXPECT_EQ(kel_latlong_proj_registry, registry);
    EXPECT_EQ(kel_latlong_proj_registry->entry_count(), 39u);
    EXPECT_EQ(kel_latlong_proj_find("merc"), merc);

    kel_latlong_proj_free_registry();
    EXPECT_EQ(kel_latlong_proj_registry, nullptr);
    EXPECT_EQ(kel_latlong_proj_find("merc"), nullptr);
    kel_latlong_proj_free_registry();
    EXPECT_EQ(kel_latlong_proj_registry, nullptr);

    // A new build after a release starts afresh.
    kel_latlong_proj_build_catalogue();
    EXPECT_EQ(kel_latlong_proj_registry->entry_count(), 39u);
}

TEST_F(ProjectionCatalogue, WithoutCatalogueTheKeysStandForTheTexts) {
    ASSERT_EQ(kel_local::current.load(), nullptr);
    kel_latlong_proj_build_catalogue();
    const kel_latlong_proj* moll = kel_latlong_proj_find("moll");
    ASSERT_NE(moll, nullptr);
    // Each text has its own key, made of a prefix and the code: pj_ for the name, pj_comm_ for the
    // comment and pj_para_ for the parameter notes. The texts are thus present even without a
    // catalogue.
    EXPECT_TRUE(text_is(moll->name(), "pj_moll"));
    EXPECT_TRUE(text_is(moll->comment(), "pj_comm_moll"));
    EXPECT_TRUE(text_is(moll->parameter_notes(), "pj_para_moll"));
}

// Gives the entries made by hand a forward function; the ownership test never runs it.
void shift_x(kel_proj_params&, kel_vector& v) { v.x += 1; }

// The registry owns what it holds: an entry registered under a code that
// is taken replaces the old one, which goes; an entry deleted by hand
// leaves the registry. The sanitizer checks that nothing leaks or is freed
// twice.
TEST_F(ProjectionCatalogue, RegistryOwnsItsEntries) {
    with_catalogue();
    kel_latlong_proj_build_catalogue();
    // The constructor enters the object in the registry, which then owns it, so the test must not
    // delete it. The count stays at 39 because the old "merc" goes; a pointer to that one would
    // now dangle.
    auto* replacement = new kel_latlong_proj("merc", nullptr, nullptr, nullptr, "pj_image_merc", shift_x, nullptr);
    EXPECT_EQ(kel_latlong_proj_find("merc"), replacement);
    EXPECT_EQ(kel_latlong_proj_registry->entry_count(), 39u);

    auto* extra = new kel_latlong_proj("mine", nullptr, nullptr, nullptr, nullptr, shift_x, nullptr);
    EXPECT_EQ(kel_latlong_proj_find("mine"), extra);
    EXPECT_EQ(kel_latlong_proj_registry->entry_count(), 40u);
    // The destructor takes the entry out of the registry, which brings the count from 40 back to
    // 39 and keeps the later release from freeing it again.
    delete kel_latlong_proj_find("moll");
    EXPECT_EQ(kel_latlong_proj_find("moll"), nullptr);
    EXPECT_EQ(kel_latlong_proj_registry->entry_count(), 39u);
    kel_latlong_proj_free_registry();

    // Without a registry, or without a code, an entry belongs to its maker.
    kel_latlong_proj unregistered("merc", nullptr, nullptr, nullptr, nullptr, shift_x, nullptr);
    kel_latlong_proj_build_catalogue();
    // Here a registry does exist, and it is the null code that keeps the entry out, so the count
    // below stays at 39.
    kel_latlong_proj nameless(nullptr, nullptr, nullptr, nullptr, nullptr, shift_x, nullptr);
    EXPECT_NE(kel_latlong_proj_find("merc"), &unregistered);
    EXPECT_EQ(kel_latlong_proj_registry->entry_count(), 39u);
}

TEST_F(ProjectionCatalogue, EntriesMapRunsOfPoints) {
    with_catalogue();
    kel_latlong_proj_build_catalogue();
    kel_proj_params params;
    ASSERT_TRUE(kel_proj_params_setup(params, "merc", {}, 2.0));
    std::vector<kel_vector> run = {{0, 0, 5}, {90, 45, 6}, {-180, -60, 7}};
    // A copy, since both directions overwrite the points in place.
    const std::vector<kel_vector> start = run;
    const kel_latlong_proj* merc = kel_latlong_proj_find("merc");
    merc->forward_points(params, run);
    // With radius 2, a longitude of 90 degrees gives 2 * pi / 2 = pi. The inverse below returns
    // degrees again.
    EXPECT_NEAR(run[1].x, 3.141592653589793, 1e-15);
    EXPECT_EQ(run[2].z, 7);
    ASSERT_TRUE(merc->inverse_points(params, run));
    for (std::size_t i = 0; i < run.size(); ++i) {
        EXPECT_NEAR(run[i].x, start[i].x, 1e-12);
        EXPECT_NEAR(run[i].y, start[i].y, 1e-12);
    }
    EXPECT_EQ(params.error_code, 0);

    // An entry without an inverse says so and leaves the points alone.
    const kel_latlong_proj* poly = kel_latlong_proj_find("poly");
    // The set-up is made for one projection, so the same parameter object is filled again before
    // the polyconic uses it.
    ASSERT_TRUE(kel_proj_params_setup(params, "poly", {}, 1.0));
    // The first point is back at about (0, 0), and the polyconic reports points on the equator
    // through the error code while still mapping them. That is why no error code of 0 is expected
    // from here on.
    poly->forward_points(params, run);
    const std::vector<kel_vector> projected = run;
    EXPECT_FALSE(poly->inverse_points(params, run));
    EXPECT_EQ(run, projected);
}

}  // namespace
