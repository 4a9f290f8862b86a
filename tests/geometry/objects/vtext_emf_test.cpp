// Text drawing on the metafile device: the records a page of labels
// writes (the background box, one font per text at the fitted size, each
// line at its baseline, the strings in UTF-16), the same strings read back
// by emf2svg, the size kept at least 1 while fitting, and the default face
// for a family that is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/text/string.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/emf_text.h"
#include "geometry/devices/painter.h"
#include "geometry/objects/vtext.h"
#include "geometry/text/text_measure.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/geometry/text_labels.h"
#include "tests/support/scratch_folder.h"

namespace {

using geometry_test::label;
using geometry_test::liberation;
using geometry_test::title;

constexpr std::uint32_t emr_polygon = 3, emr_brush = 39, emr_font = 82, emr_text = 84, emr_delete = 40, emr_align = 22;

std::u16string utf16(const std::string& utf8) {
    const kel_string s(utf8.c_str());
    return kel_emf_writer::to_utf16(&s);
}

// The face name of a font record, up to its terminating 0.
std::u16string face_name(const emf_record& font) {
    std::u16string name = font.utf16(40, 32);
    return name.substr(0, name.find(u'\0'));
}

class TextMetafile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) GTEST_SKIP() << "fonts-liberation missing";
        kel_fs::set_user_folder(dir.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));
    }
    void TearDown() override { kel_font_catalogue_cleanup(); }

    std::unique_ptr<device_page> page_of(const std::vector<label>& labels, int width = 420, int height = 300) {
        auto page =
            std::make_unique<device_page>(kel_bounds({0, 0, 0}, {double(width), double(height), 0}), width, height);
        std::vector<kel_vect_object*> objects;
        for (const label& l : labels) {
            kel_vtext* t = kel_create<kel_vtext>();
            const kel_string text(l.text);
            t->set_text(&text);
            t->set_size(0, l.size);
            t->set_anchor(l.anchor);
            t->set_angle(l.angle);
            t->move_to(l.position);
            if (l.fill) t->set_fill_color(l.fill);
            if (l.font) {
                const kel_string font(l.font);
                t->set_font(&font);
            }
            objects.push_back(t);
        }
        page->add_layer(objects);
        return page;
    }

    // The page's metafile, read back and checked.
    emf_file metafile_of(device_page& page, const std::string& name) {
        const std::string path = dir / name;
        emf_file file;
        EXPECT_TRUE(page.write_emf(path));
        const std::string complaint = read_emf(path, file);
        EXPECT_EQ(complaint, "");
        return file;
    }

    scratch_folder dir;
};

TEST_F(TextMetafile, EachLineIsWrittenAtItsBaselineInTheFittedFont) {
    const std::vector<label> labels = {
        {title, {16, 270, 0}, 16},
        {"Île-de-France", {210, 200, 0}, 14, kel_anchor_centre, 0, kel_color_light_grey},
        {"Seine-Maritime", {60, 90, 0}, 14, kel_anchor_baseline_left, 30},
        {"Rouen\n\n1 234,5", {400, 120, 0}, 12, kel_anchor_baseline_right},
        {"Évreux «Eure»", {210, 20, 0}, 12, kel_anchor_baseline_centre, 0, nullptr, "Arial"},
    };
    auto page = page_of(labels);
    const emf_file file = metafile_of(*page, "labels.emf");

    // Every line with text, in order, each at its baseline start.
    std::vector<std::u16string> expected_texts;
    std::vector<kel_emf_point> expected_points;
    for (std::int32_t key = 0; key < static_cast<std::int32_t>(labels.size()); ++key) {
        auto* t = static_cast<kel_vtext*>(page->view.find_object_by_key(key));
        ASSERT_NE(t, nullptr);
        for (const kel_vtext_line& l : t->get_lines()) {
            if (!l.text || l.text->length() == 0) continue;  // the empty middle line of "Rouen"
            kel_string copy;
            ASSERT_TRUE(copy.assign(l.text.get()));
            expected_texts.push_back(utf16(copy.get_utf8()));
            kel_vector bl, tl;
            page->view.world_to_device_point(l.bottom_left, bl);
            page->view.world_to_device_point(l.top_left, tl);
            const double bx = bl.x + (tl.x - bl.x) * l.descent_ratio, by = bl.y + (tl.y - bl.y) * l.descent_ratio;
            expected_points.push_back(
                {static_cast<std::int32_t>(std::trunc(bx)), static_cast<std::int32_t>(std::trunc(300 - by))});
        }
    }
    const std::vector<emf_record> texts = file.of_type(emr_text);
    ASSERT_EQ(texts.size(), expected_texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].utf16(texts[i].u32(48), texts[i].u32(44)), expected_texts[i]);
        EXPECT_EQ(texts[i].i32(36), expected_points[i].x);
        EXPECT_EQ(texts[i].i32(40), expected_points[i].y);
    }

    // One drawing font per text, made after the fitting's measuring fonts:
    // the last font before each text's first line. The family as documents
    // name it (the default one and the one a description names are both
    // "Arial"), lower-cased; the turn in tenths of a degree; a height near
    // the laid-out size in pixels.
    std::vector<emf_record> drawing_fonts;
    const emf_record* last_font = nullptr;
    for (const emf_record& r : file.records) {
        if (r.type == emr_font) last_font = &r;
        if (r.type == emr_text) {
            ASSERT_NE(last_font, nullptr);
            if (drawing_fonts.empty() || drawing_fonts.back().offset != last_font->offset)
                drawing_fonts.push_back(*last_font);
        }
    }
    ASSERT_EQ(drawing_fonts.size(), labels.size());
    const double sizes_px[] = {16, 14, 14, 12, 12};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text);
        const emf_record& f = drawing_fonts[i];
        EXPECT_TRUE(face_name(f) == u"arial");
        EXPECT_EQ(f.i32(20), static_cast<std::int32_t>(labels[i].angle * 10));
        // The cell height that fills the box of a size s is about 1.15 s.
        EXPECT_NEAR(f.i32(12), sizes_px[i] * kel_text_em_per_point * 1.15, 5);
    }
    // The boxed label alone has a background: a solid brush of its fill
    // colour, then the polygon of its box (the page's frame comes first),
    // before its text.
    std::vector<emf_record> solid;
    for (const emf_record& r : file.of_type(emr_brush))
        if (r.u32(12) == 0) solid.push_back(r);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0].u32(16),
              kel_emf_rgb(kel_color_light_grey->red, kel_color_light_grey->green, kel_color_light_grey->blue));
    const std::vector<emf_record> polygons = file.of_type(emr_polygon);
    ASSERT_EQ(polygons.size(), 2u);
    const emf_record& box = polygons[1];
    ASSERT_EQ(box.u32(24), 5u);
    const auto* boxed = static_cast<kel_vtext*>(page->view.find_object_by_key(1));
    const kel_vtext_line& full = boxed->get_full_line();
    const kel_vector* corners[] = {&full.bottom_left, &full.top_left, &full.top_right, &full.bottom_right,
                                   &full.bottom_left};
    for (int i = 0; i < 5; ++i) {
        kel_vector d;
        page->view.world_to_device_point(*corners[i], d);
        EXPECT_EQ(box.i32(28 + 8 * i), static_cast<std::int32_t>(std::trunc(d.x))) << i;
        EXPECT_EQ(box.i32(32 + 8 * i), 300 - static_cast<std::int32_t>(std::trunc(d.y))) << i;
    }
    EXPECT_GT(texts[1].offset, box.offset);
    EXPECT_LT(texts[0].offset, solid[0].offset);

    // Every font made is deleted again, and the texts are aligned on their
    // baselines.
    std::vector<std::uint32_t> live_fonts;
    for (const emf_record& r : file.records) {
        if (r.type == emr_font) live_fonts.push_back(r.u32(8));
        if (r.type == emr_delete) std::erase(live_fonts, r.u32(8));
    }
    EXPECT_TRUE(live_fonts.empty());
    const std::vector<emf_record> aligns = file.of_type(emr_align);
    ASSERT_FALSE(aligns.empty());
    EXPECT_EQ(aligns.back().u32(8), kel_emf_text_align::baseline);
}

TEST_F(TextMetafile, Emf2svgGivesTheSameStringsBack) {
    if (!emf_render::have("emf2svg-conv")) GTEST_SKIP() << "emf2svg-conv missing";
    auto page = page_of({
        {title, {16, 270, 0}, 16},
        {"São Paulo — Ribeirão Preto", {16, 200, 0}, 14},
        {"Île-de-France\n1 234,5", {300, 120, 0}, 12, kel_anchor_baseline_right, 30},
    });
    const std::string emf = dir / "labels.emf", svg = dir / "labels.svg";
    ASSERT_TRUE(page->write_emf(emf));
    std::string out;
    ASSERT_EQ(emf_render::run("emf2svg-conv -i '" + emf + "' -o '" + svg + "'", &out), 0) << out;
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        std::error_code ignored;
        std::filesystem::copy_file(emf, std::filesystem::path(folder) / "labels.emf",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::string listing;
    ASSERT_EQ(emf_render::run("cat '" + svg + "'", &listing), 0);
    for (const char* expected : {title, "São Paulo — Ribeirão Preto", "Île-de-France", "1 234,5"})
        EXPECT_NE(listing.find("<![CDATA[" + std::string(expected) + "]]>"), std::string::npos) << expected << " in\n"
                                                                                                << listing;
}

TEST_F(TextMetafile, FittingKeepsTheSizeAtLeastOne) {
    // A box far smaller than the text at 2 pixels: a shrink by a step not
    // smaller than the size is skipped, so the size stays 2 instead of
    // going to 2 - 5 = -3.
    const std::string path = dir / "tiny.emf";
    kel_text_face face;
    ASSERT_TRUE(kel_find_text_face(nullptr, face));
    const kel_string text("Carte des communes");
    kel_text_line_box line;
    line.text = &text;
    line.bottom_left = {10, 10, 0};
    line.top_left = {10, 11, 0};
    line.top_right = {11, 11, 0};
    line.bottom_right = {11, 10, 0};
    kel_text_block block;
    block.lines = std::span(&line, 1);
    block.face = &face;
    block.size = 2;
    block.fit_width = 1;
    block.fit_height = 1;
    {
        kel_emf_writer w;
        ASSERT_TRUE(w.open(path));
        kel_emf_draw_text(w, 100, block);
        ASSERT_TRUE(w.close());
    }
    emf_file file;
    ASSERT_EQ(read_emf(path, file), "");
    const std::vector<emf_record> fonts = file.of_type(emr_font);
    ASSERT_FALSE(fonts.empty());
    for (const emf_record& f : fonts) EXPECT_GE(f.i32(12), 1);
    EXPECT_EQ(fonts.back().i32(12), 2);
    ASSERT_EQ(file.of_type(emr_text).size(), 1u);

    // Without any face nothing is written.
    block.face = nullptr;
    kel_emf_writer w;
    ASSERT_TRUE(w.open(dir / "none.emf"));
    const std::uint32_t before = w.record_count();
    kel_emf_draw_text(w, 100, block);
    EXPECT_EQ(w.record_count(), before);
    w.abandon();
}

TEST_F(TextMetafile, AnUnknownFamilyIsWrittenInTheDefaultFace) {
    auto known = page_of({{"Lyon", {20, 20, 0}, 20}}, 120, 60);
    auto unknown = page_of({{"Lyon", {20, 20, 0}, 20, 0, 0, nullptr, "family:No Such Family-face:medium"}}, 120, 60);
    const emf_file a = metafile_of(*known, "known.emf"), b = metafile_of(*unknown, "unknown.emf");
    ASSERT_EQ(b.of_type(emr_text).size(), 1u);
    EXPECT_TRUE(face_name(b.of_type(emr_font).back()) == u"arial") << "named as documents name the default";
    EXPECT_EQ(a.bytes, b.bytes);
}

}  // namespace
