// The partner database record as an independent writer makes it (the
// records of tests/fixtures/modules/input/partner, written once with
// Python's struct module by make_records.py), its limits, and the link's
// call over the transport.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "modules/input/partner/partner_link.h"
#include "tests/modules/input/input_support.h"

using namespace input_test;

namespace {

std::vector<unsigned char> record_file(const std::string& name) {
    const std::string bytes = read_file(fixture("partner/" + name));
    EXPECT_TRUE(ostrel_test::fixture_loaded(!bytes.empty(), name));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

bool reads(kel_4d_ipc& link, const std::vector<unsigned char>& r) {
    return link.read_record(r.data(), static_cast<std::uint32_t>(r.size()));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A record with a blob of that length (the bytes announced; `present` of
// them actually there).
std::vector<unsigned char> blob_record(std::uint32_t announced, std::uint32_t present) {
    std::vector<unsigned char> r;
    const std::string header = "kel_4d_ipc::V2";
    r.insert(r.end(), header.begin(), header.end());
    r.push_back(0);
    for (int i = 0; i < 6; ++i) r.push_back(0);
    put32(r, announced);
    r.resize(r.size() + present, 0x5a);
    r.push_back(0), r.push_back(0);  // type 0
    put32(r, 0);                     // no value
    put32(r, 0);                     // no name
    put32(r, 0);                     // status
    return r;
}

TEST(partner_record, reads_what_an_independent_writer_wrote) {
    kel_owned<kel_4d_ipc> link = kel_make<kel_4d_ipc>();
    ASSERT_TRUE(reads(*link, record_file("doubles.rec")));
    EXPECT_EQ(link->string_at(4), "indicators");
    EXPECT_EQ(link->string_at(6), "id");
    EXPECT_EQ(link->blob(), (std::vector<unsigned char>{'a', 0, 'c'}));
    ASSERT_EQ(link->value_count(), 2);
    EXPECT_EQ(link->value_type(), 2);
    EXPECT_EQ(link->real_at(1), 1.5);
    EXPECT_EQ(link->real_at(2), -2.25);
    EXPECT_EQ(link->name_at(2), "Café");
    // The bytes FF FF FF FF: -1.
    EXPECT_EQ(link->status(), -1);

    ASSERT_TRUE(reads(*link, record_file("integers.rec")));
    EXPECT_EQ(link->integer_at(2), -70000);
    ASSERT_TRUE(reads(*link, record_file("texts.rec")));
    EXPECT_EQ(link->text_at(1), "naïve");
    EXPECT_EQ(link->text_at(2), "----");

    // The status keeps its low 16 bits: 65,536 reads as 0.
    link->set_status(5);
    ASSERT_TRUE(reads(*link, record_file("status_65536.rec")));
    EXPECT_EQ(link->status(), 0);

    // Refused: another header, an unknown type with a value, a type beyond
    // 25; an unknown type without value is accepted.
    const struct {
        const char* file;
        bool accepted;
    } cases[] = {
        {"wrong_header.rec", false}, {"type3_one.rec", false}, {"type26_empty.rec", false}, {"type3_empty.rec", true}};
    for (const auto& c : cases) EXPECT_EQ(reads(*link, record_file(c.file)), c.accepted) << c.file;

    // What this link writes, the independent writer wrote byte for byte.
    kel_owned<kel_4d_ipc> writer = kel_make<kel_4d_ipc>();
    writer->set_string(4, "indicators");
    writer->set_string(5, "bir74");
    writer->set_string(6, "id");
    writer->set_blob({'a', 0, 'c'});
    const double a = 1.5, b = -2.25;
    kel_string n1("37009"), n2("Café");
    writer->add_value(2, &n1, &a);
    writer->add_value(2, &n2, &b);
    writer->set_status(-1);
    EXPECT_EQ(writer->write_record(), record_file("doubles.rec"));
}

TEST(partner_record, blob_length_limits) {
    kel_owned<kel_4d_ipc> link = kel_make<kel_4d_ipc>();
    EXPECT_TRUE(reads(*link, blob_record(10000000, 10000000)));
    EXPECT_EQ(link->blob().size(), 10000000u);
    EXPECT_FALSE(reads(*link, blob_record(10000001, 10000001)));
    EXPECT_TRUE(link->blob().empty());
    EXPECT_FALSE(reads(*link, blob_record(0xFFFFFFFFu, 0)));
    EXPECT_TRUE(reads(*link, blob_record(0, 0)));
    EXPECT_TRUE(link->blob().empty());
    EXPECT_EQ(link->link_name(), "kel_4d_ipc");
}

}  // namespace
