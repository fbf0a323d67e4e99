#include "desktop/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "shell/save_dir.h"

namespace sg {

namespace {

constexpr char request[] = "raise\n";
constexpr char answer[] = "ok\n";

// A folder that exists, is not a link, belongs to this user and is closed to others.
bool privateFolder(const std::string& path, std::string& problem) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        problem = path + " is not a folder of this user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        problem = path + " is open to other users";
        return false;
    }
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Asks the running copy to come forward; true once it has said so.
bool askRunningCopy(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) == sizeof request - 1) {
        // The running copy answers within a frame or two; give it a few seconds.
        pollfd p{fd, POLLIN, 0};
        char reply[8] = {};
        if (::poll(&p, 1, 3000) == 1 && ::recv(fd, reply, sizeof reply - 1, 0) > 0)
            answered = std::strcmp(reply, answer) == 0;
    }
    ::close(fd);
    return answered;
}

} // namespace

std::string instanceFolder(std::string& problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
            const std::string folder = std::string(runtime) + "/smallgame";
            return privateFolder(folder, problem) ? folder : std::string();
        }
    }
    const std::string folder = "/tmp/smallgame-" + std::to_string(::getuid());
    return privateFolder(folder, problem) ? folder : std::string();
}

SingleInstance::~SingleInstance() {
    for (const Caller& c : callers_) ::close(c.fd);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

SingleInstance::Claim SingleInstance::claim(const std::string& saveFolder) {
    if (!makeFolders(saveFolder, problem_)) return Claim::Unguarded;
    const std::string lockPath = saveFolder + "/instance.lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat folder {};
    if (lockFd_ < 0 || ::stat(saveFolder.c_str(), &folder) != 0) {
        problem_ = "cannot open " + lockPath + ": " + std::strerror(errno);
        return Claim::Unguarded;
    }
    // The socket is named after the save folder itself (device and inode), so that copies
    // playing from different folders each have their own.
    std::string socketProblem;
    const std::string sockets = instanceFolder(socketProblem);
    char name[64];
    std::snprintf(name, sizeof name, "/instance-%llx-%llx.socket",
                  static_cast<unsigned long long>(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino));
    sockaddr_un address;
    if (!sockets.empty()) socketPath_ = sockets + name;
    if (!sockets.empty() && !fillAddress(socketPath_, address)) {
        socketProblem = "the path " + socketPath_ + " is too long for a socket";
        socketPath_.clear();
    }
    // The lock goes with the process, so a copy that crashed leaves nothing stale behind.
    // A copy that is just starting may not listen yet: keep asking for a moment.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            problem_ = "cannot lock " + lockPath + ": " + std::strerror(errno);
            return Claim::Unguarded;
        }
        if (!socketPath_.empty() && askRunningCopy(socketPath_)) return Claim::Forwarded;
        if (std::chrono::steady_clock::now() > giveUp) {
            problem_ = "another copy plays from " + saveFolder + " but does not answer" +
                       (socketProblem.empty() ? "" : " (" + socketProblem + ")");
            return Claim::NoAnswer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (socketPath_.empty()) {
        // Still the one copy of this folder: the lock says so. Later starts get no answer.
        problem_ = socketProblem;
        return Claim::First;
    }
    // We hold the lock, so any socket file left there is stale.
    ::unlink(socketPath_.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const mode_t oldMask = ::umask(077);
    const bool bound =
        listenFd_ >= 0 &&
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listenFd_, 8) == 0;
    ::umask(oldMask);
    if (!bound) {
        problem_ = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
    }
    return Claim::First;
}

bool SingleInstance::raiseRequested() {
    if (listenFd_ < 0) return false;
    const auto now = std::chrono::steady_clock::now();
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        // Only this user can reach the folder; check the caller anyway.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::getuid() || callers_.size() >= 16) {
            ::close(fd);
            continue;
        }
        callers_.push_back({fd, now});
    }
    bool asked = false;
    for (size_t i = 0; i < callers_.size();) {
        Caller& c = callers_[i];
        char text[sizeof request] = {};
        const ssize_t n = ::recv(c.fd, text, sizeof text - 1, MSG_DONTWAIT | MSG_PEEK);
        const bool waiting = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        // A caller gets a second to say its word; the request is one short line.
        if (waiting && now - c.since < std::chrono::seconds(1)) {
            ++i;
            continue;
        }
        if (n == sizeof request - 1 && std::strcmp(text, request) == 0) {
            ::send(c.fd, answer, sizeof answer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            asked = true;
        } else if (n > 0 && n < static_cast<ssize_t>(sizeof request - 1) &&
                   now - c.since < std::chrono::seconds(1)) {
            ++i; // part of the line has come; the rest is on its way
            continue;
        }
        ::close(c.fd);
        callers_.erase(callers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return asked;
}

} // namespace sg
