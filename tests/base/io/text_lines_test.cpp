// Result text files: CR LF after every line (but the last when asked),
// Windows-1252, and a target left as it was when the file cannot be
// written.
#include "base/io/text_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/io/path.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"

namespace text_lines_test {

std::string file_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(TextLines, CrLfAfterEveryLineInWindows1252AndNothingReplacedOnFailure) {
    const scratch_folder folder;
    const std::string file = folder.file("lines.txt");
    std::ofstream(file) << "earlier";
    kel_owned<kel_path> path = ostrel_test::native_path(file);
    ASSERT_TRUE(kel_write_crlf_lines(*path, {"6\t1.5", "7\tcaf\xc3\xa9", ""}));
    EXPECT_EQ(file_bytes(file), "6\t1.5\r\n7\tcaf\xe9\r\n\r\n");
    // A table whose last line ends the file without end of line.
    ASSERT_TRUE(kel_write_crlf_lines(*path, {"6\t1.5", "\t7"}, false));
    EXPECT_EQ(file_bytes(file), "6\t1.5\r\n\t7");
    ASSERT_TRUE(kel_write_crlf_lines(*path, {"6\t1.5", "7\tcaf\xc3\xa9", ""}));
    // A folder in the way of the name: nothing written.
    kel_owned<kel_path> inside = ostrel_test::native_path(file + "/x.txt");
    EXPECT_FALSE(kel_write_crlf_lines(*inside, {"a"}));
    EXPECT_EQ(file_bytes(file), "6\t1.5\r\n7\tcaf\xe9\r\n\r\n");
}

}  // namespace text_lines_test
