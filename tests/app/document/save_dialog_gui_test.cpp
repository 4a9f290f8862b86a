// Where a document or a sheet's text is saved: the extension is put on the
// typed name before anyone is asked about replacing a file, so an existing
// file of the final name is never overwritten unasked. A stand-in takes
// the place of the GTK chooser; the question is the toolkit's message
// dialog, answered through wxModalDialogHook.
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <string>
#include <vector>

#include "app/document/save_dialog.h"
#include "base/io/path.h"
#include "geometry/screen/file_tool.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string text_of(const wxString& s) { return std::string(s.ToUTF8().data()); }

// Answers dialogs in place of the user. When Enter returns something other than wxID_NONE,
// wxWidgets does not show the dialog and gives that value back from ShowModal, so the test never
// blocks. Replies are used front to back.
struct replies_hook : wxModalDialogHook {
    std::deque<int> replies;
    std::vector<std::string> questions;
    int Enter(wxDialog* dialog) override {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        // A dialog that is not a message box is cancelled and not noted, so questions counts
        // message boxes only.
        if (!message) return wxID_CANCEL;
        questions.push_back(text_of(message->GetMessage()));
        // With no reply left the answer is No, so an unplanned question never agrees to a
        // replacement, and it still shows in questions.
        if (replies.empty()) return wxID_NO;
        const int reply = replies.front();
        replies.pop_front();
        return reply;
    }
    void Exit(wxDialog*) override {}
};

TEST(save_dialog, the_extension_goes_on_before_the_replace_question) {
    struct row {
        const char* filter;
        const char* typed;
        std::vector<int> replies;
        const char* asked_about;  // the file the question names, "" for none
        const char* written;
        std::size_t selectors;
        const char* wildcard;
    };
    // In the second row "world" becomes world.tq, which exists; the reply No brings the chooser
    // back, "atlas" becomes atlas.tq, which is free, hence two selectors but one question. In the
    // third row the typed extension is replaced, not added to: world.doc gives world.tq.
    const std::vector<row> rows = {
        {tq_document_filter, "world", {wxID_YES}, "world.tq", "world.tq", 1, "Diagrams (*.tq)|*.tq"},
        {tq_document_filter, "world", {wxID_NO}, "world.tq", "atlas.tq", 2, "Diagrams (*.tq)|*.tq"},
        {tq_document_filter, "world.doc", {wxID_YES}, "world.tq", "world.tq", 1, "Diagrams (*.tq)|*.tq"},
        {tq_document_filter, "fresh", {}, "", "fresh.tq", 1, "Diagrams (*.tq)|*.tq"},
        {tq_sheet_text_filter, "table", {wxID_YES}, "table.txt", "table.txt", 1, "Text file (*.txt)|*.txt"},
        {tq_sheet_text_filter, "fresh", {}, "", "fresh.txt", 1, "Text file (*.txt)|*.txt"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.filter) + " " + r.typed);
        scratch_folder folder;
        folder.write("world.tq", "old document");
        folder.write("table.txt", "old table");
        std::vector<kel_file_request> shown;
        // The second name is reached only if the chooser is opened again after a refusal.
        std::deque<std::string> answers = {folder / r.typed, folder / "atlas"};
        kel_file_chooser previous = kel_set_file_chooser([&](const kel_file_request& request) {
            shown.push_back(request);
            kel_file_answer answer;
            // A default answer is a cancel, so a chooser asked too often ends the dialog instead
            // of repeating its last name.
            if (answers.empty()) return answer;
            answer = {true, wxString::FromUTF8(answers.front().c_str()), 0};
            answers.pop_front();
            return answer;
        });
        replies_hook hook;
        hook.replies.assign(r.replies.begin(), r.replies.end());
        hook.Register();
        kel_owned<kel_path> path = tq_ask_save_path(r.filter, "tqmain_savediag", nullptr);
        // Hook and chooser are taken out before the first ASSERT, which returns from the test on
        // failure; the chooser's lambda refers to locals of this pass.
        hook.Unregister();
        (void)kel_set_file_chooser(previous);

        ASSERT_TRUE(path);
        EXPECT_EQ(std::string(path->get_native_text()), folder / r.written);
        ASSERT_EQ(shown.size(), r.selectors);
        EXPECT_EQ(text_of(shown[0].wildcard), r.wildcard);
        EXPECT_EQ(text_of(shown[0].message), "Save the diagram");
        if (*r.asked_about) {
            ASSERT_EQ(hook.questions.size(), 1u);
            // The question must hold the full path with its final extension, not the name as
            // typed.
            EXPECT_NE(hook.questions[0].find(folder / r.asked_about), std::string::npos) << hook.questions[0];
        } else {
            EXPECT_TRUE(hook.questions.empty());
        }
        // Nothing is written by the question itself.
        EXPECT_EQ(read_bytes(folder / "world.tq"), "old document");
        EXPECT_EQ(read_bytes(folder / "table.txt"), "old table");
    }
}

TEST(save_dialog, cancelling_gives_no_path) {
    kel_file_chooser previous = kel_set_file_chooser([](const kel_file_request&) { return kel_file_answer{}; });
    EXPECT_FALSE(tq_ask_save_path(tq_document_filter, nullptr, nullptr));
    (void)kel_set_file_chooser(previous);
}

}  // namespace
