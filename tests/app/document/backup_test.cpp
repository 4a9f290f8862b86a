// The backup question before a document opens, and restoring a backup
// without ever losing both files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/document/backup.h"
#include "base/io/path.h"
#include "base/io/safe_write.h"
#include "base/text/error.h"
#include "tests/app/document/document_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// The two contents differ only in the extra x line of the backup, so comparing a file's bytes
// shows which of the two it holds after an answer.
constexpr const char* document_bytes = "0  diagram untyped_list \"\"\r\n1    version string \"5.6\"\r\n";
constexpr const char* backup_bytes =
    "0  diagram untyped_list \"\"\r\n1    version string \"5.6\"\r\n1    x string \"new\"\r\n";

// A copy that stops half way, as a full disk would.
bool failing_copy(kel_path* from, kel_path* to) {
    // Half of the bytes are written before the target is abandoned, so the caller meets a failure
    // after the copy has begun and not just a target that cannot be opened.
    kel_safe_file target;
    if (!target.open(to->get_native_text())) return false;
    const std::string bytes = read_bytes(from->get_native_text());
    (void)target.write(bytes.data(), bytes.size() / 2);
    target.abandon();
    return false;
}

// Each row runs in its own scratch folder with a fresh document and backup, so no answer sees the
// files an earlier one changed. The row then fixes the return value, the bytes of the document,
// whether the backup is still there and what the error report says.
TEST(document_backup, the_answer_decides_what_becomes_of_both_files) {
    enum class copy { works, fails };
    struct answer_case {
        const char* name;
        tq_backup_answer answer;
        copy how;
        bool opens;
        const char* document_after;
        bool backup_stays;
        bool says_so;
    };
    // A cancel and a failed copy end alike: the document does not open and both files keep their
    // bytes. They differ in the last column, since only the failed copy has something to report.
    const answer_case cases[] = {
        {"yes", tq_backup_answer::yes, copy::works, true, backup_bytes, false, false},
        {"no", tq_backup_answer::no, copy::works, true, document_bytes, true, false},
        {"cancel", tq_backup_answer::cancel, copy::works, false, document_bytes, true, false},
        {"yes, copy fails", tq_backup_answer::yes, copy::fails, false, document_bytes, true, true},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder folder;
        folder.write("world.tq", document_bytes);
        folder.write("world_backup.tq", backup_bytes);
        kel_owned<kel_path> document = native_path(folder / "world.tq");
        int asked = 0;
        kel_error error;
        // The replacer is passed in so that a failing copy can stand in for the real one; the
        // other tests leave this argument out and run with its default.
        const bool opens = tq_check_backup(
            document.get(),
            [&] {
                ++asked;
                return c.answer;
            },
            &error, c.how == copy::works ? tq_file_replacer(tq_replace_with_copy) : tq_file_replacer(failing_copy));
        // The count is one in the failing row too: a copy that fails does not bring the question
        // up again.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(read_bytes(folder / "world.tq"), c.document_after);
        EXPECT_EQ(std::filesystem::exists(folder / "world_backup.tq"), c.backup_stays);
        if (c.backup_stays) {
            EXPECT_EQ(read_bytes(folder / "world_backup.tq"), backup_bytes);
        }
        // No temporary file is left behind.
        EXPECT_EQ(folder.listing(), c.backup_stays ? "world.tq;world_backup.tq;" : "world.tq;");
        const std::string report = utf8_of(kel_owned<kel_string>(error.make_text_report(nullptr)).get());
        EXPECT_EQ(report.find("could not be restored") != std::string::npos, c.says_so) << report;
        if (c.says_so) {
            EXPECT_NE(report.find("world_backup.tq"), std::string::npos) << report;
        }
    }
}

// Three paths must open without a question: a document with no backup beside it, one whose backup
// name belongs to a folder, and a null path.
TEST(document_backup, no_question_without_a_path_or_a_backup) {
    scratch_folder folder;
    folder.write("world.tq", document_bytes);
    // A folder in the backup's place is no backup.
    std::filesystem::create_directory(folder / "atlas_backup.tq");
    int asked = 0;
    // The answer is cancel because the table above shows that cancel gives false: a question asked
    // by mistake would fail the return value as well as the count.
    auto ask = [&] {
        ++asked;
        return tq_backup_answer::cancel;
    };
    kel_error error;
    EXPECT_TRUE(tq_check_backup(native_path(folder / "world.tq").get(), ask, &error));
    EXPECT_TRUE(tq_check_backup(native_path(folder / "atlas.tq").get(), ask, &error));
    EXPECT_TRUE(tq_check_backup(nullptr, ask, &error));
    EXPECT_EQ(asked, 0);
}

// The backup lies beside the link, while the document's bytes lie in "real". The restore must
// therefore find the backup by the link's own path but write to the file the link points to.
TEST(document_backup, restoring_replaces_a_document_that_is_a_symbolic_link_through_it) {
    scratch_folder folder;
    folder.write("real/world.tq", document_bytes);
    folder.write("world_backup.tq", backup_bytes);
    std::filesystem::create_symlink(folder / "real/world.tq", folder / "world.tq");
    kel_error error;
    ASSERT_TRUE(tq_check_backup(
        native_path(folder / "world.tq").get(), [] { return tq_backup_answer::yes; }, &error));
    // Renaming a file onto the link's path would leave an ordinary file there and the old bytes in
    // "real"; this check and the next one rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "world.tq"));
    EXPECT_EQ(read_bytes(folder / "real/world.tq"), backup_bytes);
    EXPECT_FALSE(std::filesystem::exists(folder / "world_backup.tq"));
}

}  // namespace
