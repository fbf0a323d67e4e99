/*
 * Turns a Snapshot into a state file and back. Writer appends little-endian integers a byte at a
 * time to a vector; Reader reads a span and reports when the bytes run out. encodeStateFile writes
 * the header, the record in field table order, the seed, flags, save bytes, counters, the picture
 * as runs with its length filled in afterwards, and a checksum of all of it. decodeStateFile
 * checks the magic, size, version, layout hash, length and checksum, then each field, the
 * picture's runs and the record's values, all into locals, and copies into out only once
 * everything passed.
 */
#include "timeline/state_file.h"

#include <algorithm>
#include <cstring>

#include "flow/state_check.h"
#include "game/record_fields.h"
#include "game/save_file.h"
#include "timeline/frame_hash.h"

namespace sg {

namespace {

constexpr size_t pixelCount = static_cast<size_t>(screenWidth) * screenHeight;
// The bits of the flags byte; decodeStateFile refuses any other.
constexpr uint8_t flagClearPending = 1, flagTapArrived = 2, flagSaveExists = 4;
// The most bytes a run's length takes: 21 bits, far more than the screen's pixels.
constexpr int runLengthBytes = 3;

// The unit in which a member the table leaves out is written: 16 bits for text, 32 for
// rectangles of int32.
size_t unitOf(const UndumpedMember& m) {
    // An element is size / count bytes; one divisible by 4 goes in 32-bit units, else 16-bit: size
    // 64 and count 4 give 16, so 4; size 200 and count 100 give 2, so 2.
    return (m.size / static_cast<size_t>(m.count)) % 4 == 0 ? 4 : 2;
}

// The record's length in the file: the table's sizes and the left-out members' sizes summed.
size_t recordBytes() {
    size_t n = 0;
    for (const FieldInfo& f : recordFields()) n += f.size;
    for (const UndumpedMember& m : undumpedMembers()) n += m.size;
    return n;
}

// Everything but the picture's runs: the header, the record, and the fixed fields around the
// save file's bytes and the picture, with the checksum.
size_t fixedBytes() {
    // Magic 8, version 4, layout 8, the record, seed 4, flags 1, save length 4, frames 8, clock 4,
    // picture length 4 and checksum 8.
    return 8 + 4 + 8 + recordBytes() + 4 + 1 + 4 + 8 + 4 + 4 + 8;
}

struct Writer {
    std::vector<uint8_t>& out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> 8 * i));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> 8 * i));
    }
    void bytes(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
    // Seven bits a byte, low bits first, the top bit set on every byte but the last: 300 gives
    // 0xAC then 0x02.
    void runLength(uint32_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
};

// Reads from a span that it never reads past: each read says whether the bytes were there.
struct Reader {
    std::span<const uint8_t> in;
    size_t at = 0;
    size_t left() const { return in.size() - at; }
    bool u8(uint8_t& v) {
        if (left() < 1) return false;
        v = in[at++];
        return true;
    }
    bool u16(uint16_t& v) {
        if (left() < 2) return false;
        v = static_cast<uint16_t>(in[at] | in[at + 1] << 8);
        at += 2;
        return true;
    }
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{in[at + i]} << 8 * i;
        at += 4;
        return true;
    }
    bool u64(uint64_t& v) {
        if (left() < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t{in[at + i]} << 8 * i;
        at += 8;
        return true;
    }
    // A third byte that still has its top bit set fails, so a run's length is at most 21 bits.
    bool runLength(uint32_t& v) {
        v = 0;
        for (int i = 0; i < runLengthBytes; ++i) {
            uint8_t b = 0;
            if (!u8(b)) return false;
            v |= uint32_t{b & 0x7fu} << 7 * i;
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
};

void writeRecord(Writer& w, const State& s) {
    const auto* base = reinterpret_cast<const uint8_t*>(&s);
    for (const FieldInfo& f : recordFields()) {
        // Each integer element goes out as 4 bytes at offset + 4i, each double as its 8 bits at
        // offset + 8i; memcpy leaves alignment aside.
        for (int i = 0; i < f.count; ++i) {
            if (f.type == FieldType::Double) {
                uint64_t bits;
                std::memcpy(&bits, base + f.offset + 8 * i, 8);
                w.u64(bits);
            } else {
                uint32_t v;
                std::memcpy(&v, base + f.offset + 4 * i, 4);
                w.u32(v);
            }
        }
    }
    for (const UndumpedMember& m : undumpedMembers()) {
        const size_t unit = unitOf(m);
        for (size_t at = 0; at < m.size; at += unit) {
            if (unit == 4) {
                uint32_t v;
                std::memcpy(&v, base + m.offset + at, 4);
                w.u32(v);
            } else {
                uint16_t v;
                std::memcpy(&v, base + m.offset + at, 2);
                w.u16(v);
            }
        }
    }
}

// The reader checked that the record's bytes are there.
void readRecord(Reader& r, State& s) {
    auto* base = reinterpret_cast<uint8_t*>(&s);
    // Must read in exactly writeRecord's order and units, or every later field lands in the wrong
    // place.
    for (const FieldInfo& f : recordFields()) {
        for (int i = 0; i < f.count; ++i) {
            if (f.type == FieldType::Double) {
                uint64_t bits = 0;
                r.u64(bits);
                std::memcpy(base + f.offset + 8 * i, &bits, 8);
            } else {
                uint32_t v = 0;
                r.u32(v);
                std::memcpy(base + f.offset + 4 * i, &v, 4);
            }
        }
    }
    for (const UndumpedMember& m : undumpedMembers()) {
        const size_t unit = unitOf(m);
        for (size_t at = 0; at < m.size; at += unit) {
            if (unit == 4) {
                uint32_t v = 0;
                r.u32(v);
                std::memcpy(base + m.offset + at, &v, 4);
            } else {
                uint16_t v = 0;
                r.u16(v);
                std::memcpy(base + m.offset + at, &v, 2);
            }
        }
    }
}

// The back buffer in runs: a run of three or more equal pixels is written once, anything
// else pixel by pixel.
void writePicture(Writer& w, const uint16_t* pixels) {
    // Each run's number is (count - 1) << 1, with the low bit set for a repeat: five equal pixels
    // give 9 then the pixel, two pixels as they are give 2 then both.
    size_t i = 0;
    while (i < pixelCount) {
        size_t same = 1;
        while (i + same < pixelCount && pixels[i + same] == pixels[i]) ++same;
        if (same >= 3) {
            w.runLength(static_cast<uint32_t>((same - 1) << 1 | 1));
            w.u16(pixels[i]);
            i += same;
            continue;
        }
        // Pixels as they are, up to the next run of three.
        size_t end = i + 1;
        // A literal run stops just before three equal pixels so they can start a repeat; an equal
        // pair stays inside it.
        while (end < pixelCount && !(end + 2 < pixelCount && pixels[end] == pixels[end + 1] &&
                                     pixels[end] == pixels[end + 2]))
            ++end;
        w.runLength(static_cast<uint32_t>((end - i - 1) << 1));
        for (; i < end; ++i) w.u16(pixels[i]);
    }
}

// Walks the picture's runs, writing the pixels when pixels is not null. The runs must cover
// the screen exactly and end where the picture's bytes end.
bool readPicture(std::span<const uint8_t> coded, uint16_t* pixels, std::string& why) {
    Reader r{coded};
    size_t done = 0;
    while (r.left() > 0) {
        uint32_t v = 0;
        if (!r.runLength(v)) {
            why = "the state file's picture is damaged (a run's length is cut or too long)";
            return false;
        }
        const size_t count = (v >> 1) + 1;
        // done never passes pixelCount, so this subtraction cannot wrap.
        if (count > pixelCount - done) {
            why = "the state file's picture runs past the end of the screen";
            return false;
        }
        const bool repeated = (v & 1) != 0;
        // The run's pixels must all be there before any is read.
        if (r.left() < (repeated ? 2 : 2 * count)) {
            why = "the state file's picture is cut short";
            return false;
        }
        uint16_t pixel = 0;
        if (repeated) {
            r.u16(pixel);
            // With pixels null the runs are only checked; decodeStateFile walks them once so, then
            // again to write.
            if (pixels != nullptr) std::fill_n(pixels + done, count, pixel);
        } else {
            for (size_t k = 0; k < count; ++k) {
                r.u16(pixel);
                if (pixels != nullptr) pixels[done + k] = pixel;
            }
        }
        done += count;
    }
    // Runs that end early leave part of the screen unwritten.
    if (done != pixelCount) {
        why = "the state file's picture covers " + std::to_string(done) + " of the screen's " +
              std::to_string(pixelCount) + " pixels";
        return false;
    }
    return true;
}

void hashText(uint64_t& hash, std::string_view text) {
    // The zero byte after each text keeps names apart: "ab" then "c" hashes unlike "a" then "bc".
    hash = fnv1a(reinterpret_cast<const uint8_t*>(text.data()), text.size(), hash);
    const uint8_t end = 0;
    hash = fnv1a(&end, 1, hash);
}

void hashNumber(uint64_t& hash, uint64_t v) {
    uint8_t bytes[8];
    // Little-endian bytes, so the hash is the same on every machine.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(v >> 8 * i);
    hash = fnv1a(bytes, 8, hash);
}

} // namespace

// A change to any field's name, type, offset, count or size, or to the record's, screen's or save
// file's size, changes the hash; the "left out" text marks where the second list starts.
uint64_t stateRecordLayout() {
    uint64_t hash = fnv1aStart;
    for (const FieldInfo& f : recordFields()) {
        hashText(hash, f.name);
        hashNumber(hash, static_cast<uint64_t>(f.type));
        hashNumber(hash, f.offset);
        hashNumber(hash, static_cast<uint64_t>(f.count));
        hashNumber(hash, f.size);
    }
    hashText(hash, "left out");
    for (const UndumpedMember& m : undumpedMembers()) {
        hashText(hash, m.name);
        hashNumber(hash, m.offset);
        hashNumber(hash, static_cast<uint64_t>(m.count));
        hashNumber(hash, m.size);
    }
    hashNumber(hash, sizeof(State));
    hashNumber(hash, screenWidth);
    hashNumber(hash, screenHeight);
    hashNumber(hash, saveFileTextLimit);
    return hash;
}

void encodeStateFile(const Snapshot& snapshot, std::vector<uint8_t>& out) {
    out.clear();
    // Room for a picture that no run shortens: a vector that has held one file holds any.
    out.reserve(fixedBytes() + saveFileTextLimit + runLengthBytes + 2 * pixelCount);
    Writer w{out};
    for (const uint8_t b : stateFileMagic) w.u8(b);
    w.u32(stateFileVersion);
    w.u64(stateRecordLayout());
    writeRecord(w, snapshot.state);
    w.u32(snapshot.seed);
    const bool exists = snapshot.saveExists != 0;
    w.u8(static_cast<uint8_t>((snapshot.clearPending ? flagClearPending : 0) |
                              (snapshot.tapArrived ? flagTapArrived : 0) |
                              (exists ? flagSaveExists : 0)));
    // No file writes a length of 0 and no bytes.
    const uint32_t saveSize = exists ? std::min<uint32_t>(snapshot.saveSize, saveFileTextLimit) : 0;
    w.u32(saveSize);
    w.bytes(snapshot.save, saveSize);
    w.u64(snapshot.framesShown);
    w.u32(snapshot.clock);
    // The picture's length is known only after its runs are written, so 0 holds the place and is
    // overwritten below with the bytes that follow the length field.
    const size_t lengthAt = out.size();
    w.u32(0);
    writePicture(w, snapshot.backBuffer);
    const auto coded = static_cast<uint32_t>(out.size() - lengthAt - 4);
    for (int i = 0; i < 4; ++i) out[lengthAt + i] = static_cast<uint8_t>(coded >> 8 * i);
    // The checksum covers the magic too.
    w.u64(fnv1a(out.data(), out.size()));
}

std::vector<uint8_t> encodeStateFile(const Snapshot& snapshot) {
    std::vector<uint8_t> out;
    encodeStateFile(snapshot, out);
    return out;
}

bool decodeStateFile(std::span<const uint8_t> bytes, Snapshot& out, std::string& why) {
    const size_t magicSize = sizeof stateFileMagic;
    // Only the bytes that are there are compared, so a file cut inside its magic is reported as
    // cut short below.
    const size_t seen = std::min(bytes.size(), magicSize);
    if (seen == 0 || std::memcmp(bytes.data(), stateFileMagic, seen) != 0) {
        why = "not a state file";
        return false;
    }
    // Refused before anything is read.
    if (bytes.size() > stateFileSizeLimit) {
        why = "not a state file: it has " + std::to_string(bytes.size()) +
              " bytes, more than any state file (" + std::to_string(stateFileSizeLimit) + ")";
        return false;
    }
    Reader r{bytes, magicSize};
    uint32_t version = 0;
    uint64_t layout = 0;
    if (!r.u32(version) || !r.u64(layout)) {
        why = "the state file is cut short (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    if (version != stateFileVersion) {
        why = "a state file of version " + std::to_string(version) + "; this game reads version " +
              std::to_string(stateFileVersion);
        return false;
    }
    if (layout != stateRecordLayout()) {
        why = "a state file of another record layout (another build of the game wrote it)";
        return false;
    }
    // From here the record, seed, flags and save length are known to be there, so their reads
    // below go unchecked.
    if (bytes.size() < fixedBytes()) {
        why = "the state file is cut short (" + std::to_string(bytes.size()) +
              " bytes, not even the " + std::to_string(fixedBytes()) + " every one has)";
        return false;
    }
    const size_t body = bytes.size() - 8;
    // The checksum is the last 8 bytes.
    Reader tail{bytes, body};
    uint64_t checksum = 0;
    tail.u64(checksum);
    if (checksum != fnv1a(bytes.data(), body)) {
        why = "the state file is damaged (its checksum does not match)";
        return false;
    }

    // From here the bytes are as they were written, or made to look so: still checked.
    r.in = bytes.first(body);
    State state;
    // Zero padding makes a decoded record the same bytes as a taken one.
    std::memset(static_cast<void*>(&state), 0, sizeof state); // the padding too
    readRecord(r, state);
    uint32_t seed = 0, saveSize = 0, clock = 0, pictureSize = 0;
    uint8_t flags = 0;
    uint64_t frames = 0;
    r.u32(seed);
    r.u8(flags);
    r.u32(saveSize);
    if (flags & ~(flagClearPending | flagTapArrived | flagSaveExists)) {
        why = "the state file's flags hold bits this game does not know";
        return false;
    }
    if (saveSize > saveFileTextLimit) {
        why = "the state file's save file has " + std::to_string(saveSize) +
              " bytes, more than a save file may hold (" + std::to_string(saveFileTextLimit) + ")";
        return false;
    }
    // The game's own saves are two numbers; a longer text is no save it made, and loading
    // the state would write it over the player's file.
    if (saveSize > saveFileLongestWrite) {
        why = "the state file's save file has " + std::to_string(saveSize) +
              " bytes, more than the game ever writes (" + std::to_string(saveFileLongestWrite) +
              ")";
        return false;
    }
    if (saveSize > 0 && !(flags & flagSaveExists)) {
        why = "the state file holds the bytes of a save file that does not exist";
        return false;
    }
    // The save bytes, then frames 8, clock 4 and the picture's length 4.
    if (r.left() < saveSize + 8 + 4 + 4) {
        why = "the state file is cut short (in its save file)";
        return false;
    }
    const size_t saveAt = r.at;
    // The save bytes are skipped here and copied into out only at the end.
    r.at += saveSize;
    r.u64(frames);
    r.u32(clock);
    r.u32(pictureSize);
    if (pictureSize > r.left()) {
        why = "the state file is cut short (in its picture)";
        return false;
    }
    if (pictureSize < r.left()) {
        why = "the state file has " + std::to_string(r.left() - pictureSize) +
              " bytes more than its picture and checksum";
        return false;
    }
    const std::span<const uint8_t> picture = bytes.subspan(r.at, pictureSize);
    // Checked without writing, so out stays untouched on a bad picture.
    if (!readPicture(picture, nullptr, why)) return false;
    std::string field;
    // On refusal, field receives the text that why then quotes.
    if (!recordAllowed(state, field)) {
        why = "the state file holds a value the game never gives: " + field;
        return false;
    }
    if (!fieldsHoldTogether(state, field)) {
        why = "the state file holds values the game never gives together: " + field;
        return false;
    }

    // The first write to out; every check has passed.
    std::memcpy(static_cast<void*>(&out.state), &state, sizeof(State));
    out.framesShown = frames;
    out.seed = seed;
    out.clock = clock;
    out.saveSize = saveSize;
    out.saveExists = (flags & flagSaveExists) ? 1 : 0;
    out.clearPending = (flags & flagClearPending) ? 1 : 0;
    out.tapArrived = (flags & flagTapArrived) ? 1 : 0;
    out.unused = 0;
    std::memcpy(out.save, bytes.data() + saveAt, saveSize);
    std::memset(out.save + saveSize, 0, saveFileTextLimit - saveSize);
    // The runs were already checked above, so this second walk only writes the pixels.
    readPicture(picture, out.backBuffer, why);
    return true;
}

} // namespace sg
