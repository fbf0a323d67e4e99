#include "png/png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "gfx/rgb565.h"

namespace sg {

namespace {

// Writes the picture into an open file, a row at a time: fill(y, row) puts row y's bytes,
// channels of them a pixel. False with a reason in error.
template <typename Fill>
bool writeRows(std::FILE* file, int width, int height, int channels, Fill fill,
               std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        error = "cannot start a PNG";
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * static_cast<size_t>(channels));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write the picture";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes a picture to path whole. A picture only ever creates a regular file or replaces
// one: the name is never opened, so a FIFO cannot hold the program and a symbolic link's
// target is never written; the rows go to a temporary file beside it, renamed over it.
template <typename Fill>
bool writeWhole(const std::string& path, int width, int height, int channels, Fill fill,
                std::string& error) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "cannot write " + path + ": it is not a regular file";
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string temporary =
        folder + ".picture." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temporary.c_str());
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    bool ok = writeRows(file, width, height, channels, fill, why);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "cannot write " + path + ": " + why;
    }
    return ok;
}

} // namespace

bool writeFramePng(const std::string& path, const uint16_t* pixels, int width, int height,
                   std::string& error) {
    const auto fill = [&](int y, png_byte* row) {
        for (int x = 0; x < width; ++x) {
            const Rgb888 c = widen565(pixels[static_cast<size_t>(y) * width + x]);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
    };
    return writeWhole(path, width, height, 3, fill, error);
}

bool writePicturePng(const std::string& path, const uint8_t* bytes, int width, int height,
                     bool alpha, std::string& error) {
    const size_t stride = static_cast<size_t>(width) * (alpha ? 4 : 3);
    const auto fill = [&](int y, png_byte* row) {
        std::memcpy(row, bytes + static_cast<size_t>(y) * stride, stride);
    };
    return writeWhole(path, width, height, alpha ? 4 : 3, fill, error);
}

} // namespace sg
