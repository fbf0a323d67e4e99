// Benchmarks of the frame's drawing. Every benchmark is also reported as a ratio to
// BM_Limit, the unavoidable work of a frame (clearing the back buffer and one opaque
// full-screen copy), measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "game/game.h"
#include "gfx/blit.h"
#include "gfx/image.h"
#include "shell/busy_frame.h"
#include "shell/memory_platform.h"
#include "shell/replay.h"
#include "timeline/rewind.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "timeline/snapshot.h"
#include "timeline/state_file.h"
#include "sim/simulator.h"

namespace {

using namespace sg;

// The play screen's background: an opaque 240 x 320 region of the sprite sheet.
constexpr int backgroundX = 7, backgroundY = 117;

// The limit copies each row in a loop the compiler vectorises in place, built, like the
// blitter, for the widest copies this processor has: a yardstick that uses narrower copies
// than the frame itself would flatter every ratio. (A call to memcpy per row is no faster
// here.) BM_Blit, which does the limit's work through the blitter, should come out at 1.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define WIDER_COPIES target_clones("avx2", "default"),
#else
#define WIDER_COPIES
#endif
__attribute__((WIDER_COPIES optimize("no-tree-loop-distribute-patterns"))) void
copyRow(uint16_t* __restrict dst, const uint16_t* __restrict src) {
    for (int x = 0; x < screenWidth; ++x) dst[x] = src[x];
}

// A save file that is never there and takes every write.
class NullStore : public SaveStore {
  public:
    int read(uint8_t*, int) override { return -1; }
    bool write(const uint8_t*, int) override { return true; }
};

void BM_Limit(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    const uint16_t* sheet = builtInImages().spritePixels;
    for (auto _ : st) {
        std::memset(game->backBuffer, 0, sizeof game->backBuffer);
        for (int y = 0; y < screenHeight; ++y)
            copyRow(game->backBuffer + y * screenWidth,
                    sheet + (backgroundY + y) * spriteWidth + backgroundX);
        benchmark::DoNotOptimize(game->backBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Limit);

void BM_Blit(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    game->images = &builtInImages();
    for (auto _ : st) {
        std::memset(game->backBuffer, 0, sizeof game->backBuffer);
        // The same region as BM_Limit, through the transparent blitter.
        drawSprite(*game, 0, 0, 240, 320, backgroundX, backgroundY);
        benchmark::DoNotOptimize(game->backBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blit);

// The same copy without the transparency index: every pixel goes through the select.
void BM_BlitSelect(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    const Images& i = builtInImages();
    for (auto _ : st) {
        std::memset(game->backBuffer, 0, sizeof game->backBuffer);
        blit(game->backBuffer, 0, 0, 240, 320, screenWidth, screenHeight, i.spritePixels,
             backgroundX, backgroundY, spriteWidth, spriteHeight);
        benchmark::DoNotOptimize(game->backBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlitSelect);

void BM_BricksFrame(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    game->images = &builtInImages();
    for (auto _ : st) {
        std::memset(game->backBuffer, 0, sizeof game->backBuffer);
        drawSprite(*game, 0, 0, 240, 320, backgroundX, backgroundY);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 8; ++c)
                drawSprite(*game, 4 + 29 * c, 3 + 15 * r, 29, 15, 1 + 30 * ((r + c) % 7), 47);
        benchmark::DoNotOptimize(game->backBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BricksFrame);

// The busy play frame through runFrame.
void BM_PlayFrame(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    const State start = busyPlayRecord(*game);
    State& s = game->state;
    for (auto _ : st) {
        s = start;
        runFrame(*game);
        benchmark::DoNotOptimize(game->backBuffer);
        benchmark::ClobberMemory();
    }
    if (!wasBusy(s)) st.SkipWithError("no collision or catch");
}
BENCHMARK(BM_PlayFrame);

// BM_PlayFrame's frame and its present to a row-major display, as the simulator and the
// desktop game show every frame.
void BM_Frame(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    auto platform = std::make_unique<MemoryPlatform>();
    Shell shell{*platform, *game};
    shell.display = frontEndDevice("SmallGame,bench").display;
    const State start = busyPlayRecord(*game);
    State& s = game->state;
    for (auto _ : st) {
        s = start;
        runFrame(*game);
        presentFrame(shell);
        benchmark::DoNotOptimize(platform->display);
        benchmark::ClobberMemory();
    }
    if (!wasBusy(s)) st.SkipWithError("no collision or catch");
}
BENCHMARK(BM_Frame);

// The snapshots of consecutive frames of the busy play frame's stage, as the session would
// take them after every frame.
std::vector<std::unique_ptr<Snapshot>> busyFrames(int count) {
    auto game = std::make_unique<Game>();
    busyPlayRecord(*game);
    SaveContent save;
    std::vector<std::unique_ptr<Snapshot>> frames;
    for (int i = 0; i < count; ++i) {
        runFrame(*game);
        frames.push_back(std::make_unique<Snapshot>());
        takeSnapshot(*game, save, static_cast<uint64_t>(i), 0, *frames.back());
    }
    return frames;
}

void BM_TakeSnapshot(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    busyPlayRecord(*game);
    runFrame(*game);
    SaveContent save;
    auto snapshot = std::make_unique<Snapshot>();
    for (auto _ : st) {
        takeSnapshot(*game, save, 1, 0, *snapshot);
        benchmark::DoNotOptimize(snapshot.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TakeSnapshot);

void BM_RestoreSnapshot(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    busyPlayRecord(*game);
    runFrame(*game);
    NullStore file;
    MirroredSaveStore store(file);
    auto snapshot = std::make_unique<Snapshot>();
    takeSnapshot(*game, store.content(), 1, 0, *snapshot);
    for (auto _ : st) {
        restoreSnapshot(*snapshot, *game, store);
        benchmark::DoNotOptimize(game->backBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RestoreSnapshot);

// One push a frame, of the next frame's snapshot.
void BM_RewindPush(benchmark::State& st) {
    const auto frames = busyFrames(64);
    RewindRing ring;
    size_t i = 0;
    for (auto _ : st) {
        ring.push(*frames[i], {i, 0});
        i = (i + 1) % frames.size();
        // The jump back to the first frame is no frame's: it is pushed untimed.
        if (i == 0) {
            st.PauseTiming();
            ring.clear();
            ring.push(*frames[0]);
            i = 1;
            st.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RewindPush);

// One step back a frame.
void BM_RewindPop(benchmark::State& st) {
    const auto frames = busyFrames(64);
    RewindRing ring;
    auto out = std::make_unique<Snapshot>();
    RewindTag tag;
    for (auto _ : st) {
        if (ring.size() < 2) {
            st.PauseTiming();
            for (const auto& f : frames) ring.push(*f);
            st.ResumeTiming();
        }
        ring.pop(*out, tag);
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(BM_RewindPop);

void BM_EncodeStateFile(benchmark::State& st) {
    const auto frames = busyFrames(1);
    std::vector<uint8_t> file;
    for (auto _ : st) {
        encodeStateFile(*frames[0], file);
        benchmark::DoNotOptimize(file.data());
    }
    st.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_EncodeStateFile);

void BM_DecodeStateFile(benchmark::State& st) {
    const auto frames = busyFrames(1);
    const std::vector<uint8_t> file = encodeStateFile(*frames[0]);
    auto out = std::make_unique<Snapshot>();
    std::string why;
    for (auto _ : st) {
        if (!decodeStateFile(file, *out, why)) st.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(BM_DecodeStateFile);

// Not a timing: the rewind ring's bytes for 30 s of the bot's play at a preset's pace (the
// Normal preset shows 91 frames a second, Hard 125 under the front ends' cap), a snapshot
// pushed after every frame into a ring large enough to keep them all, the newest snapshot
// counted; and how many of those seconds a ring of the default budget keeps.
void BM_Rewind30s(benchmark::State& st) {
    const bool hard = st.range(0) == 1;
    const int frames = 30 * (hard ? 125 : 91);
    NullStore file;
    size_t bytes = 0, held = 0, largest = 0;
    for (auto _ : st) {
        SimulatorOptions options;
        options.seed = 7;
        options.saveStore = &file;
        Simulator sim(options);
        std::ostringstream out, err;
        sim.runLine(hard ? "bot start hard" : "bot start normal", 1, out, err);
        // Into play first: the menus before it are not what a player rewinds.
        while (sim.game().state.gameState != statePlay) sim.runLine("frame", 1, out, err);
        RewindRing ring(size_t{256} << 20);
        auto snapshot = std::make_unique<Snapshot>();
        for (int i = 0; i < frames; ++i) {
            sim.runLine("frame", 1, out, err);
            takeSnapshot(sim.game(), sim.saveStore().content(), sim.framesRun(), 0, *snapshot);
            const size_t before = ring.bytesUsed();
            ring.push(*snapshot);
            if (ring.bytesUsed() > before) largest = std::max(largest, ring.bytesUsed() - before);
        }
        bytes = ring.bytesUsed() + sizeof(Snapshot);
        held = ring.size();
    }
    st.counters["ringBytes"] = static_cast<double>(bytes);
    // How much of the past a ring of the default budget holds at this pace.
    const double store = static_cast<double>(RewindRing().storeBytes());
    st.counters["secondsIn8MB"] =
        std::min(30.0, 30.0 * store / static_cast<double>(bytes - sizeof(Snapshot)));
    st.counters["frames"] = static_cast<double>(held);
    st.counters["largestStep"] = static_cast<double>(largest);
}
BENCHMARK(BM_Rewind30s)->Arg(0)->Arg(1)->Iterations(1)->ArgName("hard");

// A 10-minute run: the bot playing the Normal preset for 55,000 frames (91 a second), as the
// simulator records it.
const std::string& tenMinuteRun() {
    static const std::string run = [] {
        NullStore file;
        std::ostringstream recording, out, err;
        SimulatorOptions options;
        options.seed = 7;
        options.saveStore = &file;
        options.record = &recording;
        Simulator sim(options);
        sim.runLine("bot start normal", 1, out, err);
        sim.runLine("frame 55000", 2, out, err);
        sim.finishRecording();
        return recording.str();
    }();
    return run;
}

// A viewer playing the 10-minute run, its keyframes kept by a pass through it.
struct TenMinuteViewer {
    MemoryPlatform platform;
    Session session{platform, std::make_unique<NullStore>(), 1};
    explicit TenMinuteViewer(bool prepared) {
        auto replay = std::make_unique<Replay>();
        std::istringstream in(tenMinuteRun());
        std::string error;
        replay->load(in, error);
        session.setFrameCap(defaultMinFrameGap);
        session.play(std::move(replay));
        session.startUp(frontEndDevice("Bench,Viewer"));
        if (prepared) session.prepareSeeking(1'000'000);
    }
};

// A seek into the middle of a 10-minute run, at its slowest: to the frame before a keyframe,
// from far away (a keyframe put back and keyframeSpacing - 1 frames run unseen).
void BM_SeekTenMinuteRun(benchmark::State& st) {
    TenMinuteViewer viewer(true);
    const uint64_t middle = 27'500 / Session::firstKeyframeSpacing * Session::firstKeyframeSpacing;
    bool far = false;
    for (auto _ : st) {
        viewer.session.seekTo(far ? middle - 1 : middle + Session::firstKeyframeSpacing - 1);
        far = !far;
        benchmark::DoNotOptimize(viewer.session.game().backBuffer);
    }
    st.counters["frames"] = static_cast<double>(viewer.session.replayFrames().value_or(0));
    st.counters["keyframes"] = static_cast<double>(viewer.session.keyframeCount());
    st.counters["keyframeBytes"] = static_cast<double>(viewer.session.keyframeBytes());
}
BENCHMARK(BM_SeekTenMinuteRun);

// The pass through the whole 10-minute run that keeps its keyframes (a replay's start).
void BM_PrepareSeekingTenMinuteRun(benchmark::State& st) {
    tenMinuteRun();
    for (auto _ : st) {
        st.PauseTiming();
        auto viewer = std::make_unique<TenMinuteViewer>(false);
        st.ResumeTiming();
        viewer->session.prepareSeeking(1'000'000);
        st.PauseTiming();
        viewer.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_PrepareSeekingTenMinuteRun)->Iterations(3);

// Passes everything to the reporter that the standard flags chose (--benchmark_format...),
// and keeps each benchmark's CPU time per iteration (steadier than wall time on a busy
// machine) so that the ratios come from this run.
class RatioReporter : public benchmark::BenchmarkReporter {
  public:
    explicit RatioReporter(benchmark::BenchmarkReporter* display) : display_(display) {}
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, double> medians;

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            // With --benchmark_report_aggregates_only only the aggregates come here.
            else if (run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }
    bool printsToConsole() const {
        return dynamic_cast<benchmark::ConsoleReporter*>(display_.get()) != nullptr;
    }

  private:
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A benchmark's CPU time per iteration over its repetitions: the median, and the best, which
// other work on a busy machine can only make worse (0 when only aggregates were reported).
struct Times {
    double median = 0, best = 0;
};

std::map<std::string, Times> timesOf(const RatioReporter& reporter) {
    std::map<std::string, Times> result;
    for (const auto& [name, time] : reporter.medians) result[name].median = time;
    for (const auto& [name, times] : reporter.times)
        result[name] = {median(times), *std::min_element(times.begin(), times.end())};
    return result;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::map<std::string, Times> times = timesOf(reporter);
    const auto limit = times.find("BM_Limit");
    if (limit == times.end() || limit->second.median <= 0) return 0;
    // Beside the console's table on standard output; out of the way of JSON or CSV there.
    FILE* out = reporter.printsToConsole() ? stdout : stderr;
    std::fprintf(out,
                 "\nRatio to BM_Limit (clear + one opaque full-screen copy), same run:\n"
                 "  %-20s %7s %7s\n",
                 "", "median", "best");
    for (const auto& [name, time] : times) {
        std::fprintf(out, "  %-20s %6.2fx", name.c_str(), time.median / limit->second.median);
        if (time.best > 0 && limit->second.best > 0)
            std::fprintf(out, " %6.2fx", time.best / limit->second.best);
        std::fprintf(out, "\n");
    }
    return 0;
}
