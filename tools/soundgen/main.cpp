// soundgen: makes the game's sounds in code (src/sound/synth.cpp) and writes them as 16-bit
// mono WAV files, the same bytes on every run.
//
//   soundgen OUTDIR      OUTDIR/NAME.wav for every sound of src/sound/sounds.h
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/synth.h"
#include "sound/wav_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int i = 0; i < sg::soundCount; ++i) {
        const std::string path = (dir / (std::string(sg::soundNames[i]) + ".wav")).string();
        const std::vector<int16_t> pcm = sg::synthesise(static_cast<sg::Sound>(i));
        sg::WavFile file;
        bool ok = file.open(path, sg::soundSampleRate);
        if (ok) file.write(pcm.data(), static_cast<int>(pcm.size()));
        if (!file.close() || !ok) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
