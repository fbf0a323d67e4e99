// Benchmarks of the frame's drawing. Every benchmark is also reported as a ratio to
// BM_Limit, the unavoidable work of a frame (clearing the back buffer and one opaque
// full-screen copy), measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "flow/flow.h"
#include "game/game.h"
#include "gfx/blit.h"
#include "gfx/image.h"

namespace {

using namespace sg;

const Images& images() {
    static const Images* loaded = [] {
        auto* i = new Images;
        loadImages(*i);
        return i;
    }();
    return *loaded;
}

// The play screen's background: an opaque 240 x 320 region of the sprite sheet.
constexpr int backgroundX = 7, backgroundY = 117;

// A row copy the compiler vectorises in place: for rows this short it beats a call to
// memcpy, so the limit is not flattered by a slow library copy.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void
copyRow(uint16_t* __restrict dst, const uint16_t* __restrict src) {
    for (int x = 0; x < screenWidth; ++x) dst[x] = src[x];
}

void BM_Limit(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    const uint16_t* sheet = images().spritePixels;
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
    game->images = &images();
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
    const Images& i = images();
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
    game->images = &images();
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

// A busy play frame through runFrame: stage 4's full field (with its black bricks), the
// banner still up, the capsules waiting, the ball in flight. Every iteration starts from
// the same record, so every one measures the same frame.
void BM_PlayFrame(benchmark::State& st) {
    auto game = std::make_unique<Game>();
    game->images = &images();
    State& s = game->state;
    s.lives = 3;
    s.stageHoldFrames[3] = 30;
    s.gameState = setupCodeOfStage(4);
    runFrame(*game); // the setup hands over to play at once
    s.stageFrame = 3;
    s.pointerX = 100;
    s.ballLaunched = 1;
    // The ball moves into the coloured brick at row 3, column 3 and breaks it, and a
    // capsule lies on the paddle's body: collisions, a point and a catch in every frame.
    s.ballX = 94;
    s.ballY = 54;
    s.ballDirX = 1.0;
    s.ballDirY = 1.0;
    s.capsuleX[1] = 120;
    s.capsuleY[1] = 250;
    const State start = s;
    for (auto _ : st) {
        s = start;
        runFrame(*game);
        benchmark::DoNotOptimize(game->backBuffer);
        benchmark::ClobberMemory();
    }
    // One brick and the two-point capsule: three points, or the frame was not busy.
    if (s.bricksBroken != 1 || s.scoreDigits[3] != 3) st.SkipWithError("no collision or catch");
}
BENCHMARK(BM_PlayFrame);

// Keeps each benchmark's CPU time per iteration (steadier than wall time on a busy
// machine) so that the ratios come from this run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto limit = reporter.times.find("BM_Limit");
    if (limit == reporter.times.end() || limit->second <= 0) return 0;
    std::printf("\nRatio to BM_Limit (clear + one opaque full-screen copy), same run:\n");
    for (const auto& [name, time] : reporter.times)
        std::printf("  %-20s %6.2fx\n", name.c_str(), time / limit->second);
    return 0;
}
