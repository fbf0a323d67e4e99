// soundgen: makes the game's sounds in code (src/sound/synth.cpp) and writes them as 16-bit
// mono WAV files, the same bytes on every run.
//
//   soundgen OUTDIR      OUTDIR/NAME.wav for every sound of src/sound/sounds.h
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/synth.h"

namespace {

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8 & 0xff);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::string wav(const std::vector<int16_t>& pcm) {
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    std::string out = "RIFF";
    put32(out, 36 + bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, sg::soundSampleRate);
    put32(out, sg::soundSampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, bytes);
    for (int16_t v : pcm) put16(out, static_cast<uint16_t>(v));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int i = 0; i < sg::soundCount; ++i) {
        const std::string name(sg::soundNames[i]);
        const std::string bytes = wav(sg::synthesise(static_cast<sg::Sound>(i)));
        std::ofstream file(dir / (name + ".wav"), std::ios::binary | std::ios::trunc);
        file << bytes;
        if (!file) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", (dir / (name + ".wav")).c_str());
            return 1;
        }
    }
    return 0;
}
