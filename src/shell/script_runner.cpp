/*
 * Executes parsed script commands against the session's game. run first charges each command
 * against the work and frame limits, then dispatches on its verb: running frames, delivering
 * input, setting or checking state fields, printing dumps and hashes, writing the save file, or
 * saving and restoring snapshots. Commands that change the game pass through record to the
 * session, in the order they run. runScript feeds lines to runScriptLine, which parses each one
 * and tags its messages with the line number; the first non-zero status stops the script.
 */
#include "shell/script_runner.h"

#include <charconv>
#include <istream>
#include <ostream>

#include "flow/flow.h"
#include "script/recorder.h"
#include "shell/session.h"
#include "text/double_text.h"
#include "timeline/frame_hash.h"
#include "timeline/state_file.h"

namespace sg {

namespace {

// appendShortest may print an integral value without a point, so "3" becomes "3.0"; text already
// holding '.', 'e', 'E' or 'n' is left as it is.
void appendDouble(std::string& out, double value) {
    const size_t start = out.size();
    appendShortest(out, value);
    if (out.find_first_of(".eEn", start) == std::string::npos) out += ".0";
}

// Reads element index of the field; scalar fields are read with index 0.
void appendField(std::string& out, const State& s, const FieldInfo& f, int index) {
    if (f.type == FieldType::Double)
        appendDouble(out, readFieldAsDouble(s, f, index));
    else
        out += std::to_string(readFieldAsInt(s, f, index));
}

// Writes "name":value, or "name":[v0,v1,...] with f.count elements for an array; an array with
// count 0 gives "[]".
void appendFieldJson(std::string& out, const State& s, const FieldInfo& f) {
    out += '"';
    out += f.name;
    out += "\":";
    if (!f.isArray) {
        appendField(out, s, f, 0);
        return;
    }
    out += '[';
    for (int i = 0; i < f.count; ++i) {
        if (i) out += ',';
        appendField(out, s, f, i);
    }
    out += ']';
}

} // namespace

// An empty field list means every field of recordFields, in that order; otherwise only the fields
// given, in their order, with duplicates repeated.
std::string dumpJson(const State& state, const std::vector<const FieldInfo*>& fields) {
    std::string json = "{";
    bool first = true;
    auto add = [&](const FieldInfo& f) {
        if (!first) json += ',';
        first = false;
        appendFieldJson(json, state, f);
    };
    if (fields.empty())
        for (const FieldInfo& f : recordFields()) add(f);
    for (const FieldInfo* f : fields) add(*f);
    json += "}";
    return json;
}

ScriptRunner::ScriptRunner(Session& session)
    : session_(session), shell_(session.shell()), store_(session.store()),
      mirror_(&session.store()) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::clearSnapshots() {
    snapshots_.clear();
}

// Puts back the game and the mirrored save content; framesShown is left running.
void ScriptRunner::restore(const Snapshot& snapshot) {
    restoreSnapshot(snapshot, shell_.game, *mirror_);
    clock = snapshot.clock;
    // The display shows the frame put back (unless frames run unseen).
    if (!quiet) presentFrame(shell_);
}

int ScriptRunner::snapshotCommand(const Command& c, std::ostream& err, std::string_view where) {
    if (mirror_ == nullptr) {
        err << where << "'" << verbName(c.verb)
            << "' needs the save file kept in memory, which this player does not keep\n";
        return 2;
    }
    // A state line decodes into scratch_, which is reused across lines. The command is recorded
    // only after decoding succeeds, so a bad line leaves the recording untouched.
    if (c.verb == Verb::state) {
        if (!scratch_) scratch_ = std::make_unique<Snapshot>();
        std::string why;
        if (!decodeStateFile(c.stateBytes, *scratch_, why)) {
            err << where << why << "\n";
            return 2;
        }
        record(c);
        restore(*scratch_);
        return 0;
    }
    // Names stay unique because a new entry is added only when none matches, so the search finds
    // at most one.
    Named* named = nullptr;
    for (Named& n : snapshots_)
        if (n.name == c.name) named = &n;
    if (c.verb == Verb::restore) {
        if (named == nullptr) {
            err << where << "no snapshot is named " << quoted(c.name) << "\n";
            return 2;
        }
        record(c);
        restore(*named->snapshot);
        return 0;
    }
    // The limit counts names, so retaking an existing snapshot is allowed even at the limit.
    if (named == nullptr) {
        if (snapshots_.size() >= snapshotNamesLimit) {
            err << where << "a script keeps at most " << snapshotNamesLimit << " snapshots; "
                << quoted(c.name) << " would be one more\n";
            return 2;
        }
        snapshots_.push_back({c.name, std::make_unique<Snapshot>()});
        named = &snapshots_.back();
    }
    record(c);
    // Overwrites the named snapshot in place, together with the clock, so that restore can put
    // both back.
    takeSnapshot(shell_.game, mirror_->content(), shell_.framesShown, clock, *named->snapshot);
    return 0;
}

void ScriptRunner::record(const Command& command) {
    session_.record(command);
}

void ScriptRunner::runFrameShown() {
    if (!quiet) {
        runAndPresent(shell_);
        return;
    }
    // Even when quiet, framesShown advances, so the frame limit and the frame count see every
    // frame.
    runFrame(shell_.game);
    ++shell_.framesShown;
}

void ScriptRunner::runOneFrame() {
    if (beforeFrame) beforeFrame();
    const State& s = shell_.game.state;
    // Captured before the frame so afterFrame can compare the frame's start with its result.
    const int32_t stateBefore = s.gameState, launchedBefore = s.ballLaunched;
    runFrameShown();
    if (afterFrame) afterFrame(stateBefore, launchedBefore);
    if (frameHashes) frameHashes->push_back(frameHash(shell_.game.backBuffer));
}

// beforeFrame runs only when a frame is due. The pump is recorded even when no frame follows,
// because the idle pass is itself a command.
bool ScriptRunner::pump() {
    // Whoever plays acts only before the frames that run.
    const bool due = frameDueAt(shell_, clock);
    if (due && beforeFrame) beforeFrame();
    Command c;
    c.verb = Verb::pump;
    record(c);
    const State& s = shell_.game.state;
    const int32_t stateBefore = s.gameState, launchedBefore = s.ballLaunched;
    if (!frameDueAt(shell_, clock)) return false;
    // Stamping lastFrameTick with the script clock makes the next frameDueAt measure from this
    // frame.
    shell_.game.state.lastFrameTick = clock;
    runFrameShown();
    if (Recorder* recorder = session_.recorder()) recorder->frameRunByPump();
    if (afterFrame) afterFrame(stateBefore, launchedBefore);
    if (frameHashes) frameHashes->push_back(frameHash(shell_.game.backBuffer));
    return true;
}

int ScriptRunner::run(const Command& c, std::ostream& out, std::ostream& err,
                      std::string_view where) {
    State& s = shell_.game.state;
    // The remaining allowance is frameLimit minus framesShown, floored at 0 so it never wraps.
    // With a limit of 100 and 98 frames shown, "frame 3" is beyond (3 > 2) and "frame 2" is not. A
    // limit of 0 is never beyond.
    auto beyondLimit = [&](uint64_t frames) {
        return frameLimit != 0 && frames > frameLimit - std::min(frameLimit, shell_.framesShown);
    };
    const bool framesBeyond =
        (c.verb == Verb::frame && beyondLimit(c.count)) || (c.verb == Verb::pump && beyondLimit(1));
    // Frame commands beyond the limit skip the work charge, so their own frame-limit message
    // reports them. The work check uses the same floored subtraction, and workDone grows only for
    // commands that pass it.
    if (workLimit != 0 && !framesBeyond) {
        const uint64_t work = commandWork(c);
        if (work > workLimit - std::min(workLimit, workDone)) {
            err << where << "the script asks for more than " << workInWords(workLimit)
                << ", the most it may ask for\n";
            return 2;
        }
        workDone += work;
    }
    switch (c.verb) {
    case Verb::frame:
        if (beyondLimit(c.count)) {
            err << where << "more frames than the limit of " << frameLimit << ": '" << c.count
                << "'\n";
            return 2;
        }
        for (uint64_t i = 0; i < c.count; ++i) runOneFrame();
        return 0;
    case Verb::move:
    case Verb::tap:
    case Verb::keydown:
    case Verb::keyup:
    case Verb::focus:
        deliver(session_, c.message);
        return 0;
    case Verb::set:
        // Recorded before the write, like the other verbs that change state here.
        record(c);
        if (c.field->type == FieldType::Double)
            writeFieldDouble(s, *c.field, c.index, c.doubleValue);
        else
            writeFieldInt(s, *c.field, c.index, c.intValue);
        return 0;
    case Verb::expect: {
        if (c.expectsHash) {
            const uint64_t got = frameHash(shell_.game.backBuffer);
            // A failed expectation returns 1, while script faults such as limits or unknown
            // snapshots return 2.
            if (got == c.hash) return 0;
            err << where << "expected hash " << hexHash(c.hash) << ", got " << hexHash(got) << "\n";
            return 1;
        }
        const FieldInfo& f = *c.field;
        // Doubles are compared for exact equality.
        const bool same = f.type == FieldType::Double
                              ? readFieldAsDouble(s, f, c.index) == c.doubleValue
                              : readFieldAsInt(s, f, c.index) == c.intValue;
        if (same) return 0;
        std::string wanted, got;
        // wanted is formatted the same way as got, so the two values read alike in the message.
        if (f.type == FieldType::Double)
            appendDouble(wanted, c.doubleValue);
        else
            wanted = std::to_string(c.intValue);
        appendField(got, s, f, c.index);
        err << where << "expected " << f.name;
        if (f.isArray) err << '[' << c.index << ']';
        err << " = " << wanted << ", got " << got << "\n";
        return 1;
    }
    // What nobody reads is not worked out.
    case Verb::dump:
        // A stream with no buffer discards its output, so the JSON and the hash are not built at
        // all.
        if (out.rdbuf() == nullptr) return 0;
        out << dumpJson(s, c.fields) << "\n" << std::flush;
        return 0;
    case Verb::hash:
        if (out.rdbuf() == nullptr) return 0;
        out << "{\"hash\":\"" << hexHash(frameHash(shell_.game.backBuffer)) << "\"}\n"
            << std::flush;
        return 0;
    case Verb::png: {
        // The default message remains when writePng is unset or fails without replacing it.
        std::string error = "pictures cannot be written here";
        if (writePng && writePng(c.path, shell_.game.backBuffer, error)) return 0;
        err << where << error << "\n";
        return 1;
    }
    case Verb::clock:
        record(c);
        clock = c.number;
        return 0;
    case Verb::pump:
        if (beyondLimit(1)) {
            err << where << "more frames than the limit of " << frameLimit << ": 'pump'\n";
            return 2;
        }
        pump();
        return 0;
    case Verb::seed:
        record(c);
        shell_.game.random.seed = c.number;
        lastSeed = c.number;
        return 0;
    case Verb::savefile:
        // savefile is recorded only after the write succeeds.
        if (!store_.write(c.saveBytes.data(), static_cast<int>(c.saveBytes.size()))) {
            err << where << "cannot write the save file\n";
            return 1;
        }
        record(c);
        return 0;
    case Verb::snapshot:
    case Verb::restore:
    case Verb::state:
        return snapshotCommand(c, err, where);
    case Verb::stats:
    case Verb::bot:
    case Verb::sounds:
        break;
    }
    // stats, bot and sounds fall out of the switch to otherCommand.
    if (otherCommand) return otherCommand(c, out, err, where);
    err << where << "'" << verbName(c.verb) << "' is a command of the simulator alone\n";
    return 2;
}

int runScriptLine(ScriptRunner& runner, std::string_view line, int lineNumber, std::ostream& out,
                  std::ostream& err) {
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const ParsedLine parsed = parseLine(line);
    switch (parsed.kind) {
    case LineKind::blank:
        return 0;
    case LineKind::error:
        err << where << parsed.error << "\n";
        return 2;
    case LineKind::command:
        break;
    }
    return runner.run(parsed.command, out, err, where);
}

int runScript(ScriptRunner& runner, std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        // Editors on some systems begin a text file with a byte-order mark.
        if (lineNumber == 1 && line.rfind("\xef\xbb\xbf", 0) == 0) line.erase(0, 3);
        const int status = runScriptLine(runner, line, lineNumber, out, err);
        // Lines after a failing one are not read.
        if (status != 0) return status;
    }
    return 0;
}

} // namespace sg
