// SDL and the libraries under it (the Wayland probe, ALSA) write their own complaints to
// standard error as they start: "XDG_RUNTIME_DIR is invalid or not set", eight lines of ALSA
// for a missing sound card. The player gets one line of ours instead; --verbose lets theirs
// through.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace sg {

class QuietStderr {
  public:
    explicit QuietStderr(bool quiet) {
        if (!quiet) return;
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0) ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~QuietStderr() { restore(); }
    // Standard error as it was, from here on.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

} // namespace sg
