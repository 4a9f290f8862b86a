// The partner database: the record of the link, and the base-map and data
// modules fetching from a fake partner host served in this process over
// the window-message channel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/partner/star_link.h"
#include "base/containers/hash_container.h"
#include "base/io/files.h"
#include "modules/input/partner/partner_link.h"
#include "tests/modules/input/input_support.h"

using namespace input_test;

namespace {

// Answers the partner requests with what the test sets up.
class fake_host : public kel_ipc {
public:
    using answer_fn = std::function<void(const std::string& method, const kel_4d_ipc& request, kel_4d_ipc& reply)>;

    fake_host() { kind_ = 2; }
    ~fake_host() override { clear(); }
    std::uint32_t get_dde_format() override { return 0; }
    const char* get_channel_name() override { return "Ostrel2Plugin4D"; }

    // Parses the request, notes it, lets the test's function fill a reply and hands the bytes
    // back. An unreadable request returns false before anything is noted or answered. The reply
    // buffer comes from malloc and is left to the caller.
    bool handle_request(const kel_string* name, std::uint32_t length, const void* data, std::uint32_t* reply_length,
                        void** reply_buffer) override {
        kel_owned<kel_4d_ipc> request = kel_make<kel_4d_ipc>();
        kel_owned<kel_4d_ipc> reply = kel_make<kel_4d_ipc>();
        if (!request->read_record(data, length)) return false;
        // Kept as written again from the parsed record, not as the raw bytes received.
        last_request = request->write_record();
        methods.push_back(utf8(name));
        // Without a function set, the reply goes out as the fresh record it was made as.
        if (answer) answer(methods.back(), *request, *reply);
        // raw_reply replaces only the bytes sent; the answer function has already run by then.
        const std::vector<unsigned char> bytes = raw_reply.empty() ? reply->write_record() : raw_reply;
        void* out = std::malloc(bytes.size());
        std::memcpy(out, bytes.data(), bytes.size());
        *reply_buffer = out;
        *reply_length = static_cast<std::uint32_t>(bytes.size());
        return true;
    }

    answer_fn answer;
    std::vector<std::string> methods;
    std::vector<unsigned char> last_request;
    std::vector<unsigned char> raw_reply;  // sent as it stands when set
};

class partner : public ::testing::Test {
protected:
    // The runtime directory is switched to a scratch folder before kel_ipc_init, so the channel
    // layer starts with it in place. The host is registered and started last, once the layer is
    // up.
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ASSERT_TRUE(kel_ipc_init());
        // temp_files() counts in this same folder, so the user folder has to be set before a
        // module runs.
        kel_owned<kel_path> user = native_path(user_folder.path());
        kel_set_user_folder(user.get());
        host = kel_make<fake_host>();
        host->register_incoming_message("4D_serves_Ostrel");
        ASSERT_TRUE(host->start());
    }
    // The host goes before the channel layer it was started on. A test may have reset it already;
    // resetting an empty holder does nothing.
    void TearDown() override {
        host.reset();
        kel_ipc_shutdown();
    }
    // Counts the names that begin with "mod_map_tmp": rfind with position 0 can match only at the
    // start, and each comparison adds 1 or 0.
    std::size_t temp_files() const {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(user_folder.path()))
            n += e.path().filename().string().rfind("mod_map_tmp", 0) == 0;
        return n;
    }

    // Members are destroyed in reverse order, so the folders outlast the host.
    scratch_folder runtime, user_folder, maps;
    kel_owned<fake_host> host;
};

TEST(partner_record, round_trips_and_refuses_damaged_records) {
    kel_owned<kel_4d_ipc> a = kel_make<kel_4d_ipc>();
    a->set_string(4, "tables");
    a->set_string(6, "clé");
    const double v1 = 1.5, v2 = -2;
    kel_string n1("A"), n2("B");
    a->add_value(2, &n1, &v1);
    a->add_value(2, &n2, &v2);
    kel_string text("x");
    a->add_value(5, &n1, &text);  // another type: ignored
    a->set_blob({1, 2, 3});
    a->set_status(-7);
    const std::vector<unsigned char> record = a->write_record();
    // Building a string from the pointer stops at the first NUL, so this also checks that the
    // header is closed by one.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "kel_4d_ipc::V2");
    kel_owned<kel_4d_ipc> b = kel_make<kel_4d_ipc>();
    ASSERT_TRUE(b->read_record(record.data(), static_cast<std::uint32_t>(record.size())));
    EXPECT_EQ(b->string_at(4), "tables");
    EXPECT_EQ(b->string_at(6), "clé");
    ASSERT_EQ(b->value_count(), 2);
    EXPECT_EQ(b->value_type(), 2);
    // Values count from 1, so index 2 is the second one added.
    EXPECT_EQ(b->name_at(2), "B");
    EXPECT_EQ(b->real_at(2), -2);
    EXPECT_EQ(b->blob(), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(b->status(), -7);
    // Every shorter record is refused and leaves no values behind.
    for (std::size_t cut = 0; cut < record.size(); ++cut)
        EXPECT_FALSE(b->read_record(record.data(), static_cast<std::uint32_t>(cut))) << cut;
    // b held two values from the good read above, so a count of 0 shows that a refused read clears
    // them.
    EXPECT_EQ(b->value_count(), 0);
    // A blob length beyond the limit is refused before anything is kept.
    std::vector<unsigned char> huge = record;
    // Header (15 bytes), three empty strings, "tables", one empty string
    // and "clé" in the mac charset (4 bytes with their NULs).
    const std::size_t blob_at = 15 + 3 + 7 + 1 + 4;
    // Offset 30 is the high byte of the blob length, stored high byte first: 00 00 00 03 becomes
    // 7F 00 00 03, which announces 2,130,706,435 bytes.
    huge[blob_at] = 0x7f;
    EXPECT_FALSE(b->read_record(huge.data(), static_cast<std::uint32_t>(huge.size())));
}

TEST_F(partner, a_database_map_is_fetched_read_and_its_file_removed) {
    const std::string map_file = write_nc_map(maps);
    ASSERT_FALSE(map_file.empty());
    // The key travels as the name of the request's single value and the table as string 4. A
    // request that differs in any of these gets status 3 and no blob.
    host->answer = [&](const std::string& method, const kel_4d_ipc& request, kel_4d_ipc& reply) {
        if (method != "get_blob" || request.value_count() != 1 || request.name_at(1) != "nc" ||
            request.string_at(4) != "maps") {
            reply.set_status(3);
            return;
        }
        const std::string bytes = read_file(map_file);
        reply.set_blob(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_map* map = make_module<tq_mod_map>(group.get());
    ASSERT_TRUE(map);
    // With in_database set, the map is found by table, key column, data column and key instead of
    // by a file path.
    map->in_database = true;
    map->table_name.reset(kel_create<kel_string>("maps"));
    map->key_name.reset(kel_create<kel_string>("name"));
    map->data_name.reset(kel_create<kel_string>("file"));
    map->key.reset(kel_create<kel_string>("nc"));
    map->run();
    ASSERT_TRUE(map->is_done()) << report_of(*map);
    EXPECT_EQ(map->surf_nb, 100);
    EXPECT_EQ(utf8(map->get_name()), "nc");
    // Checked after the success here and again after the refusal below, since neither may leave
    // the fetched file behind.
    EXPECT_EQ(temp_files(), 0u);

    // An unknown key: the partner's status.
    map->key.reset(kel_create<kel_string>("sc"));
    // The same module runs again: "sc" fails the host's test on the name, so the reply carries
    // status 3.
    map->run();
    EXPECT_TRUE(map->has_failed());
    EXPECT_NE(details_of(*map).find("Database Error : 3"), std::string::npos) << report_of(*map);
    EXPECT_EQ(temp_files(), 0u);

    // No partner at all.
    host.reset();
    // Nobody will answer, so the wait is cut to 300 ms to keep the test short.
    map->partner_timeout_ms = 300;
    map->run();
    EXPECT_TRUE(map->has_failed());
    EXPECT_NE(details_of(*map).find("Database unreachable"), std::string::npos) << report_of(*map);
    // Looks through all the messages, so the place of this one among them does not matter.
    bool named = false;
    for (const std::string& m : messages_of(*map))
        named = named || m.find("Cannot get the map from the database") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(partner, data_are_fetched_for_the_entities_and_the_first_item_wins) {
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    d.dat->table_name.reset(kel_create<kel_string>("indicators"));
    d.dat->key_name.reset(kel_create<kel_string>("id"));
    d.dat->data_name.reset(kel_create<kel_string>("bir74"));
    d.dat->link_to_partner(true);
    // Written by the host's function during the run: 100 means that the request carried one value
    // for each county.
    std::int32_t asked = 0;
    host->answer = [&](const std::string& method, const kel_4d_ipc& request, kel_4d_ipc& reply) {
        asked = request.value_count();
        if (method != "get_data") return;
        // Ashe is answered twice, 11 then 22, and must keep 11. Alleghany gets 5, and 37001, which
        // the reply leaves out, must show as missing.
        const double first = 11, second = 22, other = 5;
        kel_string ashe("37009"), alleghany("37005");
        reply.add_value(2, &ashe, &first);
        reply.add_value(2, &ashe, &second);
        reply.add_value(2, &alleghany, &other);
    };
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    EXPECT_EQ(asked, 100);
    auto got = d.numbers();
    EXPECT_EQ(got["37009"], "11");
    EXPECT_EQ(got["37005"], "5");
    EXPECT_EQ(got["37001"], "----");
    EXPECT_EQ(utf8(d.dat->get_name()), "bir74");

    // Texts for numbers: refused.
    host->answer = [](const std::string&, const kel_4d_ipc&, kel_4d_ipc& reply) {
        // Type 5 carries a text where type 2 above carried a double, and the module expects
        // numbers.
        kel_string id("37009"), text("many");
        reply.add_value(5, &id, &text);
    };
    EXPECT_FALSE(d.run());
    EXPECT_NE(details_of(*d.dat).find("The database returned data of an incompatible type"), std::string::npos);

    // A damaged answer is refused as an answer with a status.
    host->raw_reply = {'k', 'e', 'l'};
    // Three bytes are too short for the record header, so the reply cannot be read and the module
    // reports status -1000.
    EXPECT_FALSE(d.run());
    EXPECT_NE(details_of(*d.dat).find("Database Error : -1000"), std::string::npos) << report_of(*d.dat);
}

// Matrices: the answer's pair keys fill the pair table; an answer with no
// pair of the map fails instead of leaving an empty matrix.
TEST_F(partner, a_matrix_is_filled_or_the_compute_fails) {
    scratch_folder folder;
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    (void)list->append_object(square(0, 0, "A", ""));
    (void)list->append_object(square(1, 0, "B", ""));
    list->update_bounds();
    diagram d(write_vxf(list.get(), folder.file("m.vxf")));
    list->delete_all();
    d.dat->set_output_type(dg_data_type::numeric_matrix);
    d.dat->table_name.reset(kel_create<kel_string>("flows"));
    d.dat->key_name.reset(kel_create<kel_string>("pair"));
    d.dat->data_name.reset(kel_create<kel_string>("amount"));
    d.dat->link_to_partner(true);
    // The map holds only A and B, so "A>C" has no place in the table and two of the three pairs
    // remain. The host's function captures this list by reference, so assigning to it later
    // changes the next reply.
    std::vector<std::pair<std::string, double>> answer = {{"A>B", 3}, {"B>A", 4}, {"A>C", 9}};
    host->answer = [&](const std::string&, const kel_4d_ipc& request, kel_4d_ipc& reply) {
        // A matrix request lists no keys, unlike the request for plain data, which names the
        // entities.
        EXPECT_EQ(request.value_count(), 0);
        for (const auto& [key, v] : answer) {
            kel_string k(key.c_str());
            reply.add_value(2, &k, &v);
        }
    };
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    ASSERT_TRUE(d.dat->get_output_matrix());
    EXPECT_EQ(d.dat->get_output_matrix()->entry_count(), 2u);
    answer = {{"X>Y", 1}};
    // Neither X nor Y is on the map, so no pair is left and the run has to fail.
    EXPECT_FALSE(d.run());
    EXPECT_NE(details_of(*d.dat).find("Empty selection"), std::string::npos) << report_of(*d.dat);
}

// STAR's "is_present" sent the way the partner sends it; the reply data.
std::string star_is_present(const std::string& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The address starts zeroed and the copy stops one byte short of the array, so the path always
    // ends in a NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        // An empty string never equals the expected reply, so the caller simply does not count
        // this request.
        return {};
    }
    // The block is the method name, a NUL and the data: 10 + 1 + 1 = 12 bytes. The NUL is appended
    // as a character, since a literal would end at it.
    const std::string block = std::string("is_present") + '\0' + "x";
    std::string frame(4, '\0');
    // The length goes in front, low byte first: 12 becomes 0C 00 00 00.
    for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>(block.size() >> (8 * i));
    frame += block;
    (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::string got;
    char buffer[256];
    // Reads until the other end closes the connection or an error occurs, as a reply may come in
    // several pieces.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // Drops the four bytes in front of the reply's data; a reply with nothing after them gives an
    // empty string.
    return got.size() > 4 ? got.substr(4) : std::string();
}

// A data module fetching from the partner database on a worker while the
// interface thread serves STAR: the fetch waits on its own socket, every
// request is answered on the interface thread, and both succeed.
TEST_F(partner, a_fetch_on_a_worker_while_star_requests_are_served) {
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    d.dat->table_name.reset(kel_create<kel_string>("indicators"));
    d.dat->key_name.reset(kel_create<kel_string>("id"));
    d.dat->data_name.reset(kel_create<kel_string>("bir74"));
    d.dat->link_to_partner(true);
    // The thread running the test plays the interface thread: the loop below dispatches the
    // pending requests on it.
    const std::thread::id interface_thread = std::this_thread::get_id();
    bool served_elsewhere = false;
    host->answer = [&](const std::string&, const kel_4d_ipc&, kel_4d_ipc& reply) {
        // Once true it stays true, so a single call on another thread is enough to fail the check
        // at the end.
        served_elsewhere = served_elsewhere || std::this_thread::get_id() != interface_thread;
        const double v = 11;
        kel_string ashe("37009");
        reply.add_value(2, &ashe, &v);
    };
    struct present_observer : kel_struct_ipc_observer {
        void handle_request(const kel_string*, kel_ipc* link) override {
            ++served;
            if (std::this_thread::get_id() != thread) elsewhere = true;
            // The cast holds because this observer is set on the STAR link alone.
            static_cast<kel_star_ipc*>(link)->set_reply("ok");
        }
        std::thread::id thread;
        int served = 0;
        bool elsewhere = false;
    } observer;
    // Set before start(), because each request is compared with it.
    observer.thread = interface_thread;
    kel_owned<kel_star_ipc> star = kel_make<kel_star_ipc>();
    star->set_observer(&observer);
    star->set_server_names(tq_star_service, tq_star_topic);
    ASSERT_TRUE(star->start());

    constexpr int fetches = 5, requests = 20;
    // Atomic because the two threads raise them while this one reads finished in its loop.
    std::atomic<int> fetched{0}, answered{0}, finished{0};
    // Only this thread uses the diagram until the join. Raising finished comes last, so a count of
    // 2 means that no fetch or request still waits for an answer.
    std::thread worker([&] {
        for (int i = 0; i < fetches; ++i)
            if (d.run()) ++fetched;
        ++finished;
    });
    // Taken before the thread starts, so that the thread needs only the string and not the link.
    const std::string socket_path = star->socket_path();
    std::thread partner([&] {
        for (int i = 0; i < requests; ++i)
            if (star_is_present(socket_path) == std::string("is_present") + '\0' + "ok" + '\0') ++answered;
        ++finished;
    });
    // The deadline ends the loop if a fetch or a request never completes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Joining at once would leave the requests unanswered, since this thread has to dispatch them.
    // It sleeps only when nothing was pending.
    while (finished < 2 && std::chrono::steady_clock::now() < end)
        if (kel_ipc_dispatch_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.join();
    partner.join();
    // Read after both joins, when no other thread touches the module or the counters.
    EXPECT_EQ(fetched.load(), fetches) << report_of(*d.dat);
    EXPECT_EQ(answered.load(), requests);
    EXPECT_EQ(observer.served, requests);
    EXPECT_FALSE(observer.elsewhere);
    EXPECT_FALSE(served_elsewhere);
}

}  // namespace
