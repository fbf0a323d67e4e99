#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/record_fields.h"

namespace sg {
namespace {

// How many initialisers State's braces take: one per element of every member, arrays
// flattened (brace elision), a Rect counting one. Found by trying, so it sees members
// that no list names.
struct AnyValue {
    template <class T> operator T() const;
};

template <class T, size_t... I> constexpr bool takes(std::index_sequence<I...>) {
    return requires {
        T{(void(I), AnyValue{})...};
    };
}

template <class T, size_t low = 0, size_t high = 4096> constexpr size_t initialisersOf() {
    if constexpr (low == high) {
        return low;
    } else {
        constexpr size_t mid = (low + high + 1) / 2;
        if constexpr (takes<T>(std::make_index_sequence<mid>{}))
            return initialisersOf<T, mid, high>();
        else
            return initialisersOf<T, low, mid - 1>();
    }
}

static_assert(std::is_aggregate_v<State>, "the member count below relies on it");

struct Member {
    std::string name;
    size_t offset, size, align;
    int count;
};

std::vector<Member> everyListedMember() {
    std::vector<Member> all;
    for (const FieldInfo& f : recordFields())
        all.push_back({std::string(f.name), f.offset, f.size, f.align, f.count});
    for (const UndumpedMember& m : undumpedMembers())
        all.push_back({std::string(m.name), m.offset, m.size, m.align, m.count});
    std::sort(all.begin(), all.end(),
              [](const Member& a, const Member& b) { return a.offset < b.offset; });
    return all;
}

size_t alignUp(size_t n, size_t align) {
    return (n + align - 1) / align * align;
}

// A member added to State must go into the field table or into the list of members it
// leaves out; one in neither, or listed with the wrong size, fails here.
TEST(RecordFields, TheTableAndTheLeftOutMembersCoverTheWholeRecord) {
    size_t end = 0;
    std::string before = "the record's start";
    size_t initialisers = 0;
    for (const Member& m : everyListedMember()) {
        const size_t expected = alignUp(end, m.align);
        EXPECT_EQ(m.offset, expected)
            << (m.offset > expected ? "an unlisted member lies between " : "overlap between ")
            << before << " and " << m.name;
        end = m.offset + m.size;
        before = m.name;
        initialisers += static_cast<size_t>(m.count);
    }
    EXPECT_EQ(alignUp(end, alignof(State)), sizeof(State))
        << "an unlisted member follows " << before;
    // A small member in the padding before a double moves no offset; it still takes an
    // initialiser of its own.
    EXPECT_EQ(initialisers, initialisersOf<State>())
        << "the record holds a member that neither list names";
}

// dump prints the table in its order, which is the record's; set finds every field by
// its name and none of the members left out.
TEST(RecordFields, InTheRecordsOrderAndFoundByName) {
    const auto fields = recordFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(fields[i].offset, fields[i - 1].offset) << fields[i].name;
        }
        EXPECT_EQ(findField(fields[i].name), &fields[i]) << fields[i].name;
    }
    for (const UndumpedMember& m : undumpedMembers())
        EXPECT_EQ(findField(m.name), nullptr) << m.name;
}

} // namespace
} // namespace sg
