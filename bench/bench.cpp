// Benchmarks of the frame's drawing. Every benchmark is also reported as a ratio to
// BM_Limit, the unavoidable work of a frame (clearing the back buffer and one opaque
// full-screen copy), measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "game/game.h"
#include "gfx/blit.h"
#include "gfx/image.h"
#include "shell/busy_frame.h"
#include "shell/memory_platform.h"
#include "shell/shell.h"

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
