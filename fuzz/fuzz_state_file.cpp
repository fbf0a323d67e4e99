// Fuzzes the state file reader: any bytes are refused with a reason and the snapshot left
// as it was, or read into a snapshot whose record the game itself could hold and whose file,
// written again, reads back as the same snapshot. The sanitizers watch every read.
//
// An input whose first byte is odd is the rest of a file without its checksum, which the
// target adds, so that the fuzzer reaches past the checksum into the file's parts; an even
// first byte is followed by a whole file as it is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/record_fields.h"
#include "game/save_file.h"
#include "timeline/frame_hash.h"
#include "timeline/state_file.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "state-file fuzz: %s\n", what);
        std::abort();
    }
}

// Kept from input to input: snapshots are 160 KB, too large to make afresh each time.
struct Fixture {
    std::unique_ptr<sg::Snapshot> out = std::make_unique<sg::Snapshot>();
    std::unique_ptr<sg::Snapshot> pristine = std::make_unique<sg::Snapshot>();
    std::unique_ptr<sg::Snapshot> again = std::make_unique<sg::Snapshot>();
    std::vector<uint8_t> file, written;

    Fixture() {
        std::memset(static_cast<void*>(pristine.get()), 0x5a, sizeof(sg::Snapshot));
        std::memcpy(static_cast<void*>(out.get()), pristine.get(), sizeof(sg::Snapshot));
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture; // never destroyed: inputs may run until exit
    return *f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Fixture& f = fixture();
    f.file.assign(data + 1, data + size);
    if (data[0] & 1) {
        const uint64_t sum = sg::fnv1a(f.file.data(), f.file.size());
        for (int i = 0; i < 8; ++i) f.file.push_back(static_cast<uint8_t>(sum >> 8 * i));
    }
    std::string why;
    if (!sg::decodeStateFile(f.file, *f.out, why)) {
        check(!why.empty(), "a refusal without a reason");
        check(std::memcmp(f.out.get(), f.pristine.get(), sizeof(sg::Snapshot)) == 0,
              "a refused file changed the snapshot");
        return 0;
    }
    std::string field;
    check(sg::recordAllowed(f.out->state, field), "a file read holds a value the game never gives");
    check(f.out->saveSize <= sg::saveFileLongestWrite, "a save file longer than the game writes");
    sg::encodeStateFile(*f.out, f.written);
    check(sg::decodeStateFile(f.written, *f.again, why), "a file written does not read back");
    check(std::memcmp(f.out.get(), f.again.get(), sizeof(sg::Snapshot)) == 0,
          "a file written reads back as another snapshot");
    std::memcpy(static_cast<void*>(f.out.get()), f.pristine.get(), sizeof(sg::Snapshot));
    return 0;
}
