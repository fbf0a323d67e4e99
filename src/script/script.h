// The script language: one command a line, for the simulator's scripts and for recordings
// alike. This is its one reader (a line to a command) and its one writer (a command to a
// line); everything that runs or writes scripts goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/record_fields.h"
#include "script/message.h"
#include "text/text.h"

namespace sg {

enum class Verb {
    frame,    // frame [N]
    move,     // move X Y
    tap,      // tap X Y
    keydown,  // keydown VK
    keyup,    // keyup VK
    focus,    // focus lost|gained
    set,      // set NAME [INDEX] VALUE
    dump,     // dump [NAME ...]
    hash,     // hash
    png,      // png FILE
    clock,    // clock MS
    pump,     // pump
    seed,     // seed N
    savefile, // savefile TEXT
    expect,   // expect NAME [INDEX] VALUE | expect hash HEX
    stats,    // stats (the simulator's)
    bot,      // bot on|off|start PRESET (the simulator's)
    sounds,   // sounds: the last frame's events (the simulator's)
    snapshot, // snapshot NAME
    restore,  // restore NAME
    state,    // state BASE64
};

enum class BotOrder { on, off, startEasy, startNormal, startHard };

// The first line of every recording.
constexpr std::string_view recordingHeader = "# smallgame recording 1";

// The most frames one command may ask for: more is a mistake or hostile input, and would
// run for days.
constexpr uint64_t frameCountLimit = 1'000'000'000;

// The work a recording may ask for in all, in frames' worth: ten million frames, a day of
// play at the desktop's pace and about two minutes of one core. Every reader of recordings
// holds them to it, so no recording of any size can hold a player, a viewer or a server for
// longer; a simulator script may be allowed more.
constexpr uint64_t recordingWorkLimit = 10'000'000;
// The largest recording a reader takes, in bytes: a link unpacks to at most as much, and a
// run's file is kept up to it. Its commands are held in about as many bytes again, at most.
constexpr size_t recordingByteLimit = size_t{64} << 20;
// Work is counted in sixteenths of a frame, so that cheap lines count too.
constexpr uint64_t workUnitsPerFrame = 16;
// The most snapshots a script may name, and the longest name: a hostile recording cannot
// take more than this many snapshots' memory.
constexpr size_t snapshotNamesLimit = 16;
constexpr size_t snapshotNameLimit = 32;

struct Command {
    Verb verb = Verb::frame;
    uint64_t count = 1;               // frame
    Message message;                  // move, tap, keydown, keyup, focus
    const FieldInfo* field = nullptr; // set, expect
    int index = 0;
    int64_t intValue = 0;
    double doubleValue = 0.0;
    bool expectsHash = false; // expect hash HEX
    uint64_t hash = 0;
    std::vector<const FieldInfo*> fields; // dump; empty for the whole record
    uint32_t number = 0;                  // clock, seed
    std::vector<uint8_t> saveBytes;       // savefile: the file's bytes (UTF-16LE)
    std::string path;                     // png
    std::string name;                     // snapshot, restore
    std::vector<uint8_t> stateBytes;      // state: a whole state file, checked when read
    BotOrder botOrder = BotOrder::on;
};

// What running a command costs, in work units: a frame's worth for each frame it runs, what
// the rest cost as measured against a frame (hashing a picture costs about twenty frames),
// and a sixteenth of a frame for a line that only hands the game a message.
uint64_t commandWork(const Command& command);
// "10 million frames' worth": work as a player reads it.
std::string workInWords(uint64_t units);

// How the reader saw a line.
enum class LineKind { command, blank, error };

struct ParsedLine {
    LineKind kind = LineKind::blank;
    Command command;
    std::string error; // for an error: what is wrong, with the word at fault quoted
};

// Reads one line (without its line break). Blank lines and everything after '#' are blank.
ParsedLine parseLine(std::string_view line);

// The line for a command, as parseLine reads it back: "frame 3", "move -3 280", "savefile 53 0".
std::string formatCommand(const Command& command);

// True for the commands a recording may hold: what changes the game, and the checks on it.
// The simulator's own commands (its bot and statistics) are not among them.
bool belongsInRecording(Verb verb);
// True for the commands that change the game, which the recorder writes down; the frames
// between them are counted by the recorder itself, and the checks change nothing.
bool changesTheGame(Verb verb);
// Every command with its arguments and what it does, a line each, for the simulator's help.
std::string commandTable();
// The name of a verb, as scripts spell it.
std::string_view verbName(Verb verb);

// A save file's bytes as the text of a savefile line, and back. The text is UTF-8 of the
// file's UTF-16LE characters. Returns false when the bytes cannot be written on one line
// exactly (a line break or '#' in them, an odd byte count); text then holds what comes
// before the first such character.
bool saveTextForScript(const std::vector<uint8_t>& bytes, std::string& text);
std::vector<uint8_t> saveBytesFromScript(std::string_view text);

// A command for a message that reaches the game, or false for one that is not part of a
// game (the window closing).
bool commandForMessage(const Message& message, Command& command);

} // namespace sg
