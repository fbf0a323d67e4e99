// The fields of the state record by name, for the simulator's set and dump and for tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/state.h"

namespace sg {

enum class FieldType { Int32, UInt32, Double };

struct FieldInfo {
    std::string_view name;
    FieldType type;
    size_t offset; // in bytes from the start of State
    int count;     // 1 for a plain field, the length for an array
    bool isArray;
    size_t size;  // bytes of the whole field
    size_t align; // its alignment in the record
};

// A member of State that the field table leaves out, and why.
struct UndumpedMember {
    std::string_view name;
    size_t offset, size, align;
    int count; // elements, as for a field
    std::string_view reason;
};

// The fields that dump prints and set reaches, in the record's order.
std::span<const FieldInfo> recordFields();
const FieldInfo* findField(std::string_view name);
// Everything else the record holds, so that the two lists together account for all of it.
std::span<const UndumpedMember> undumpedMembers();

// Element index of a field (0 for a plain one), as a double for doubles, or widened ints.
double readFieldAsDouble(const State& s, const FieldInfo& f, int index);
int64_t readFieldAsInt(const State& s, const FieldInfo& f, int index);
void writeFieldInt(State& s, const FieldInfo& f, int index, int64_t value);
void writeFieldDouble(State& s, const FieldInfo& f, int index, double value);

} // namespace sg
