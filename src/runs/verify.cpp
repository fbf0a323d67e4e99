#include "runs/verify.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <sstream>

#include "shell/session.h"
#include "stages/score.h"
#include "text/text.h"
#include "timeline/frame_hash.h"

namespace sg {

namespace {

// The black bricks' hits: the one field that each preset of the options screen sets to a
// value of its own, and that the game starts with another value before any is chosen.
struct PresetByHits {
    int32_t hardBrickHits;
    std::string_view name;
};
constexpr PresetByHits presetsByHits[] = {
    {20, "default"}, {5, "easy"}, {25, "normal"}, {45, "hard"}};

std::string_view presetInForce(const State& s) {
    for (const PresetByHits& p : presetsByHits)
        if (p.hardBrickHits == s.hardBrickHits) return p.name;
    return "custom";
}

// A game is under way while a stage is set up or played; the credits are its end.
bool inAGame(int32_t code) {
    return code == statePlay || isSetupCode(code);
}

// The stage a game comes into in this frame: the one being set up, or the one played when the
// run came in mid-stage (a state loaded, or play resumed).
int stageComingIn(int32_t stateBefore, const State& s) {
    if (isSetupCode(stateBefore)) return stageOfSetupCode(stateBefore);
    if (isSetupCode(s.gameState)) return stageOfSetupCode(s.gameState);
    return isSetupCode(s.currentStage) ? stageOfSetupCode(s.currentStage) : 0;
}

std::string_view verdictName(ReplayEnd end) {
    switch (end) {
    case ReplayEnd::stopped:
        return "stopped";
    case ReplayEnd::cut:
        return "cut";
    case ReplayEnd::noFinalHash:
        return "no-final-hash";
    case ReplayEnd::differs:
        return "differs";
    case ReplayEnd::matches:
        break;
    }
    return "matches";
}

// A count from a note such as '# rewinds 3'. A note that is there but says no number still
// says something helped: it counts one, so that no run is called straight by mistake.
uint64_t notedCount(const Replay& replay, std::string_view word) {
    const auto note = replay.notes().find(word);
    if (note == replay.notes().end()) return 0;
    const std::string& text = note->second;
    uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return 1;
    return value;
}

// The lines that load a saved moment ('state FILE', 'restore'), by their first word. The
// reader refuses words it does not know, so these count only once it knows them.
uint64_t stateLoadLines(std::string_view text) {
    uint64_t count = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == text.npos ? std::string_view{} : text.substr(end + 1);
        const size_t start = line.find_first_not_of(" \t");
        if (start == line.npos) continue;
        line.remove_prefix(start);
        const std::string_view word = line.substr(0, line.find_first_of(" \t\r#"));
        if (word == "state" || word == "restore") ++count;
    }
    return count;
}

} // namespace

RunReport verifyRun(Session& sim, std::string_view text) {
    RunReport report;
    Replay replay;
    if (!replay.load(text, report.error)) return report;

    RunHelps& helps = report.helps;
    const auto played = replay.notes().find("played");
    helps.bot = played != replay.notes().end() && played->second == "by the bot" ? 1 : 0;
    helps.set = replay.commandCount(Verb::set);
    helps.clock = replay.commandCount(Verb::clock);
    helps.pump = replay.commandCount(Verb::pump);
    // A load the recording was cut back for leaves no line of its own: the recorder counts
    // every load in its '# loads N' note, a state it carries in a line among them.
    helps.stateLoads = std::max<uint64_t>(stateLoadLines(text), notedCount(replay, "loads"));
    helps.rewinds = notedCount(replay, "rewinds");
    helps.rerecords = notedCount(replay, "rerecords");
    helps.practice = replay.notes().count("practice") != 0 ? 1 : 0;

    // Each frame is timed by the interval in force as it waits to run; what it did is read
    // from its events and the record it leaves.
    ScriptRunner& runner = sim.runner();
    const auto simBefore = runner.beforeFrame;
    const auto simAfter = runner.afterFrame;
    uint64_t msBeforeFrame = 0;
    bool inGame = false;       // the last of report.games is under way
    bool presetPlayed = false; // ... and has had a frame of play
    runner.beforeFrame = [&] {
        if (simBefore) simBefore();
        msBeforeFrame = report.playTimeMs;
        report.playTimeMs += frameGap(sim.game().state.frameInterval, defaultMinFrameGap);
    };
    runner.afterFrame = [&](int32_t stateBefore, int32_t launchedBefore) {
        if (simAfter) simAfter(stateBefore, launchedBefore);
        const Game& game = sim.game();
        const State& s = game.state;
        if (game.events.has(Event::stageClear)) ++report.stagesCleared;
        if (game.events.has(Event::ending)) ++report.endings;
        if (game.events.has(Event::ballLost)) ++report.ballsLost;
        if (isSetupCode(stateBefore))
            report.highestStage = std::max(report.highestStage, stageOfSetupCode(stateBefore));
        if (stateBefore == statePlay) {
            const std::string_view preset = presetInForce(s);
            if (std::find(report.presets.begin(), report.presets.end(), preset) ==
                report.presets.end())
                report.presets.push_back(preset);
        }
        // A game begins as a stage is set up (START, Continue, a practice) or as play is come
        // into (a state loaded); it takes the preset its first frame of play met.
        if (!inGame && (inAGame(stateBefore) || isSetupCode(s.gameState))) {
            RunGame& g = report.games.emplace_back();
            g.beginFrame = sim.framesShown() - 1;
            g.firstStage = g.highestStage = stageComingIn(stateBefore, s);
            g.preset = presetInForce(s);
            g.playTimeMs = 0;
            inGame = true;
            presetPlayed = false;
        }
        if (inGame) {
            RunGame& g = report.games.back();
            g.playTimeMs += report.playTimeMs - msBeforeFrame;
            if (isSetupCode(stateBefore))
                g.highestStage = std::max(g.highestStage, stageOfSetupCode(stateBefore));
            if (stateBefore == statePlay && !presetPlayed) {
                g.preset = presetInForce(s);
                presetPlayed = true;
            }
        }
        // The title clears the score, and so does the frame in which a game is lost: the
        // score a game ended with is the last one seen outside the menus.
        if (s.gameState == statePlay || s.gameState == stateEnding || isSetupCode(s.gameState)) {
            report.finalScore = scoreShown(s);
            report.bestScore = std::max(report.bestScore, report.finalScore);
            if (inGame) report.games.back().finalScore = report.finalScore;
        }
        if (inGame) {
            RunGame& g = report.games.back();
            g.endFrame = sim.framesShown();
            g.end = game.events.has(Event::gameOver) ? "game over"
                    : game.events.has(Event::ending) ? "ending"
                    : !inAGame(s.gameState)          ? "quit"
                                                     : "unfinished";
            inGame = g.end == "unfinished";
        }
    };

    // Whatever the recording's checks print is not the report's.
    std::ostream quiet(nullptr);
    std::ostringstream errors;
    while (replay.advanceFrame(runner, quiet, errors)) {
    }
    runner.beforeFrame = simBefore;
    runner.afterFrame = simAfter;

    report.frames = sim.framesShown();
    report.finalHash = frameHash(sim.game().backBuffer);
    const ReplayEnd end = replayEnd(replay, report.finalHash);
    report.verdict = verdictName(end);
    if (end == ReplayEnd::stopped) report.error = errors.str();
    while (!report.error.empty() && report.error.back() == '\n') report.error.pop_back();
    report.status = end == ReplayEnd::matches ? 0 : end == ReplayEnd::stopped ? replay.status() : 1;
    return report;
}

std::string runReportJson(const RunReport& r) {
    std::string json = "{\"verdict\":" + jsonString(r.verdict);
    if (!r.error.empty()) json += ",\"error\":" + jsonString(r.error);
    auto number = [&json](std::string_view name, uint64_t value) {
        json.append(",\"").append(name).append("\":").append(std::to_string(value));
    };
    number("frames", r.frames);
    number("playTimeMs", r.playTimeMs);
    if (r.verdict != "malformed") json += ",\"finalHash\":" + jsonString(hexHash(r.finalHash));
    json += ",\"presets\":[";
    for (size_t i = 0; i < r.presets.size(); ++i)
        json.append(i ? "," : "").append(jsonString(r.presets[i]));
    json += "]";
    number("stagesCleared", r.stagesCleared);
    number("highestStage", static_cast<uint64_t>(r.highestStage));
    number("endings", r.endings);
    number("finalScore", static_cast<uint64_t>(r.finalScore));
    number("bestScore", static_cast<uint64_t>(r.bestScore));
    number("ballsLost", r.ballsLost);
    const RunHelps& h = r.helps;
    json += ",\"helps\":{";
    const std::pair<std::string_view, uint64_t> helps[] = {{"bot", h.bot},
                                                           {"set", h.set},
                                                           {"clock", h.clock},
                                                           {"pump", h.pump},
                                                           {"stateLoads", h.stateLoads},
                                                           {"rewinds", h.rewinds},
                                                           {"rerecords", h.rerecords},
                                                           {"practice", h.practice}};
    for (const auto& [name, count] : helps) {
        if (name != "bot") json += ",";
        json.append("\"").append(name).append("\":").append(std::to_string(count));
    }
    json += "}";
    // What a malformed recording would have done is not known: it is no straight run.
    const bool straight = r.verdict != "malformed" && !h.any();
    json += straight ? ",\"straight\":true" : ",\"straight\":false";
    json += ",\"games\":[";
    for (size_t i = 0; i < r.games.size(); ++i) {
        const RunGame& g = r.games[i];
        json += i ? ",{" : "{";
        json += "\"beginFrame\":" + std::to_string(g.beginFrame);
        number("endFrame", g.endFrame);
        json += ",\"preset\":" + jsonString(g.preset);
        number("firstStage", static_cast<uint64_t>(g.firstStage));
        number("highestStage", static_cast<uint64_t>(g.highestStage));
        number("finalScore", static_cast<uint64_t>(g.finalScore));
        number("playTimeMs", g.playTimeMs);
        json += ",\"end\":" + jsonString(g.end) + "}";
    }
    json += "]";
    return json + "}";
}

} // namespace sg
