// The fields of the state record by name, for the simulator's set and dump and for tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/state.h"

namespace sg {

enum class FieldType { Int32, UInt32, Double };

// A run of values a field may hold: low to high, both included, and of those only low plus
// a whole number of steps when step is not 0. Between low and high an integer field holds
// the integers, a double any finite value. A single value is {v, v}.
struct ValueSpan {
    double low, high;
    double step = 0;
};

struct FieldInfo {
    std::string_view name;
    FieldType type;
    size_t offset; // in bytes from the start of State
    int count;     // 1 for a plain field, the length for an array
    bool isArray;
    size_t size;  // bytes of the whole field
    size_t align; // its alignment in the record
    // The values the game itself can give the field, every element of an array alike: a
    // value in one of these spans. Anything else (a recording's set, a record loaded from
    // disk) is refused.
    std::span<const ValueSpan> allowed;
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

// True when element index of field f may hold value: a value the game itself can give it.
// Otherwise why says which field, its range and the value, as in "gameState takes -2, -1,
// 1, 50 to 61, not 62" or "brickGrid[12] takes 0 to 7, not 40". The integer form takes a
// value before it is narrowed to the field's type, so 2^32 + 50 is no way to 50.
bool fieldValueAllowed(const FieldInfo& f, int index, double value, std::string& why);
bool fieldValueAllowed(const FieldInfo& f, int index, int64_t value, std::string& why);
// Every field of a whole record, as fieldValueAllowed; why tells the first one refused. The
// members the table leaves out are not looked at: any save text is one a save file can leave
// in the buffer, and the rectangles are rebuilt before they are read.
bool recordAllowed(const State& s, std::string& why);

} // namespace sg
