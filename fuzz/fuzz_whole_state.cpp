// Fuzzes the check of a whole record: a record the game gave (from a pool of the bot's games
// and games of random input) has some fields set to values each allowed alone; when the
// record still passes the whole check, the game plays on from it with random input, and every
// record it gives must hold every field in its range and pass the whole check again. So a
// state file the check lets in can never lead to a field out of range, nor to a record the
// player could no longer save.
//
// The input: two bytes choose the record of the pool, one byte how many fields change; each
// change takes two bytes for the field and its element and five for the value (one picks an
// edge of an allowed span or a value inside it); then four bytes of the random source's seed,
// and the rest drives the input between frames.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/state_check.h"
#include "game/keys.h"
#include "game/record_fields.h"
#include "memory_store.h"
#include "sim/simulator.h"

namespace {

constexpr int framesPerInput = 120;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "whole-state fuzz: %s\n", what.c_str());
    std::abort();
}

// Reads the input a byte at a time; past its end, a small generator of its own goes on.
struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    uint64_t rest = 0x9e3779b97f4a7c15u;
    uint8_t u8() {
        if (at < size) return data[at++];
        rest = rest * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint8_t>(rest >> 56);
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | u8();
        return v;
    }
};

// A value a field may hold alone: an edge of one of its spans, one step inside it, or a
// value anywhere in it.
double allowedValue(const sg::FieldInfo& f, Bytes& in) {
    const uint8_t pick = in.u8();
    const uint32_t where = in.u32();
    const sg::ValueSpan& span = f.allowed[pick % f.allowed.size()];
    const double step = span.step != 0 ? span.step : (f.type == sg::FieldType::Double ? 0.5 : 1);
    switch ((pick / 16) % 4) {
    case 0:
        return span.low;
    case 1:
        return span.high;
    case 2:
        return (pick & 8) ? std::max(span.low, span.high - step)
                          : std::min(span.high, span.low + step);
    default:
        break;
    }
    const double width = span.high - span.low;
    if (span.step != 0)
        return span.low + span.step * (where % (static_cast<uint64_t>(width / span.step) + 1));
    if (f.type == sg::FieldType::Double) return span.low + width * (where / 4294967295.0);
    return span.low +
           static_cast<double>(static_cast<uint64_t>(where) % (static_cast<uint64_t>(width) + 1));
}

// A position the window procedure lets through: mostly on the screen, now and then anywhere.
int32_t position(Bytes& in, int32_t screen) {
    const uint8_t kind = in.u8();
    if (kind < 200) return static_cast<int32_t>(in.u8() * (screen + 60) / 255) - 30;
    if (kind < 230) return (kind & 1) ? sg::stylusLimit : -sg::stylusLimit;
    return static_cast<int32_t>(in.u32() % (2u * sg::stylusLimit + 1)) - sg::stylusLimit;
}

void input(sg::Game& game, Bytes& in) {
    sg::State& s = game.state;
    const uint8_t what = in.u8();
    if (what & 1) {
        s.pointerX = position(in, sg::screenWidth);
        s.pointerY = position(in, sg::screenHeight);
    }
    if (what & 2) {
        s.tapX = position(in, sg::screenWidth);
        s.tapY = position(in, sg::screenHeight);
        game.tapArrived = true;
    }
    if (what & 4) {
        const int32_t key = (what & 8) ? sg::keyUp : in.u8();
        const int32_t down = (what & 16) ? 1 : 0;
        s.keyState[key] = down;
        if (key == sg::keyActionButton) s.actionKeyDown = down;
    }
}

struct Fixture {
    sgfuzz::MemoryStore store;
    std::vector<sg::State> pool;
    std::unique_ptr<sg::Game> game = std::make_unique<sg::Game>();

    // The bot's games on each preset with now and then a stray tap, and a player of random
    // input: records from every screen and stage the game reaches in a few thousand frames.
    Fixture() {
        const char* starts[] = {"bot start easy", "bot start normal", "bot start hard"};
        for (const char* start : starts) {
            sgfuzz::MemoryStore file;
            sg::SimulatorOptions options;
            options.saveStore = &file;
            options.seed = static_cast<uint32_t>(pool.size() + 5);
            sg::Simulator sim(options);
            sim.game().images = nullptr;
            std::ostringstream out, err;
            if (sim.runLine(start, 1, out, err) != 0) fault("the bot did not start: " + err.str());
            Bytes noise{nullptr, 0};
            for (int frame = 0; frame < 6000; ++frame) {
                if (frame % 97 == 0) {
                    // Now and then a tap or a stray move, which the bot plays on from.
                    const std::string line = (frame % 3 ? "move " : "tap ") +
                                             std::to_string(position(noise, 240)) + " " +
                                             std::to_string(position(noise, 320));
                    sim.runLine(line, 1, out, err);
                }
                sim.runLine("frame", 1, out, err);
                if (frame % 13 == 0) pool.push_back(sim.game().state);
            }
        }
        randomPlayer();
        // Records the game gave: every one passes.
        for (const sg::State& s : pool) {
            std::string why;
            if (!sg::wholeRecordAllowed(s, why))
                fault("the game gave a record the check refuses: " + why);
        }
        game->saveStore = &store;
    }

    // A player who taps the menus, Continue from any save text, the quit dialog and its
    // answers, and loses balls freely: game-over waits, quits and the options screen.
    void randomPlayer() {
        sgfuzz::MemoryStore file;
        sg::SimulatorOptions options;
        options.saveStore = &file;
        options.seed = 3;
        sg::Simulator sim(options);
        sim.game().images = nullptr;
        std::ostringstream out, err;
        uint64_t state = 12345;
        auto next = [&state](uint32_t n) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return static_cast<int32_t>((state >> 33) % n);
        };
        auto line = [&](const std::string& text) { sim.runLine(text, 1, out, err); };
        auto tap = [&](int left, int right, int top, int bottom) {
            line("tap " + std::to_string(left + next(right - left + 1)) + " " +
                 std::to_string(top + next(bottom - top + 1)));
        };
        const char* saves[] = {"savefile 53 0", "savefile 60 7", "savefile 57 -3", "savefile x"};
        for (int frame = 0; frame < 8000; ++frame) {
            const int32_t gameState = sim.game().state.gameState;
            if (gameState == sg::stateTitle) {
                if (next(100) < 5) tap(89, 154, 209, 219);
                if (next(100) < 3) tap(89, 154, 226, 236);
            } else if (gameState == sg::stateOptions) {
                if (next(100) < 3) line(saves[next(4)]);
                if (next(100) < 5) tap(106, 151, 90, 162);
                if (next(100) < 3) tap(67, 173, 178, 207);
            } else {
                if (next(100) < 40)
                    line("move " + std::to_string(sim.game().state.ballX - 23 + next(60) - 30) +
                         " 280");
                if (next(100) < 2) line(next(2) ? "move -1048576 280" : "move 1048576 280");
                if (next(100) < 5) line(next(100) < 70 ? "keydown 38" : "keyup 38");
                if (next(1000) < 5) tap(20, 32, 250, 261);
                if (next(1000) < 5) tap(50, 160, 145, 175);
            }
            line("frame");
            if (frame % 13 == 0) pool.push_back(sim.game().state);
        }
    }
};

// How many records the check let through and were played on, of all the inputs: said at
// exit, so that a check that refuses nearly everything shows.
uint64_t inputs = 0, playedOn = 0;

void sayHowMany() {
    std::fprintf(
        stderr, "whole-state fuzz: %llu of %llu records passed the check and were played on\n",
        static_cast<unsigned long long>(playedOn), static_cast<unsigned long long>(inputs));
}

Fixture& fixture() {
    static Fixture* f = [] {
        std::atexit(sayHowMany);
        return new Fixture; // never destroyed: inputs may run until exit
    }();
    return *f;
}

void checkRecord(const sg::State& s, int frame) {
    std::string why;
    if (!sg::recordAllowed(s, why))
        fault("frame " + std::to_string(frame) + " left a field out of its range: " + why);
    if (!sg::fieldsHoldTogether(s, why))
        fault("frame " + std::to_string(frame) + " gave a record the whole check refuses: " + why);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    Bytes in{data, size};
    sg::Game& game = *f.game;
    const uint32_t which = (uint32_t{in.u8()} << 8 | in.u8()) % f.pool.size();
    game.state = f.pool[which];
    const auto fields = sg::recordFields();
    const int changes = in.u8() % 9;
    for (int i = 0; i < changes; ++i) {
        const sg::FieldInfo& field = fields[in.u8() % fields.size()];
        const int element = in.u8() % field.count;
        const double value = allowedValue(field, in);
        if (field.type == sg::FieldType::Double)
            sg::writeFieldDouble(game.state, field, element, value);
        else
            sg::writeFieldInt(game.state, field, element, static_cast<int64_t>(value));
    }
    ++inputs;
    std::string why;
    if (!sg::recordAllowed(game.state, why)) fault("a value chosen allowed is refused: " + why);
    if (!sg::fieldsHoldTogether(game.state, why)) return 0; // a record the check refuses
    ++playedOn;
    game.random.seed = in.u32();
    game.tapArrived = (in.u8() & 1) != 0;
    game.clearPending = false;
    f.store.clear();
    for (int frame = 1; frame <= framesPerInput; ++frame) {
        input(game, in);
        sg::runFrame(game);
        checkRecord(game.state, frame);
    }
    return 0;
}
