// Checks every chart panel model must pass over its module's tree.
#pragma once

#include <gtest/gtest.h>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

namespace chart_models {

// A dashed stroke and a "caption_space" out of range in the tree: apply
// changes only the stroke's colour (the dash stays), and the spacing the
// load could not show stays the control's.
template <class Model>
void expect_dash_kept_and_space_left(kel_data_tree* tree) {
    kel_gstroke dashed;
    dashed.color = kel_color_pool_get_rgb(0, 0, 0);
    dashed.add_length(4);
    dashed.add_length(2);
    kel_data_tree* stroke = tree->find_child_named("stroke");
    ASSERT_TRUE(stroke && stroke->set_stroke(&dashed));
    ASSERT_TRUE(tree->set_child_boolean("has_stroke", true));
    ASSERT_TRUE(tree->set_child_integer("caption_space", 7));
    Model m;
    m.legend.space = 2;
    m.load(tree);
    EXPECT_EQ(m.legend.space, 2);
    const kel_color* red = kel_color_pool_get_rgb(255, 0, 0);
    m.stroke_colour = red;
    m.apply();
    const kel_gstroke* written = tq_read_stroke(tree, "stroke");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->color, red);
    EXPECT_TRUE(written->has_dash);
    EXPECT_EQ(written->length_at(2), 2.0f);
    EXPECT_EQ(tree->find_child_named("caption_space")->get_integer(), 2);
}

}  // namespace chart_models
