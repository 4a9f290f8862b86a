// The byte form of a dragged row and the check that mends the trusted
// payload: a drop is taken only when its size is L + 1 + the pointer size,
// its first NUL at L, and its address this list's (compared, never
// followed).
#include "widgets/lists/listdrop_payload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int list_a, list_b;

}  // namespace

TEST(ListdropPayload, TextNulAndAddressInMachineOrder) {
    const auto bytes = kel_listdrop_payload("Paris", &list_a);
    ASSERT_EQ(bytes.size(), 5 + 1 + sizeof(void*));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Paris");
    EXPECT_EQ(bytes[5], 0);
    const void* address = nullptr;
    std::memcpy(&address, bytes.data() + 6, sizeof address);
    EXPECT_EQ(address, &list_a);
    // A text holding a NUL is cut before it, so the payload stays well
    // formed.
    EXPECT_EQ(kel_listdrop_payload(std::string_view("ab\0cd", 5), &list_a), kel_listdrop_payload("ab", &list_a));
    EXPECT_TRUE(kel_listdrop_payload_is_from(kel_listdrop_payload("", &list_a), &list_a));
}

TEST(ListdropPayload, OnlyAWellFormedPayloadOfTheListIsTaken) {
    const auto good = kel_listdrop_payload("three", &list_a);
    auto without = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.end() - n); };
    auto with_byte = [&](std::size_t at, std::uint8_t b) {
        auto v = good;
        v[at] = b;
        return v;
    };
    auto longer = good;
    longer.push_back(0);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const void* list;
        bool taken;
    } cases[] = {
        {"its own", good, &list_a, true},
        {"another list's", kel_listdrop_payload("three", &list_b), &list_a, false},
        {"null list", good, nullptr, false},
        {"one byte short", without(1), &list_a, false},
        {"address missing", without(sizeof(void*)), &list_a, false},
        {"one byte long", longer, &list_a, false},
        {"no NUL at all", with_byte(5, 'x'), &list_a, false},
        {"NUL moved into the text", with_byte(2, 0), &list_a, false},
        {"empty", {}, &list_a, false},
        {"only a NUL", {0}, &list_a, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kel_listdrop_payload_is_from(c.bytes, c.list), c.taken);
    }
}
