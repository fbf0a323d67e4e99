// Fuzzes the bitmap loader: any bytes, loaded into a target of a fixed size or of a size
// taken from the input, must either convert whole or leave the target untouched, and never
// read or write outside the buffers (the sanitizers watch that).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/image.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bitmap fuzz: %s\n", what);
        std::abort();
    }
}

constexpr uint16_t untouched = 0xbeef;

// A target of one size, kept from input to input: a block of exactly its pixels (so that a
// write past it is caught) and the same pixels as they must stay when a load is rejected.
// Only a load that converts has to be undone. The title's size is too large to make afresh
// for every input: the sanitizer's allocator maps and unmaps such a block each time.
struct Target {
    std::vector<uint16_t> pixels, pristine;
    explicit Target(size_t count) : pixels(count, untouched), pristine(count, untouched) {}
    bool isUntouched() const {
        return std::memcmp(pixels.data(), pristine.data(), pixels.size() * 2) == 0;
    }
    void restore() { std::memcpy(pixels.data(), pristine.data(), pixels.size() * 2); }
};

// The checks here are not the code under test: left out of the coverage that guides the
// fuzzer, their loop over every pixel of an accepted title costs a fraction of what it did.
[[clang::no_sanitize("coverage")]] void loadInto(const uint8_t* data, size_t size, Target& target,
                                                 int32_t width, int32_t height) {
    // The loader gets exactly the bytes of the input, so a read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int loaded = sg::loadBitmapImage(bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                                           target.pixels.data(), width, height);
    check(loaded == 0 || loaded == 1, "the loader returned neither 0 nor 1");
    if (loaded == 0) {
        check(target.isUntouched(), "a rejected bitmap changed its target");
        return;
    }
    int32_t w = 0, h = 0;
    std::memcpy(&w, bytes.data() + 4, 4);
    std::memcpy(&h, bytes.data() + 8, 4);
    check(w == width && h == height, "a bitmap of another size was accepted");
    check(bytes.size() >= sg::bitmapPixelsOffset + pixels, "a short bitmap was accepted");
    // Each pixel is its palette entry, converted: the bottom stored row is the top one.
    const uint8_t* table = bytes.data() + sg::bitmapHeaderSize;
    const uint8_t* index = bytes.data() + sg::bitmapPixelsOffset;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* c = table + 4 * index[static_cast<size_t>(height - 1 - y) * width + x];
            check(target.pixels[static_cast<size_t>(y) * width + x] ==
                      sg::convertColour(c[2], c[1], c[0]),
                  "a pixel was converted wrongly");
        }
    target.restore();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: odd means the target's size comes from the next two bytes, even means the
    // title picture's fixed size.
    if (data[0] & 1) {
        if (size < 3) return 0;
        const int32_t width = 1 + data[1] % 64, height = 1 + data[2] % 64;
        Target target(static_cast<size_t>(width) * static_cast<size_t>(height));
        loadInto(data + 3, size - 3, target, width, height);
    } else {
        static Target* title = new Target(size_t{sg::titleWidth} * sg::titleHeight);
        loadInto(data + 1, size - 1, *title, sg::titleWidth, sg::titleHeight);
    }
    return 0;
}
