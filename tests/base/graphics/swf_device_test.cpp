/*
 * Checks that a drawing device owns what is recorded in it and saves its movie. Objects are
 * created with new and passed through record, which lists them by kind and hands the same pointer
 * back, so creation, recording and use chain in one expression. Display items returned by add are
 * recorded the same way, and resetting the device releases everything. Other tests force
 * allocation failures to check ownership, and read a compiled frame script back from the movie to
 * check the escaping of texts.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "base/graphics/swf_device.h"
#include "base/system/alloc.h"
#include "tests/base/graphics/swf_reader.h"

namespace fs = std::filesystem;

TEST(SwfDevice, StartsWithItsMovieAndEmptyTables) {
    kel_owned<kel_swf_dc> dc = kel_make<kel_swf_dc>();
    ASSERT_TRUE(dc);
    ASSERT_NE(dc->movie, nullptr);
    EXPECT_EQ(dc->movie_table.count(), 1u);
    // Table positions start at 1, so the movie made with the device is entry 1.
    EXPECT_EQ(dc->movie_table.get(1), dc->movie);
    EXPECT_EQ(dc->pattern_sprite, nullptr);
    EXPECT_EQ(dc->page_height, 0.0);
    for (const kel_table* t : {&dc->sprites, &dc->shapes, &dc->fills, &dc->actions, &dc->display_items, &dc->bitmaps,
                               &dc->text_fields, &dc->text_field_list, &dc->fonts})
        EXPECT_EQ(t->count(), 0u);
    // Without memory for the movie the device is not made.
    kel_alloc::fail_scope fail(1);
    EXPECT_EQ(kel_create<kel_swf_dc>(), nullptr);
}

// A page drawn the way the vector objects draw: every object recorded in
// the table of its kind, the device owning them until it is disposed of
// (the sanitizer reports anything left behind).
TEST(SwfDevice, OwnsWhatIsDrawnAndSavesTheMovie) {
    const fs::path file = fs::temp_directory_path() / ("swf_device_" + std::to_string(::getpid()) + ".swf");
    kel_owned<kel_swf_dc> dc = kel_make<kel_swf_dc>();
    ASSERT_TRUE(dc);
    dc->movie->set_dimension(300, 200);
    dc->page_height = 200;

    kel_swf_sprite* object = dc->record(new kel_swf_sprite);
    kel_swf_sprite* fill_sprite = dc->record(new kel_swf_sprite);
    kel_swf_shape* shape = dc->record(new kel_swf_shape);
    kel_swf_fill* fill = dc->record(shape->add_solid_fill(255, 0, 0));
    shape->set_right_fill(fill);
    // The page has y growing upwards and the movie has it growing downwards, so y is flipped: 200
    // - 10 = 190.
    shape->move_pen_to(10, dc->page_height - 10);
    shape->draw_line_to(50, dc->page_height - 10);
    shape->draw_line_to(50, dc->page_height - 50);
    shape->draw_line_to(10, dc->page_height - 10);
    // This fails both when add gives no item and when the item cannot be recorded.
    ASSERT_TRUE(dc->record(fill_sprite->add(*shape)));
    fill_sprite->next_frame();
    ASSERT_TRUE(dc->record(object->add(*fill_sprite)));

    // A pattern drawn into the current sprite.
    dc->pattern_sprite = dc->record(new kel_swf_sprite);
    kel_swf_shape* hatch = dc->record(new kel_swf_shape);
    hatch->set_line(1, 0, 0, 255);
    hatch->draw_line_to(40, 40);
    kel_swf_sprite* lines = dc->record(new kel_swf_sprite);
    ASSERT_TRUE(dc->record(lines->add(*hatch)));
    lines->next_frame();
    ASSERT_TRUE(dc->record(dc->pattern_sprite->add(*lines)));
    kel_swf_sprite* pattern = dc->pattern_sprite;
    // Clearing the pointer ends drawing into the pattern. The sprite stays owned by the sprites
    // table, so the local pointer remains usable.
    dc->pattern_sprite = nullptr;
    pattern->next_frame();
    ASSERT_TRUE(dc->record(object->add(*pattern)));

    const std::uint8_t pixel[] = {1, 2, 3, 255};
    kel_swf_bitmap* bitmap = dc->record(new kel_swf_bitmap(pixel, 1, 1));
    ASSERT_TRUE(dc->record(new kel_swf_bitmap(nullptr, 0, 0)));  // a picture that could not be read
    // Two objects are recorded here: first the shape made from the bitmap, then the item that
    // places it.
    ASSERT_TRUE(dc->record(object->add(*dc->record(kel_swf_shape::from_bitmap(*bitmap)))));

    kel_swf_font* font = dc->record(new kel_swf_font("Arial"));
    kel_swf_text_field* field = dc->record(new kel_swf_text_field);
    field->set_font(font);
    field->add_utf8_string("label");
    ASSERT_TRUE(dc->record(object->add(*field)));

    // The centre of the triangle drawn above: x is midway between 10 and 50, and y is 200 - 30 =
    // 170 after the flip.
    kel_swf_action* script = dc->record(new kel_swf_action("kel_cent_x=30;kel_cent_y=170;"));
    // Adding an action gives nothing to record, so it does not count among the display items
    // below.
    object->add(*script);
    object->next_frame();
    ASSERT_TRUE(dc->record(dc->movie->add(*object)));

    // The object, its fill sprite, the pattern and the pattern's lines.
    EXPECT_EQ(dc->sprites.count(), 4u);
    EXPECT_EQ(dc->shapes.count(), 3u);
    EXPECT_EQ(dc->fills.count(), 1u);
    // The bitmap without pixels is owned like the other one.
    EXPECT_EQ(dc->bitmaps.count(), 2u);
    EXPECT_EQ(dc->text_fields.count(), 1u);
    EXPECT_EQ(dc->text_field_list.get(1), field);
    EXPECT_EQ(dc->fonts.count(), 1u);
    EXPECT_EQ(dc->actions.count(), 1u);
    // One item for each add of a shape, sprite or text field: three while building the pattern
    // (hatch, lines, pattern), two for the fill, then picture, text field and the object in the
    // movie.
    EXPECT_EQ(dc->display_items.count(), 8u);

    const long written = dc->save(file.c_str());
    ASSERT_GT(written, 0);
    EXPECT_EQ(static_cast<std::uintmax_t>(written), fs::file_size(file));
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto m = swf_read::read_movie(data);
    // Sizes are stored in twips, 20 to a unit: 300 * 20 = 6000 and 200 * 20 = 4000.
    EXPECT_EQ(m.frame.xmax, 6000);
    EXPECT_EQ(m.frame.ymax, 4000);
    // The movie's own frame was never closed, but it counts because it holds the object.
    EXPECT_EQ(m.frame_count, 1);
    fs::remove(file);
    dc.reset();  // deletes the movie and every recorded object
}

TEST(SwfDevice, RecordingWithoutMemoryDeletesTheObject) {
    kel_owned<kel_swf_dc> dc = kel_make<kel_swf_dc>();
    ASSERT_TRUE(dc);
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(dc->record(new kel_swf_shape), nullptr);
        EXPECT_EQ(dc->record(new kel_swf_text_field), nullptr);
        // The cast picks the overload for sprites. A null object comes back as null.
        EXPECT_EQ(dc->record(static_cast<kel_swf_sprite*>(nullptr)), nullptr);
    }
    EXPECT_EQ(dc->shapes.count(), 0u);
    EXPECT_EQ(dc->text_fields.count(), 0u);
    // The second listing of a text field failing keeps it owned once.
    {
        kel_alloc::fail_scope fail(2);
        // A text field is listed in two tables. With the second allocation failing, the first
        // listing has already taken ownership, so the pointer stays valid and is returned.
        EXPECT_NE(dc->record(new kel_swf_text_field), nullptr);
    }
    EXPECT_EQ(dc->text_fields.count(), 1u);
    EXPECT_EQ(dc->text_field_list.count(), 0u);
}

// The frame script of an object is built as a string; identifiers and
// names go in escaped and come back exactly from the movie.
TEST(SwfDevice, ScriptTextsAreEscaped) {
    // The script ends inside an open quote. The escaped name goes there and the quote is closed
    // afterwards.
    kel_string script("kel_cent_x=1;kel_name=\"");
    kel_string name("a \"quoted\" \\ name;\nkel_id=\"x\"");
    ASSERT_TRUE(kel_swf_dc::append_script_text(script, name));
    script.append_text("\";", kel_charset_unicode);
    kel_string empty;
    EXPECT_TRUE(kel_swf_dc::append_script_text(script, empty));
    kel_swf_action action(script.get_utf8());
    ASSERT_TRUE(action.compiled());
    kel_swf_movie movie;
    movie.add(action);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(movie.output(out));
    const auto m = swf_read::read_movie(out);
    const auto assignments = swf_read::read_do_action(m.tags.at(0));
    // The name contains text that looks like another setting. A third assignment here would mean
    // that it broke out of its quotes.
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[1].name, "kel_name");
    EXPECT_EQ(assignments[1].value.text, "a \"quoted\" \\ name;\nkel_id=\"x\"");

    // A text in another charset is escaped from its characters.
    kel_string win_text;
    // Byte E9 in this charset is the letter U+00E9, which must come out as the UTF-8 bytes C3 A9
    // below.
    ASSERT_TRUE(win_text.set_text("caf\xE9 \"1\"", kel_charset_win));
    kel_string script2("v=\"");
    ASSERT_TRUE(kel_swf_dc::append_script_text(script2, win_text));
    script2.append_text("\"", kel_charset_unicode);
    EXPECT_STREQ(script2.get_utf8(), "v=\"caf\xC3\xA9 \\\"1\\\"\"");
}
