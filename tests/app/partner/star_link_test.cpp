// The STAR link as a partner sees it on the socket: commands, replies and
// error codes; the validity of "specific_data" trees; what serving a
// request does with the documents, and that nothing stays pending.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/partner/star_link.h"
#include "app/partner/star_requests.h"
#include "base/io/path.h"
#include "base/system/ipc.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "tests/support/scratch_folder.h"

namespace {

// The partner: one exchange per connection, frames as the transport
// carries them (4-byte length, least significant byte first, then
// "command NUL data"); the reply's data.
std::string partner_exchange(const std::string& path, const std::string& command, const std::string& data) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed first, so copying at most one byte less than the array's size leaves the path
    // terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        // The texts in angle brackets are not replies of the link; they make a failed exchange
        // show up in the test's comparison.
        return "<no connection>";
    }
    // The length covers the command, the NUL and the data, but not its own four bytes. For
    // "is_present" with "x" it is 10 + 1 + 1 = 12, sent as the bytes 12, 0, 0, 0.
    const std::string block = command + std::string(1, '\0') + data;
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>(block.size() >> (8 * i));
    frame += block;
    (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::string got;
    char buffer[4096];
    // Reads until the other side closes the connection or an error occurs, so a reply arriving in
    // several pieces is still gathered whole.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (got.size() < 4) return "<no reply>";
    const std::string reply = got.substr(4);
    const auto nul = reply.find('\0');
    // Only the first NUL separates the command from the data. A NUL that ends the data is kept,
    // which is why the expected replies have one appended.
    return nul == std::string::npos ? "<bad frame>" : reply.substr(nul + 1);
}

// Documents the test controls.
struct fake_documents : tq_star_documents {
    bool is_document_open(const kel_path* path) override {
        kel_path copy;
        // Compares full native paths. With open_one empty, no real document counts as open.
        return copy.assign(path) && open_one == copy.get_native_text();
    }
    bool open_document(kel_path* path, std::string* report) override {
        // Noted before the outcome is decided, so a test can tell an opening that failed from one
        // that was never tried.
        opened = path->get_native_text();
        // Samples the link during the opening, the only moment when the request should be both
        // flagged as pending and available as a tree.
        pending_while_opening = link && link->open_pending() && link->open_request();
        if (!opens) return false;
        *report = "<html><body></body></html>";
        return true;
    }
    // Not owned; SetUp fills it once the link has started, and while it is null the pending check
    // gives false.
    kel_star_ipc* link = nullptr;
    std::string open_one, opened;
    bool opens = true;
    bool pending_while_opening = false;
};

// Serves the link's requests through the documents, as the controller does.
struct serving_observer : kel_struct_ipc_observer {
    void handle_request(const kel_string* name, kel_ipc* link) override {
        // A request from another kind of link is ignored.
        auto* star = dynamic_cast<kel_star_ipc*>(link);
        if (star) tq_serve_star_request(name->to_utf8(), *star, documents);
    }
    fake_documents documents;
};

class StarLink : public testing::Test {
protected:
    void SetUp() override {
        // The XDG rules require the runtime directory to be accessible to its owner alone.
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        // Comes after the variable is set and before the link is made, so that the transport works
        // in the scratch directory.
        ASSERT_TRUE(kel_ipc_init());
        link = kel_make<kel_star_ipc>();
        // The observer and the names are in place before start, so no request can arrive with
        // nobody to serve it.
        link->set_observer(&observer);
        link->set_server_names(tq_star_service, tq_star_topic);
        ASSERT_TRUE(link->start());
        observer.documents.link = link.get();
        socket = link->socket_path();
    }
    void TearDown() override {
        // The link goes first, while the transport it uses is still up.
        link.reset();
        kel_ipc_shutdown();
    }
    // One exchange, served on this thread while the partner waits.
    std::string ask(const std::string& command, const std::string& data) {
        std::string reply;
        // Atomic because the partner's thread sets it while this thread polls it. The reply itself
        // is read only after the join.
        std::atomic<bool> done{false};
        std::thread partner([&] {
            reply = partner_exchange(socket, command, data);
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The partner blocks until it is answered, so requests must be dispatched here meanwhile.
        // The thread sleeps for a millisecond only when nothing was waiting.
        while (!done && std::chrono::steady_clock::now() < end)
            if (kel_ipc_dispatch_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        partner.join();
        return reply;
    }
    // A request naming the document in the folder.
    std::string request(const std::string& folder, const std::string& document) const {
        // Holds the least that passes validation: one source, one category with a key field and a
        // field, and one layer with a map. The map need not exist, since the fake documents never
        // read it.
        return "<open_diag version=\"1\" folder_path=\"" + folder + "\" diag_name=\"" + document +
               "\"><odbc_source name=\"src\"/><category table_name=\"T1\"><keyfield name=\"id\"/>"
               "<field name=\"POP\"/></category><layer module_name=\"L1\"><map path=\"a.vxf\"/></layer>"
               "</open_diag>";
    }

    scratch_folder runtime, documents;
    // Declared before the link, so it is destroyed after it.
    serving_observer observer;
    kel_owned<kel_star_ipc> link;
    std::string socket;
};

// Built with an explicit count, since the literal "\0" would convert to an empty string. "ok" +
// nul is therefore three bytes long.
const std::string nul(1, '\0');

TEST_F(StarLink, CommandsAndErrorReplies) {
    EXPECT_EQ(ask("is_present", "x"), "ok" + nul);
    // Over the socket this command is answered as unknown, even though read_record can parse it,
    // as the end of this test shows.
    EXPECT_EQ(ask("close_diag", "C:/maps/a.tq\n"), "ERR1000 : Error in DDE communication : unknown function" + nul);
    EXPECT_EQ(ask("anything", "x"), "ERR1000 : Error in DDE communication : unknown function" + nul);
    // Unreadable XML: refused by the link with its own error.
    EXPECT_EQ(ask("open_diag", "<open_diag version=\"1\"><layer></open_diag>"), "ERR2001 : invalid XML" + nul);
    EXPECT_FALSE(link->open_pending());

    // The codes' texts; a code outside the table stops after " : ".
    const struct {
        std::int16_t code;
        const char* reply;
    } codes[] = {{1234, "ERR1234 : "},
                 {3000, "ERR3000 : One of the opened documents is not saved"},
                 {4000, "ERR4000 : One of the opened documents is not saved"},
                 {2003, "ERR2003 : The specified document is already opened"}};
    for (const auto& c : codes) {
        // Sets the reply with no exchange, so the expected text has no closing NUL; that byte
        // appears only in replies read from the socket.
        link->set_error(c.code);
        EXPECT_EQ(link->reply(), c.reply);
    }

    // close_diag is read into the close path, or the close-all flag.
    const std::string line = "C:/maps/a.tq";
    ASSERT_TRUE(link->read_record("close_diag", line.data(), static_cast<std::uint32_t>(line.size())));
    ASSERT_TRUE(link->close_path());
    // The path was given with "/", and its Windows text has "\" throughout.
    EXPECT_STREQ(link->close_path()->get_windows_text(), "C:\\maps\\a.tq");
    EXPECT_FALSE(link->close_all());
    // An empty line asks to close everything. It must also drop the path left by the previous
    // record, so that the two forms are never both set.
    ASSERT_TRUE(link->read_record("close_diag", "\n", 1));
    EXPECT_TRUE(link->close_all());
    EXPECT_EQ(link->close_path(), nullptr);
}

TEST_F(StarLink, OpenRequestsAndTheirCodes) {
    const std::string folder = documents.path();
    const std::string file = documents.file("study.tq");
    // The file has to exist, or the request would end with code 2000 before the documents are
    // asked to open it.
    std::ofstream(file) << "0 diagram untyped_list \"\"\n";

    // Missing document: 2000, nothing opened.
    EXPECT_EQ(ask("open_diag", request(folder, "absent.tq")),
              "ERR2000 : Unable to find or to open the specified diagram" + nul);
    EXPECT_TRUE(observer.documents.opened.empty());

    // Opened: the diagram's report, the request pending while it opened.
    EXPECT_EQ(ask("open_diag", request(folder, "study.tq")), "<html><body></body></html>" + nul);
    // The folder and the name were sent as separate attributes; they must be joined into exactly
    // this native path.
    EXPECT_EQ(observer.documents.opened, file);
    EXPECT_TRUE(observer.documents.pending_while_opening);
    EXPECT_FALSE(link->open_pending());
    EXPECT_EQ(link->open_request(), nullptr);

    // A folder written with "\" names the same folder.
    std::string backslashed = folder;
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    // Cleared before each new exchange, so that a path left from the previous opening cannot
    // satisfy the check.
    observer.documents.opened.clear();
    EXPECT_EQ(ask("open_diag", request(backslashed, "study.tq")), "<html><body></body></html>" + nul);
    EXPECT_EQ(observer.documents.opened, file);

    // Already open: 2003, not opened again.
    observer.documents.open_one = file;
    observer.documents.opened.clear();
    EXPECT_EQ(ask("open_diag", request(folder, "study.tq")),
              "ERR2003 : The specified document is already opened" + nul);
    EXPECT_TRUE(observer.documents.opened.empty());

    // Failing to open: 2000, never the previous reply.
    observer.documents.open_one.clear();
    observer.documents.opens = false;
    EXPECT_EQ(ask("open_diag", request(folder, "study.tq")),
              "ERR2000 : Unable to find or to open the specified diagram" + nul);

    // An invalid tree: 2002, and the refused request is not left pending
    // for the next document the user opens.
    EXPECT_EQ(ask("open_diag", "<open_diag version=\"1\"/>"),
              "ERR2002 : Informations on STAR datas are not correct" + nul);
    // The fake documents still refuse to open here, so the code 2002 above, and not 2000, shows
    // that validation comes before the opening.
    EXPECT_FALSE(link->open_pending());
    EXPECT_EQ(link->open_request(), nullptr);
}

// The committed partner stand-in (scripts/star_peer.py), when python3 is
// there: the same exchange from an independent client.
TEST_F(StarLink, ThePythonPeerGetsItsAnswers) {
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
    // The script is found relative to the fixtures folder, two levels up.
    const std::string peer = std::string(OSTREL_FIXTURES) + "/../../scripts/star_peer.py";
    auto run = [&](const std::string& arguments) {
        std::string out;
        std::atomic<bool> done{false};
        std::thread partner([&] {
            // The variable is passed on the command line so that the peer looks for the socket in
            // the same scratch directory; the quotes allow spaces in the paths.
            const std::string command = "XDG_RUNTIME_DIR='" + runtime.path() + "' python3 '" + peer + "' " + arguments;
            // Reading the pipe blocks until the script ends, and the script waits for its answer,
            // so this runs on its own thread while the loop below serves the link.
            if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
                char buffer[512];
                for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
                ::pclose(pipe);
            }
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < end)
            if (kel_ipc_dispatch_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        partner.join();
        return out;
    };
    // The script prints a line, so its output ends with a newline where the raw exchange has a
    // NUL.
    EXPECT_EQ(run("is_present"), "ok\n");
    EXPECT_EQ(run("close_diag"), "ERR1000 : Error in DDE communication : unknown function\n");
}

// Validity is not checked here: any well-formed XML gives a tree. Parse errors are collected and
// dropped, and the caller tests for a null tree.
kel_owned<kel_data_tree> tree_of(const std::string& xml) {
    kel_owned<kel_error> errors = kel_make<kel_error>();
    return kel_owned<kel_data_tree>(
        kel_data_tree_read_xml_memory(xml.data(), static_cast<std::uint32_t>(xml.size()), errors.get()));
}

TEST(StarRequest, ValidityOfSpecificData) {
    // Leaves the root element open; each case adds its own children and the closing tag.
    const std::string head = "<open_diag version=\"1\" folder_path=\"/p\" diag_name=\"d.tq\">";
    const std::string source = "<odbc_source name=\"s\"/>";
    const std::string category = "<category table_name=\"T\"><keyfield name=\"k\"/><field name=\"f\"/></category>";
    const std::string layer = "<layer module_name=\"L\"><map path=\"m.vxf\"/></layer>";
    // Each invalid case departs from the complete one in a single point, so a failure names the
    // rule that broke. The second valid case shows that unknown elements and references are
    // tolerated, both in a layer and beside it.
    const struct {
        const char* what;
        std::string xml;
        bool valid;
    } cases[] = {
        {"complete", head + source + category + layer + "</open_diag>", true},
        {"with data, refs and other elements",
         head + source + category +
             "<layer module_name=\"L\"><category_ref table_name=\"T\"/><map path=\"m\"/><data path=\"d\"/>"
             "<note/></layer><extra/></open_diag>",
         true},
        {"two sources", head + source + source + category + layer + "</open_diag>", false},
        {"no source", head + category + layer + "</open_diag>", false},
        {"layer without map", head + source + category + "<layer module_name=\"L\"/></open_diag>", false},
        {"two data",
         head + source + category +
             "<layer module_name=\"L\"><map path=\"m\"/><data path=\"a\"/><data path=\"b\"/></layer></open_diag>",
         false},
        {"two maps",
         head + source + category + "<layer module_name=\"L\"><map path=\"m\"/><map path=\"n\"/></layer></open_diag>",
         false},
        {"category without field",
         head + source + "<category table_name=\"T\"><keyfield name=\"k\"/></category>" + layer + "</open_diag>",
         false},
        {"keyfield without name",
         head + source + "<category table_name=\"T\"><keyfield/><field name=\"f\"/></category>" + layer +
             "</open_diag>",
         false},
        {"layer without name", head + source + category + "<layer><map path=\"m\"/></layer></open_diag>", false},
        {"no diag_name", "<open_diag version=\"1\" folder_path=\"/p\">" + source + category + layer + "</open_diag>",
         false},
        {"no layer", head + source + category + "</open_diag>", false},
    };
    for (const auto& c : cases) {
        kel_owned<kel_data_tree> tree = tree_of(c.xml);
        // Tells XML that failed to parse apart from a tree that was judged invalid; otherwise a
        // typing slip in a case could pass as a correct refusal.
        ASSERT_TRUE(tree) << c.what;
        EXPECT_EQ(tq_validate_specific_data(tree.get()), c.valid) << c.what;
    }
    EXPECT_FALSE(tq_validate_specific_data(nullptr));
}

TEST(StarRequest, LayerPathsResolveAgainstTheRequestFolder) {
    // The folder itself is written with "\" and is read as /star/projects, the base of the
    // relative results below.
    kel_string folder_text("\\star\\projects");
    kel_owned<kel_path> folder = tq_star_path(&folder_text);
    ASSERT_TRUE(folder);
    // A relative path is appended to the folder after its separators are converted. With
    // "../shared/world.vxf" the ".." removes "projects", which gives /star/shared/world.vxf, while
    // an absolute path stays as it is.
    const struct {
        const char* layer;
        const char* resolved;
    } cases[] = {{"maps\\world.vxf", "/star/projects/maps/world.vxf"},
                 {"maps/world.vxf", "/star/projects/maps/world.vxf"},
                 {"../shared/world.vxf", "/star/shared/world.vxf"},
                 {"/data/world.vxf", "/data/world.vxf"}};
    for (const auto& c : cases) {
        kel_string text(c.layer);
        kel_owned<kel_path> p = tq_star_layer_path(&text, folder.get());
        ASSERT_TRUE(p) << c.layer;
        EXPECT_STREQ(p->get_native_text(), c.resolved) << c.layer;
    }
}

}  // namespace
