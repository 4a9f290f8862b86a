/*
 * Builds movies through the writer's classes, writes them to bytes and decodes those with an
 * independent reader, so the checks rest on the file format and not on the writer's own view of
 * it. Most tests follow one path: create shapes, sprites or actions, add them to a movie, call
 * output, then index the result in a catalogue that also verifies the order of definitions.
 * Coordinates are given to the writer in units and read back in twips, 20 to a unit. The add calls
 * for characters return display items that the test has to delete, hence the smart pointers around
 * them. Further tests cover refused movies, script compiling and escaping, pixel conversion and
 * saving to disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/graphics/swf_writer.h"
#include "tests/base/graphics/swf_reader.h"

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

namespace {

// A refused movie is recorded as a failure without stopping the test; whatever bytes there are go
// back to the caller.
bytes output_of(const kel_swf_movie& movie) {
    bytes out;
    EXPECT_TRUE(movie.output(out));
    return out;
}

// A file that cannot be opened gives an empty vector.
bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every character of a movie by identifier, checking on the way that each
// is defined once and before anything refers to it.
struct catalogue {
    // Ordered by identifier, so the last entry has the highest one.
    std::map<std::uint16_t, swf_read::tag> defs;
    std::vector<swf_read::place> main_places;
    std::vector<std::vector<swf_read::assignment>> main_actions;
    int main_frames = 0;

    // Each definition accepted here begins with its identifier, low byte first.
    static std::uint16_t id_of(const swf_read::tag& t) {
        return static_cast<std::uint16_t>(t.body[0] | (t.body[1] << 8));
    }

    void require(std::uint16_t id) const {
        if (!defs.count(id)) throw swf_read::error("reference to an undefined character " + std::to_string(id));
    }

    // Decodes the body before the identifier is entered in the map. A character that refers to
    // itself, or to one defined later, therefore fails in require.
    void define(const swf_read::tag& t) {
        const std::uint16_t id = id_of(t);
        if (defs.count(id)) throw swf_read::error("character defined twice");
        switch (t.code) {
            case 32:
                for (const auto& f : swf_read::read_shape3(t).fills)
                    if (f.type != 0) require(f.bitmap_id);
                break;
            case 37: {
                const auto e = swf_read::read_edit_text(t);
                if (e.has_font) require(e.font_id);
                break;
            }
            case 39:
                for (const auto& inner : swf_read::read_sprite(t).tags) {
                    // A placement that names no character reads as 0 and fails too, unless a
                    // character 0 is defined.
                    if (inner.code == 26) require(swf_read::read_place2(inner).character);
                    // The result is dropped: decoding is done for the errors it throws on a
                    // malformed body.
                    if (inner.code == 12) swf_read::read_do_action(inner);
                    if (inner.code != 26 && inner.code != 12 && inner.code != 1 && inner.code != 0)
                        throw swf_read::error("definition inside a sprite");
                }
                break;
            case 36:
                swf_read::read_lossless2(t);
                break;
            case 48:
                swf_read::read_font2(t);
                break;
            default:
                throw swf_read::error("unexpected definition");
        }
        defs.emplace(id, t);
    }

    // Walks the tags in file order, which is what makes the check of definition before use work.
    // The background colour and the end tag are accepted without being stored.
    explicit catalogue(const swf_read::movie& m) {
        for (const auto& t : m.tags) {
            switch (t.code) {
                case 0:
                    break;
                case 1:
                    ++main_frames;
                    break;
                case 9:
                    break;
                case 12:
                    main_actions.push_back(swf_read::read_do_action(t));
                    break;
                case 26: {
                    auto p = swf_read::read_place2(t);
                    require(p.character);
                    main_places.push_back(p);
                    break;
                }
                default:
                    define(t);
            }
        }
    }
};

std::vector<swf_read::place> places_of(const swf_read::sprite& s) {
    std::vector<swf_read::place> v;
    for (const auto& t : s.tags)
        if (t.code == 26) v.push_back(swf_read::read_place2(t));
    return v;
}

}  // namespace

TEST(SwfWriter, HeaderOfAMovie) {
    kel_swf_movie movie;
    movie.set_dimension(400.5, 300);
    movie.set_rate(12.5);
    movie.set_background(10, 20, 30);
    const bytes out = output_of(movie);
    const auto m = swf_read::read_movie(out);
    EXPECT_EQ(m.signature, "FWS");
    EXPECT_EQ(m.version, 7);
    EXPECT_EQ(m.file_length, out.size());
    EXPECT_EQ(m.frame.xmin, 0);
    // 400.5 * 20 = 8010: half units survive because the frame is stored in twips.
    EXPECT_EQ(m.frame.xmax, 8010);
    EXPECT_EQ(m.frame.ymin, 0);
    EXPECT_EQ(m.frame.ymax, 6000);
    EXPECT_DOUBLE_EQ(m.rate, 12.5);
    // An empty movie still shows one frame.
    EXPECT_EQ(m.frame_count, 1);
    // Background, one shown frame and the end tag. Nothing else is written for a movie without
    // content.
    ASSERT_EQ(m.tags.size(), 3u);
    EXPECT_EQ(m.tags[0].code, 9);
    EXPECT_EQ(m.tags[0].body, (bytes{10, 20, 30}));
    EXPECT_EQ(m.tags[1].code, 1);
    EXPECT_EQ(m.tags[2].code, 0);

    // Frames: closed ones, plus the current one when it holds something.
    kel_swf_movie two;
    kel_swf_shape shape;
    // Closes a first, empty frame, so the shape lands in the second one.
    two.next_frame();
    std::unique_ptr<kel_swf_display_item> item(two.add(shape));
    EXPECT_EQ(swf_read::read_movie(output_of(two)).frame_count, 2);
    two.next_frame();
    // Closing the second frame does not add a third: the current frame is now empty and is not
    // counted.
    EXPECT_EQ(swf_read::read_movie(output_of(two)).frame_count, 2);
}

// A movie holding each kind of object the map drawing makes: an object
// sprite with a masked pattern, a filled and stroked shape, a bitmap, a
// text field in a device font and its frame script.
TEST(SwfWriter, EveryKindOfObjectReadsBack) {
    kel_swf_movie movie;
    movie.set_dimension(200, 100);
    // Owns the heap objects through their common base class. The movie does not own what is added
    // to it.
    std::vector<std::unique_ptr<kel_swf_object>> keep;
    // Takes ownership and returns the pointer with its own type, so creation and use fit in one
    // expression.
    auto hold = [&](auto* p) {
        keep.emplace_back(p);
        return p;
    };

    auto* object = hold(new kel_swf_sprite);
    // Mask: a square with a solid black right fill.
    auto* mask = hold(new kel_swf_sprite);
    auto* mask_shape = hold(new kel_swf_shape);
    auto* black = hold(mask_shape->add_solid_fill(0, 0, 0, 255));
    // Set before the move, so fill and starting point share a single style record, the first of
    // the five checked below.
    mask_shape->set_right_fill(black);
    mask_shape->move_pen_to(10, 10);
    mask_shape->draw_line_to(10, 60);
    mask_shape->draw_line_to(60, 60);
    mask_shape->draw_line_to(60, 10);
    mask_shape->draw_line_to(10, 10);
    hold(mask->add(*mask_shape));
    mask->next_frame();
    // Pattern: hatch lines and a dot with a curved outline.
    auto* pattern = hold(new kel_swf_sprite);
    auto* lines = hold(new kel_swf_shape);
    lines->set_line(2, 200, 0, 0, 255);
    lines->move_pen_to(0, 0);
    lines->draw_line_to(70, 70);
    lines->set_line(4, 0, 200, 0, 255);
    lines->move_pen_to(0, 70);
    lines->draw_curve_to(35, 0, 70, 70);
    auto* dot_fill = hold(lines->add_solid_fill(1, 2, 3, 128));
    lines->set_right_fill(dot_fill);
    // A line of width 0 is still a style of its own and becomes the third in the list.
    lines->set_line(0, 1, 2, 3, 255);
    lines->move_pen_to(30, 30);
    // The pen at (30, 30) is the centre of the circle, not a point on it.
    lines->draw_arc(5, 0, 360);
    hold(pattern->add(*lines));
    pattern->next_frame();
    kel_swf_display_item* mask_item = hold(object->add(*mask));
    kel_swf_display_item* pattern_item = hold(object->add(*pattern));
    mask_item->set_depth(1);
    // Items at depths up to 3 are clipped by this one. The pattern at depth 2 falls within that
    // range.
    mask_item->set_mask_level(3);
    pattern_item->set_depth(2);
    // Picture: 2 x 1 pixels stretched to 80 x 20.
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 0};
    auto* bitmap = hold(new kel_swf_bitmap(pixels, 2, 1));
    ASSERT_TRUE(bitmap->has_data());
    auto* picture = hold(kel_swf_shape::from_bitmap(*bitmap, kel_swf_fill_clipped_bitmap));
    auto* picture_item = hold(object->add(*picture));
    // The shape has the bitmap's size of 2 x 1, so the factors are 40 across and 20 down.
    picture_item->scale(80.0 / 2, 20.0 / 1);
    picture_item->move_to(5, 7.5);
    // Text in a device font.
    auto* line_sprite = hold(new kel_swf_sprite);
    auto* font = hold(new kel_swf_font("Arial"));
    auto* field = hold(new kel_swf_text_field);
    field->set_font(font);
    // Stored in twips and still exact: 10.4 * 20 = 208.
    field->set_height(10.4);
    field->set_bounds(80, 12);
    field->set_color(1, 2, 3, 255);
    field->add_utf8_string("Gr\xC3\xB6\xC3\x9F");
    // Added texts are joined; the field is read back as one string.
    field->add_utf8_string("e");
    hold(line_sprite->add(*field))->move_to(20, 30);
    line_sprite->next_frame();
    hold(object->add(*line_sprite));
    // Frame script.
    auto* script = hold(new kel_swf_action("kel_cent_x=35;kel_cent_y=-12.5;kel_id=\"A1\";"));
    ASSERT_TRUE(script->compiled());
    // The script is already held, and adding it yields no item.
    object->add(*script);
    object->next_frame();
    hold(movie.add(*object));

    const bytes out = output_of(movie);
    const auto m = swf_read::read_movie(out);
    EXPECT_EQ(m.file_length, out.size());
    const catalogue cat(m);
    EXPECT_EQ(cat.main_frames, 1);
    // Three shapes, four sprites, a bitmap, a text field and a font. Placements and scripts are
    // not characters and get no identifier.
    EXPECT_EQ(cat.defs.size(), 10u);
    std::multiset<int> kinds;
    for (const auto& [id, t] : cat.defs) kinds.insert(t.code);
    EXPECT_EQ(kinds.count(32), 3u);  // mask, pattern, picture shapes
    EXPECT_EQ(kinds.count(39), 4u);  // object, mask, pattern and text sprites
    EXPECT_EQ(kinds.count(36), 1u);
    EXPECT_EQ(kinds.count(37), 1u);
    EXPECT_EQ(kinds.count(48), 1u);
    // A length of 63 is the escape value of the short header, so bodies from 63 bytes need the
    // long form. Bitmaps are expected to use it at any size.
    for (const auto& [id, t] : cat.defs) EXPECT_EQ(t.long_header, t.code == 36 || t.body.size() >= 63) << t.code;

    // The object sprite: four placements, the script, one frame.
    ASSERT_EQ(cat.main_places.size(), 1u);
    EXPECT_EQ(cat.main_places[0].depth, 1);
    // An item that was neither moved nor scaled is written without a matrix.
    EXPECT_FALSE(cat.main_places[0].has_matrix);
    const auto obj = swf_read::read_sprite(cat.defs.at(cat.main_places[0].character));
    EXPECT_EQ(obj.frame_count, 1);
    const auto placed = places_of(obj);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].depth, 1);
    EXPECT_TRUE(placed[0].has_clip);
    EXPECT_EQ(placed[0].clip_depth, 3);
    EXPECT_EQ(placed[1].depth, 2);
    EXPECT_FALSE(placed[1].has_clip);
    // These two items were given no depth and take the next ones in order of addition.
    EXPECT_EQ(placed[2].depth, 3);
    EXPECT_EQ(placed[3].depth, 4);
    ASSERT_TRUE(placed[2].has_matrix);
    EXPECT_DOUBLE_EQ(placed[2].m.sx, 40.0);
    EXPECT_DOUBLE_EQ(placed[2].m.sy, 20.0);
    // 5 * 20 = 100 and 7.5 * 20 = 150. The translation is not multiplied by the item's scale.
    EXPECT_EQ(placed[2].m.tx, 100);
    EXPECT_EQ(placed[2].m.ty, 150);
    std::vector<int> codes;
    for (const auto& t : obj.tags) codes.push_back(t.code);
    // Placements, then the script, then the shown frame and the end tag. The script is therefore
    // tag 4.
    EXPECT_EQ(codes, (std::vector<int>{26, 26, 26, 26, 12, 1, 0}));
    const auto assignments = swf_read::read_do_action(obj.tags[4]);
    ASSERT_EQ(assignments.size(), 3u);
    EXPECT_EQ(assignments[0].name, "kel_cent_x");
    // Whole numbers that fit 32 bits are pushed as integers, and others, such as -12.5 below, as
    // doubles.
    EXPECT_EQ(assignments[0].value.kind, swf_read::action_value::integer);
    EXPECT_EQ(assignments[0].value.integer_value, 35);
    EXPECT_EQ(assignments[1].name, "kel_cent_y");
    EXPECT_EQ(assignments[1].value.kind, swf_read::action_value::number);
    EXPECT_DOUBLE_EQ(assignments[1].value.number_value, -12.5);
    EXPECT_EQ(assignments[2].name, "kel_id");
    EXPECT_EQ(assignments[2].value.text, "A1");

    // The mask shape.
    const auto mask_sprite = swf_read::read_sprite(cat.defs.at(placed[0].character));
    const auto mask_places = places_of(mask_sprite);
    ASSERT_EQ(mask_places.size(), 1u);
    const auto square = swf_read::read_shape3(cat.defs.at(mask_places[0].character));
    ASSERT_EQ(square.fills.size(), 1u);
    EXPECT_EQ(square.fills[0].type, 0);
    EXPECT_EQ(square.fills[0].color, (swf_read::rgba{0, 0, 0, 255}));
    EXPECT_TRUE(square.lines.empty());
    // One style record and four edges. Record 2 is the second edge, ending at (60, 60), which is
    // 1200 twips each way.
    ASSERT_EQ(square.records.size(), 5u);
    EXPECT_TRUE(square.records[0].move);
    EXPECT_TRUE(square.records[0].set_fill1);
    // Style indices count from 1, as 0 means no style.
    EXPECT_EQ(square.records[0].fill1, 1u);
    EXPECT_EQ(square.records[0].x, 200);
    EXPECT_EQ(square.records[0].y, 200);
    EXPECT_EQ(square.records[2].x, 1200);
    EXPECT_EQ(square.records[2].y, 1200);
    EXPECT_EQ(square.records[4].x, 200);
    EXPECT_EQ(square.records[4].y, 200);
    EXPECT_EQ(square.bounds.xmin, 200);
    EXPECT_EQ(square.bounds.xmax, 1200);

    // The pattern: two line styles, a curve, a filled circle.
    const auto pattern_sprite = swf_read::read_sprite(cat.defs.at(placed[1].character));
    const auto hatch = swf_read::read_shape3(cat.defs.at(places_of(pattern_sprite).at(0).character));
    ASSERT_EQ(hatch.lines.size(), 3u);
    EXPECT_EQ(hatch.lines[0].width, 40);
    EXPECT_EQ(hatch.lines[0].color, (swf_read::rgba{200, 0, 0, 255}));
    EXPECT_EQ(hatch.lines[1].width, 80);
    EXPECT_EQ(hatch.lines[2].width, 0);
    ASSERT_EQ(hatch.fills.size(), 1u);
    EXPECT_EQ(hatch.fills[0].color, (swf_read::rgba{1, 2, 3, 128}));
    ASSERT_GE(hatch.records.size(), 4u);
    EXPECT_EQ(hatch.records[0].line_style, 1u);
    EXPECT_EQ(hatch.records[1].kind, swf_read::shape_record::line);
    EXPECT_EQ(hatch.records[1].x, 1400);
    EXPECT_EQ(hatch.records[1].y, 1400);
    EXPECT_EQ(hatch.records[2].line_style, 2u);
    EXPECT_EQ(hatch.records[2].y, 1400);
    EXPECT_EQ(hatch.records[3].kind, swf_read::shape_record::curve);
    EXPECT_EQ(hatch.records[3].cx, 700);
    EXPECT_EQ(hatch.records[3].cy, 0);
    EXPECT_EQ(hatch.records[3].x, 1400);
    EXPECT_EQ(hatch.records[3].y, 1400);
    // Bounds reach half the widest line beyond the points.
    EXPECT_EQ(hatch.bounds.xmin, -40);
    EXPECT_EQ(hatch.bounds.ymax, 1440);

    // The picture: a rectangle of the bitmap's size filled with it.
    const auto pic = swf_read::read_shape3(cat.defs.at(placed[2].character));
    ASSERT_EQ(pic.fills.size(), 1u);
    EXPECT_EQ(pic.fills[0].type, 0x41);
    // One pixel covers 20 twips, that is one unit. The stretching to 80 x 20 is left to the item's
    // matrix.
    EXPECT_DOUBLE_EQ(pic.fills[0].bitmap_matrix.sx, 20.0);
    const auto bmp = swf_read::read_lossless2(cat.defs.at(pic.fills[0].bitmap_id));
    EXPECT_EQ(bmp.width, 2);
    EXPECT_EQ(bmp.height, 1);
    // The order is alpha, red, green, blue. The second pixel has alpha 0, so its blue of 255 is
    // multiplied down to 0.
    EXPECT_EQ(bmp.argb, (bytes{255, 255, 0, 0, 0, 0, 0, 0}));
    // The outline ends where it began, at x = 0.
    EXPECT_EQ(pic.records.back().x, 0);
    EXPECT_EQ(pic.bounds.xmax, 40);
    EXPECT_EQ(pic.bounds.ymax, 20);

    // The text line.
    const auto text_sprite = swf_read::read_sprite(cat.defs.at(placed[3].character));
    const auto text_place = places_of(text_sprite).at(0);
    // The position was set on the item inside the text sprite, so it shows in that sprite's
    // placement: 20 * 20 = 400 and 30 * 20 = 600.
    EXPECT_EQ(text_place.m.tx, 400);
    EXPECT_EQ(text_place.m.ty, 600);
    const auto text = swf_read::read_edit_text(cat.defs.at(text_place.character));
    EXPECT_EQ(text.text,
              "Gr\xC3\xB6\xC3\x9F"
              "e");
    EXPECT_TRUE(text.has_font);
    // The font carries no glyphs, so the field must not ask for embedded outlines.
    EXPECT_FALSE(text.use_outlines);
    EXPECT_TRUE(text.read_only);
    EXPECT_TRUE(text.no_select);
    EXPECT_EQ(text.font_height, 208);
    EXPECT_EQ(text.color, (swf_read::rgba{1, 2, 3, 255}));
    EXPECT_EQ(text.bounds.xmax, 1600);
    EXPECT_EQ(text.bounds.ymax, 240);
    const auto f = swf_read::read_font2(cat.defs.at(text.font_id));
    EXPECT_EQ(f.name, "Arial");
    EXPECT_EQ(f.glyphs, 0);
}

// Edges longer than a record can hold are split; the end points stay exact.
TEST(SwfWriter, LongEdgesAreSplitWithoutDrift) {
    struct edge_case {
        double x0, y0, x1, y1;
    } cases[] = {
        {0, 0, 10, 0},       // horizontal
        {0, 0, 0, -10},      // vertical
        {0, 0, 3276.75, 1},  // 65535 twips: one record
        {0, 0, 3276.8, 0},   // 65536 twips: two records
        {-20000, 5, 20000.05, -15000.3},
    };
    for (const auto& c : cases) {
        kel_swf_movie movie;
        kel_swf_shape shape;
        shape.set_line(1, 0, 0, 0);
        shape.move_pen_to(c.x0, c.y0);
        shape.draw_line_to(c.x1, c.y1);
        // The curve leads back to the start. Its kind also marks where the pieces of the line end
        // in the records.
        shape.draw_curve_to(c.x0, c.y1, c.x0, c.y0);
        std::unique_ptr<kel_swf_display_item> item(movie.add(shape));
        const catalogue cat(swf_read::read_movie(output_of(movie)));
        const auto s = swf_read::read_shape3(cat.defs.begin()->second);
        const auto& r = s.records;
        // Record 0 is the style and move, so the line pieces start at 1. After the loop i - 1 is
        // both their number and the index of the last one.
        std::size_t i = 1;
        for (; i < r.size() && r[i].kind == swf_read::shape_record::line; ++i) {
        }
        ASSERT_GE(i, 2u);
        // Each coordinate is rounded from its absolute value. Pieces rounded separately could add
        // up to a different point.
        EXPECT_EQ(r[i - 1].x, std::lround(c.x1 * 20));
        EXPECT_EQ(r[i - 1].y, std::lround(c.y1 * 20));
        EXPECT_EQ(r.back().kind, swf_read::shape_record::curve);
        EXPECT_EQ(r.back().x, std::lround(c.x0 * 20));
        EXPECT_EQ(r.back().y, std::lround(c.y0 * 20));
        const double length = std::hypot(c.x1 - c.x0, c.y1 - c.y0) * 20;
        // A lower limit on the pieces: a record spans at most 65535 twips on each axis, hence
        // 65535 * sqrt(2) along a diagonal. For the last case the length is about 854438 twips,
        // which gives at least 9.
        EXPECT_GE(static_cast<double>(i - 1), std::floor(length / 65535.0 / std::sqrt(2.0)));
    }
}

TEST(SwfWriter, ArcsRunClockwiseFromTheTopAroundThePen) {
    // Angle 0 is straight up, and y grows downwards, so the top of the circle is at (0, -10). In
    // these cases a curve covers 45 degrees: 360 gives 8 curves and 90 gives 2.
    struct arc_case {
        double start, end;
        double end_dx, end_dy;  // end point relative to the centre, radius 10
        std::size_t curves;
    } cases[] = {
        {0, 360, 0, -10, 8},
        {90, 180, 0, 10, 2},
        {270, 90, 10, 0, 4},  // an end below the start goes on past 360
        {0, 0, 0, -10, 0},
    };
    for (const auto& c : cases) {
        kel_swf_movie movie;
        kel_swf_shape shape;
        shape.move_pen_to(50, 50);
        shape.draw_arc(10, c.start, c.end);
        std::unique_ptr<kel_swf_display_item> item(movie.add(shape));
        const catalogue cat(swf_read::read_movie(output_of(movie)));
        const auto s = swf_read::read_shape3(cat.defs.begin()->second);
        std::size_t curves = 0;
        for (const auto& r : s.records) {
            if (r.kind != swf_read::shape_record::curve) continue;
            ++curves;
            // Centre 50 * 20 = 1000 and radius 10 * 20 = 200. End points are rounded to whole
            // twips, hence the tolerance of 1.
            EXPECT_NEAR(std::hypot(r.x - 1000, r.y - 1000), 200, 1.0);
        }
        EXPECT_EQ(curves, c.curves);
        // An arc without extent draws no curve, so there is no end point to compare.
        if (c.curves) {
            EXPECT_EQ(s.records.back().x, std::lround(1000 + c.end_dx * 20));
            EXPECT_EQ(s.records.back().y, std::lround(1000 + c.end_dy * 20));
        }
    }
}

// Identifiers are 16-bit: a movie needing more is refused, never written
// with repeated or wrapped identifiers.
TEST(SwfWriter, CharacterIdentifiersRunOutAsAFailure) {
    // With the three sprites the first count needs 65535 identifiers, which just fit, and the
    // second 65536, one too many.
    for (const std::uint32_t shapes : {65532u, 65533u}) {
        kel_swf_movie movie;
        std::vector<std::unique_ptr<kel_swf_object>> keep;
        std::vector<std::unique_ptr<kel_swf_sprite>> sprites;
        std::vector<std::unique_ptr<kel_swf_shape>> all(shapes);
        for (int s = 0; s < 3; ++s) sprites.push_back(std::make_unique<kel_swf_sprite>());
        for (std::uint32_t i = 0; i < shapes; ++i) {
            all[i] = std::make_unique<kel_swf_shape>();
            // Spreading the shapes over three sprites keeps depths near 21844 in each, so the
            // identifiers are what runs out and not the 16-bit depths.
            keep.emplace_back(sprites[i % 3]->add(*all[i]));
        }
        for (auto& s : sprites) keep.emplace_back(movie.add(*s));
        // Starts with a byte in it so that a refusal is seen to empty the buffer.
        bytes out{1};
        const bool ok = movie.output(out);
        if (shapes + 3 <= 65535) {
            ASSERT_TRUE(ok);
            const catalogue cat(swf_read::read_movie(out));
            EXPECT_EQ(cat.defs.size(), 65535u);
            // The map holds 65535 different identifiers with 65535 as the highest, so none was
            // repeated or wrapped around.
            EXPECT_EQ(cat.defs.rbegin()->first, 65535);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(out.empty());
        }
    }
}

// A timeline's tables grow by a factor, not by one entry per addition:
// adding n characters and actions moves them a logarithmic number of
// times, so filling a sprite costs time in proportion to its size.
TEST(SwfWriter, TimelinesGrowByAFactor) {
    kel_swf_timeline timeline;
    kel_swf_shape shape;
    kel_swf_action action;
    action.set_variable("a", 1.0);
    // Tracks one internal table. A changed capacity counts as one move of its contents.
    struct table {
        const char* name;
        std::function<std::size_t()> capacity;
        std::size_t last = 0;
        int moves = 0;
    } tables[] = {
        {"entries", [&] { return timeline.entries_.capacity(); }},
        {"placements", [&] { return timeline.placements_.capacity(); }},
        {"actions", [&] { return timeline.actions_.capacity(); }},
        {"action flags", [&] { return timeline.action_encodable_.capacity(); }},
    };
    constexpr int additions = 4096;
    for (int i = 0; i < additions; ++i) {
        std::unique_ptr<kel_swf_display_item> item(timeline.add_character(shape));
        ASSERT_TRUE(item);
        timeline.add_action(action);
        for (table& t : tables) {
            const std::size_t now = t.capacity();
            if (now != t.last) ++t.moves;
            t.last = now;
        }
    }
    ASSERT_FALSE(timeline.failed_);
    // Each round adds a character and an action, and both go into the entries.
    EXPECT_EQ(timeline.entries_.size(), 2u * additions);
    // Doubling from 1 to 8192 changes the capacity 14 times, so 20 leaves some room. Growing by
    // one entry at a time would need thousands of changes.
    for (const table& t : tables) EXPECT_LE(t.moves, 20) << t.name;
}

TEST(SwfWriter, UnwritableMoviesAreRefused) {
    {  // a depth beyond 16 bits
        kel_swf_movie movie;
        kel_swf_shape shape;
        std::unique_ptr<kel_swf_display_item> item(movie.add(shape));
        item->set_depth(65536);
        bytes out;
        EXPECT_FALSE(movie.output(out));
        // A refusal does not spoil the movie: with the depth back at the highest 16-bit value, the
        // same movie can be written.
        item->set_depth(65535);
        EXPECT_TRUE(movie.output(out));
        // The mask level is stored in 16 bits as well and is checked separately from the depth.
        item->set_mask_level(70000);
        EXPECT_FALSE(movie.output(out));
    }
    {  // a sprite holding itself
        kel_swf_movie movie;
        kel_swf_sprite a, b;
        // The loop runs through two sprites, a in b and b in a. Adding a to the movie makes it
        // part of the output, where following it without a check would never end.
        std::unique_ptr<kel_swf_display_item> i1(a.add(b)), i2(b.add(a)), i3(movie.add(a));
        bytes out;
        EXPECT_FALSE(movie.output(out));
    }
    {  // more frames than the header holds
        kel_swf_movie movie;
        // 65536 closed frames are one more than a 16-bit count can state.
        for (int i = 0; i < 65536; ++i) movie.next_frame();
        bytes out;
        EXPECT_FALSE(movie.output(out));
    }
    {  // a push longer than an action record
        kel_swf_movie movie;
        kel_swf_action action;
        // As pushed, the value takes a type byte, 65534 characters and a terminator: 65536 bytes,
        // one more than the record's 16-bit length allows.
        action.set_variable("v", std::string(65534, 'x'));
        EXPECT_FALSE(action.encodable());
        movie.add(action);
        bytes out;
        EXPECT_FALSE(movie.output(out));
    }
}

TEST(SwfAction, ScriptsCompileToPushesAndSettings) {
    // The expected value of one setting. The number field serves for both integers and doubles,
    // and the text for strings.
    struct value {
        swf_read::action_value::kind_t kind;
        std::string text;
        double number;
    };
    // The cases cover spaces, empty statements, exponents, both kinds of quote and the escapes.
    // 3000000000 is a whole number but too large for a signed 32-bit integer, so it must come back
    // as a double.
    struct script_case {
        const char* script;
        std::vector<std::pair<std::string, value>> expected;
    } cases[] = {
        {"", {}},
        {"a=1;", {{"a", {swf_read::action_value::integer, "", 1}}}},
        {" x = -0.25 ; y=1e+10;z=-7",
         {{"x", {swf_read::action_value::number, "", -0.25}},
          {"y", {swf_read::action_value::number, "", 1e10}},
          {"z", {swf_read::action_value::integer, "", -7}}}},
        {"kel_name=\"a\\\"b\\\\c\\n\\x01\\u00e9\";;",
         {{"kel_name", {swf_read::action_value::string, "a\"b\\c\n\x01\xC3\xA9", 0}}}},
        {"s='it\\'s';", {{"s", {swf_read::action_value::string, "it's", 0}}}},
        {"_v$2=3000000000;", {{"_v$2", {swf_read::action_value::number, "", 3e9}}}},
    };
    for (const auto& c : cases) {
        kel_swf_action action(c.script);
        ASSERT_TRUE(action.compiled()) << c.script;
        kel_swf_movie movie;
        movie.add(action);
        const catalogue cat(swf_read::read_movie(output_of(movie)));
        // Even the empty script produces an action tag, one without statements.
        ASSERT_EQ(cat.main_actions.size(), 1u);
        const auto& got = cat.main_actions[0];
        ASSERT_EQ(got.size(), c.expected.size()) << c.script;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].first);
            EXPECT_EQ(got[i].value.kind, c.expected[i].second.kind) << c.script;
            if (got[i].value.kind == swf_read::action_value::string)
                EXPECT_EQ(got[i].value.text, c.expected[i].second.text);
            else if (got[i].value.kind == swf_read::action_value::integer)
                EXPECT_EQ(got[i].value.integer_value, c.expected[i].second.number);
            else
                EXPECT_DOUBLE_EQ(got[i].value.number_value, c.expected[i].second.number);
        }
    }
    // Anything else is refused and leaves the action as it was.
    for (const char* bad :
         {"1=2;", "a 1;", "a=;", "a=\"open;", "a=b;", "a=1 b=2;", "a=\"\\x00\";", "a=\"\\xZZ\";", "a=nan;", "f();"}) {
        // Starts from a valid script so that a failed compile can be seen to keep the old records.
        // This matters for "a=1 b=2;", where the error comes after a readable setting.
        kel_swf_action action("a=1;");
        const auto before = action.records();
        EXPECT_FALSE(action.compile(bad)) << bad;
        EXPECT_EQ(action.records(), before) << bad;
        // The same text given to the constructor must be reported through compiled.
        EXPECT_FALSE(kel_swf_action(bad).compiled()) << bad;
    }
}

// Identifiers and names placed between quotes in a frame script are
// escaped, so that any text comes back as it was and cannot break or
// extend the script.
TEST(SwfAction, EscapedTextsReadBackExactly) {
    const std::string texts[] = {
        "plain",
        "say \"hi\"",
        "back\\slash\\",
        "semi;colon\";kel_id=\"forged",
        "line\nbreak\r\ttab",
        std::string("ctl\x01\x1f\x7f", 6),
        "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
        "it's",
        "",
    };
    for (const std::string& text : texts) {
        // Only the text goes through escape; the quotes around it belong to the script.
        const std::string script = "kel_cent_x=1;kel_name=\"" + kel_swf_action::escape(text) + "\";";
        kel_swf_action action(script);
        ASSERT_TRUE(action.compiled()) << script;
        kel_swf_movie movie;
        movie.add(action);
        const catalogue cat(swf_read::read_movie(output_of(movie)));
        const auto& got = cat.main_actions.at(0);
        // Exactly two settings: the text that closes the quote and sets kel_id would add a third
        // if its quotes were not escaped.
        ASSERT_EQ(got.size(), 2u) << script;
        EXPECT_EQ(got[1].name, "kel_name");
        EXPECT_EQ(got[1].value.text, text);
    }
    // A NUL cannot travel in an SWF string: it is dropped.
    EXPECT_EQ(kel_swf_action::escape(std::string("a\0b", 3)), "ab");
}

TEST(SwfBitmap, PixelsBecomePremultipliedArgb) {
    // Rows of 2 pixels with 4 bytes of padding each.
    const std::uint8_t pixels[] = {
        255, 128, 0, 128, 10, 20, 30, 255, 9, 9, 9, 9, 200, 100, 50, 0, 0, 0, 0, 1, 9, 9, 9, 9,
    };
    // The stride is 12: two pixels of 4 bytes plus 4 bytes of padding, filled with 9 here so that
    // a wrong stride would show in the result.
    kel_swf_bitmap bitmap(pixels, 2, 2, 12);
    ASSERT_TRUE(bitmap.has_data());
    kel_swf_movie movie;
    std::unique_ptr<kel_swf_shape> shape(kel_swf_shape::from_bitmap(bitmap));
    std::unique_ptr<kel_swf_display_item> item(movie.add(*shape));
    const catalogue cat(swf_read::read_movie(output_of(movie)));
    const swf_read::tag* bits = nullptr;
    for (const auto& [id, t] : cat.defs)
        if (t.code == 36) bits = &t;
    ASSERT_NE(bits, nullptr);
    const auto b = swf_read::read_lossless2(*bits);
    // Each colour is multiplied by alpha / 255. For the first pixel, 128 * 128 / 255 is 64.25 and
    // is stored as 64. Alpha comes first, though it is last in the input.
    EXPECT_EQ(b.argb, (bytes{128, 128, 64, 0, 255, 10, 20, 30, 0, 0, 0, 0, 1, 0, 0, 0}));

    // No data: no pixels, a size of 0 or beyond 16 bits, a short stride.
    EXPECT_FALSE(kel_swf_bitmap(nullptr, 1, 1).has_data());
    EXPECT_FALSE(kel_swf_bitmap(pixels, 0, 1).has_data());
    EXPECT_FALSE(kel_swf_bitmap(pixels, 1, 0).has_data());
    // A row of two pixels takes 8 bytes, so a stride of 7 would make rows overlap.
    EXPECT_FALSE(kel_swf_bitmap(pixels, 2, 1, 7).has_data());
    // Has room for the widest case, so that the width decides the result and not the data.
    std::vector<std::uint8_t> wide(std::size_t{4} * 65536);
    EXPECT_FALSE(kel_swf_bitmap(wide.data(), 65536, 1).has_data());
    EXPECT_TRUE(kel_swf_bitmap(wide.data(), 65535, 1).has_data());

    // A fill of a bitmap without data paints nothing and defines no bitmap.
    kel_swf_bitmap empty(nullptr, 0, 0);
    kel_swf_movie movie2;
    std::unique_ptr<kel_swf_shape> shape2(kel_swf_shape::from_bitmap(empty));
    std::unique_ptr<kel_swf_display_item> item2(movie2.add(*shape2));
    const catalogue cat2(swf_read::read_movie(output_of(movie2)));
    // The shape is the sole definition. Its fill turns into a solid colour with alpha 0, so the
    // style index used by the outline remains valid.
    ASSERT_EQ(cat2.defs.size(), 1u);
    const auto s = swf_read::read_shape3(cat2.defs.begin()->second);
    EXPECT_EQ(s.fills.at(0).type, 0);
    EXPECT_EQ(s.fills.at(0).color.a, 0);
}

TEST(SwfMovie, SaveReplacesTheFileThroughATemporaryOne) {
    // The process number keeps simultaneous runs apart, and the removal clears what an earlier run
    // with the same number left.
    const fs::path dir = fs::temp_directory_path() / ("swf_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "map.swf";
    {
        std::ofstream old(file, std::ios::binary);
        old << "previous content";
    }
    kel_swf_movie movie;
    movie.set_dimension(100, 50);
    kel_swf_shape shape;
    shape.set_line(1, 0, 0, 0);
    shape.draw_line_to(10, 10);
    std::unique_ptr<kel_swf_display_item> item(movie.add(shape));
    const long written = movie.save(file.c_str());
    const bytes expected = output_of(movie);
    EXPECT_EQ(written, static_cast<long>(expected.size()));
    EXPECT_EQ(read_file(file), expected);
    // One entry in the folder means that the temporary file is gone after a successful save.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A refused movie leaves the file as it was.
    item->set_depth(0);
    EXPECT_EQ(movie.save(file.c_str()), 0);
    EXPECT_EQ(read_file(file), expected);
    // So does a folder that does not exist, an empty or null path.
    item->set_depth(1);
    // From here on the movie is writable again, so the path alone causes the refusal.
    EXPECT_EQ(movie.save((dir / "missing" / "map.swf").c_str()), 0);
    EXPECT_EQ(movie.save(""), 0);
    EXPECT_EQ(movie.save(nullptr), 0);
    // The count is still 1: failed saves leave no temporary file and do not create the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// More than 254 styles take the extended count; indices grow their bits.
TEST(SwfWriter, ManyStylesUseTheExtendedCount) {
    kel_swf_movie movie;
    kel_swf_shape shape;
    std::vector<std::unique_ptr<kel_swf_fill>> fills;
    for (int i = 0; i < 300; ++i) {
        // The index is split over red and green to give 300 different colours: 299 is 1 * 256 +
        // 43, the pair checked below.
        fills.emplace_back(shape.add_solid_fill(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7));
        shape.set_right_fill(fills.back().get());
        shape.set_line(1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 9);
        shape.move_pen_to(i, 0);
        shape.draw_line_to(i, 10);
    }
    // The same width and colour as in the first round. The list of lines must stay at 300 instead
    // of growing to 301.
    shape.set_line(1, 0, 0, 9);  // the first line again reuses its style
    shape.draw_line_to(0, 0);
    std::unique_ptr<kel_swf_display_item> item(movie.add(shape));
    const catalogue cat(swf_read::read_movie(output_of(movie)));
    const auto s = swf_read::read_shape3(cat.defs.begin()->second);
    ASSERT_EQ(s.fills.size(), 300u);
    ASSERT_EQ(s.lines.size(), 300u);
    EXPECT_EQ(s.fills[299].color, (swf_read::rgba{43, 1, 7, 255}));
    EXPECT_EQ(s.lines[299].color, (swf_read::rgba{43, 1, 9, 255}));
    // The records end with style, edge, style, edge. The fourth from the end is the style change
    // of the last round, and the second from the end that of the reused line.
    const auto& last_style = s.records[s.records.size() - 4];
    EXPECT_EQ(last_style.fill1, 300u);
    EXPECT_EQ(last_style.line_style, 300u);
    EXPECT_EQ(s.records[s.records.size() - 2].line_style, 1u);
    // The pen stays where the last edge ended, so changing the line style needs no move.
    EXPECT_FALSE(s.records[s.records.size() - 2].move);
}

TEST(SwfWriter, DeviceFontNamesFitTheirField) {
    std::string long_name;
    for (int i = 0; i < 150; ++i) long_name += "\xC3\xA9";  // 300 bytes
    kel_swf_font font(long_name);
    // The length has to fit one byte, at most 255. That would cut a two-byte character in half, so
    // 127 whole characters remain, which is 254 bytes.
    EXPECT_EQ(font.name().size(), 254u);  // cut before a split character
    // The name ends at an embedded zero byte.
    EXPECT_EQ(kel_swf_font(std::string("Ari\0al", 6)).name(), "Ari");
    kel_swf_text_field field;
    field.set_font(&font);
    kel_swf_movie movie;
    std::unique_ptr<kel_swf_display_item> item(movie.add(field));
    const catalogue cat(swf_read::read_movie(output_of(movie)));
    for (const auto& [id, t] : cat.defs) {
        if (t.code == 48) {
            EXPECT_EQ(swf_read::read_font2(t).name, long_name.substr(0, 254));
        }
    }
}

// A character used in several places is defined once; coordinates far
// beyond the stage stay within their fields.
TEST(SwfWriter, SharedCharactersAreDefinedOnce) {
    kel_swf_movie movie;
    kel_swf_shape shape;
    shape.set_line(65535, 0, 0, 0);
    // These lie far outside the range of the format and are limited to 1073741823 twips (2^30 - 1)
    // either way. The span of 2147483646 between the two ends still fits a signed 32-bit number.
    shape.move_pen_to(-1e12, 1e12);
    shape.draw_line_to(1e12, -1e12);
    kel_swf_sprite a, b;
    std::unique_ptr<kel_swf_display_item> i1(a.add(shape)), i2(b.add(shape)), i3(movie.add(a)), i4(movie.add(b)),
        i5(movie.add(shape));
    const catalogue cat(swf_read::read_movie(output_of(movie)));
    // The shape and the two sprites, although the shape is placed three times.
    EXPECT_EQ(cat.defs.size(), 3u);
    ASSERT_EQ(cat.main_places.size(), 3u);
    EXPECT_EQ(cat.main_places[2].depth, 3);
    const auto s = swf_read::read_shape3(cat.defs.at(cat.main_places[2].character));
    // The bounds are limited as well: half the width of this very wide line does not push them
    // further out.
    EXPECT_EQ(s.bounds.xmin, -1073741823);
    EXPECT_EQ(s.bounds.ymax, 1073741823);
    // The edge is split into more than 32000 records, and their sum still has to hit the end point
    // exactly.
    EXPECT_EQ(s.records.back().x, 1073741823);
    EXPECT_EQ(s.records.back().y, -1073741823);
}
