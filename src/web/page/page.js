// The page around the game: it turns the browser's events into the shell's messages, calls
// the shell once per animation frame and shows the newest frame. The game itself, its pacer
// and its recorder are the WebAssembly module's (web_main.cpp).
'use strict';
(() => {
  const screenWidth = 240, screenHeight = 320;
  // The stylus's height on the picture for the steering strip's moves: nothing in the game
  // reads it.
  const stripY = 300;
  const aKey = 32; // the A button, as a pad's A and Space send it
  const saveKey = 'smallgame/tatGK.dat';
  const soundKey = 'smallgame/sound';   // "on" or "off", kept for the next visit
  const touchKey = 'smallgame/buttons'; // "on" or "off"; unset: where the page sees touch
  const handKey = 'smallgame/hand';     // "left" mirrors the on-screen buttons
  const rewindKey = 'smallgame/rewind'; // the seconds of play to rewind through, "30" unset
  const resumeKey = 'smallgame/resume'; // "off": no resuming where the player left
  // The state of a stage left with the page hidden or closed, to resume from at the next
  // start: localStorage, whose writes are done when setItem returns, so that one made as the
  // page goes away is kept (an IndexedDB write is a transaction that a closing page may never
  // see committed). Read once and dropped at once, so that a state that fails cannot loop.
  const resumeStateKey = 'smallgame/resume-state';
  const statePlay = 50; // the game's state code while a stage is played
  const message = {keyDown: 0, keyUp: 1, move: 2, down: 3, focusLost: 4, focusGained: 5};
  // The most a recording may be: the module says so too, and refuses more frames than a
  // day and a half of play.
  const recordingByteLimit = 8 * 1024 * 1024;

  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), strip = $('strip'), launchButton = $('launch');
  const side = $('side'), hintLine = $('hint'), notesBox = $('notes'), bar = $('bar');
  const closedBox = $('closed'), takeOverButton = $('take-over'), menu = $('menu');
  const timeBar = $('time');
  const moreButton = $('more');
  const context = canvas.getContext('2d', {alpha: false});

  let game = null;        // the WebAssembly module once loaded
  let image = null;       // the frame as ImageData over the module's memory
  let running = false;
  let inputSeen = false;  // the player has done something in this page
  let launched = false;   // the ball has left the paddle once in this visit
  let replaying = false;
  let practice = false;   // the game plays on a save file of its own
  let releaseLock = () => {};

  // Notes: a line each, beside or under the picture, never on it. They fade after a while
  // unless they must stay until read; each can be closed.
  const noted = []; // every note of the visit, for the tests
  function note(text, {stay = false, key = ''} = {}) {
    if (!text) return;
    noted.push(text);
    if (key) dropNotes(key);
    const item = document.createElement('div');
    item.className = 'note';
    item.dataset.key = key;
    const line = document.createElement('p');
    line.textContent = text;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.setAttribute('aria-label', 'Close this note');
    close.textContent = '×';
    close.addEventListener('click', () => item.remove());
    item.append(line, close);
    notesBox.append(item);
    while (notesBox.children.length > 3) notesBox.firstElementChild.remove();
    // No further than the room beside the picture: the newest stays.
    while (notesBox.children.length > 1 && side.scrollHeight > side.clientHeight + 1)
      notesBox.firstElementChild.remove();
    if (!stay) {
      setTimeout(() => {
        item.classList.add('fading');
        setTimeout(() => item.remove(), 600);
      }, 8000);
    }
  }
  function dropNotes(key) {
    for (const item of [...notesBox.children]) if (item.dataset.key === key) item.remove();
  }

  // The browser's storage, which a profile may refuse (its site data blocked) or fill. The
  // game then plays on without it; the page says so once.
  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }
  let unkeptSaid = false;
  function progressUnkept() {
    if (unkeptSaid) return;
    unkeptSaid = true;
    note('This browser keeps nothing for this page: your progress will not be kept.',
         {key: 'unkept'});
  }
  function storageWorks() {
    try {
      const s = storage();
      s.setItem('smallgame/probe', '1');
      s.removeItem('smallgame/probe');
      return true;
    } catch (e) {
      return false;
    }
  }
  function setting(key) {
    try {
      return storage().getItem(key);
    } catch (e) {
      return null;
    }
  }
  function keep(key, value) {
    try {
      storage().setItem(key, value);
    } catch (e) { /* refused storage: the choice lasts this visit */ }
  }

  // The save file: its bytes as hex text in the browser's storage, written whole.
  function saveFileRead(at, capacity) {
    try {
      const text = storage().getItem(saveKey);
      if (text === null || !/^([0-9a-f]{2})*$/.test(text)) return -1;
      const n = Math.min(capacity, text.length / 2);
      for (let i = 0; i < n; ++i) game.HEAPU8[at + i] = parseInt(text.substr(2 * i, 2), 16);
      return n;
    } catch (e) {
      return -1;
    }
  }
  function saveFileWrite(at, size) {
    try {
      let text = '';
      for (let i = 0; i < size; ++i) text += game.HEAPU8[at + i].toString(16).padStart(2, '0');
      storage().setItem(saveKey, text);
      return 1;
    } catch (e) {
      progressUnkept();
      return 0;
    }
  }

  // Strings to and from the module.
  function withText(text, use) {
    const size = game.lengthBytesUTF8(text) + 1;
    const at = game._malloc(size);
    if (!at) throw new Error('not enough memory for ' + size + ' bytes');
    game.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      game._free(at);
    }
  }
  const textAt = (at) => game.UTF8ToString(at);

  function send(kind, wParam = 0, x = 0, y = 0) {
    if (running) game._sgMessage(kind, wParam, x, y);
  }
  // A key of the keyboard or a pad: to the game, and to the menus' highlight and the
  // steering, whose taps and moves follow it.
  function sendKey(down, vk) {
    send(down ? message.keyDown : message.keyUp, vk);
    if (running) game._sgMenuKey(down ? 1 : 0, vk, Math.floor(performance.now()) >>> 0);
  }

  function firstGesture() {
    inputSeen = true;
    startSound();
  }

  // --- Where everything goes -----------------------------------------------------------

  // The on-screen buttons: where the page has seen touch, or when asked for.
  let touchSeen = matchMedia('(pointer: coarse)').matches;
  const buttonsShown = () => {
    const asked = setting(touchKey) ?? sessionSetting[touchKey];
    return asked ? asked === 'on' : touchSeen;
  };
  const leftHanded = () => (setting(handKey) ?? sessionSetting[handKey]) === 'left';
  const sessionSetting = {}; // the settings of a visit whose storage is refused
  function choose(key, value) {
    sessionSetting[key] = value;
    keep(key, value);
    $('touch-controls').setAttribute('aria-checked', String(buttonsShown()));
    $('left-handed').setAttribute('aria-checked', String(leftHanded()));
    layout();
  }
  window.addEventListener('touchstart', () => {
    if (touchSeen) return;
    touchSeen = true;
    layout();
  }, {capture: true, passive: true});

  // Where everything goes is page.css's: the page says only which layout it is (the
  // on-screen buttons, mirrored or not) and the device pixels' size, as index.html does
  // before the first paint.
  function layout() {
    const root = document.documentElement;
    root.style.setProperty('--dpr', String(window.devicePixelRatio || 1));
    root.classList.toggle('buttons', buttonsShown());
    root.classList.toggle('left', leftHanded());
    showButtons();
    const fullscreen = !!document.fullscreenElement;
    $('fullscreen').querySelector('.label').textContent =
        fullscreen ? 'Leave fullscreen' : 'Fullscreen';
    $('fullscreen').setAttribute('aria-label', fullscreen ? 'Leave fullscreen' : 'Fullscreen');
    // A bar too narrow for its words shows its icons alone.
    bar.classList.remove('icons');
    if (bar.scrollWidth > bar.clientWidth + 1) bar.classList.add('icons');
    timeBar.hidden = !running;
    timeBar.classList.remove('icons');
    if (!timeBar.hidden && timeBar.scrollWidth > timeBar.clientWidth + 1)
      timeBar.classList.add('icons');
    // The hint says how to launch on this device, until the first launch of the visit.
    hintLine.textContent = buttonsShown() ? 'Tap A to launch' :
        'Enter to start, arrows to steer, Space to launch';
    showHint();
  }
  // The strip and A are there only where they act: while a stage of the player's own is
  // played (not on the title, in a replay or once the game has closed).
  function showButtons() {
    const acting = buttonsShown() && running && !replaying && closedBox.hidden &&
        game !== null && game._sgGameState() >= statePlay;
    if (strip.hidden === !acting) return;
    strip.hidden = launchButton.hidden = !acting;
    showHint();
  }
  function showHint() {
    hintLine.hidden = launched || replaying || !closedBox.hidden ||
        (buttonsShown() && launchButton.hidden);
  }

  // --- The stylus, the strip and the A button -------------------------------------------

  // The stylus: a pointer position on the 240 x 320 picture (the module makes it the
  // window's client position, 20 pixels higher).
  function picturePoint(event) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - r.left) * screenWidth / r.width);
    const y = Math.floor((event.clientY - r.top) * screenHeight / r.height);
    return [x, y];
  }
  stage.addEventListener('pointermove', (event) => {
    const [x, y] = picturePoint(event);
    if (running) game._sgMenuPointer(0); // the highlight goes
    send(message.move, 0, x, y);
  });
  stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    event.preventDefault();
    closeMenu();
    // A tap on the picture hands the keys back to the game.
    if (document.activeElement && document.activeElement !== document.body)
      document.activeElement.blur();
    firstGesture();
    const [x, y] = picturePoint(event);
    // A finger or a pen arrives without moving there first: like touch on the desktop, its
    // touch-down moves the stylus there too. A mouse has been moving all along.
    if (event.pointerType !== 'mouse') send(message.move, 0, x, y);
    send(message.down, 0, x, y);
    try {
      stage.setPointerCapture(event.pointerId);
    } catch (e) { /* the pointer has gone already */ }
  });
  stage.addEventListener('contextmenu', (event) => event.preventDefault());

  // The strip steers: a finger's x, mapped across the picture's width, moves the stylus;
  // it never touches down, so nothing on the picture is pressed by it.
  const steering = new Set();
  // Where the strip's x counts from, and how wide it maps to the picture's width: the
  // picture's own span where the strip is under it, else the strip's.
  let stripSpan = {left: 0, width: 1};
  function measureStrip() {
    const s = strip.getBoundingClientRect(), c = canvas.getBoundingClientRect();
    stripSpan = s.top >= c.bottom - 1 ? {left: c.left, width: c.width} :
                                        {left: s.left, width: s.width};
  }
  function steer(event) {
    const x = Math.floor((event.clientX - stripSpan.left) * screenWidth / stripSpan.width);
    send(message.move, 0, x, stripY);
  }
  strip.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    event.preventDefault();
    closeMenu();
    firstGesture();
    // A game waiting for a tap plays on: the strip's finger is that tap.
    if (running && game._sgPaused() === 2) game._sgSetPaused(0);
    if (steering.size === 0) measureStrip();
    steering.add(event.pointerId);
    try {
      strip.setPointerCapture(event.pointerId);
    } catch (e) { /* the pointer has gone already */ }
    steer(event);
  });
  strip.addEventListener('pointermove', (event) => {
    if (steering.has(event.pointerId)) steer(event);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
    strip.addEventListener(type, (event) => steering.delete(event.pointerId));
  strip.addEventListener('contextmenu', (event) => event.preventDefault());

  // The A button: held while any finger is on it, the A button's key down and up, as a
  // pad's A sends them; nothing else, the stylus least of all.
  const onA = new Set();
  launchButton.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    event.preventDefault(); // no focus, no mouse events made up after it
    closeMenu();
    firstGesture();
    try {
      launchButton.setPointerCapture(event.pointerId);
    } catch (e) { /* the pointer has gone already */ }
    if (onA.size === 0) send(message.keyDown, aKey);
    onA.add(event.pointerId);
    launchButton.classList.add('held');
  });
  function releaseA(event) {
    if (!onA.delete(event.pointerId) || onA.size > 0) return;
    send(message.keyUp, aKey);
    launchButton.classList.remove('held');
  }
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
    launchButton.addEventListener(type, releaseA);
  launchButton.addEventListener('contextmenu', (event) => event.preventDefault());
  // Pressed from the keyboard: down, and up a moment later.
  launchButton.addEventListener('click', (event) => {
    if (event.detail !== 0 || onA.size > 0) return;
    firstGesture();
    send(message.keyDown, aKey);
    setTimeout(() => send(message.keyUp, aKey), 100);
  });

  // --- Keys ------------------------------------------------------------------------------

  // The desktop's virtual-key codes.
  function virtualKey(event) {
    const key = event.key;
    if (event.code && event.code.startsWith('Numpad') && event.code !== 'NumpadEnter') return -1;
    if (key.length === 1) {
      const c = key.toUpperCase().charCodeAt(0);
      if (c >= 65 && c <= 90) return c; // letters
      if (c >= 48 && c <= 57) return c; // digits
      if (key === ' ') return 32;       // Space, the A button
      return -1;
    }
    const named = {ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Enter: 13, Escape: 27};
    return named[key] ?? -1;
  }
  const gameKeysDown = new Set();
  // A button, a link or the menu has the keyboard's focus: Enter and Space are theirs.
  function controlFocused() {
    const a = document.activeElement;
    return !!a && a !== document.body && a !== canvas && a.closest('button, a, input, #menu') !== null;
  }
  function onKey(event) {
    if (event.ctrlKey || event.metaKey) return; // the browser's own shortcuts
    const down = event.type === 'keydown';
    if (down) startSound();
    // Escape leaves a replay wherever the focus is.
    if (event.key === 'Escape' && replaying) {
      event.preventDefault();
      if (down && !event.repeat) takeOver();
      return;
    }
    // M is the page's, as on the desktop: the game never sees it, nor a recording.
    if ((event.key === 'm' || event.key === 'M') && !event.altKey) {
      event.preventDefault();
      if (down && !event.repeat) setMuted(!muted);
      return;
    }
    if (event.key === 'F11' || (event.key === 'Enter' && event.altKey)) {
      event.preventDefault();
      if (down && !event.repeat) toggleFullscreen();
      return;
    }
    if (event.altKey) return;
    if (timeKey(event, down)) return;
    const vk = virtualKey(event);
    if (vk < 0) return;
    if (down && controlFocused()) {
      // Escape hands the keys back to the game; the rest is the control's.
      if (event.key === 'Escape') {
        event.preventDefault();
        if (!menu.hidden) closeMenu(true);
        else document.activeElement.blur();
      }
      return;
    }
    if (!down && !gameKeysDown.has(vk)) return;
    event.preventDefault(); // no scrolling
    if (down) {
      inputSeen = true;
      gameKeysDown.add(vk);
    } else {
      gameKeysDown.delete(vk);
    }
    // Auto-repeat sets the flag again, as on the handheld.
    sendKey(down, vk);
  }
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);

  // --- The time controls -------------------------------------------------------------------

  // Save states, rewinding, the pace and the pause: the page's tools around the game, taken
  // before the game sees a key, and never in a recording (a load or a rewind cuts the
  // recording back to the moment put back; the module does that). Live play only: a replay
  // plays as it was recorded.
  const live = () => running && !replaying;
  const slotName = (slot) => (slot === 0 ? 'the quick state' : 'state ' + slot);

  // The keys the page takes before the game: F5 saves the quick state, F9 loads it,
  // Backspace held rewinds, Tab held (in a stage, with no button focused: elsewhere it moves
  // between the buttons) runs at 4 times the pace, P or Pause pauses and plays on, '.' runs
  // one frame while paused. True when the key was the page's.
  function timeKey(event, down) {
    const key = event.key;
    const first = down && !event.repeat;
    if (key === 'F5' || key === 'F9') {
      event.preventDefault(); // not the browser's reload
      if (first) (key === 'F5' ? saveSlot : loadSlot)(0);
      return true;
    }
    if (key === 'Backspace') {
      if (down && controlFocused() && event.target.closest('input, select')) return false;
      event.preventDefault();
      holdRewind('key', down);
      return true;
    }
    if (key === 'Tab') {
      if (down && (controlFocused() || !live() || game._sgGameState() !== statePlay)) return false;
      if (!down && !fastHeld.has('key')) return false;
      event.preventDefault();
      holdFast('key', down);
      return true;
    }
    if (key === 'p' || key === 'P' || key === 'Pause') {
      event.preventDefault();
      if (first) togglePause();
      return true;
    }
    if (key === '.') {
      event.preventDefault();
      if (down) oneFrameOn();
      return true;
    }
    // The viewer's frame back: ',' (through the replay's keyframes).
    if (key === ',' && replaying) {
      event.preventDefault();
      if (down) game._sgStepBack();
      return true;
    }
    // The viewer's pace: '[' slower, ']' faster.
    if ((key === '[' || key === ']') && replaying) {
      event.preventDefault();
      if (first) setViewerSpeed(viewerSpeed + (key === ']' ? 1 : -1));
      return true;
    }
    return false;
  }

  // Hold buttons: held while any finger, the mouse button or the key is on them.
  const rewindHeld = new Set(), fastHeld = new Set();
  function holdRewind(by, on) {
    if (on && !live()) return;
    if (on) rewindHeld.add(by);
    else if (!rewindHeld.delete(by)) return;
    $('rewind').classList.toggle('held', rewindHeld.size > 0);
    if (game && running) game._sgSetRewinding(rewindHeld.size > 0 ? 1 : 0);
  }
  function releaseRewind() {
    rewindHeld.clear();
    $('rewind').classList.remove('held');
    if (game && running) game._sgSetRewinding(0);
  }
  let halfPace = false;
  function holdFast(by, on) {
    if (on && !live()) return;
    if (on) fastHeld.add(by);
    else if (!fastHeld.delete(by)) return;
    $('fast').classList.toggle('held', fastHeld.size > 0);
    applySpeed();
  }
  function applySpeed() {
    if (!game || !running) return;
    if (replaying) game._sgSetSpeed(viewerSpeeds[viewerSpeed][0], viewerSpeeds[viewerSpeed][1]);
    else if (fastHeld.size > 0) game._sgSetSpeed(4, 1);
    else if (halfPace) game._sgSetSpeed(1, 2);
    else game._sgSetSpeed(1, 1);
  }
  function holdButton(button, hold) {
    button.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      event.preventDefault(); // no focus: the keys stay the game's
      closeMenu();
      firstGesture();
      try {
        button.setPointerCapture(event.pointerId);
      } catch (e) { /* the pointer has gone already */ }
      hold(event.pointerId, true);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
      button.addEventListener(type, (event) => hold(event.pointerId, false));
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  holdButton($('rewind'), holdRewind);
  holdButton($('fast'), holdFast);
  // Pressed from the keyboard (Enter or Space on the focused button): one frame back, or on.
  $('rewind').addEventListener('click', (event) => {
    if (event.detail === 0 && live()) game._sgStepBack();
  });
  $('fast').addEventListener('click', (event) => {
    if (event.detail === 0 && live()) {
      holdFast('click', true);
      setTimeout(() => holdFast('click', false), 500);
    }
  });

  // The pause: 0 playing, 1 paused, 2 paused until the next tap or key (a resumed game, or
  // one whose page was hidden in a stage).
  let pauseShown = 0;
  function togglePause() {
    if (!game || !running) return;
    game._sgSetPaused(game._sgPaused() ? 0 : 1);
    showPause();
  }
  function oneFrameOn() {
    if (game && running && game._sgPaused()) game._sgAdvanceFrame();
  }
  function showPause() {
    const now = game && running ? game._sgPaused() : 0;
    if (now === pauseShown) return;
    pauseShown = now;
    const pauseButton = $('pause');
    pauseButton.setAttribute('aria-pressed', String(now !== 0));
    pauseButton.setAttribute('aria-label', now ? 'Play' : 'Pause');
    pauseButton.title = now ? 'Play on (P)' : 'Pause (P)';
    pauseButton.querySelector('.label').textContent = now ? 'Play' : 'Pause';
    showTimeButtons();
    dropNotes('paused');
    if (now === 2) note('Tap or press a key to play on', {stay: true, key: 'paused'});
    else if (now === 1)
      note('Paused: P or Play plays on, "." or Frame runs one frame.', {stay: true, key: 'paused'});
    layout();
  }
  pressed($('pause'), togglePause);
  pressed($('step'), oneFrameOn);
  pressed($('save-state'), () => saveSlot(0));
  pressed($('load-state'), () => loadSlot(0));
  for (const button of menu.querySelectorAll('[data-save]'))
    pressed(button, () => saveSlot(Number(button.dataset.save)));
  for (const button of menu.querySelectorAll('[data-load]'))
    pressed(button, () => loadSlot(Number(button.dataset.load)));
  pressed($('half-pace'), () => {
    halfPace = !halfPace;
    $('half-pace').setAttribute('aria-checked', String(halfPace));
    applySpeed();
  });

  // The seconds of play to rewind through: a setting of the page.
  function rewindSeconds() {
    const kept = Number(setting(rewindKey) ?? sessionSetting[rewindKey] ?? 30);
    return [0, 10, 30, 60].includes(kept) ? kept : 30;
  }
  const rewindSelect = $('rewind-seconds');
  rewindSelect.value = String(rewindSeconds());
  rewindSelect.addEventListener('change', () => {
    sessionSetting[rewindKey] = rewindSelect.value;
    keep(rewindKey, rewindSelect.value);
    if (live()) game._sgEnableRewind(rewindSeconds());
  });
  const resumeOn = () => (setting(resumeKey) ?? sessionSetting[resumeKey]) !== 'off';
  $('resume-setting').setAttribute('aria-checked', String(resumeOn()));
  pressed($('resume-setting'), () => {
    const now = resumeOn() ? 'off' : 'on';
    sessionSetting[resumeKey] = now;
    keep(resumeKey, now);
    $('resume-setting').setAttribute('aria-checked', String(resumeOn()));
    if (now === 'off') dropResume();
  });

  // Bytes into the module's memory for the length of a call.
  function withBytes(bytes, use) {
    const at = game._malloc(Math.max(bytes.length, 1));
    if (!at) throw new Error('not enough memory for ' + bytes.length + ' bytes');
    game.HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      game._free(at);
    }
  }
  // The state file of the frame shown (slot -1: none), a copy of the module's bytes.
  function stateBytes(slot) {
    const at = game._sgSaveState(slot);
    return game.HEAPU8.slice(at, at + game._sgStateSize());
  }
  const toBase64 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

  // The slots in IndexedDB, one record a slot written whole by one put: the state file, and
  // whether it was saved in practice (such a state holds a save file of practice's, so it
  // loads only in practice).
  let statesDb = null;
  function openStates() {
    if (!statesDb) {
      statesDb = new Promise((resolve, reject) => {
        // Version 1 held the states alone; version 2 adds the runs (see "Runs" below).
        const request = indexedDB.open('smallgame', 2);
        request.onupgradeneeded = () => {
          const db = request.result;
          for (const name of ['states', 'runs', 'run-index'])
            if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
        };
        request.onsuccess = () => {
          const db = request.result;
          // A newer page in another tab upgrades the database: this one lets it.
          db.onversionchange = () => {
            db.close();
            statesDb = null;
          };
          resolve(db);
        };
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error('the storage is held by another tab'));
      });
      statesDb.catch(() => { statesDb = null; }); // the next save asks again
    }
    return statesDb;
  }
  function stateStore(mode, use) {
    return openStates().then((db) => new Promise((resolve, reject) => {
      const transaction = db.transaction('states', mode);
      const request = use(transaction.objectStore('states'));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error || request.error);
      transaction.onabort = () => reject(transaction.error || new Error('the write was abandoned'));
    }));
  }
  let statesUnkeptSaid = false;
  function statesUnkept(slot, e) {
    const why = e && e.message ? ' (' + e.message + ')' : '';
    if (statesUnkeptSaid) return;
    statesUnkeptSaid = true;
    note('This browser did not keep ' + slotName(slot) + why + ': that state is lost. ' +
         'The game plays on.', {key: 'states'});
  }
  function saveSlot(slot) {
    if (!live()) return Promise.resolve(false);
    releaseRewind();
    const record = {state: stateBytes(slot), practice, saved: Date.now()};
    let writing;
    try {
      writing = stateStore('readwrite', (store) => store.put(record, slot));
    } catch (e) {
      writing = Promise.reject(e);
    }
    return writing.then(() => {
      note('Saved ' + slotName(slot) + '.', {key: 'states'});
      return true;
    }, (e) => {
      statesUnkept(slot, e);
      return false;
    });
  }
  function loadSlot(slot) {
    if (!live()) return Promise.resolve(false);
    let reading;
    try {
      reading = stateStore('readonly', (store) => store.get(slot));
    } catch (e) {
      reading = Promise.reject(e);
    }
    return reading.then((record) => {
      if (!live()) return false;
      if (!record || !(record.state instanceof Uint8Array)) {
        note('Nothing is saved in ' + slotName(slot) + ' yet.', {key: 'states'});
        return false;
      }
      if (record.practice && !practice) {
        note(slotName(slot)[0].toUpperCase() + slotName(slot).slice(1) + ' was saved in ' +
             'practice: it loads in practice only, so that your saved game is not touched.',
             {key: 'states'});
        return false;
      }
      releaseRewind();
      const why = withBytes(record.state, (at, n) => textAt(game._sgLoadState(slot, at, n)));
      if (why) {
        note(slotName(slot)[0].toUpperCase() + slotName(slot).slice(1) +
             ' cannot be loaded: ' + why + '.', {stay: true, key: 'states'});
        return false;
      }
      note('Loaded ' + slotName(slot) + '.', {key: 'states'});
      return true;
    }, (e) => {
      note('This browser could not read ' + slotName(slot) + (e && e.message ? ' (' +
           e.message + ')' : '') + '.', {key: 'states'});
      return false;
    });
  }

  // Resume where the player left: a stage left with the page hidden or closed is kept, and
  // the next start resumes it, paused until a tap or a key.
  function keepResume() {
    if (!live() || !resumeOn() || game._sgGameState() !== statePlay) return;
    try {
      releaseRewind();
      storage().setItem(resumeStateKey, JSON.stringify(
          {state: toBase64(stateBytes(-1)), practice}));
    } catch (e) { /* refused or full storage: nothing is kept, as said at the start */ }
  }
  function dropResume() {
    try {
      storage().removeItem(resumeStateKey);
    } catch (e) { /* refused storage kept nothing */ }
  }
  // The kept state, read once and dropped as it is read.
  function takeResume() {
    let kept = null;
    try {
      kept = storage().getItem(resumeStateKey);
    } catch (e) {
      return null;
    }
    dropResume();
    if (!kept || !resumeOn()) return null;
    try {
      const {state, practice} = JSON.parse(kept);
      return {state: fromBase64(state), practice: !!practice};
    } catch (e) {
      return {state: new Uint8Array(0), practice: false, unreadable: true};
    }
  }
  function pageHidden() {
    if (!live() || game._sgGameState() !== statePlay) return;
    keepResume();
    releaseRewind();
    for (const by of [...fastHeld]) holdFast(by, false);
    if (!game._sgPaused()) game._sgPauseUntilInput();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) keepRun();
    if (document.hidden) pageHidden();
    else dropResume(); // the page lives on: nothing to resume at the next start
  });
  window.addEventListener('pagehide', () => {
    keepRun();
    pageHidden();
  });

  // Practice: a stage at a level, on a save file of the session's own.
  pressed($('start-practice'), () => {
    if (!game || !running) return;
    start(null, null, {practice: {stage: Number($('practice-stage').value),
                                  level: Number($('practice-level').value)}});
  });
  pressed($('leave-practice'), () => {
    if (game && running) start(null, null);
  });

  // --- Runs ------------------------------------------------------------------------------

  // Every game played is kept as a run: the session's recording, written to IndexedDB when
  // a game gives way to the title and when the page is hidden in one (a session is one run,
  // rewritten each time, as the desktop keeps one a session). The newest 50 runs are kept
  // and, for each preset, the furthest, the highest score and the fastest ending. Two stores
  // of the database 'smallgame': 'runs' holds each run's text under its name, 'run-index'
  // what the list shows ({id, date, bytes, origin, name, digest, summary}), so that the list
  // reads no recording. A summary is smallgame-sim --verify's line, made in a worker.
  const runsKey = 'smallgame/runs'; // "off": no game is kept
  const keptRunCount = 50;
  // The longest link made, and the most a link may unpack to: the desktop's bounds (Firefox
  // opens addresses up to 1 MiB by default, Chromium up to 2 MiB).
  const runLinkLimit = 1000000;
  const runLinkTextLimit = 64 * 1024 * 1024;
  let run = null; // the session's run: {id, date, origin, played}, null for a replay
  let lastGameState = 0;
  const runsOn = () => (setting(runsKey) ?? sessionSetting[runsKey]) !== 'off';
  $('runs-setting').setAttribute('aria-checked', String(runsOn()));
  pressed($('runs-setting'), () => {
    const now = runsOn() ? 'off' : 'on';
    sessionSetting[runsKey] = now;
    keep(runsKey, now);
    $('runs-setting').setAttribute('aria-checked', String(runsOn()));
  });

  // A run's name: its date as the desktop names its files (YYYYMMDD-HHMMSS-mmm, local
  // time), so that names sort by age; two in the same millisecond take the next one.
  const usedRunIds = new Set();
  function runId(date) {
    for (;; ++date) {
      const d = new Date(date), two = (n) => String(n).padStart(2, '0');
      const id = d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
          two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '-' +
          String(d.getMilliseconds()).padStart(3, '0');
      if (!usedRunIds.has(id)) {
        usedRunIds.add(id);
        return [id, date];
      }
    }
  }
  // FNV-1a over the text's UTF-16 units: an import already kept is not kept twice.
  function digest(text) {
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; ++i) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193) >>> 0;
    return h.toString(16).padStart(8, '0') + '-' + text.length;
  }

  function runStores(mode, use) {
    return openStates().then((db) => new Promise((resolve, reject) => {
      const transaction = db.transaction(['runs', 'run-index'], mode);
      const result = use(transaction.objectStore('runs'), transaction.objectStore('run-index'));
      transaction.oncomplete = () => resolve(typeof result === 'function' ? result() : undefined);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('the write was abandoned'));
    }));
  }
  let runsUnkeptSaid = false;
  function runsUnkept(e) {
    if (runsUnkeptSaid) return;
    runsUnkeptSaid = true;
    note('This browser did not keep a run' + (e && e.message ? ' (' + e.message + ')' : '') +
         ': that run is lost, the game plays on.', {key: 'runs'});
  }

  // The session's run as it stands, written whole (its summary follows from the worker).
  function keepRun() {
    if (!run || !run.played || !runsOn() || !game || !running) return Promise.resolve(false);
    // Named after the moment the session began.
    if (!run.id) [run.id, run.date] = runId(run.date);
    releaseRewind();
    const text = textAt(game._sgRecording());
    return storeRun({id: run.id, date: run.date, origin: run.origin, name: ''}, text);
  }
  // Writes a run and its entry, then sums it up and prunes; a refusal loses this run alone.
  function storeRun(meta, text) {
    const entry = {...meta, bytes: game.lengthBytesUTF8(text), digest: digest(text),
                   summary: null};
    let writing;
    try {
      writing = runStores('readwrite', (runs, index) => {
        runs.put(text, entry.id);
        index.put(entry, entry.id);
      });
    } catch (e) {
      writing = Promise.reject(e);
    }
    return writing.then(() => summarise(entry.id, text)).then(() => true, (e) => {
      runsUnkept(e);
      return false;
    });
  }
  // A run from a file or a link, unless the same one is kept already.
  function importRun(text, origin, name) {
    return runEntries().then((entries) => {
      const d = digest(text);
      if (entries.some((e) => e.digest === d)) return false;
      const [id, date] = runId(Date.now());
      return storeRun({id, date, origin, name}, text).then((kept) => {
        if (kept) note('The run is in your runs (More, Runs and bests).', {key: 'runs'});
        return kept;
      });
    }).catch((e) => {
      runsUnkept(e);
      return false;
    });
  }

  // The summaries: one worker, one run at a time; where no worker runs, the page's module
  // sums it up in a task of its own.
  let verifier = null, verifierBroken = false, verifyAsked = 0;
  const verifying = new Map();
  function verify(text) {
    if (!verifier && !verifierBroken) {
      try {
        verifier = new Worker('runs-worker.js');
        verifier.onmessage = ({data}) => {
          const done = verifying.get(data.id);
          verifying.delete(data.id);
          if (done) done(data.summary || null);
        };
        verifier.onerror = (event) => {
          event.preventDefault();
          verifierBroken = true;
          verifier = null;
          for (const done of verifying.values()) done(undefined);
          verifying.clear();
        };
      } catch (e) {
        verifierBroken = true;
      }
    }
    const here = () => new Promise((resolve) => setTimeout(() => resolve(JSON.parse(
        withText(text, (at) => textAt(game._sgVerify(at))))), 0));
    if (verifierBroken) return here();
    const id = ++verifyAsked;
    return new Promise((resolve) => {
      verifying.set(id, resolve);
      verifier.postMessage({id, text});
    }).then((summary) => (summary === undefined ? here() : summary));
  }
  function summarise(id, text) {
    return verify(text).then((summary) => runStores('readwrite', (runs, index) => {
      const request = index.get(id);
      request.onsuccess = () => {
        const entry = request.result;
        // A run rewritten since keeps its own summary to come.
        if (!entry || entry.digest !== digest(text) || !summary) return;
        entry.summary = summary;
        index.put(entry, id);
      };
    })).then(pruneRuns).then(() => {
      if (!runsPanel.hidden) showRuns();
    });
  }

  // A preset as the player reads it: the options screen's names. "default" is the values
  // the game starts with before any preset is chosen, none of that screen's.
  const presetShown = (p) => (p === 'default' ? 'no preset chosen' : p);
  // The bests of each preset, game by game (the games of helped runs apart from straight
  // ones), among the runs that replay whole: the furthest stage, the highest score and the
  // fastest ending of a game begun at the first stage (a Continue skips stages), the
  // earliest on a tie. Each best is {entry, game}.
  function personalBests(entries) {
    const bests = new Map();
    for (const e of [...entries].sort((a, b) => (a.id < b.id ? -1 : 1))) {
      const s = e.summary;
      if (!s || s.verdict !== 'matches') continue;
      s.games.forEach((g, at) => {
        const category = presetShown(g.preset) + (s.straight ? '' : ', helped');
        if (!bests.has(category)) bests.set(category, {category});
        const b = bests.get(category), best = {entry: e, game: g, at};
        if (g.highestStage > 0 && (!b.furthest || g.highestStage > b.furthest.game.highestStage))
          b.furthest = best;
        if (g.finalScore > 0 && (!b.highestScore || g.finalScore > b.highestScore.game.finalScore))
          b.highestScore = best;
        if (g.end === 'ending' && g.firstStage === 1 &&
            (!b.fastestEnding || g.playTimeMs < b.fastestEnding.game.playTimeMs))
          b.fastestEnding = best;
      });
    }
    return [...bests.values()].sort((a, b) => (a.category < b.category ? -1 : 1));
  }
  // The newest 50 stay, the bests, and any run not summed up yet.
  function pruneRuns() {
    return runStores('readwrite', (runs, index) => {
      const keys = index.getAllKeys(), all = index.getAll();
      all.onsuccess = () => {
        const entries = checkedEntries(keys.result, all.result);
        const kept = new Set(entries.slice(0, keptRunCount).map((e) => e.id));
        for (const b of personalBests(entries))
          for (const best of [b.furthest, b.highestScore, b.fastestEnding])
            if (best) kept.add(best.entry.id);
        for (const e of entries) {
          if (kept.has(e.id) || !e.summary || (run && run.id === e.id)) continue;
          runs.delete(e.id);
          index.delete(e.id);
        }
      };
    });
  }
  // The list's entries as read back, newest first. The browser's storage is outside input
  // like any file (another version of the page, the developer tools or a damaged profile
  // may have written it): an entry that is not one this page writes is shown as damaged
  // (damaged: 'entry'), its recording still there to watch, save or delete; a summary that
  // is not smallgame-sim --verify's line is dropped (damaged: 'summary'), and the run is
  // summed up again from its recording. Neither counts towards the bests. A summary of an
  // earlier page, without the run's games, is no damage: it is summed up again.
  const summaryCounts = ['frames', 'playTimeMs', 'stagesCleared', 'highestStage', 'endings',
                         'finalScore', 'bestScore', 'ballsLost'];
  const readableSummary = (s) => s !== null && typeof s === 'object' &&
      typeof s.verdict === 'string' && ['undefined', 'string'].includes(typeof s.error) &&
      Array.isArray(s.presets) && s.presets.every((p) => typeof p === 'string') &&
      summaryCounts.every((c) => Number.isSafeInteger(s[c]) && s[c] >= 0) &&
      typeof s.straight === 'boolean' && Array.isArray(s.games) && s.games.every(readableGame);
  const gameCounts = ['beginFrame', 'endFrame', 'firstStage', 'highestStage', 'finalScore',
                      'playTimeMs'];
  const readableGame = (g) => g !== null && typeof g === 'object' &&
      typeof g.preset === 'string' && typeof g.end === 'string' &&
      gameCounts.every((c) => Number.isSafeInteger(g[c]) && g[c] >= 0);
  function checkedEntry(key, e) {
    const readable = e !== null && typeof e === 'object' && typeof key === 'string' &&
        e.id === key && Number.isFinite(e.date) && Number.isSafeInteger(e.bytes) &&
        e.bytes >= 0 && typeof e.origin === 'string' && typeof e.name === 'string' &&
        typeof e.digest === 'string';
    if (!readable) {
      return {id: key, date: 0, bytes: 0, origin: '', name: '', digest: '', summary: null,
              damaged: 'entry'};
    }
    if (e.summary === null || readableSummary(e.summary)) return e;
    if (e.summary !== null && typeof e.summary === 'object' && !('games' in e.summary))
      return {...e, summary: null};
    return {...e, summary: null, damaged: 'summary'};
  }
  const checkedEntries = (keys, values) =>
    values.map((e, i) => checkedEntry(keys[i], e)).sort((a, b) => (a.id < b.id ? 1 : -1));
  function runEntries() {
    return runStores('readonly', (runs, index) => {
      const keys = index.getAllKeys(), all = index.getAll();
      return () => checkedEntries(keys.result, all.result);
    });
  }
  function runText(id) {
    return runStores('readonly', (runs) => {
      const request = runs.get(id);
      return () => request.result;
    });
  }

  // --- Share links: the run in the address's fragment, never sent to any server ----------

  const base64Url = (bytes) => toBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_')
      .replace(/=+$/, '');
  // BASE#run=PAYLOAD: the recording's bytes as raw deflate, in base64url without padding,
  // as the desktop's --share makes it.
  function runLink(text) {
    if (typeof CompressionStream === 'undefined')
      return Promise.reject(new Error('this browser cannot pack a link (no CompressionStream)'));
    const packed = new Blob([new TextEncoder().encode(text)]).stream()
        .pipeThrough(new CompressionStream('deflate-raw'));
    return new Response(packed).arrayBuffer().then((buffer) =>
      location.origin + location.pathname + '#run=' + base64Url(new Uint8Array(buffer)));
  }
  // The recording a link's fragment carries (after "#run=", up to a '&'), unpacked no
  // further than 64 MB. Throws what is wrong with it.
  function runFromLink(fragment) {
    const payload = fragment.split('&')[0];
    return Promise.resolve().then(() => {
      if (!/^[A-Za-z0-9_-]+$/.test(payload) || payload.length % 4 === 1)
        throw new Error('the link is damaged (it is not base64url)');
      if (typeof DecompressionStream === 'undefined')
        throw new Error('this browser cannot unpack a link (no DecompressionStream)');
      const b64 = payload.replace(/-/g, '+').replace(/_/g, '/') +
          '==='.slice((payload.length + 3) % 4);
      const reader = new Blob([fromBase64(b64)]).stream()
          .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
      const parts = [];
      let size = 0;
      const next = () => reader.read().then(({done, value}) => {
        if (done) {
          const all = new Uint8Array(size);
          let at = 0;
          for (const part of parts) {
            all.set(part, at);
            at += part.length;
          }
          return recordingText(all);
        }
        size += value.length;
        if (size > runLinkTextLimit) {
          reader.cancel().catch(() => {});
          throw new Error('it unpacks to more than 64 MB');
        }
        parts.push(value);
        return next();
      }, (e) => {
        throw new Error('the link is damaged (it does not unpack: ' + (e.message || e) + ')');
      });
      return next();
    });
  }
  let lastLink = '';
  function shareRun(text) {
    return runLink(text).then((link) => {
      if (link.length > runLinkLimit) {
        note('This run\'s link would be ' + link.length.toLocaleString('en') + ' characters, ' +
             'more than the 1,000,000 every browser opens (Firefox stops at 1 MiB): save the ' +
             'run as a file and send that instead.', {stay: true, key: 'share'});
        return '';
      }
      lastLink = link;
      const shown = $('share-link');
      shown.value = link;
      shown.hidden = false;
      const said = 'The link (' + link.length.toLocaleString('en') + ' characters) carries the ' +
          'whole run, in the part of the address no server is sent.';
      if (matchMedia('(pointer: coarse)').matches && navigator.share) {
        return navigator.share({title: 'A SmallGame run', url: link}).then(() => link,
                                                                          () => link);
      }
      const copied = navigator.clipboard && navigator.clipboard.writeText ?
          navigator.clipboard.writeText(link) : Promise.reject(new Error('no clipboard'));
      return copied.then(() => note('Copied. ' + said, {key: 'share'}),
                         () => note(said + ' Copy it from the runs list.', {key: 'share'}))
          .then(() => link);
    }, (e) => {
      note('This run cannot be shared as a link: ' + e.message + '.', {key: 'share'});
      return '';
    });
  }

  // --- The runs list ---------------------------------------------------------------------

  const runsPanel = $('runs');
  const summedOnce = new Set();
  const clock = (ms) => {
    const s = Math.floor(ms / 1000);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  };
  const gameEnds = {'game over': 'game over', ending: 'the ending', quit: 'quit',
                    unfinished: 'unfinished'};
  // A game: its preset, the stage it reached, its score, its time and how it ended.
  function gameLine(g) {
    return [presetShown(g.preset),
            'stage ' + g.highestStage + (g.firstStage > 1 ? ' (from ' + g.firstStage + ')' : ''),
            'score ' + g.finalScore, clock(g.playTimeMs),
            Object.hasOwn(gameEnds, g.end) ? gameEnds[g.end] : g.end].join(' · ');
  }
  // A run: its one game, or how many games it holds (each listed below it).
  function runLine(e) {
    if (e.damaged === 'entry') return 'damaged: its entry is not one this page writes';
    const s = e.summary;
    if (!s) return (e.damaged ? 'its summary was damaged: ' : '') + 'being summed up…';
    // What stopped the replay is the run's state: a recording refused whole is not replayed.
    if (s.verdict === 'malformed')
      return s.error ? 'not replayed: ' + s.error : 'not a recording the game reads';
    const parts = [s.games.length === 0 ? 'title only' :
                   s.games.length === 1 ? gameLine(s.games[0]) : s.games.length + ' games'];
    if (s.verdict !== 'matches') parts.push(s.verdict === 'differs' ?
        'does not end on its own frame' : s.verdict + (s.error ? ': ' + s.error : ''));
    return parts.join(' · ');
  }
  // What a note calls a kept run.
  const runCalled = (e) => (e.damaged === 'entry' ? 'the run kept as ' + String(e.id) :
                            'the run of ' + new Date(e.date).toLocaleString());
  const damagedSaid = new Set(); // the damaged entries a note has told of, this visit
  // The control the list was opened from, to give the focus back to: More where it was the
  // menu's item, which goes with the menu.
  let runsOpener = null;
  function openRuns() {
    const from = document.activeElement;
    runsOpener = from && from !== document.body && !menu.contains(from) ? from : moreButton;
    runsPanel.hidden = false;
    panelsChanged();
    showRuns();
    $('close-runs').focus({preventScroll: true});
  }
  function closeRuns(refocus = false) {
    if (runsPanel.hidden) return;
    runsPanel.hidden = true;
    panelsChanged();
    if (refocus && runsOpener && runsOpener.getClientRects().length > 0) runsOpener.focus();
    runsOpener = null;
  }
  pressed($('show-runs'), openRuns);
  pressed($('close-runs'), (event) => closeRuns(event.detail === 0));
  runsPanel.addEventListener('keydown', (event) => {
    event.stopPropagation(); // the list's keys are the list's
  });
  runsPanel.addEventListener('keyup', (event) => event.stopPropagation());

  function showRuns() {
    return runEntries().then((entries) => {
      const list = $('runs-list'), bests = $('bests');
      list.textContent = '';
      bests.textContent = '';
      const found = personalBests(entries);
      // What each game is best at, by run and game ('ID GAME'): its line names its preset.
      const marks = new Map();
      for (const b of found) {
        const p = document.createElement('p');
        const what = [];
        const mark = (best, words) => {
          const key = best.entry.id + ' ' + best.at;
          marks.set(key, (marks.get(key) || []).concat(words));
        };
        if (b.furthest) {
          what.push('furthest stage ' + b.furthest.game.highestStage);
          mark(b.furthest, 'furthest');
        }
        if (b.highestScore) {
          what.push('highest score ' + b.highestScore.game.finalScore);
          mark(b.highestScore, 'highest score');
        }
        if (b.fastestEnding) {
          what.push('fastest ending ' + clock(b.fastestEnding.game.playTimeMs));
          mark(b.fastestEnding, 'fastest ending');
        }
        const category = document.createElement('span');
        category.className = 'category';
        category.textContent = b.category[0].toUpperCase() + b.category.slice(1) + ': ';
        p.append(category, what.join(', '));
        bests.append(p);
      }
      if (!found.length) bests.textContent = 'None yet: a game that replays whole sets them.';
      if (!entries.length) list.textContent = 'No runs kept yet.';
      const damaged = entries.filter((e) => e.damaged);
      if (damaged.some((e) => !damagedSaid.has(String(e.id)))) {
        for (const e of damaged) damagedSaid.add(String(e.id));
        const [some, them, their] = damaged.length === 1 ?
            ['One kept run is', 'it', 'its recording'] :
            [damaged.length + ' kept runs are', 'them', 'their recordings'];
        note(some + ' damaged in this browser\'s storage: the list marks ' + them + ', leaves ' +
             them + ' out of the bests and sums ' + them + ' up again from ' + their +
             ' where it can.', {stay: true, key: 'damaged'});
      }
      for (const e of entries) {
        const item = document.createElement('li');
        item.className = 'run';
        item.dataset.id = e.id;
        const what = document.createElement('p');
        what.className = 'what';
        what.textContent = runLine(e) + ' ';
        if (e.summary && e.summary.verdict !== 'malformed') {
          const kind = document.createElement('span');
          kind.className = e.summary.straight ? 'straight' : 'helped';
          kind.textContent = e.summary.straight ? 'straight' : 'helped';
          what.append('· ', kind);
        }
        const games = e.summary && e.summary.verdict !== 'malformed' ? e.summary.games : [];
        const bestOf = (at) => (marks.has(e.id + ' ' + at) ?
                                'best: ' + marks.get(e.id + ' ' + at).join(', ') : '');
        const when = document.createElement('p');
        when.className = 'when';
        when.textContent = e.damaged === 'entry' ? 'kept as ' + String(e.id) :
            new Date(e.date).toLocaleString() + ' · ' + e.origin +
            (e.name ? ' (' + e.name + ')' : '') + ' · ' + (e.bytes / 1024).toFixed(1) + ' KB' +
            (games.length === 1 && bestOf(0) ? ' · ' + bestOf(0) : '');
        const makeButton = (label, action) => {
          const b = document.createElement('button');
          b.type = 'button';
          b.textContent = label;
          b.dataset.action = label.toLowerCase();
          pressed(b, action);
          return b;
        };
        // Watched from a game's first frame (the moment before it began), or the run's.
        const watch = (from) => () => runText(e.id).then((text) => {
          if (typeof text !== 'string' || !game) return;
          closeRuns();
          start(text, runCalled(e), {from});
        });
        // A run of several games lists each, to watch from its beginning.
        const gameList = document.createElement('ol');
        gameList.className = 'games';
        if (games.length > 1) {
          games.forEach((g, at) => {
            const row = document.createElement('li');
            row.className = 'game';
            const line = document.createElement('p');
            line.textContent = gameLine(g) + (bestOf(at) ? ' · ' + bestOf(at) : '');
            const b = makeButton('Watch', watch(g.beginFrame));
            b.setAttribute('aria-label', 'Watch game ' + (at + 1) + ' of this run');
            row.append(line, b);
            gameList.append(row);
          });
        }
        const actions = document.createElement('div');
        actions.className = 'actions';
        const button = (label, action) => actions.append(makeButton(label, action));
        // One game: watched from its beginning; several: the whole run, each game above.
        button(games.length > 1 ? 'Watch all' : 'Watch',
               watch(games.length === 1 ? games[0].beginFrame : 0));
        actions.lastChild.dataset.action = 'watch';
        button('Share', () => runText(e.id).then((text) => typeof text === 'string' &&
                                                             shareRun(text)));
        const save = document.createElement('a');
        save.textContent = 'Save';
        save.dataset.action = 'save';
        save.href = '#';
        save.download = 'smallgame-' + e.id + '.sim';
        save.addEventListener('click', (event) => {
          if (save.dataset.ready) return;
          event.preventDefault();
          runText(e.id).then((text) => {
            if (typeof text !== 'string') return;
            save.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
            save.dataset.ready = '1';
            save.click();
          });
        });
        actions.append(save);
        button('Delete', () => runStores('readwrite', (runs, index) => {
          runs.delete(e.id);
          index.delete(e.id);
          if (run && run.id === e.id) run = null; // this session is kept no more
        }).then(showRuns, runsUnkept));
        item.append(what, when);
        if (games.length > 1) item.append(gameList);
        item.append(actions);
        list.append(item);
      }
      // Runs written as the page went away are summed up now (once a visit: one the
      // verifier could not sum up is not asked again).
      for (const e of entries) {
        if (e.summary || e.damaged === 'entry' || (run && run.id === e.id) ||
            summedOnce.has(e.id))
          continue;
        summedOnce.add(e.id);
        runText(e.id).then((text) => typeof text === 'string' && summarise(e.id, text));
      }
    }, (e) => {
      $('runs-list').textContent = 'This browser keeps no runs for this page' +
          (e && e.message ? ' (' + e.message + ')' : '') + '.';
    });
  }

  // --- The viewer: a run watched ----------------------------------------------------------

  const viewerSpeeds = [[1, 2, '½×'], [1, 1, '1×'], [2, 1, '2×'], [4, 1, '4×'], [8, 1, '8×']];
  let viewerSpeed = 1;
  function setViewerSpeed(index) {
    viewerSpeed = Math.max(0, Math.min(viewerSpeeds.length - 1, index));
    applySpeed();
    showTimeButtons();
  }
  // The button goes round the speeds.
  pressed($('speed'), () => setViewerSpeed((viewerSpeed + 1) % viewerSpeeds.length));
  // Which time controls there are: a replay has its pace and the pause, no rewind or
  // states; one frame on only while paused.
  function showTimeButtons() {
    const now = game && running ? game._sgPaused() : 0;
    $('rewind').hidden = $('save-state').hidden = $('load-state').hidden = replaying;
    $('fast').hidden = now !== 0 || replaying;
    $('step').hidden = now === 0;
    $('speed').hidden = !replaying;
    $('speed').querySelector('.label').textContent = viewerSpeeds[viewerSpeed][2];
    $('speed').setAttribute('aria-label', 'Replay speed ' + viewerSpeeds[viewerSpeed][2]);
  }
  function showViewerInfo() {
    // The title and the options hold the stage the save would start: no stage is played yet.
    const stageNow = game._sgGameState() >= statePlay ? game._sgStage() : 0;
    const frame = game._sgReplayFrame(), frames = game._sgReplayFrames();
    const total = game._sgReplayTotalMs();
    const text = (stageNow ? 'Stage ' + stageNow : 'Title') + ' · score ' + game._sgScore() +
        ' · frame ' + frame + (frames >= 0 ? ' of ' + frames : '') + ' · ' +
        clock(game._sgReplayMs()) + (total ? ' / ' + clock(total) : '');
    const info = $('viewer-info');
    if (info.textContent !== text) info.textContent = text;
    if (!seekHeld) {
      seekBar.max = String(Math.max(frames, frame, 0));
      seekBar.value = String(Math.max(frame, 0));
    }
  }
  // The seek bar: dragged or moved by its keys, the frame it names is shown at once
  // (through the replay's keyframes); the replay goes on from there.
  const seekBar = $('seek');
  let seekHeld = false;
  seekBar.addEventListener('pointerdown', () => { seekHeld = true; });
  for (const type of ['pointerup', 'pointercancel', 'change', 'blur'])
    seekBar.addEventListener(type, () => { seekHeld = false; });
  seekBar.addEventListener('input', () => {
    if (!replaying || !game) return;
    game._sgSeekTo(Number(seekBar.value));
    showViewerInfo();
  });
  // Where the replay can learn its length and keep its keyframes: it runs to its end unseen
  // once, in a task of its own after its first frames (a fraction of a second for ten
  // minutes of play), so that every seek is quick from then on.
  const seekingFramesLimit = 120000;
  function prepareSeeking() {
    setTimeout(() => {
      if (!replaying || !game) return;
      game._sgPrepareSeeking(seekingFramesLimit);
      showViewerInfo();
    }, 100);
  }

  // --- Sound -----------------------------------------------------------------------------

  // The module's samples as Web Audio buffers, played from the events of the frames each
  // animation frame ran. Browsers let a page sound only after a tap or a key, so the audio
  // starts with the first of them.
  const soundButton = $('sound');
  let audio = null;     // the AudioContext, once started
  let master = null;    // its gain: the volume, and silence while muted
  let buffers = [];     // by sound; none until made and the audio has started
  let samples = [];     // by sound, once made: its samples, its rate, its name and hash
  let made = 0;         // sounds made so far
  let makingHere = false; // no worker: the page's module makes one an animation frame
  let muted = setting(soundKey) === 'off';
  let played = 0;       // sounds started, for the tests
  let heard = [];       // the last sounds started, by number
  // The desktop's default volume, 80, on its square law, and half a voice's level.
  const volume = 0.8 * 0.8 * 0.5;
  function showMuted() {
    soundButton.setAttribute('aria-pressed', muted ? 'false' : 'true');
    soundButton.title = muted ? 'Sound on (M)' : 'Sound off (M)';
  }
  function setMuted(now) {
    muted = now;
    showMuted();
    if (master) master.gain.value = muted ? 0 : volume;
    keep(soundKey, muted ? 'off' : 'on');
  }
  function startSound() {
    if (!game) return;
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        audio = new Context();
      } catch (e) {
        return;
      }
      master = audio.createGain();
      master.gain.value = muted ? 0 : volume;
      master.connect(audio.destination);
      bufferSounds();
    }
    if (audio.state === 'suspended') audio.resume().catch(() => {});
  }
  // The sounds made so far as audio buffers.
  function bufferSounds() {
    samples.forEach((sound, i) => {
      if (buffers[i]) return;
      const buffer = audio.createBuffer(1, Math.max(sound.samples.length, 1), sound.rate);
      const channel = buffer.getChannelData(0);
      for (let k = 0; k < sound.samples.length; ++k) channel[k] = sound.samples[k] / 32768;
      buffers[i] = buffer;
    });
  }
  function soundMade(sound) {
    samples[sound.sound] = sound;
    ++made;
    if (audio) bufferSounds();
  }
  // The sounds are made in a worker, off the animation frames; where no worker can run,
  // one an animation frame by the page's module.
  function makeSounds(code) {
    let worker = null;
    const here = () => {
      if (worker) worker.terminate();
      worker = null;
      makingHere = true;
    };
    try {
      worker = new Worker('sound-worker.js');
    } catch (e) {
      return here();
    }
    worker.onmessage = ({data}) => {
      if (data.error) return here();
      soundMade(data);
      if (made === data.count) worker.terminate();
    };
    worker.onerror = (event) => {
      event.preventDefault();
      here();
    };
    // The module's code as the page compiled it: the worker neither fetches nor compiles it.
    try {
      worker.postMessage({code});
    } catch (e) {
      here();
    }
  }
  function makeNextSound() {
    if (!makingHere || made >= game._sgSoundCount()) return;
    const sound = made;
    const length = game._sgMakeSound(sound);
    soundMade({sound, rate: game._sgSoundRate(), name: textAt(game._sgSoundName(sound)),
               hash: textAt(game._sgSoundHash(sound)),
               samples: new Int16Array(game.HEAPU8.buffer, game._sgSoundSamples(sound), length).slice()});
  }
  function playCues() {
    const count = game._sgCueCount();
    if (count === 0 || !audio || muted || audio.state !== 'running') return;
    const cues = new Int32Array(game.HEAPU8.buffer, game._sgCues(), 3 * count);
    const now = audio.currentTime;
    for (let i = 0; i < count; ++i) {
      const buffer = buffers[cues[3 * i]];
      if (!buffer) continue;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      let target = master;
      if (cues[3 * i + 1] !== 256) {
        target = audio.createGain();
        target.gain.value = cues[3 * i + 1] / 256;
        target.connect(master);
      }
      source.connect(target);
      source.start(now + cues[3 * i + 2] / 1000);
      ++played;
      heard = heard.concat(cues[3 * i]).slice(-16);
    }
  }

  // --- The bar and its menu ----------------------------------------------------------------

  // A button pressed with the mouse or a finger gives the keys back to the game at once; one
  // pressed from the keyboard keeps the focus, so that Tab goes on from it.
  function pressed(button, action) {
    button.addEventListener('click', (event) => {
      if (event.detail !== 0) button.blur();
      action(event);
    });
  }
  pressed(soundButton, () => {
    startSound();
    setMuted(!muted);
  });
  showMuted();

  function openMenu() {
    menu.hidden = false;
    moreButton.setAttribute('aria-expanded', 'true');
    panelsChanged();
  }
  function closeMenu(refocus = false) {
    if (menu.hidden) return;
    menu.hidden = true;
    moreButton.setAttribute('aria-expanded', 'false');
    panelsChanged();
    // Unless the item opened the runs list, which has the focus now.
    if (refocus && runsPanel.hidden) moreButton.focus();
  }
  moreButton.addEventListener('click', (event) => {
    if (!menu.hidden) return closeMenu(event.detail === 0);
    openMenu();
    if (event.detail === 0) menu.querySelector('a, button').focus();
  });
  document.addEventListener('pointerdown', (event) => {
    if (!event.target.closest('#more-box')) closeMenu();
  });
  // The menu's own keys: up and down move between its items.
  menu.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    event.stopPropagation();
    const items = [...menu.querySelectorAll('a, button, select')].filter((e) => !e.hidden);
    const at = items.indexOf(document.activeElement);
    items[(at + (event.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length].focus();
  });
  menu.addEventListener('click', (event) => {
    if (event.target.closest('a, button')) closeMenu(event.detail === 0);
  });

  // --- Panels: the menu and the runs list -------------------------------------------------

  // A panel over the picture pauses the stage being played, as the player cannot see it;
  // it plays on when the last panel closes, unless the player paused or played on meanwhile.
  let pausedForPanel = false;
  function panelsChanged() {
    const open = !menu.hidden || !runsPanel.hidden;
    // The notes show over the runs list (a link copied, a run kept).
    document.documentElement.classList.toggle('runs-open', !runsPanel.hidden);
    if (open && !pausedForPanel && live() && game._sgPaused() === 0 &&
        game._sgGameState() >= statePlay) {
      game._sgSetPaused(1);
      pausedForPanel = true;
      showPause();
    } else if (!open && pausedForPanel) {
      if (live() && game._sgPaused() === 1) game._sgSetPaused(0);
      pausedForPanel = false;
      showPause();
    }
  }
  // While a panel is open its keys come first: Escape closes it and gives the focus back to
  // the control that opened it; Tab and Shift+Tab go round its controls and never leave it.
  const topPanel = () => (!runsPanel.hidden ? runsPanel : !menu.hidden ? menu : null);
  const focusable = (panel) => [...panel.querySelectorAll('a[href], button, select, input, textarea')]
      .filter((e) => !e.disabled && e.getClientRects().length > 0);
  window.addEventListener('keydown', (event) => {
    const panel = topPanel();
    if (!panel || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      if (panel === runsPanel) closeRuns(true);
      else closeMenu(true);
    } else if (event.key === 'Tab') {
      event.stopPropagation(); // not the fast-forward
      const items = focusable(panel);
      const at = items.indexOf(document.activeElement);
      if (at < 0 || at === (event.shiftKey ? 0 : items.length - 1)) {
        event.preventDefault();
        if (items.length) items[event.shiftKey ? items.length - 1 : 0].focus();
      }
    }
  }, true);

  function toggleFullscreen() {
    const root = document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen({navigationUI: 'hide'}).then(() => {
        // A phone keeps the picture upright where it can.
        if (screen.orientation && screen.orientation.lock)
          screen.orientation.lock('portrait').catch(() => {});
      }).catch(() => {});
    }
  }
  pressed($('fullscreen'), toggleFullscreen);
  document.addEventListener('fullscreenchange', layout);

  // The session so far as a recording, in the simulator's language.
  const recordingLink = $('save-recording');
  recordingLink.addEventListener('click', (event) => {
    if (!running) return event.preventDefault();
    const text = textAt(game._sgRecording());
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    URL.revokeObjectURL(recordingLink.href);
    recordingLink.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    recordingLink.download = 'smallgame-' + stamp + '.sim';
  });
  pressed($('touch-controls'), () => choose(touchKey, buttonsShown() ? 'off' : 'on'));
  pressed($('left-handed'), () => choose(handKey, leftHanded() ? 'right' : 'left'));
  $('touch-controls').setAttribute('aria-checked', String(buttonsShown()));
  $('left-handed').setAttribute('aria-checked', String(leftHanded()));

  // --- Recordings ------------------------------------------------------------------------

  // A recording's bytes as text: UTF-8, or UTF-16 with or without its byte-order mark, as
  // editors save them. Throws what is wrong with it.
  function recordingText(bytes) {
    if (bytes.length > recordingByteLimit)
      throw new Error('it is larger than 8 MB, the most the page replays');
    let encoding = 'utf-8', skip = 0;
    const [b0, b1, b2] = bytes;
    if (b0 === 0xef && b1 === 0xbb && b2 === 0xbf) skip = 3;
    else if (b0 === 0xff && b1 === 0xfe) [encoding, skip] = ['utf-16le', 2];
    else if (b0 === 0xfe && b1 === 0xff) [encoding, skip] = ['utf-16be', 2];
    else if (bytes.length >= 2 && b0 !== 0 && b1 === 0) encoding = 'utf-16le';
    else if (bytes.length >= 2 && b0 === 0 && b1 !== 0) encoding = 'utf-16be';
    const text = new TextDecoder(encoding, {ignoreBOM: true}).decode(bytes.subarray(skip));
    if (text.includes('\0')) throw new Error('it holds a NUL character, so it is not text');
    return text;
  }
  // What a note calls a recording: a phrase that begins a sentence, and follows "Replaying"
  // ("the recording big.sim", "the shared run").
  const sentence = (called) => called[0].toUpperCase() + called.slice(1);
  // A recording to replay: its bytes (a promise) and what it is called; a fault is a note,
  // and the title plays.
  function replayBytes(bytes, called) {
    return Promise.resolve(bytes).then(recordingText).then((text) => [text, called], (e) => {
      note(sentence(called) + ' cannot be replayed: ' + e.message +
           '. The title plays instead.', {stay: true, key: 'recording'});
      return [null, null];
    });
  }
  // A file, read only up to the limit.
  function fileBytes(file) {
    if (file.size > recordingByteLimit)
      return Promise.reject(new Error('it is larger than 8 MB, the most the page replays'));
    return file.arrayBuffer().then((b) => new Uint8Array(b));
  }
  function replayFile(file) {
    if (!file || !game) return;
    replayBytes(fileBytes(file), 'the recording ' + file.name).then(([text, called]) => {
      if (text !== null && start(text, called)) importRun(text, 'file', file.name);
    });
  }
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (running) replayFile(event.dataTransfer && event.dataTransfer.files[0]);
  });
  const fileInput = $('recording-file');
  pressed($('open-recording'), () => fileInput.click());
  fileInput.addEventListener('change', () => {
    if (running) replayFile(fileInput.files[0]);
    fileInput.value = '';
  });

  // An address's recording, read only up to the limit.
  function fetchBytes(url) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      if (Number(r.headers.get('content-length')) > recordingByteLimit)
        throw new Error('it is larger than 8 MB, the most the page replays');
      if (!r.body) return r.arrayBuffer().then((b) => new Uint8Array(b));
      const reader = r.body.getReader(), parts = [];
      let size = 0;
      const next = () => reader.read().then(({done, value}) => {
        if (done) {
          const all = new Uint8Array(size);
          let at = 0;
          for (const part of parts) {
            all.set(part, at);
            at += part.length;
          }
          return all;
        }
        size += value.length;
        if (size > recordingByteLimit) {
          reader.cancel().catch(() => {});
          throw new Error('it is larger than 8 MB, the most the page replays');
        }
        parts.push(value);
        return next();
      });
      return next();
    });
  }

  // The recording to replay from the page's address: ?replay=URL of a file, or
  // #replay=the text itself. A malformed address is said and dropped from the address, so
  // that a reload plays.
  function recordingFromAddress() {
    const dropFromAddress = (search, hash) =>
        history.replaceState(history.state, '', location.pathname + search + hash);
    if (location.hash.startsWith('#run=')) {
      return runFromLink(location.hash.slice(5)).then((text) => [text, 'the shared run', 'link'], (e) => {
        note('The link\'s run cannot be replayed: ' + e.message + '. The title plays instead.',
             {stay: true, key: 'recording'});
        return [null, null];
      });
    }
    if (location.hash.startsWith('#replay=')) {
      let text;
      try {
        text = decodeURIComponent(location.hash.slice(8));
      } catch (e) {
        dropFromAddress(location.search, '');
        note('The address holds a recording that cannot be read (a malformed %-escape). ' +
             'The title plays instead.', {stay: true, key: 'recording'});
        return Promise.resolve([null, null]);
      }
      return replayBytes(new TextEncoder().encode(text), 'the recording in the address');
    }
    const raw = /[?&]replay=([^&]*)/.exec(location.search);
    if (!raw) return Promise.resolve([null, null]);
    let url;
    try {
      url = decodeURIComponent(raw[1].replace(/\+/g, ' '));
      new URL(url, location.href); // eslint-disable-line no-new
    } catch (e) {
      dropFromAddress('', location.hash);
      note('The address names a recording that cannot be read (a malformed address). ' +
           'The title plays instead.', {stay: true, key: 'recording'});
      return Promise.resolve([null, null]);
    }
    return fetchBytes(url).then((bytes) => replayBytes(bytes, 'the recording ' + url), (e) => {
      note('The recording ' + url + ' cannot be read: ' + e.message + '. The title plays instead.',
           {stay: true, key: 'recording'});
      return [null, null];
    });
  }

  // The player takes a replay over at the frame it has reached.
  function takeOver() {
    if (!replaying || !game) return;
    const frames = game._sgTakeOver();
    replaying = false;
    // From here on it is a game of the player's: kept as a run of its own.
    if (frames >= 0) run = {id: null, date: Date.now(), origin: 'taken over', played: false};
    showReplaying();
    if (frames >= 0)
      note('You took over the replay at frame ' + frames + ': the game is yours from here.',
           {key: 'recording'});
  }
  pressed(takeOverButton, takeOver);
  function showReplaying() {
    takeOverButton.hidden = !replaying;
    $('viewer-info').hidden = $('seek').hidden = !replaying;
    showTimeButtons();
    applySpeed();
    layout();
  }

  // --- The game ---------------------------------------------------------------------------

  // Starts the game: a recording to replay (`called` as a note calls it), or else a kept
  // state to resume from (paused until a tap or a key) or a stage to practise ({stage,
  // level}), or the title.
  function start(recording, called, {resume = null, practice: practise = null, from = 0} = {}) {
    const seed = crypto.getRandomValues(new Uint32Array(1))[0];
    // The game played so far is kept before another session takes its place.
    keepRun();
    run = null;
    releaseRewind();
    let error;
    try {
      if (recording) {
        error = withText(recording, (at) => textAt(game._sgStart(seed, at, 0, 0, 0, 0)));
      } else if (resume) {
        error = withBytes(resume.state, (at, n) =>
          textAt(game._sgStart(seed, 0, at, n, resume.practice ? 1 : 0, 0)));
      } else if (practise) {
        error = textAt(game._sgStart(seed, 0, 0, 0, practise.stage, practise.level));
      } else {
        error = textAt(game._sgStart(seed, 0, 0, 0, 0, 0));
      }
    } catch (e) {
      error = String(e.message || e);
    }
    dropNotes('tabs');
    dropNotes('paused');
    if (error) {
      if (recording)
        note(sentence(called) + ' cannot be replayed: ' + error + '. The title plays instead.',
             {stay: true, key: 'recording'});
      else if (resume)
        note('The game you left cannot be resumed: ' + error + '. The title plays instead.',
             {stay: true, key: 'resume'});
      else
        note('That practice cannot start: ' + error + '.', {stay: true, key: 'practice'});
      error = textAt(game._sgStart(seed, 0, 0, 0, 0, 0));
      if (error) {
        note('The game could not start: ' + error, {stay: true});
        return false;
      }
      error = 'refused';
    } else if (recording) {
      note('Replaying ' + called + '. Take over (Escape) to play on from any frame.',
           {key: 'recording'});
      prepareSeeking();
    } else if (practise) {
      note('Practice: stage ' + practise.stage + ', ' + ['Easy', 'Normal', 'Hard'][practise.level] +
           '. It plays on a save file of its own: your saved game is not touched.',
           {key: 'practice'});
    }
    running = true;
    replaying = game._sgReplaying() === 1;
    // A game of a run is watched from its beginning; the seek bar goes back before it.
    if (replaying && from > 0) game._sgSeekTo(from);
    if (!replaying) run = {id: null, date: Date.now(), origin: 'played', played: false};
    lastGameState = 0;
    practice = game._sgPractice() === 1;
    $('leave-practice').hidden = !practice;
    if (!replaying) game._sgEnableRewind(rewindSeconds());
    applySpeed();
    pauseShown = -1;
    showPause();
    showReplaying();
    return error !== 'refused';
  }

  // While a stage is played on a phone, the screen stays on.
  let wakeLock = null;
  function holdScreen(want) {
    if (!navigator.wakeLock || !!wakeLock === want) return;
    if (want) {
      wakeLock = 'asking';
      navigator.wakeLock.request('screen').then((lock) => {
        wakeLock = lock;
        lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
      }, () => { wakeLock = null; });
    } else if (wakeLock !== 'asking') {
      wakeLock.release().catch(() => {});
      wakeLock = null;
    }
  }

  let converting = 0; // milliseconds spent in putImageData, for the measurements
  let shown = 0;
  let firstShownAt = 0; // milliseconds from the navigation to the first frame shown
  let longest = []; // the animation frames' durations of the first seconds, for measurements
  function animationFrame(timestamp) {
    if (!running) return;
    const began = performance.now();
    pollPads();
    game._sgMenuSteer(Math.floor(timestamp) >>> 0);
    const result = game._sgFrame(Math.floor(timestamp) >>> 0);
    showMenuFrame();
    playCues();
    makeNextSound();
    if (result === 1) show();
    if (!launched && game._sgBallLaunched() === 1) {
      launched = true;
      showHint();
    }
    if (replaying && game._sgReplaying() === 0) {
      replaying = false;
      showReplaying();
    }
    // A game ends when play gives way to the title: the run so far is kept.
    const gameState = game._sgGameState();
    if (run && gameState >= statePlay) run.played = true;
    if (lastGameState >= statePlay && gameState < statePlay) keepRun();
    lastGameState = gameState;
    if (replaying && (result === 1 || (shown & 7) === 0)) showViewerInfo();
    showPause();
    if ((shown & 31) === 0)
      holdScreen(buttonsShown() && !document.hidden && game._sgGameState() >= 0);
    if (result < 0) return closed();
    showButtons();
    if (began < 5000) longest.push(performance.now() - began);
    requestAnimationFrame(animationFrame);
  }
  function show() {
    const began = performance.now();
    if (!image || image.data.buffer !== game.HEAPU8.buffer) {
      const pixels = game._sgPixels();
      image = new ImageData(
          new Uint8ClampedArray(game.HEAPU8.buffer, pixels, screenWidth * screenHeight * 4),
          screenWidth, screenHeight);
    }
    context.putImageData(image, 0, 0);
    const done = performance.now();
    converting += done - began;
    if (++shown === 1) firstShownAt = done;
  }

  // EXIT on the title: the game has closed. Its last picture stays, dimmed, with a button
  // that starts it again in place, from the same save.
  function closed() {
    running = false;
    replaying = false;
    showReplaying();
    holdScreen(false);
    releaseLock();
    releaseLock = () => {};
    canvas.classList.add('dimmed');
    closedBox.hidden = false;
    showButtons();
    showHint();
    $('play-again').focus({preventScroll: true});
  }
  pressed($('play-again'), () => {
    closedBox.hidden = true;
    canvas.classList.remove('dimmed');
    holdTheGame(() => {
      start(null, null);
      requestAnimationFrame(animationFrame);
    });
  });

  // One game at a time: a second tab waits for the first to close. A browser that refuses
  // the page its locks (site data blocked) runs the game anyway.
  function holdTheGame(run) {
    let ran = false;
    const runOnce = () => {
      if (ran) return;
      ran = true;
      run();
    };
    const refused = () => {
      progressUnkept();
      runOnce();
    };
    if (!navigator.locks || !navigator.locks.request) return runOnce();
    const held = (lock) => {
      if (!lock) return 'busy';
      runOnce();
      return new Promise((resolve) => { releaseLock = resolve; });
    };
    try {
      navigator.locks.request('smallgame', {ifAvailable: true}, held).then((result) => {
        if (result !== 'busy') return;
        note('SmallGame is running in another tab. It starts here when that tab closes.',
             {stay: true, key: 'tabs'});
        navigator.locks.request('smallgame', held).catch(refused);
      }, refused);
    } catch (e) {
      refused();
    }
  }

  // Game pads: A is the A button (Space), the d-pad and the left stick the arrow keys, Start
  // is Enter, B is Escape.
  const padKeys = {0: 32, 1: 27, 9: 13, 12: 38, 13: 40, 14: 37, 15: 39};
  const padDown = new Map(); // "pad/button" -> pressed
  function padKey(id, down, vk) {
    if (down === (padDown.get(id) || false)) return;
    padDown.set(id, down);
    if (down) firstGesture();
    sendKey(down, vk);
  }
  function pollPads() {
    if (!navigator.getGamepads) return;
    for (const pad of navigator.getGamepads()) {
      if (!pad || pad.mapping !== 'standard') continue;
      for (const [button, vk] of Object.entries(padKeys))
        padKey(pad.index + '/' + button, !!(pad.buttons[button] && pad.buttons[button].pressed), vk);
      // The stick: past half way its side's arrow is down, back inside a quarter it is up.
      for (const [axis, less, more] of [[0, 37, 39], [1, 38, 40]]) {
        const at = (pad.axes && pad.axes[axis]) || 0;
        for (const [vk, side] of [[less, -1], [more, 1]]) {
          const id = pad.index + '/axis' + axis + '/' + side;
          const held = padDown.get(id) || false;
          padKey(id, held ? at * side > 0.25 : at * side > 0.5, vk);
        }
      }
    }
  }

  // The highlight over the menu's entries: the page's, over the canvas and never in the game's
  // frame, where the keys have put it.
  const menuFrame = document.createElement('div');
  menuFrame.setAttribute('aria-hidden', 'true');
  menuFrame.style.cssText = 'position:absolute;pointer-events:none;box-sizing:border-box;' +
      'display:none;border-style:solid;border-color:#ffec40;outline-style:solid;' +
      'outline-color:#000;box-shadow:inset 0 0 0 1px #000';
  canvas.after(menuFrame);
  let menuFrameAt = '';
  function showMenuFrame() {
    const at = game._sgMenuHighlight();
    let place = '';
    if (at) {
      const [x, y, w, h] = new Int32Array(game.HEAPU8.buffer, at, 4);
      // Two picture pixels clear of the entry, one thick, on whole CSS pixels.
      // Where the style sheet has put the picture (it places every box itself).
      const box = canvas.getBoundingClientRect(), scale = box.width / screenWidth;
      const left = box.left + window.scrollX, top = box.top + window.scrollY;
      const line = Math.max(1, Math.round(scale));
      place = [Math.round(left + (x - 2) * scale), Math.round(top + (y - 2) * scale),
               Math.round((w + 4) * scale), Math.round((h + 4) * scale), line].join(' ');
    }
    if (place === menuFrameAt) return;
    menuFrameAt = place;
    if (!place) {
      menuFrame.style.display = 'none';
      return;
    }
    const [left, top, width, height, line] = place.split(' ');
    menuFrame.style.left = left + 'px';
    menuFrame.style.top = top + 'px';
    menuFrame.style.width = width + 'px';
    menuFrame.style.height = height + 'px';
    menuFrame.style.borderWidth = line + 'px';
    menuFrame.style.outlineWidth = line + 'px';
    menuFrame.style.display = 'block';
  }

  // A hidden page or a window in the background has lost the focus.
  let focused = !document.hidden;
  function setFocus(now) {
    if (now === focused) return;
    focused = now;
    if (!now && running) game._sgMenuPointer(1); // the keys held go up elsewhere
    send(now ? message.focusGained : message.focusLost);
  }
  document.addEventListener('visibilitychange', () => setFocus(!document.hidden));
  window.addEventListener('blur', () => setFocus(false));
  window.addEventListener('focus', () => setFocus(!document.hidden));

  // The test hook: read the page the way a test reads the simulator.
  window.smallgame = {
    frameCount: () => (game ? game._sgFrameCount() : 0),
    hash: () => (game ? textAt(game._sgHash()) : ''),
    dump: (names = []) => {
      const list = Array.isArray(names) ? names.join(' ') : names;
      const json = withText(list, (at) => textAt(game._sgDump(at)));
      return json ? JSON.parse(json) : null;
    },
    recording: () => textAt(game._sgRecording()),
    check: (text, everyFrame = false) =>
        JSON.parse(withText(text, (at) => textAt(game._sgCheck(at, everyFrame ? 1 : 0)))),
    benchPlayFrames: (frames) => game._sgBenchPlayFrames(frames),
    // The time tools: a slot's state file as kept in IndexedDB (base64, null when none), a
    // state file loaded from base64 into a slot (-1: none; the refusal, or ''), the pause.
    storedState: (slot) => stateStore('readonly', (store) => store.get(slot)).then(
        (record) => (record ? toBase64(record.state) : null)),
    loadState: (slot, text) =>
        withBytes(fromBase64(text), (at, n) => textAt(game._sgLoadState(slot, at, n))),
    paused: () => (game && running ? game._sgPaused() : 0),
    practice: () => practice,
    keptResume: () => setting(resumeStateKey),
    // The runs: the list's entries (newest first), a run's text, a run kept by a script
    // (its date in ms; resolves once summed up and pruned), a link made and one read, the
    // last link shared, the share of a text as the list's Share makes it.
    runs: () => runEntries(),
    runText: (id) => runText(id),
    keepRunText: (text, date, origin = 'script') => {
      const [id, at] = runId(date);
      return storeRun({id, date: at, origin, name: ''}, text);
    },
    runLink: (text) => runLink(text),
    runFromLink: (fragment) => runFromLink(fragment),
    share: (text) => shareRun(text),
    lastLink: () => lastLink,
    verify: (text) => JSON.parse(withText(text, (at) => textAt(game._sgVerify(at)))),
    // Milliseconds for showing one frame (conversion and putImageData), over n frames.
    timeShowing: (n) => {
      const began = performance.now();
      for (let i = 0; i < n; ++i) {
        game._sgConvert();
        show();
      }
      return (performance.now() - began) / n;
    },
    firstFrameShownAt: () => firstShownAt,
    // The durations of the animation frames of the first 5 seconds, in milliseconds.
    startFrames: () => longest.slice(),
    running: () => running,
    replaying: () => replaying,
    // The notes on the page now, and every note of the visit.
    notes: () => [...notesBox.querySelectorAll('.note p')].map((p) => p.textContent),
    noted: () => noted.slice(),
    // The sound: muted, the audio's state (none until the first tap or key), the sounds
    // started, the last of them by name.
    sound: () => ({
      muted,
      state: audio ? audio.state : 'none',
      played,
      heard: heard.map((i) => textAt(game._sgSoundName(i))),
    }),
    // The sounds made so far, by name, with the FNV-1a hash of their samples.
    soundHashes: () => {
      const hashes = {};
      for (const sound of samples) if (sound) hashes[sound.name] = sound.hash;
      return hashes;
    },
  };

  window.addEventListener('resize', layout);
  layout();
  if (!storageWorks()) progressUnkept();

  // A new version installs itself in the background, once the page has loaded (it fetches
  // every file again); it takes over at once while nobody has played yet, else on the next
  // visit.
  if ('serviceWorker' in navigator) {
    const hadController = !!navigator.serviceWorker.controller;
    const register = () => navigator.serviceWorker.register('sw.js').catch(() => {});
    try {
      if (document.readyState === 'complete') register();
      else window.addEventListener('load', register);
      navigator.serviceWorker.addEventListener('controllerchange', () => {
        if (!hadController) return;
        if (!inputSeen) location.reload();
        else note('A new version of SmallGame is ready: it starts next time.');
      });
    } catch (e) { /* a profile that refuses service workers: no offline play */ }
  }

  // The module's code, fetched as index.html's preload asked and compiled as it arrives,
  // once: the game and the sound worker share it.
  const wasm = () => fetch('smallgame.wasm', {credentials: 'same-origin'}).then((r) => {
    if (!r.ok) throw new Error('smallgame.wasm: ' + r.status + ' ' + r.statusText);
    return r;
  });
  const code = wasm().then((r) => WebAssembly.compileStreaming(r).catch(
      // A server that does not call it application/wasm.
      () => wasm().then((again) => again.arrayBuffer()).then((b) => WebAssembly.compile(b))));
  new Promise((resolve, reject) => {
    createSmallGame({
      saveFileRead, saveFileWrite, note: (text) => note(text, {key: 'recording'}),
      instantiateWasm: (imports, receive) => {
        code.then((m) => WebAssembly.instantiate(m, imports).then((instance) => receive(instance, m)))
            .catch(reject);
        return {};
      },
    }).then(resolve, reject);
  }).then((module) => {
    game = module;
    code.then(makeSounds);
    // The pictures in one task, the game's start in the next: neither holds the page long.
    game._sgPrepare();
    return new Promise((resolve) => setTimeout(resolve, 0));
  }).then(() => {
    return recordingFromAddress();
  }).then(([recording, called, origin]) => {
    holdTheGame(() => {
      // A game left in a stage resumes, unless a recording is to be replayed.
      const resume = recording ? null : takeResume();
      if (resume && resume.unreadable) {
        note('The game you left cannot be resumed: what was kept of it is unreadable. ' +
             'The title plays instead.', {stay: true, key: 'resume'});
        start(null, null);
      } else {
        if (start(recording, called, {resume}) && origin) importRun(recording, origin, '');
      }
      requestAnimationFrame(animationFrame);
    });
  }).catch((e) => note('SmallGame could not start in this browser: ' + e, {stay: true}));
})();
