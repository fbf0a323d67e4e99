// State files are outside input: every snapshot reads back exactly, and every kind of bad
// file is refused with its reason, the snapshot it was read into left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/save_file.h"
#include "sim/simulator.h"
#include "support/save_store_fake.h"
#include "text/text.h"
#include "timeline/frame_hash.h"
#include "timeline/state_file.h"

namespace sg {
namespace {

// A snapshot of a simulator after the script's lines.
std::unique_ptr<Snapshot> snapshotAfter(const std::string& script, bool saveFile = true) {
    // The store and the simulator are local to this call; only the snapshot, filled by
    // takeSnapshot, outlives it. With saveFile false no text is set, so the game starts with the
    // store as MemorySaveStore leaves it.
    MemorySaveStore file;
    if (saveFile) file.setText(u"54 3");
    SimulatorOptions options;
    options.seed = 9;
    options.saveStore = &file;
    Simulator sim(options);
    std::istringstream in(script);
    std::ostringstream out, err;
    // run reads the whole script; a nonzero result fails the test and prints what the simulator
    // wrote to err.
    EXPECT_EQ(sim.run(in, out, err), 0) << err.str();
    auto s = std::make_unique<Snapshot>();
    takeSnapshot(sim.game(), sim.saveStore().content(), sim.framesRun(), 1234567, *s);
    return s;
}

// memcmp compares every byte of the struct, padding included, so a round trip must give back the
// exact bytes and not just equal field values.
bool same(const Snapshot& a, const Snapshot& b) {
    return std::memcmp(&a, &b, sizeof(Snapshot)) == 0;
}

TEST(StateFile, EverySnapshotReadsBackExactly) {
    const char* scripts[] = {
        "",                                       // nothing run yet
        "frame 2\n",                              // the title
        "bot start hard\nframe 900\n",            // play, the picture busy
        "frame 2\ntap 120 231\nframe\ntap 5 5\n", // options, a tap waiting
        // The ending, from stage 10's play.
        "savefile 60 0\nframe 2\ntap 120 231\nframe\ntap 120 190\nframe 40\n"
        "set gameState 61\nframe 100\nclock 7\n",
        "bot start normal\nframe 600\nset ballDirX -0.5\nset ballDirY -0.8\n"
        "set lastFrameTick 4294967295\n",
    };
    for (const char* script : scripts) {
        for (bool saveFile : {true, false}) {
            const auto s = snapshotAfter(script, saveFile);
            const std::vector<uint8_t> bytes = encodeStateFile(*s);
            auto back = std::make_unique<Snapshot>();
            std::string why;
            // Both the save-file and no-save-file variant of each script must decode; on failure
            // why carries the decoder's reason.
            ASSERT_TRUE(decodeStateFile(bytes, *back, why)) << script << ": " << why;
            EXPECT_TRUE(same(*s, *back)) << script;
            // Encoding the decoded snapshot must give the same bytes again, so decoding loses
            // nothing that the encoding records.
            EXPECT_EQ(encodeStateFile(*back), bytes) << script;
        }
    }
    // A picture that no run shortens still fits the limit.
    auto noisy = snapshotAfter("frame 2\n");
    // Neighbouring pixels differ by 40503 modulo 65536, never zero, so no two adjacent pixels are
    // equal and no run can cover more than one.
    for (size_t i = 0; i < std::size(noisy->backBuffer); ++i)
        noisy->backBuffer[i] = static_cast<uint16_t>(i * 40503u);
    // The save file at its longest write too, so both variable-length parts of the file are at
    // their largest together.
    noisy->saveSize = saveFileLongestWrite;
    std::memset(noisy->save, '7', saveFileLongestWrite);
    const std::vector<uint8_t> bytes = encodeStateFile(*noisy);
    EXPECT_LE(bytes.size(), stateFileSizeLimit);
    auto back = std::make_unique<Snapshot>();
    std::string why;
    ASSERT_TRUE(decodeStateFile(bytes, *back, why)) << why;
    EXPECT_TRUE(same(*noisy, *back));
}

// Where the parts of a file lie, for making bad ones.
constexpr size_t recordAt = 20;
// The end of the record: start at recordAt (20) and add each record field's size, then each
// undumped member's size, so the offsets follow the tables.
const size_t afterRecord = [] {
    size_t at = recordAt;
    for (const FieldInfo& f : recordFields()) at += f.size;
    for (const UndumpedMember& m : undumpedMembers()) at += m.size;
    return at;
}();
// The flags byte lies 4 bytes past the record and the save file's length comes right after it.
const size_t flagsAt = afterRecord + 4, saveLengthAt = flagsAt + 1;

// Little-endian: byte i gets bits 8i to 8i+7, so 5000 (0x1388) becomes 0x88, 0x13, 0, 0.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> 8 * i);
}

// The checksum made right again, as a hand who edits a file would.
std::vector<uint8_t> resealed(std::vector<uint8_t> b) {
    // The checksum covers every byte but the last 8 and is stored little-endian in those 8. An
    // edited file then passes that check and reaches the one under test; b must hold at least 8
    // bytes.
    const uint64_t sum = fnv1a(b.data(), b.size() - 8);
    for (int i = 0; i < 8; ++i) b[b.size() - 8 + i] = static_cast<uint8_t>(sum >> 8 * i);
    return b;
}

// The file with its picture (the length and the runs) replaced, resealed.
std::vector<uint8_t> withPicture(const std::vector<uint8_t>& b, uint32_t length,
                                 const std::vector<uint8_t>& runs) {
    // Only the two low bytes of the save length are read; the picture's length then lies past
    // those 4 bytes, the save bytes and 12 more.
    const size_t saveSize = b[saveLengthAt] | b[saveLengthAt + 1] << 8;
    const size_t lengthAt = saveLengthAt + 4 + saveSize + 8 + 4;
    // Keeps everything before the picture's length, writes the new length, appends the runs, then
    // 8 zero bytes for resealed to fill with the checksum.
    std::vector<uint8_t> out(b.begin(), b.begin() + static_cast<ptrdiff_t>(lengthAt));
    out.resize(lengthAt + 4);
    putU32(out, lengthAt, length);
    out.insert(out.end(), runs.begin(), runs.end());
    out.resize(out.size() + 8);
    return resealed(out);
}

TEST(StateFile, EveryBadFileIsRefusedWithItsReasonAndNothingChanges) {
    // The boot frame: a black picture, so the file is small and its parts easy to reach.
    const std::vector<uint8_t> good = encodeStateFile(*snapshotAfter("frame\n"));
    // The cases below edit bytes up to a few past the save length, so the good file must reach
    // that far.
    ASSERT_GT(good.size(), saveLengthAt + 8);
    auto edited = [&good](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    const size_t gameStateAt = recordAt; // the table's first field
    // The offset of a named field is recordAt plus the sizes of the fields before it; an unknown
    // name gives 0.
    auto fieldAt = [](std::string_view name) {
        size_t at = recordAt;
        for (const FieldInfo& f : recordFields()) {
            if (f.name == name) return at;
            at += f.size;
        }
        return size_t{0};
    };
    const size_t ballDirXAt = fieldAt("ballDirX");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // Each reason is matched as a prefix (see the substr below), so reasons cut off such as "not
    // even the" or "not " match whatever follows.
    const std::vector<Case> cases = {
        {"empty", {}, "not a state file"},
        {"another magic", edited([](auto& b) { b[7] = 0x1b; }), "not a state file"},
        {"a picture file", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, "not a state file"},
        {"the magic alone", std::vector<uint8_t>(good.begin(), good.begin() + 8),
         "the state file is cut short (8 bytes)"},
        {"another version", edited([](auto& b) { b[8] = 2; }),
         "a state file of version 2; this game reads version 1"},
        {"another layout", edited([](auto& b) { b[12] ^= 1; }),
         "a state file of another record layout (another build of the game wrote it)"},
        {"the header alone", std::vector<uint8_t>(good.begin(), good.begin() + 100),
         "the state file is cut short (100 bytes, not even the"},
        {"torn", std::vector<uint8_t>(good.begin(), good.end() - 3),
         "the state file is damaged (its checksum does not match)"},
        {"a byte changed", edited([](auto& b) { b[recordAt + 40] ^= 4; }),
         "the state file is damaged (its checksum does not match)"},
        {"too large", edited([](auto& b) { b.resize(stateFileSizeLimit + 1); }),
         "not a state file: it has 262145 bytes, more than any state file (262144)"},
        {"bytes after the picture", resealed(edited([](auto& b) {
             // Three bytes go in just before the checksum, and resealing keeps the checksum right,
             // so only the length check can refuse the file.
             b.insert(b.end() - 8, {1, 2, 3});
         })),
         "the state file has 3 bytes more than its picture and checksum"},
        {"unknown flags", resealed(edited([&](auto& b) { b[flagsAt] |= 8; })),
         "the state file's flags hold bits this game does not know"},
        {"a save file too long", resealed(edited([&](auto& b) { putU32(b, saveLengthAt, 5000); })),
         "the state file's save file has 5000 bytes, more than a save file may hold (4096)"},
        {"a save file longer than the game writes",
         resealed(edited([&](auto& b) { putU32(b, saveLengthAt, 49); })),
         "the state file's save file has 49 bytes, more than the game ever writes (48)"},
        {"a save file cut", resealed(edited([&](auto& b) { putU32(b, saveLengthAt, 40); })),
         "the state file is cut short (in its save file)"},
        {"the bytes of no save file", resealed(edited([&](auto& b) { b[flagsAt] &= ~4; })),
         "the state file holds the bytes of a save file that does not exist"},
        {"a state code the game never has",
         resealed(edited([&](auto& b) { putU32(b, gameStateAt, 62); })),
         "the state file holds a value the game never gives: gameState takes -2, -1, 1, 50 to "
         "61, not 62"},
        {"a direction that is not a number",
         resealed(edited([&](auto& b) { std::memset(&b[ballDirXAt], 0xff, 8); })),
         "the state file holds a value the game never gives: ballDirX takes -1, -0.5, 0.5, 1, "
         "not "},
        // Each field allowed alone, not together: the grid full, the bricks of stage 5 broken.
        {"every cell set with 46 bricks broken", resealed(edited([&](auto& b) {
             // Each cell is a 4-byte field, so cell i lies at brickGrid's offset plus 4i.
             for (int i = 0; i < gridCells; ++i) putU32(b, fieldAt("brickGrid") + 4 * i, 1);
             putU32(b, fieldAt("bricksBroken"), 46);
         })),
         "the state file holds values the game never gives together: brickGrid[1] holds 1 "
         "where stage 1's layout has 2"},
        {"a picture longer than the file", withPicture(good, 99, {0x01, 0, 0}),
         "the state file is cut short (in its picture)"},
        {"a run past the screen", withPicture(good, 4, {0x81, 0xb0, 0x09, 0}),
         "the state file's picture runs past the end of the screen"},
        {"a run's length too long", withPicture(good, 4, {0x80, 0x80, 0x80, 0x01}),
         "the state file's picture is damaged (a run's length is cut or too long)"},
        {"pixels cut", withPicture(good, 5, {18, 0, 0, 0, 0}),
         "the state file's picture is cut short"},
        {"too few pixels", withPicture(good, 4, {0xc7, 0x01, 0, 0}),
         "the state file's picture covers 100 of the screen's 76800 pixels"},
    };
    auto out = std::make_unique<Snapshot>();
    // A fixed byte pattern, copied into untouched, shows any write the decoder makes to a file it
    // refuses.
    std::memset(static_cast<void*>(out.get()), 0xa5, sizeof(Snapshot));
    auto untouched = std::make_unique<Snapshot>();
    std::memcpy(static_cast<void*>(untouched.get()), out.get(), sizeof(Snapshot));
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(decodeStateFile(c.bytes, *out, why)) << c.what;
        // Compares only the first c.reason.size() characters of why.
        EXPECT_EQ(why.substr(0, c.reason.size()), c.reason) << c.what;
        EXPECT_TRUE(same(*out, *untouched)) << c.what << " changed the snapshot";
    }
    // The same picture written in other runs than the writer's is still a picture.
    std::string why;
    // The good boot picture, its length and runs swapped for another spelling; out is overwritten
    // here, after the refusals are checked.
    EXPECT_TRUE(decodeStateFile(withPicture(good, 5, {0xff, 0xaf, 0x09, 0, 0}), *out, why)) << why;
}

TEST(Base64, ReadsBackAndRefusesAnythingButThePaddedForm) {
    // Lengths 0 to 6 cover each remainder modulo 3 twice, so no padding, one pad and two pads are
    // all read back.
    for (const std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        const std::string coded =
            base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        std::vector<uint8_t> back;
        ASSERT_TRUE(base64Decode(coded, back)) << coded;
        EXPECT_EQ(std::string(back.begin(), back.end()), text);
    }
    // Four bytes leave one byte over after a group of three, which takes two padding characters.
    EXPECT_EQ(base64Encode(reinterpret_cast<const uint8_t*>("foob"), 4), "Zm9vYg==");
    // Refused: padding missing or short, padding inside a group, a last character with nonzero
    // unused bits, three pads, a space, a character outside the standard alphabet, a group of
    // padding alone, and data after padding.
    for (const char* bad : {"Zm9vYg", "Zm9vYg=", "Zm9v=g==", "Zm9vYh==", "Zm9vY===", "Zm 9v",
                            "Zm9-", "====", "Zm9vYg==Zm9v"}) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(base64Decode(bad, out)) << bad;
    }
}

} // namespace
} // namespace sg
