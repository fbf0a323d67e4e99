// 16-bit mono samples written to a WAV file as they come: the header first, its sizes filled
// in when the file is closed.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace sg {

class WavFile {
  public:
    bool open(const std::string& path, int rate);
    void write(const int16_t* samples, int count);
    // Fills in the sizes. False when anything could not be written.
    bool close();
    ~WavFile();

  private:
    std::ofstream out_;
    uint32_t samples_ = 0;
};

} // namespace sg
