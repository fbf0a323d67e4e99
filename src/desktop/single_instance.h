// One copy of the game per save folder: the copy that plays holds a lock file in the folder
// of its save file, so two copies never share one, and listens on a local socket; a later
// start with the same folder asks it, through the socket, to bring its window forward.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sg {

class SingleInstance {
  public:
    enum class Claim {
        First,     // this copy runs; it holds the lock and listens
        Forwarded, // another copy runs and has been asked to come forward
        NoAnswer,  // another copy holds the lock but did not answer
        Unguarded, // the save folder cannot hold a lock: this copy runs unguarded
    };

    ~SingleInstance();
    Claim claim(const std::string& saveFolder);
    // True when another start asked since the last call. Never blocks: a caller that has
    // not said its word yet is kept for a second, then dropped.
    bool raiseRequested();
    // The reason behind NoAnswer or Unguarded, for the message to the player.
    const std::string& problem() const { return problem_; }

  private:
    struct Caller {
        int fd;
        std::chrono::steady_clock::time_point since;
    };
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::vector<Caller> callers_;
    std::string socketPath_;
    std::string problem_;
};

// The private per-user folder for the sockets: $XDG_RUNTIME_DIR/smallgame, or
// /tmp/smallgame-UID when there is no runtime folder. Created with mode 0700; refused
// (empty result) when it exists but is not a folder of this user's alone.
std::string instanceFolder(std::string& problem);

} // namespace sg
