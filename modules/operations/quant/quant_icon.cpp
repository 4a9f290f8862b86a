// The quantization module's picture on its diagram icon: a histogram of
// values cut into three classes of a blue ramp, the class limits dashed.

#include "modules/operations/quant/mod_quant.h"

namespace {

const char* const quant_icon[] = {
    "24 24 6 1",
    ". c None",
    "# c #303030",
    "| c #C03030",
    "a c #C8D8FF",
    "b c #6F8FEF",
    "c c #1F3FBF",
    "........................",
    "........................",
    ".#......|.....|.........",
    ".#........bb............",
    ".#......|.bb..|.........",
    ".#........bbbb..........",
    ".#......bbbbbb|.........",
    ".#......bbbbbb..........",
    ".#......bbbbbb|.........",
    ".#......bbbbbbcc........",
    ".#....aabbbbbbcc........",
    ".#....aabbbbbbcc........",
    ".#....aabbbbbbcc........",
    ".#....aabbbbbbcccc......",
    ".#..aaaabbbbbbcccc......",
    ".#..aaaabbbbbbcccc......",
    ".#..aaaabbbbbbcccccc....",
    ".#aaaaaabbbbbbcccccc....",
    ".#aaaaaabbbbbbcccccccc..",
    ".#aaaaaabbbbbbcccccccc..",
    ".#aaaaaabbbbbbcccccccc..",
    ".######################.",
    "........................",
    "........................",
};

}  // namespace

const char* const* tq_mod_quant::icon_picture() { return quant_icon; }
