// A state file: a snapshot written whole, for quick saves and resume and the script's `state`
// line. The same bytes on every machine (every integer little-endian, written a byte at a
// time), so that the browser page and the desktop read each other's files.
//
// The layout, in order:
//   magic        8 bytes, "SGSTATE" and 0x1a
//   version      u32, stateFileVersion
//   layout       u64, stateRecordLayout(): the record's shape, so a record of another
//                shape is refused instead of read into the wrong fields
//   record       every field of the field table, each element a u32 (an integer field) or
//                the u64 bits of a double, in the table's order; then the members the table
//                leaves out, in 16-bit (the save text) or 32-bit (rectangles) units
//   seed         u32
//   flags        u8: 1 clearPending, 2 tapArrived, 4 a save file exists; no other bits
//   save         u32 length (at most saveFileLongestWrite, the longest save the game
//                writes; 0 without a file), then its bytes
//   frames       u64, the frames shown so far
//   clock        u32
//   picture      u32 length, then the back buffer's runs: each a LEB128 number v of at most
//                three bytes, (v >> 1) + 1 pixels, then one u16 pixel repeated (v odd) or
//                that many u16 pixels (v even); the runs cover the screen exactly
//   checksum     u64, FNV-1a of every byte before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "timeline/snapshot.h"

namespace sg {

constexpr uint32_t stateFileVersion = 1;
constexpr uint8_t stateFileMagic[8] = {'S', 'G', 'S', 'T', 'A', 'T', 'E', 0x1a};
// No state file this game writes comes near it (about 160 KB with a picture that no run
// shortens); a larger one is refused unread.
constexpr size_t stateFileSizeLimit = 256 * 1024;

// FNV-1a over the field table and the members it leaves out (names, types, offsets, counts,
// sizes), the record's size and the screen's and save file's sizes.
uint64_t stateRecordLayout();

// The state file of a snapshot, in out (its memory reused, the bytes replaced).
void encodeStateFile(const Snapshot& snapshot, std::vector<uint8_t>& out);
std::vector<uint8_t> encodeStateFile(const Snapshot& snapshot);

// Reads a state file into out. Everything is checked before out is touched: on refusal out
// is as it was and why says what is wrong, in a sentence for the player ("not a state file",
// "the state file is damaged (its checksum does not match)", "the state file holds a value
// the game never gives: gameState takes ...").
bool decodeStateFile(std::span<const uint8_t> bytes, Snapshot& out, std::string& why);

} // namespace sg
