// The page around the game: it turns the browser's events into the shell's messages, calls
// the shell once per animation frame and shows the newest frame. The game itself, its pacer
// and its recorder are the WebAssembly module's (web_main.cpp).
'use strict';
(() => {
  const screenWidth = 240, screenHeight = 320;
  // The handheld's window began 20 pixels below the top of its display: positions are
  // recorded 20 pixels higher than where they are on the picture, as on the desktop.
  const clientTopOffset = 20;
  const saveKey = 'smallgame/tatGK.dat';
  const soundKey = 'smallgame/sound'; // "on" or "off", kept for the next visit
  const message = {keyDown: 0, keyUp: 1, move: 2, down: 3, focusLost: 4, focusGained: 5};

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const noteBox = document.getElementById('note');

  let game = null;        // the WebAssembly module once loaded
  let image = null;       // the frame as ImageData over the module's memory
  let running = false;
  let inputSeen = false;  // the player has done something in this page
  let releaseLock = () => {};

  function note(text, centre = false) {
    noteBox.textContent = text;
    noteBox.classList.toggle('centre', centre);
    noteBox.hidden = !text;
  }

  // The save file: its bytes as hex text in the browser's storage, written whole. Storage
  // that is refused or full loses the save and says nothing, as on the handheld.
  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }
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
      return 0;
    }
  }

  // Strings to and from the module.
  function withText(text, use) {
    const size = game.lengthBytesUTF8(text) + 1;
    const at = game._malloc(size);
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

  // The picture at the largest whole factor of device pixels that fits, centred; a window
  // smaller than the picture gets it shrunk, keeping its shape.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth, h = stage.clientHeight;
    const scale = Math.floor(Math.min(w * ratio / screenWidth, h * ratio / screenHeight));
    let cssW, cssH;
    if (scale >= 1) {
      cssW = screenWidth * scale / ratio;
      cssH = screenHeight * scale / ratio;
    } else {
      const s = Math.min(w / screenWidth, h / screenHeight);
      cssW = screenWidth * s;
      cssH = screenHeight * s;
    }
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
  }

  // The stylus: a pointer position on the 240 x 320 picture, in client coordinates.
  function clientPoint(event) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - r.left) * screenWidth / r.width);
    const y = Math.floor((event.clientY - r.top) * screenHeight / r.height);
    return [x, y - clientTopOffset];
  }
  stage.addEventListener('pointermove', (event) => {
    const [x, y] = clientPoint(event);
    send(message.move, 0, x, y);
  });
  stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    event.preventDefault();
    inputSeen = true;
    startSound();
    const [x, y] = clientPoint(event);
    // A finger or a pen arrives without moving there first: like touch on the desktop, its
    // touch-down moves the stylus there too. A mouse has been moving all along.
    if (event.pointerType !== 'mouse') send(message.move, 0, x, y);
    send(message.down, 0, x, y);
    try {
      stage.setPointerCapture(event.pointerId);
    } catch (e) { /* the pointer has gone already */ }
  });
  stage.addEventListener('contextmenu', (event) => event.preventDefault());

  // Keys: the desktop's virtual-key codes.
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
  function onKey(event) {
    if (event.ctrlKey || event.metaKey) return; // the browser's own shortcuts
    const down = event.type === 'keydown';
    if (down) startSound();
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
    const vk = virtualKey(event);
    if (vk < 0) return;
    event.preventDefault(); // no scrolling, no button pressed by Space
    if (down) inputSeen = true;
    // Auto-repeat sets the flag again, as on the handheld.
    send(down ? message.keyDown : message.keyUp, vk);
  }
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);

  // Sound: the module's samples as Web Audio buffers, played from the events of the frames
  // each animation frame ran. Browsers let a page sound only after a tap or a key, so the
  // audio starts with the first of them.
  const soundButton = document.getElementById('sound');
  let audio = null;     // the AudioContext, once started
  let master = null;    // its gain: the volume, and silence while muted
  let buffers = [];     // by sound; null until made and the audio has started
  let made = 0;         // sounds the module has made, one an animation frame
  let muted = false;
  let played = 0;       // sounds started, for the tests
  let heard = [];       // the last sounds started, by number
  try {
    muted = storage().getItem(soundKey) === 'off';
  } catch (e) { /* no storage: the sound is on */ }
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
    try {
      storage().setItem(soundKey, muted ? 'off' : 'on');
    } catch (e) { /* refused storage: the choice lasts this visit */ }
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
    for (let i = buffers.length; i < made; ++i) {
      const length = game._sgSoundLength(i);
      const samples = new Int16Array(game.HEAPU8.buffer, game._sgSoundSamples(i), length);
      const buffer = audio.createBuffer(1, Math.max(length, 1), game._sgSoundRate());
      const channel = buffer.getChannelData(0);
      for (let k = 0; k < length; ++k) channel[k] = samples[k] / 32768;
      buffers.push(buffer);
    }
  }
  // One sound made an animation frame, so that making them all holds up no frame.
  function makeNextSound() {
    if (made >= game._sgSoundCount()) return;
    game._sgMakeSound(made++);
    if (audio) bufferSounds();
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
  soundButton.addEventListener('click', () => {
    soundButton.blur(); // Space launches the ball, it does not press the button again
    startSound();
    setMuted(!muted);
  });
  showMuted();

  // Game pads: A is the A button (Space), the d-pad the arrow keys, Start is Enter.
  const padKeys = {0: 32, 9: 13, 12: 38, 13: 40, 14: 37, 15: 39};
  const padDown = new Map(); // "pad/button" -> pressed
  function pollPads() {
    if (!navigator.getGamepads) return;
    for (const pad of navigator.getGamepads()) {
      if (!pad || pad.mapping !== 'standard') continue;
      for (const [button, vk] of Object.entries(padKeys)) {
        const pressed = !!(pad.buttons[button] && pad.buttons[button].pressed);
        const id = pad.index + '/' + button;
        if (pressed === (padDown.get(id) || false)) continue;
        padDown.set(id, pressed);
        if (pressed) {
          inputSeen = true;
          startSound();
        }
        send(pressed ? message.keyDown : message.keyUp, vk);
      }
    }
  }

  // A hidden page or a window in the background has lost the focus.
  let focused = !document.hidden;
  function setFocus(now) {
    if (now === focused) return;
    focused = now;
    send(now ? message.focusGained : message.focusLost);
  }
  document.addEventListener('visibilitychange', () => setFocus(!document.hidden));
  window.addEventListener('blur', () => setFocus(false));
  window.addEventListener('focus', () => setFocus(!document.hidden));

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
  const fullscreenButton = document.getElementById('fullscreen');
  fullscreenButton.addEventListener('click', () => {
    fullscreenButton.blur(); // Space launches the ball, it does not press the button again
    toggleFullscreen();
  });

  // The session so far as a recording, in the simulator's language.
  const recordingLink = document.getElementById('save-recording');
  recordingLink.addEventListener('click', (event) => {
    if (!running) return event.preventDefault();
    const text = textAt(game._sgRecording());
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    URL.revokeObjectURL(recordingLink.href);
    recordingLink.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    recordingLink.download = 'smallgame-' + stamp + '.sim';
  });

  // A recording dropped on the page replays in place of the game.
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file && running) file.text().then((text) => start(text, file.name));
  });

  function start(recording, name) {
    const seed = crypto.getRandomValues(new Uint32Array(1))[0];
    let error = withText(recording || '', (at) => textAt(game._sgStart(seed, at)));
    if (error) {
      note('The recording ' + name + ' cannot be replayed: ' + error);
      error = textAt(game._sgStart(seed, 0));
      if (error) return note('The game could not start: ' + error, true);
    } else if (recording) {
      note('Replaying ' + name + ': your input waits until it has ended.');
    } else {
      note('');
    }
    running = true;
  }

  let converting = 0; // milliseconds spent in putImageData, for the measurements
  let shown = 0;
  let firstShownAt = 0; // milliseconds from the navigation to the first frame shown
  function animationFrame(timestamp) {
    if (!running) return;
    pollPads();
    const result = game._sgFrame(Math.floor(timestamp) >>> 0);
    playCues();
    makeNextSound();
    if (result === 1) show();
    if (result < 0) {
      running = false;
      note('SmallGame has closed. Reload the page to play again.', true);
      releaseLock();
      return;
    }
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

  // One game at a time: a second tab waits for the first to close.
  function holdTheGame(run) {
    if (!navigator.locks) return run();
    const held = (lock) => {
      if (!lock) return 'busy';
      run();
      return new Promise((resolve) => { releaseLock = resolve; });
    };
    navigator.locks.request('smallgame', {ifAvailable: true}, held).then((result) => {
      if (result !== 'busy') return;
      note('SmallGame is running in another tab. It starts here when that tab closes.', true);
      navigator.locks.request('smallgame', held);
    });
  }

  // The recording to replay from the page's address: ?replay=URL of a file, or
  // #replay=the text itself.
  function recordingFromAddress() {
    const params = new URLSearchParams(location.search);
    if (location.hash.startsWith('#replay='))
      return Promise.resolve([decodeURIComponent(location.hash.slice(8)), 'from the address']);
    const url = params.get('replay');
    if (!url) return Promise.resolve([null, null]);
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.text();
    }).then((text) => [text, url], (e) => {
      note('The recording ' + url + ' cannot be read: ' + e.message);
      return [null, null];
    });
  }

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
    running: () => running,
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
      for (let i = 0; i < made; ++i) hashes[textAt(game._sgSoundName(i))] = textAt(game._sgSoundHash(i));
      return hashes;
    },
  };

  window.addEventListener('resize', fit);
  fit();

  // A new version installs itself in the background; it takes over at once while nobody
  // has played yet, else on the next visit.
  if ('serviceWorker' in navigator) {
    const hadController = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.register('sw.js').catch(() => {});
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!hadController) return;
      if (!inputSeen) location.reload();
      else note('A new version of SmallGame is ready: it starts next time.');
    });
  }

  createSmallGame({saveFileRead, saveFileWrite, note}).then((module) => {
    game = module;
    return recordingFromAddress();
  }).then(([recording, name]) => {
    holdTheGame(() => {
      start(recording, name);
      requestAnimationFrame(animationFrame);
    });
  }).catch((e) => note('SmallGame could not start in this browser: ' + e, true));
})();
