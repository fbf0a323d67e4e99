// Keys on the menus and in a stage: the highlight's moves, the taps Enter and Escape make, and
// the steering of held Left and Right, through a session as a front end drives it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/keys.h"
#include "shell/memory_platform.h"
#include "shell/menu_keys.h"
#include "shell/session.h"
#include "sim/simulator.h"
#include "support/menu_test_support.h"
#include "support/save_store_fake.h"
#include "timeline/frame_hash.h"

namespace sg {
namespace {

// A session on a port in memory, its clock moved on a millisecond at a time, with the keys'
// taps and moves queued behind the key as a front end queues them. Everything is recorded.
struct Rig {
    MemoryPlatform platform;
    std::ostringstream recording;
    Session session{platform, std::make_unique<MemorySaveStore>(), 1};
    MenuKeys keys;
    uint32_t now = 0;

    Rig() {
        session.startUp(frontEndDevice("Test,Keys"));
        session.startRecording(recording);
        untilScreen(KeyScreen::title);
    }
    State& s() { return session.game().state; }

    void send(MessageKind kind, int32_t key) {
        Message m;
        m.kind = kind;
        m.wParam = key;
        std::vector<Message> more;
        keys.key(s(), m, now, more);
        platform.queue.push_back(m);
        platform.queue.insert(platform.queue.end(), more.begin(), more.end());
    }
    void run(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            ++now;
            std::vector<Message> more;
            keys.steer(s(), now, true, more);
            platform.queue.insert(platform.queue.end(), more.begin(), more.end());
            session.step(now);
        }
    }
    void press(int32_t key) {
        send(MessageKind::KeyDown, key);
        run(40);
        send(MessageKind::KeyUp, key);
        run(40);
    }
    void untilScreen(KeyScreen screen) {
        for (int i = 0; i < 20000 && keyScreenOf(s()) != screen; ++i) run(1);
        ASSERT_EQ(keyScreenOf(s()), screen);
    }
    void untilPlay() {
        for (int i = 0; i < 20000 && s().gameState != statePlay; ++i) run(1);
        ASSERT_EQ(s().gameState, statePlay);
    }
};

const MenuEntry* entryNamed(KeyScreen screen, const std::string& name) {
    for (const MenuEntry& e : menuEntries(screen))
        if (name == e.name) return &e;
    return nullptr;
}

bool tapIn(const State& s, const MenuEntry& e) {
    return s.tapX >= e.left && s.tapX <= e.right && s.tapY >= e.top && s.tapY <= e.bottom;
}

TEST(MenuKeys, KeysTapTheEntryTheHighlightIsOn) {
    struct Case {
        const char* what;
        KeyScreen screen;
        std::vector<int32_t> keys;
        const char* tapped; // the entry whose box holds the last tap; none: no tap made
        int32_t gameState;  // what the tap did
    };
    const int32_t up = keyUp, down = keyDown, left = keyLeft, right = keyRight;
    const int32_t enter = keyEnter, space = keySpace, escape = keyEscape;
    const Case cases[] = {
        {"Enter starts a game", KeyScreen::title, {enter}, "START", setupCodeOfStage(1)},
        {"so does the A button", KeyScreen::title, {space}, "START", setupCodeOfStage(1)},
        {"Down, Enter: the options", KeyScreen::title, {down, enter}, "OPTION", stateOptions},
        {"nothing above START", KeyScreen::title, {up, up, enter}, "START", setupCodeOfStage(1)},
        {"nothing beside START",
         KeyScreen::title,
         {left, right, enter},
         "START",
         setupCodeOfStage(1)},
        {"Escape on the title does nothing", KeyScreen::title, {escape}, nullptr, stateTitle},
        {"Easy first", KeyScreen::options, {enter}, "Easy", stateOptions},
        {"Normal", KeyScreen::options, {down, enter}, "Normal", stateOptions},
        {"Hard", KeyScreen::options, {down, down, enter}, "Hard", stateOptions},
        {"Exit at the bottom",
         KeyScreen::options,
         {down, down, down, down, enter},
         "Exit",
         stateTitle},
        {"past the bottom stays",
         KeyScreen::options,
         {down, down, down, down, down, up, enter},
         "Continue",
         stateOptions},
        {"Escape leaves the options", KeyScreen::options, {escape}, "Exit", stateTitle},
        {"Exit is beside nothing",
         KeyScreen::options,
         {down, down, down, down, left, enter},
         "Exit",
         stateTitle},
        {"Escape in a stage opens the dialog", KeyScreen::stage, {escape}, nullptr, statePlay},
        {"the dialog starts on NO", KeyScreen::quitDialog, {enter}, "NO", statePlay},
        {"Escape is NO", KeyScreen::quitDialog, {escape}, "NO", statePlay},
        // The title clears the tap of play: YES is seen in where it led.
        {"Left is YES", KeyScreen::quitDialog, {left, enter}, nullptr, stateTitle},
        {"and back to NO", KeyScreen::quitDialog, {left, right, enter}, "NO", statePlay},
        {"Up and Down stay in the row", KeyScreen::quitDialog, {up, down, enter}, "NO", statePlay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        if (c.screen == KeyScreen::options) {
            rig.press(keyDown);
            rig.press(keyEnter);
            rig.untilScreen(KeyScreen::options);
        } else if (c.screen == KeyScreen::stage || c.screen == KeyScreen::quitDialog) {
            rig.press(keyEnter);
            rig.untilPlay();
            if (c.screen == KeyScreen::quitDialog) rig.press(keyEscape);
        }
        ASSERT_EQ(keyScreenOf(rig.s()), c.screen);
        const int32_t tapX = rig.s().tapX, tapY = rig.s().tapY;
        for (int32_t key : c.keys) rig.press(key);
        rig.run(100);
        if (c.tapped) {
            const MenuEntry* e = entryNamed(c.screen, c.tapped);
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(tapIn(rig.s(), *e)) << rig.s().tapX << ", " << rig.s().tapY;
        } else if (c.screen == KeyScreen::title) {
            EXPECT_EQ(rig.s().tapX, tapX);
            EXPECT_EQ(rig.s().tapY, tapY);
        }
        if (c.gameState == statePlay) {
            EXPECT_EQ(rig.s().quitDialogOpen, c.screen == KeyScreen::stage ? 1 : 0);
        }
        if (c.gameState == setupCodeOfStage(1))
            EXPECT_TRUE(rig.s().gameState == c.gameState || rig.s().gameState == statePlay);
        else
            EXPECT_EQ(rig.s().gameState, c.gameState);
    }
}

TEST(MenuKeys, AKeyHeldDownTapsOnce) {
    Rig rig;
    rig.press(keyEnter);
    rig.untilPlay();
    rig.send(MessageKind::KeyDown, keyEscape);
    rig.run(100);
    rig.send(MessageKind::KeyDown, keyEscape); // the keyboard's repeat: not NO
    rig.run(100);
    EXPECT_EQ(rig.s().quitDialogOpen, 1);
    rig.send(MessageKind::KeyUp, keyEscape);
    rig.press(keyEscape);
    EXPECT_EQ(rig.s().quitDialogOpen, 0);
}

TEST(MenuKeys, EveryTapMeetsTheEntryItHighlights) {
    // The tap lands in the game's box; the box, on the picture, lies over what is framed.
    for (KeyScreen screen : {KeyScreen::title, KeyScreen::options, KeyScreen::quitDialog}) {
        for (const MenuEntry& e : menuEntries(screen)) {
            SCOPED_TRACE(e.name);
            const int32_t top = e.top + clientTopOffset, bottom = e.bottom + clientTopOffset;
            EXPECT_TRUE(e.left < e.shown.x + e.shown.w && e.shown.x <= e.right);
            EXPECT_TRUE(top < e.shown.y + e.shown.h && e.shown.y <= bottom);
        }
    }
}

TEST(MenuKeys, TheHighlightShowsOnceAKeyIsUsedAndGoesWithThePointer) {
    Rig rig;
    EXPECT_FALSE(rig.keys.highlight(rig.s()));
    rig.press(keyOfLetter('A'));
    EXPECT_FALSE(rig.keys.highlight(rig.s())) << "a letter is not for the menus";
    rig.press(keyDown);
    const std::optional<PictureRect> option = rig.keys.highlight(rig.s());
    ASSERT_TRUE(option);
    EXPECT_EQ(*option, entryNamed(KeyScreen::title, "OPTION")->shown);
    rig.keys.pointerMoved();
    EXPECT_FALSE(rig.keys.highlight(rig.s()));
    // Back with the next key, where it was; a new screen starts it at its first entry.
    rig.press(keyEnter);
    rig.untilScreen(KeyScreen::options);
    ASSERT_TRUE(rig.keys.highlight(rig.s()));
    EXPECT_EQ(*rig.keys.highlight(rig.s()), entryNamed(KeyScreen::options, "Easy")->shown);
    // A stage has no entries to frame.
    rig.press(keyEscape);
    rig.press(keyEnter);
    rig.untilPlay();
    EXPECT_FALSE(rig.keys.highlight(rig.s()));
}

TEST(MenuKeys, HeldLeftAndRightSteerAcrossThePictureInASecond) {
    Rig rig;
    rig.press(keyEnter);
    rig.untilPlay();
    const int32_t from = rig.s().pointerX;
    rig.send(MessageKind::KeyDown, keyRight);
    rig.run(250);
    rig.send(MessageKind::KeyUp, keyRight);
    // A quarter of a second: a quarter of 240 pixels, give or take the last frame's.
    EXPECT_NEAR(rig.s().pointerX, from + 60, 2);
    rig.run(200);
    EXPECT_NEAR(rig.s().pointerX, from + 60, 2) << "let go, the stylus stays";
    const int32_t paddle = rig.s().paddleX;
    EXPECT_EQ(paddle, rig.s().pointerX - 8) << "the paddle follows as it follows a finger";

    // A whole second takes it to the right wall, which the game holds it at.
    rig.send(MessageKind::KeyDown, keyRight);
    rig.run(1000);
    rig.send(MessageKind::KeyUp, keyRight);
    rig.run(50);
    EXPECT_EQ(rig.s().pointerX, 177);
    // And Left goes back from where the paddle stands, not from where the keys had got to.
    rig.send(MessageKind::KeyDown, keyLeft);
    rig.run(100);
    EXPECT_NEAR(rig.s().pointerX, 177 - 24, 2);
    // Right pressed while Left is held takes over; let go, Left goes on.
    rig.send(MessageKind::KeyDown, keyRight);
    rig.run(100);
    EXPECT_NEAR(rig.s().pointerX, 177, 3);
    rig.send(MessageKind::KeyUp, keyRight);
    rig.run(100);
    EXPECT_NEAR(rig.s().pointerX, 177 - 24, 3);
    rig.send(MessageKind::KeyUp, keyLeft);

    // No moves while the game takes no input.
    std::vector<Message> moves;
    MenuKeys held;
    Message right;
    right.kind = MessageKind::KeyDown;
    right.wParam = keyRight;
    held.key(rig.s(), right, 1000, moves);
    held.steer(rig.s(), 1500, false, moves);
    EXPECT_TRUE(moves.empty());
    held.steer(rig.s(), 1510, true, moves);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].kind, MessageKind::StylusMove);
    EXPECT_NEAR(moves[0].x, rig.s().pointerX + 2, 1);
}

TEST(MenuKeys, TheRecordingHoldsTapsAndMovesAndReplaysWithoutTheKeys) {
    Rig rig;
    rig.press(keyDown);
    rig.press(keyEnter); // the options
    rig.untilScreen(KeyScreen::options);
    rig.press(keyDown);
    rig.press(keyEnter); // Normal
    rig.press(keyEscape);
    rig.untilScreen(KeyScreen::title);
    rig.press(keyEnter);
    rig.untilPlay();
    rig.send(MessageKind::KeyDown, keyRight);
    rig.run(300);
    rig.send(MessageKind::KeyUp, keyRight);
    rig.press(keyUp); // launched
    rig.run(500);
    rig.press(keyEscape);
    rig.press(keyEscape);
    rig.run(200);
    EXPECT_EQ(rig.s().hardBrickHits, 25) << "Normal was chosen";
    ASSERT_TRUE(rig.session.finishRecording());
    const std::string text = rig.recording.str();
    EXPECT_NE(text.find("\ntap 139 "), std::string::npos) << text;
    EXPECT_NE(text.find("\nmove "), std::string::npos);
    EXPECT_NE(text.find("\ntap 26 255\n"), std::string::npos) << "the exit button";

    SimulatorOptions options;
    MemorySaveStore store;
    options.saveStore = &store;
    Simulator sim(options);
    std::string said;
    ASSERT_EQ(runScript(sim, text, &said), 0) << said;
    EXPECT_EQ(frameHash(sim.game().backBuffer), frameHash(rig.session.game().backBuffer));
    EXPECT_EQ(sim.framesRun(), rig.session.framesShown());
}

} // namespace
} // namespace sg
