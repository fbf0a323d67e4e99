/*
 * Drives updateQuitDialog one call at a time on a bare Game whose save store counts writes and
 * keeps the last one's text. A tap only sets tapX and tapY, and the next frame() reads it to open
 * the dialog, press No or Yes, or let the countdown run. The countdown lives in quitCountdownRow,
 * quitCountdownIndex and quitCountdownFrames, and figure() turns the first two into the digit
 * shown. Yes or a run-out saves, clears the score and returns to the title.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "play/play.h"
#include "sim/simulator.h"

namespace sg {
namespace {

class CountingStore : public SaveStore {
  public:
    // Always reports a failed read, so nothing stored is ever loaded.
    int read(uint8_t*, int) override { return -1; }
    bool write(const uint8_t* data, int size) override {
        ++writes;
        last.clear();
        // Takes bytes 0, 2, 4 and so on; an odd size still includes the last byte.
        for (int i = 0; i < size; i += 2) last += static_cast<char>(data[i]);
        return true;
    }
    int writes = 0;
    std::string last; // the low bytes of the UTF-16 text: plain ASCII here
};

struct Dialog {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    CountingStore store;
    State& s = game->state;

    Dialog() {
        game->images = &builtInImages();
        game->saveStore = &store;
        s.gameState = statePlay;
        s.currentStage = setupCodeOfStage(3);
        s.saveExtra = 7;
        s.scoreDigits[2] = 4;
        s.extraBallCounter = 42;
    }
    // Nothing happens until the next frame() reads these.
    void tap(int x, int y) {
        s.tapX = x;
        s.tapY = y;
    }
    void frame() { updateQuitDialog(*game); }
    int figure() const {
        // Row 0 counts 9 down from index 0; any other row counts from 3. Row 30 with index 1 gives
        // 2.
        return s.quitCountdownRow == 0 ? 9 - s.quitCountdownIndex : 3 - s.quitCountdownIndex;
    }
};

TEST(QuitDialog, ExitButtonBoxEdges) {
    struct Case {
        int x, y, opens;
    };
    // The box runs from x 20 to 32 and y 250 to 261, both ends included.
    const Case cases[] = {{32, 261, 1}, {20, 250, 1}, {33, 261, 0}, {20, 249, 0},
                          {19, 255, 0}, {26, 262, 0}, {26, 273, 0}}; // the picture lies lower
    for (const Case& c : cases) {
        Dialog d;
        d.tap(c.x, c.y);
        d.frame();
        EXPECT_EQ(d.s.quitDialogOpen, c.opens) << c.x << "," << c.y;
    }
}

TEST(QuitDialog, CountsDownFromNineAndLeavesInTheFourHundredFiftiethFrame) {
    Dialog d;
    d.tap(25, 255);
    std::vector<int> framesShown(10, 0);
    int frame = 0;
    while (d.s.gameState == statePlay && frame < 1000) {
        d.frame();
        ++frame;
        if (d.s.gameState == statePlay) ++framesShown[9 - d.figure()];
    }
    // 44 frames of 9, 45 frames each of 8 to 0, then the leaving frame: 44 + 405 + 1 = 450.
    EXPECT_EQ(frame, 450);
    EXPECT_EQ(framesShown[0], 44); // the figure 9
    for (int f = 1; f < 10; ++f) EXPECT_EQ(framesShown[f], 45) << 9 - f;
    // Run out: the score is cleared, the stage saved, the dialog's fields left showing.
    EXPECT_EQ(d.s.gameState, stateTitle);
    EXPECT_EQ(d.store.writes, 1);
    EXPECT_EQ(d.store.last, "53 7");
    EXPECT_EQ(d.s.scoreDigits[2], 0);
    EXPECT_EQ(d.s.extraBallCounter, 0);
    EXPECT_EQ(d.s.quitDialogOpen, 1);
    EXPECT_EQ(d.s.quitCountdownRow, 30);
    EXPECT_EQ(d.s.quitCountdownIndex, 4);
}

TEST(QuitDialog, NoClosesAndTheNextOpeningStepsSoonerByTheHeldCount) {
    Dialog d;
    d.tap(25, 255);
    // 9 to 6 take 44 + 3 * 45 = 179 frames, so after 200 frames the 5 has been shown for 21, which
    // is the held count checked below.
    for (int i = 0; i < 200; ++i) d.frame(); // the figure 5 shows
    EXPECT_EQ(d.figure(), 5);
    d.tap(140, 150);
    d.frame();
    EXPECT_EQ(d.s.quitDialogOpen, 0);
    EXPECT_EQ(d.s.quitCountdownIndex, 0);
    EXPECT_EQ(d.s.quitCountdownRow, 0);
    const int held = d.s.quitCountdownFrames;
    EXPECT_EQ(held, 21);
    d.frame(); // closed: nothing counts
    EXPECT_EQ(d.s.quitCountdownFrames, held);

    d.tap(20, 250);
    int framesOfNine = 0;
    for (d.frame(); d.figure() == 9; d.frame()) ++framesOfNine;
    // The frame count is kept across No, so the next 9 lasts only 44 - 21 = 23 frames.
    EXPECT_EQ(framesOfNine, 44 - held);
    EXPECT_EQ(d.figure(), 8);
    // No never writes a save.
    EXPECT_EQ(d.store.writes, 0);
    EXPECT_EQ(d.s.gameState, statePlay);
}

TEST(QuitDialog, YesSavesClearsTheScoreAndCloses) {
    Dialog d;
    d.tap(25, 255);
    d.frame();
    d.tap(100, 175);
    d.frame();
    EXPECT_EQ(d.s.gameState, stateTitle);
    EXPECT_EQ(d.store.writes, 1);
    EXPECT_EQ(d.store.last, "53 7");
    EXPECT_EQ(d.s.savedStage, setupCodeOfStage(3));
    EXPECT_EQ(d.s.scoreDigits[2], 0);
    EXPECT_EQ(d.s.extraBallCounter, 0);
    EXPECT_EQ(d.s.quitDialogOpen, 0);
}

TEST(QuitDialog, YesInTheFrameTheCountdownRunsOutSavesTwice) {
    Dialog d;
    d.s.quitDialogOpen = 1;
    d.s.quitCountdownRow = 30;
    d.s.quitCountdownIndex = 3;
    // One frame before the run-out: the last figure with 44 frames already counted.
    d.s.quitCountdownFrames = 44;
    d.tap(50, 145);
    d.frame();
    // The run-out and the Yes tap each write in this same frame. Unlike a run-out alone, the
    // countdown fields end up cleared.
    EXPECT_EQ(d.store.writes, 2);
    EXPECT_EQ(d.store.last, "53 7");
    EXPECT_EQ(d.s.gameState, stateTitle);
    EXPECT_EQ(d.s.quitDialogOpen, 0);
    EXPECT_EQ(d.s.quitCountdownIndex, 0);
    EXPECT_EQ(d.s.quitCountdownRow, 0);
}

TEST(QuitDialog, DrawnOverWhatLiesBeneath) {
    Dialog d;
    // A non-zero fill shows the dialog is drawn over the old pixels and does not clear the screen
    // first.
    std::fill(std::begin(d.game->backBuffer), std::end(d.game->backBuffer), uint16_t{0x1234});
    d.s.quitDialogOpen = 1;
    d.s.quitCountdownRow = 30;
    d.s.quitCountdownIndex = 1; // the figure 2
    d.frame();
    Dialog expected;
    std::fill(std::begin(expected.game->backBuffer), std::end(expected.game->backBuffer),
              uint16_t{0x1234});
    // The expected screen is these three dialog pieces drawn over the same fill.
    drawDialog(*expected.game, 50, 75, 142, 40, 0, 0);
    drawDialog(*expected.game, 95, 120, 35, 30, 34, 75);
    drawDialog(*expected.game, 50, 165, 130, 30, 0, 120);
    EXPECT_TRUE(std::equal(std::begin(d.game->backBuffer), std::end(d.game->backBuffer),
                           std::begin(expected.game->backBuffer)));

    // A closed dialog draws nothing.
    Dialog closed;
    // No tap and a closed dialog: the zero buffer must stay all zero.
    closed.frame();
    EXPECT_TRUE(std::all_of(std::begin(closed.game->backBuffer), std::end(closed.game->backBuffer),
                            [](uint16_t p) { return p == 0; }));
}

} // namespace
} // namespace sg
