/*
 * Writes 16-bit mono PCM to a WAV file: open writes the 44-byte header with zero sizes, write
 * appends samples low byte first and counts them, and close seeks back to fill both sizes in.
 */
#include "sound/wav_file.h"

namespace sg {

namespace {

void put(std::ofstream& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xff));
}

} // namespace

bool WavFile::open(const std::string& path, int rate) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    out_ << "RIFF";
    put(out_, 36, 4);
    out_ << "WAVEfmt ";
    put(out_, 16, 4);
    put(out_, 1, 2); // PCM
    put(out_, 1, 2); // mono
    put(out_, static_cast<uint32_t>(rate), 4);
    put(out_, static_cast<uint32_t>(rate) * 2, 4);
    put(out_, 2, 2);
    put(out_, 16, 2);
    out_ << "data";
    put(out_, 0, 4);
    return static_cast<bool>(out_);
}

void WavFile::write(const int16_t* samples, int count) {
    for (int i = 0; i < count; ++i) put(out_, static_cast<uint16_t>(samples[i]), 2);
    samples_ += static_cast<uint32_t>(count);
}

bool WavFile::close() {
    if (!out_.is_open()) return true;
    const uint32_t bytes = samples_ * 2;
    // Offset 4 holds the RIFF size, offset 40 the data size; 100 samples give 200 data bytes and a
    // RIFF size of 236.
    out_.seekp(4);
    put(out_, 36 + bytes, 4);
    out_.seekp(40);
    put(out_, bytes, 4);
    out_.close();
    return !out_.fail();
}

WavFile::~WavFile() {
    close();
}

} // namespace sg
