// What a session of the game does the same way in every front end: start the recording and
// hand the game its messages, each written down first when the session is recorded.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "game/game.h"
#include "shell/recorder.h"
#include "shell/replay.h"
#include "shell/script_runner.h"
#include "shell/shell.h"

namespace sg {

// Starts recording the session into recorder: the header with the seed and the save file as
// the game will find it (read from store, when there is one), and from here on everything
// that changes the game.
void startRecording(Shell& shell, Recorder& recorder, SaveStore& store, uint32_t seed);

// Hands a message to the game, written down first when the session is recorded. Live input
// and the bot come this way.
void deliver(Shell& shell, const Message& message);

// One game as a front end runs it: the game (seeded, with the built-in pictures), its save
// store, its shell on the front end's platform, the runner of script lines and, once started,
// the recorder. The front end starts the shell up and steps it.
class Session {
  public:
    // images: the pictures the game draws, the built-in ones when none are given.
    Session(Platform& platform, std::unique_ptr<SaveStore> store, uint32_t seed,
            const Images* images = nullptr);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Game& game() { return *game_; }
    const Game& game() const { return *game_; }
    SaveStore& store() { return *store_; }
    Shell& shell() { return shell_; }
    const Shell& shell() const { return shell_; }
    ScriptRunner& runner() { return runner_; }
    uint32_t seed() const { return seed_; }

    // Records the session into out from here on (see startRecording above).
    void startRecording(std::ostream& out);
    Recorder* recorder() { return recorder_.get(); }
    // Ends the recording, when there is one: the last frames, the frame count and the hash
    // of the frame shown last. False when it could not be written whole.
    bool finishRecording();
    // What a replay that has run out says of the frame shown last: whether it matches the
    // recording's (see replayEndNote).
    std::string replayVerdict(const Replay& replay) const;

  private:
    std::unique_ptr<Game> game_;
    std::unique_ptr<SaveStore> store_;
    Shell shell_;
    ScriptRunner runner_;
    std::unique_ptr<Recorder> recorder_;
    uint32_t seed_;
};

} // namespace sg
