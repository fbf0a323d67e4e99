// One copy of the game at a time: the first start holds a lock and listens on a local
// socket; a later start asks it, through the socket, to bring its window forward.
#pragma once

#include <string>

namespace sg {

class SingleInstance {
  public:
    enum class Claim {
        First,     // this copy runs; it holds the lock and listens
        Forwarded, // another copy runs and has been asked to come forward
        NoAnswer,  // another copy holds the lock but did not answer
        Unguarded, // no private folder for the lock: this copy runs unguarded
    };

    ~SingleInstance();
    Claim claim();
    // True when another start asked since the last call. Never blocks.
    bool raiseRequested();
    // The reason behind NoAnswer or Unguarded, for the message to the player.
    const std::string& problem() const { return problem_; }

  private:
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string socketPath_;
    std::string problem_;
};

// The private per-user folder for the lock and the socket: $XDG_RUNTIME_DIR/smallgame, or
// /tmp/smallgame-UID when there is no runtime folder. Created with mode 0700; refused
// (empty result) when it exists but is not a folder of this user's alone.
std::string instanceFolder(std::string& problem);

} // namespace sg
