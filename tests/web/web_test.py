#!/usr/bin/python3
"""The browser page in a real browser: Debian's chromium, headless, driven by chromedriver
through Selenium, against build/web served on 127.0.0.1.

    web_test.py CASE     (load, click, touch, play, replays, recording, save, refused,
                          tabs, offline, update, sound, phone, blocked, closed, address,
                          keyboard, states, timeline, resume, controls, runs, share,
                          games, import, kept, seek, stored, keys, still, panels, smaller)
    web_test.py measure  prints the page's figures (not a test: timings are benchmarks)
    web_test.py screens FOLDER
                         screenshots on a desktop and a phone, at rest and in play

The page is read through its test hook, window.smallgame, the way the tests read the
simulator: frameCount(), hash(), dump(names). Exits 77 (skipped) with one line only when no
browser can be started at all.

Environment: SMALLGAME_WEB_DIR (the page's folder), SMALLGAME_SIM (the native simulator),
SMALLGAME_REPLAYS (tests/replays), SMALLGAME_SOUNDS (assets/sounds).
"""
import base64
import contextlib
import functools
import glob
import gzip
import json
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib

WEB = os.environ.get('SMALLGAME_WEB_DIR', '')
SIM = os.environ.get('SMALLGAME_SIM', '')
REPLAYS = os.environ.get('SMALLGAME_REPLAYS', '')
SOUNDS = os.environ.get('SMALLGAME_SOUNDS', '')
SKIP = 77
CLIENT_TOP = 20  # positions are recorded 20 pixels above where they are on the picture


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(what, predicate, timeout=20.0):
    """Polls predicate until it gives a true value, which is returned."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure('timed out waiting for ' + what)
        time.sleep(0.05)


# --- the server ------------------------------------------------------------------------

class Server:
    """A static server on 127.0.0.1 for a folder, with the golden replays under /replays/."""

    def __init__(self, root):
        self.root = root
        self.sent = []  # (path, status, bytes of its body) of every response
        outer = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              '.wasm': 'application/wasm', '.js': 'text/javascript',
                              '.webmanifest': 'application/manifest+json',
                              '.sim': 'text/plain'}

            def translate_path(self, path):
                if path.startswith('/replays/') and REPLAYS:
                    return os.path.join(REPLAYS, os.path.basename(path.split('?')[0]))
                return super().translate_path(path)

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=outer.root, **kwargs)

            def log_message(self, *args):
                pass

            def send_response(self, code, message=None):
                outer.sent.append([self.path, code, 0])
                super().send_response(code, message)

            def copyfile(self, source, outputfile):
                data = source.read()
                outer.sent[-1][2] += len(data)
                outputfile.write(data)

        class Quiet(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a browser that stops reading a file half way (a recording too large)

        self.httpd = Quiet(('127.0.0.1', 0), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- the browser -----------------------------------------------------------------------

def start_browser(width=1280, height=900, downloads=None, prefs=None):
    """Chromium with a new empty profile, or None (and why) when none can start."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        return None, 'python3-selenium is not installed (%s)' % e
    chromium = shutil.which('chromium') or '/usr/bin/chromium'
    driver_path = shutil.which('chromedriver') or '/usr/bin/chromedriver'
    if not os.path.exists(chromium) or not os.path.exists(driver_path):
        return None, 'chromium or chromedriver is not installed'
    profile = tempfile.mkdtemp(prefix='smallgame-chromium-')
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    # The machine's network is closed: nothing of the browser's own may try to reach out.
    for arg in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic',
                '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
                '--user-data-dir=' + profile, '--window-size=%d,%d' % (width, height)]:
        options.add_argument(arg)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    prefs = dict(prefs or {})
    if downloads:
        prefs.update({'download.default_directory': downloads,
                      'download.prompt_for_download': False})
    if prefs:
        options.add_experimental_option('prefs', prefs)
    try:
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
    except Exception as e:  # any failure to start is the same: no browser here
        shutil.rmtree(profile, ignore_errors=True)
        return None, str(e).strip().splitlines()[0] if str(e).strip() else type(e).__name__
    driver.set_script_timeout(120)
    driver.smallgame_profile = profile
    if downloads:
        driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                               {'behavior': 'allow', 'downloadPath': downloads})
    return driver, None


@contextlib.contextmanager
def browser(**kwargs):
    driver, why = start_browser(**kwargs)
    if driver is None:
        print('SKIP: no browser can be started here: ' + why)
        sys.exit(SKIP)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(driver.smallgame_profile, ignore_errors=True)


def console_errors(driver):
    return [e['message'] for e in driver.get_log('browser') if e['level'] == 'SEVERE']


def frames(driver):
    return driver.execute_script('return window.smallgame ? window.smallgame.frameCount() : 0')


def dump(driver, *names):
    return driver.execute_script('return window.smallgame.dump(arguments[0])', list(names))


def notes(driver):
    """The notes the page shows now."""
    return driver.execute_script('return window.smallgame ? smallgame.notes() : []')


def noted(driver):
    """Every note the page has shown in this visit."""
    return driver.execute_script('return window.smallgame ? smallgame.noted() : []')


def note_starting(driver, start, timeout=20):
    """The note beginning with `start`, once the page shows it."""
    return wait_for('a note "%s..."' % start, lambda: next(
        (n for n in notes(driver) if n.startswith(start)), None), timeout)


def open_page(driver, url):
    driver.get(url)
    wait_for('the first frames', lambda: frames(driver) > 2)


def click_display(driver, x, y):
    """A real mouse click at display position (x, y) of the 240 x 320 picture."""
    from selenium.webdriver.common.action_chains import ActionChains
    canvas = driver.find_element('id', 'screen')
    w, h = canvas.size['width'], canvas.size['height']
    ActionChains(driver).move_to_element_with_offset(
        canvas, int((x + 0.5) * w / 240 - w / 2), int((y + 0.5) * h / 320 - h / 2)).click().perform()


def display_to_page(driver, x, y):
    """Where display position (x, y) of the picture is in the page, in CSS pixels."""
    return driver.execute_script(
        'const r = document.getElementById("screen").getBoundingClientRect();'
        'return [r.left + (arguments[0] + 0.5) * r.width / 240,'
        '        r.top + (arguments[1] + 0.5) * r.height / 320];', x, y)


def emulate_phone(driver, width=390, height=844):
    """A phone's screen: CSS pixels at 3 device pixels each, and touch."""
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': width, 'height': height, 'deviceScaleFactor': 3,
                            'mobile': True})
    driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                           {'enabled': True, 'maxTouchPoints': 5})


def touch_display(driver, x, y):
    """A finger's tap at display position (x, y), as a phone's touch screen sends it."""
    px, py = display_to_page(driver, x, y)
    point = [{'x': px, 'y': py, 'id': 1}]
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': point})
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


# The title's START and OPTION words and the options screen's Continue box, in display
# coordinates (their tap boxes lie 20 pixels higher).
START = (120, 234)
OPTION = (120, 251)
CONTINUE = (120, 212)
QUIT_BUTTON = (26, 275)  # the quit dialog's button in play
YES = (75, 180)


# The canvas's RGBA bytes, base64-encoded.
CANVAS_PIXELS = '''(() => {
    const c = document.getElementById("screen");
    const bytes = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text);
})()'''


def check_canvas_shows(rgba, back_buffer_hash):
    """The canvas's pixels are the back buffer's 5-6-5 pixels widened by repeating each
    channel's top bits: narrowed again they hash as the back buffer does, and each channel's
    low bits are its top bits."""
    check(len(rgba) == 240 * 320 * 4, 'the canvas holds %d bytes' % len(rgba))
    h, greens = 14695981039346656037, set()
    for i in range(0, len(rgba), 4):
        r, g, b = rgba[i], rgba[i + 1], rgba[i + 2]
        check(r == (r & 0xf8 | r >> 5) and g == (g & 0xfc | g >> 6) and b == (b & 0xf8 | b >> 5),
              'pixel (%d, %d) is (%d, %d, %d) on the canvas: a channel not widened by '
              'repeating its top bits' % (i // 4 % 240, i // 960, r, g, b))
        p = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
        h = ((h ^ (p & 0xff)) * 1099511628211) & 0xffffffffffffffff
        h = ((h ^ (p >> 8)) * 1099511628211) & 0xffffffffffffffff
        greens.add(g)
    check(len(greens) >= 16, 'too few colours on the frame to tell: %d greens' % len(greens))
    check('%016x' % h == back_buffer_hash, 'the canvas shows %016x, the back buffer %s'
          % (h, back_buffer_hash))


def sim_frame_hashes(script, count):
    """The simulator's hash after each of `count` frames, run after `script`."""
    lines = [script] + ['frame\nhash'] * count
    out = subprocess.run([SIM, '-'], input='\n'.join(lines) + '\n', capture_output=True,
                         text=True, check=True).stdout
    return re.findall(r'"hash":"([0-9a-f]{16})"', out)


# --- the cases -------------------------------------------------------------------------

def case_load(server):
    """The page loads with no console error, its title frames are the simulator's, the
    canvas shows them in the right colours, and everything it loads stays within its size
    budget."""
    with browser() as driver:
        open_page(driver, server.url)
        wait_for('the title', lambda: frames(driver) >= 12)
        count, hash_, shown = driver.execute_script(
            'return [smallgame.frameCount(), smallgame.hash(), ' + CANVAS_PIXELS + ']')
        expected = sim_frame_hashes('', int(count))
        check(hash_ == expected[int(count) - 1],
              'frame %d: the page shows %s, the simulator %s' % (count, hash_, expected[-1]))
        check_canvas_shows(base64.b64decode(shown), hash_)
        check(dump(driver, 'gameState', 'frameInterval') == {'gameState': -1, 'frameInterval': 25},
              'the page is not on the title at the Easy pace: %s' % dump(driver))
        native = json.loads(subprocess.run([SIM, '-'], input='dump\n', capture_output=True,
                                           text=True, check=True).stdout)
        check(sorted(dump(driver)) == sorted(native), 'dump() names other fields than dump')
        errors = console_errors(driver)
        check(not errors, 'console errors: %s' % errors)
        loaded = driver.execute_script(
            'return performance.getEntriesByType("resource").map(e => e.name)'
            '.concat([location.href])')
    total = 0
    for url in set(loaded):
        path = url.split('?')[0][len(server.url):] or 'index.html'
        with open(os.path.join(WEB, path), 'rb') as f:
            total += len(gzip.compress(f.read(), 9))
    print('everything the page loads: %d bytes gzip-compressed' % total)
    check(total <= 250 * 1024, 'the page loads %d bytes gzip-compressed, over 250 KB' % total)


def case_click(server):
    """A real click at START's picture starts stage 1."""
    with browser() as driver:
        open_page(driver, server.url)
        wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        click_display(driver, *START)
        wait_for('stage 1', lambda: dump(driver, 'gameState', 'currentStage') ==
                 {'gameState': 50, 'currentStage': 51})
        tap = dump(driver, 'tapX', 'tapY')
        check(tap == {'tapX': START[0], 'tapY': START[1] - CLIENT_TOP},
              'the click was recorded at %s' % tap)
        check(not console_errors(driver), 'console errors')


def case_touch(server):
    """On a phone (a portrait viewport, touch events), a tap on START starts stage 1 with
    the stylus where the finger landed, a finger dragged along moves the paddle, and a pen's
    press moves the stylus too."""
    with browser(width=412, height=915) as driver:
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': 390, 'height': 844, 'deviceScaleFactor': 3,
                                'mobile': True})
        driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                               {'enabled': True, 'maxTouchPoints': 5})
        open_page(driver, server.url)
        size = driver.execute_script(
            'const r = document.getElementById("screen").getBoundingClientRect();'
            'return [r.width, r.height, devicePixelRatio]')
        # 390 x 812 CSS pixels at 3 device pixels each: 1170 device pixels wide, so 4 times.
        check(size == [320, 426.6666564941406, 3] or abs(size[0] * size[2] - 960) < 0.5,
              'the picture is %s on the phone' % size)
        wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        touch_display(driver, *START)
        wait_for('stage 1', lambda: dump(driver, 'gameState', 'currentStage') ==
                 {'gameState': 50, 'currentStage': 51})
        # A finger arrives without moving there first: its press moves the stylus there too.
        stylus = dump(driver, 'pointerX', 'pointerY')
        check(stylus == {'pointerX': START[0], 'pointerY': START[1] - CLIENT_TOP},
              'the stylus is not where the finger landed: %s' % stylus)
        px, py = display_to_page(driver, 60, 290)
        qx, qy = display_to_page(driver, 150, 290)
        driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
            'type': 'touchStart', 'touchPoints': [{'x': px, 'y': py, 'id': 2}]})
        for i in range(1, 11):
            driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
                'type': 'touchMove', 'touchPoints': [{'x': px + (qx - px) * i / 10, 'y': py, 'id': 2}]})
        driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})
        wait_for('the paddle to follow the finger',
                 lambda: dump(driver, 'pointerX', 'paddleX') == {'pointerX': 150, 'paddleX': 142})
        # A pen's press, like a finger's, moves the stylus where it lands.
        px, py = display_to_page(driver, 100, 290)
        for kind in ('mousePressed', 'mouseReleased'):
            driver.execute_cdp_cmd('Input.dispatchMouseEvent', {
                'type': kind, 'x': px, 'y': py, 'button': 'left', 'clickCount': 1,
                'pointerType': 'pen'})
        wait_for('the stylus where the pen landed', lambda: dump(driver, 'pointerX', 'pointerY')
                 == {'pointerX': 100, 'pointerY': 290 - CLIENT_TOP})
        scrolled = driver.execute_script('return [scrollX, scrollY, visualViewport.scale]')
        check(scrolled == [0, 0, 1], 'the page moved under the finger: %s' % scrolled)
        check(not console_errors(driver), 'console errors')


# A game pad with the standard layout whose buttons the test presses.
FAKE_PAD = '''
window.padButtons = {};
navigator.getGamepads = () => [{index: 0, mapping: 'standard', connected: true,
    buttons: Array.from({length: 17}, (_, i) => ({pressed: !!padButtons[i], value: 0}))}];
'''


def case_play(server):
    """Up launches the ball, the paddle follows the pointer, and the pad's buttons, the
    digits and the letters reach the game."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    with browser() as driver:
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': FAKE_PAD})
        open_page(driver, server.url)
        wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        click_display(driver, *START)
        wait_for('play', lambda: dump(driver, 'gameState')['gameState'] == 50)
        canvas = driver.find_element('id', 'screen')
        w = canvas.size['width']
        # In play the paddle's left edge is 8 pixels left of the pointer (within the walls).
        for x in (40, 150, 100):
            ActionChains(driver).move_to_element_with_offset(
                canvas, int((x + 0.5) * w / 240 - w / 2), int(0.3 * canvas.size['height'])).perform()
            wait_for('the paddle under the pointer at %d' % x, lambda: dump(
                driver, 'pointerX', 'paddleX') == {'pointerX': x, 'paddleX': x - 8})
        wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
        check(dump(driver, 'ballLaunched')['ballLaunched'] == 0, 'the ball left by itself')
        ActionChains(driver).key_down(Keys.ARROW_UP).perform()
        wait_for('the launch', lambda: dump(driver, 'ballLaunched')['ballLaunched'] == 1)
        ActionChains(driver).key_up(Keys.ARROW_UP).perform()
        wait_for('Up to come up', lambda: dump(driver, 'keyState')['keyState'][38] == 0)
        # A game pad's A is the A button (32), its d-pad the arrow keys.
        for button, code in ((0, 32), (12, 38), (15, 39)):
            driver.execute_script('padButtons[arguments[0]] = true', button)
            wait_for('pad button %d down' % button,
                     lambda: dump(driver, 'keyState')['keyState'][code] == 1)
            if code == 32:
                check(dump(driver, 'actionKeyDown')['actionKeyDown'] == 1, 'A is not the A button')
            driver.execute_script('padButtons[arguments[0]] = false', button)
            wait_for('pad button %d up' % button,
                     lambda: dump(driver, 'keyState')['keyState'][code] == 0)
        # The keys at either end of the digits and of the letters.
        for key, code in (('0', 48), ('9', 57), ('a', 65), ('z', 90)):
            ActionChains(driver).key_down(key).perform()
            wait_for('%s down' % key, lambda: dump(driver, 'keyState')['keyState'][code] == 1)
            ActionChains(driver).key_up(key).perform()
            wait_for('%s up' % key, lambda: dump(driver, 'keyState')['keyState'][code] == 0)
        check(driver.execute_script('return [scrollX, scrollY]') == [0, 0], 'the keys scrolled')
        check(not console_errors(driver), 'console errors')


def golden_replays():
    return sorted(glob.glob(os.path.join(REPLAYS, '*.sim')))


def case_replays(server):
    """Every golden replay runs in the page's WebAssembly to the native build's hash for
    every frame; and a recording given in the page's address replays at the game's pace to
    its final frame."""
    with browser() as driver:
        open_page(driver, server.url)
        for path in golden_replays():
            name = os.path.basename(path)
            with open(path) as f:
                text = f.read()
            listed = os.path.join(tempfile.mkdtemp(), 'hashes')
            subprocess.run([SIM, '--check', path, '--write-hashes', listed], check=True,
                           capture_output=True)
            with open(listed) as f:
                native = f.read().split()
            got = driver.execute_script('return smallgame.check(arguments[0], true)', text)
            shutil.rmtree(os.path.dirname(listed))
            check(got.get('status') == 0, '%s: %s' % (name, got))
            hashes = got['hashes']
            check(len(hashes) == len(native),
                  '%s: %d frames in the page, %d natively' % (name, len(hashes), len(native)))
            for i, (a, b) in enumerate(zip(hashes, native)):
                check(a == b, '%s: frame %d is %s in the page, %s natively' % (name, i + 1, a, b))
            check(got['hash'] == got['finalHash'], '%s: not on its final hash' % name)
            print('%s: %d frames, the same in the page' % (name, len(hashes)))
        # Hostile recordings: the page's reader gives each the simulator's verdict in the
        # simulator's words, before anything runs; an error's words arrive as valid JSON.
        head = '# smallgame recording 1\nseed 5\nframe 5\n'
        hostile = [
            ('png', head + 'png /tmp/victim\nframe 5\n', 'error',
             "line 4: 'png' is a command of the simulator's own scripts, not of a recording"),
            ('set', head + 'set gameState 62\nframe 5\n', 'error',
             'line 4: a value the game never gives: gameState takes -2, -1, 1, 50 to 61, not 62'),
            ('hash', head + '# final-hash 8856201\n', 'error',
             "line 4: malformed final hash '8856201': it must be 16 hex digits"),
            ('quotes', head + 'bogus"\\\x01\n', 'error', 'line 4: unknown command'),
            ('cut', head + 'frame 1', 'cutAtLine', 4),
        ]
        folder = tempfile.mkdtemp()
        for name, text, field, want in hostile:
            got = driver.execute_script('return smallgame.check(arguments[0], false)', text)
            check(field in got and (got[field] == want or str(want) in str(got[field])),
                  '%s: %r, not %s %r' % (name, got, field, want))
            with open(os.path.join(folder, 'r.sim'), 'w') as f:
                f.write(text)
            native = subprocess.run([SIM, '--check', os.path.join(folder, 'r.sim')],
                                    capture_output=True, text=True)
            if field == 'error':
                check(native.returncode == 2 and got['error'] in native.stderr,
                      '%s: the page says %r, the simulator %r' % (name, got, native.stderr))
        check(not os.path.exists('/tmp/victim'), 'a recording wrote a file')
        shutil.rmtree(folder)
        # Through the address, at the game's pace, with live input ignored meanwhile.
        driver.get(server.url + '?replay=replays/hard-game-over.sim')
        wait_for('the replay to start', lambda: frames(driver) > 2)
        click_display(driver, 200, 100)  # ignored while the replay plays
        note = note_starting(driver, 'The replay has ended', timeout=60)
        with open(os.path.join(REPLAYS, 'hard-game-over.sim')) as f:
            final = re.search(r'^# final-hash ([0-9a-f]{16})$', f.read(), re.M).group(1)
        check("on the recording's final frame (hash %s)" % final in note, note)
        # A recording dropped on the page replays in place of the game.
        with open(os.path.join(REPLAYS, 'quit-countdown.sim')) as f:
            text = f.read()
        driver.execute_script('''
            const data = new DataTransfer();
            data.items.add(new File([arguments[0]], 'quit-countdown.sim'));
            document.getElementById('stage').dispatchEvent(
                new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));''',
                              text)
        note_starting(driver, 'Replaying the recording quit-countdown.sim')
        wait_for('its frames', lambda: dump(driver, 'savedExtra', 'gameState') ==
                 {'savedExtra': 0, 'gameState': 50}, timeout=30)
        check(driver.execute_script('return localStorage.length') == 0,
              "the replay's save file went into the player's storage")
        check(not console_errors(driver), 'console errors')


def case_recording(server):
    """The page records its session; the recording it downloads replays in
    smallgame-sim --check to the same final hash."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    downloads = tempfile.mkdtemp(prefix='smallgame-downloads-')
    try:
        with browser(downloads=downloads) as driver:
            open_page(driver, server.url)
            wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
            click_display(driver, *START)
            wait_for('play', lambda: dump(driver, 'gameState')['gameState'] == 50)
            canvas = driver.find_element('id', 'screen')
            ActionChains(driver).move_to_element_with_offset(canvas, -30, 100).perform()
            wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
            ActionChains(driver).key_down(Keys.SPACE).perform()
            time.sleep(0.1)
            ActionChains(driver).key_up(Keys.SPACE).move_by_offset(50, 0).perform()
            wait_for('the launch', lambda: dump(driver, 'ballLaunched')['ballLaunched'] == 1)
            # The window goes to the background and comes back.
            driver.execute_script('window.dispatchEvent(new Event("blur"))')
            time.sleep(0.3)
            driver.execute_script('window.dispatchEvent(new Event("focus"))')
            time.sleep(0.7)
            driver.find_element('id', 'more').click()
            driver.find_element('id', 'save-recording').click()
            saved = wait_for('the download', lambda: [
                p for p in glob.glob(os.path.join(downloads, 'smallgame-*.sim'))], timeout=20)
            time.sleep(0.3)
            check(not console_errors(driver), 'console errors')
        with open(saved[0]) as f:
            text = f.read()
        check(text.startswith('# smallgame recording 1\nseed '), text[:80])
        check('keydown 32' in text and 'tap 120 214' in text, text)
        check('focus lost' in text and 'focus gained' in text, text)
        result = subprocess.run([SIM, '--check', saved[0]], capture_output=True, text=True)
        check(result.returncode == 0, 'smallgame-sim --check: %s%s' % (result.stdout, result.stderr))
        print(result.stdout.strip())
    finally:
        shutil.rmtree(downloads, ignore_errors=True)


def save_text(driver):
    return driver.execute_script('return localStorage.getItem("smallgame/tatGK.dat")')


def utf16_hex(text):
    return text.encode('utf-16-le').hex()


def check_recording_begins_from(driver, save):
    """The page's recording begins from the save file as it was read: `savefile` and its text."""
    recording = driver.execute_script('return window.smallgame.recording()')
    header = re.match(r'# smallgame recording 1\nseed \d+\nsavefile(?: (.*))?\n', recording)
    check(header and (header.group(1) or '') == save,
          'a save of %r, and the recording begins %r' % (save, recording[:120]))


def play_and_quit(driver):
    """From the title: START, then the quit dialog's YES, which saves and goes back."""
    wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
    click_display(driver, *START)
    wait_for('play', lambda: dump(driver, 'gameState')['gameState'] == 50)
    click_display(driver, *QUIT_BUTTON)
    wait_for('the quit dialog', lambda: dump(driver, 'quitDialogOpen')['quitDialogOpen'] == 1)
    click_display(driver, *YES)
    wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)


def case_save(server):
    """The save file lives in the browser's storage with the desktop's bytes: a game's end
    writes it, it survives a reload, Continue starts the saved stage, and the recording
    begins from the save as it was read, an empty one too."""
    with browser() as driver:
        open_page(driver, server.url)
        check(save_text(driver) is None, 'a new profile has a save')
        play_and_quit(driver)
        check(save_text(driver) == utf16_hex('51 0'), 'the save holds %s' % save_text(driver))
        driver.refresh()
        wait_for('the page again', lambda: frames(driver) > 2)
        wait_for('the save read', lambda: dump(driver, 'loadedStage')['loadedStage'] == 51)
        # A save of stage 7 with 12 beside it, as an earlier run would have left it.
        driver.execute_script('localStorage.setItem("smallgame/tatGK.dat", arguments[0])',
                              utf16_hex('57 12'))
        driver.refresh()
        wait_for('the page again', lambda: frames(driver) > 2)
        wait_for('the save read', lambda: dump(driver, 'loadedStage')['loadedStage'] == 57)
        check_recording_begins_from(driver, '57 12')
        click_display(driver, *OPTION)
        wait_for('the options', lambda: dump(driver, 'gameState')['gameState'] == -2)
        click_display(driver, *CONTINUE)
        wait_for('stage 7', lambda: dump(driver, 'currentStage', 'saveExtra') ==
                 {'currentStage': 57, 'saveExtra': 12})
        # An empty save file is there all the same: the recording begins from it.
        driver.execute_script('localStorage.setItem("smallgame/tatGK.dat", "")')
        driver.refresh()
        wait_for('the page again', lambda: frames(driver) > 2)
        check_recording_begins_from(driver, '')
        check(not console_errors(driver), 'console errors')


def case_refused(server):
    """Storage that is refused (private mode) or full loses the save: the game plays on and
    nothing goes wrong in the page."""
    for how, script in [
            ('refused', 'Object.defineProperty(window, "localStorage", {get() {'
                        ' throw new DOMException("The storage is refused.", "SecurityError"); }});'),
            ('full', 'Storage.prototype.setItem = function() {'
                     ' throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };')]:
        with browser() as driver:
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': script})
            open_page(driver, server.url)
            play_and_quit(driver)
            before = frames(driver)
            wait_for('the game going on', lambda: frames(driver) > before + 5)
            said = [n for n in noted(driver) if 'progress will not be kept' in n]
            check(len(said) == 1, '%s storage: the page says %s' % (how, noted(driver)))
            check(not console_errors(driver), '%s storage: console errors' % how)
            driver.refresh()
            wait_for('the page again', lambda: frames(driver) > 5)
            check(dump(driver, 'loadedStage')['loadedStage'] == 0, '%s storage kept a save' % how)


def case_tabs(server):
    """A second tab of the page says the game runs in another tab and runs no game; it
    takes over when the first tab closes."""
    with browser() as driver:
        open_page(driver, server.url)
        first = driver.current_window_handle
        driver.switch_to.new_window('tab')
        driver.get(server.url)
        note_starting(driver, 'SmallGame is running in another tab')
        time.sleep(0.5)
        check(frames(driver) == 0, 'the second tab runs a game too')
        second = driver.current_window_handle
        # EXIT on the first tab's title closes its game: the second takes over.
        driver.switch_to.window(first)
        click_display(driver, 120, 268)
        wait_for('the first game to close', lambda: element_box(driver, '#closed'))
        driver.switch_to.window(second)
        wait_for('the second tab to take over', lambda: frames(driver) > 5)
        check(not any('another tab' in n for n in notes(driver)), 'the message stays')
        # A third tab waits in turn, until the second closes.
        driver.switch_to.new_window('tab')
        driver.get(server.url)
        note_starting(driver, 'SmallGame is running in another tab')
        third = driver.current_window_handle
        driver.switch_to.window(second)
        driver.close()
        driver.switch_to.window(third)
        wait_for('the third tab to take over', lambda: frames(driver) > 5)
        check(not console_errors(driver), 'console errors')


def wait_for_service_worker(driver):
    driver.execute_async_script(
        'const done = arguments[arguments.length - 1];'
        'navigator.serviceWorker.ready.then(() => done(true));')
    wait_for('the service worker to control the page', lambda: driver.execute_script(
        'return !!navigator.serviceWorker.controller'))


def case_offline(server):
    """After the first visit the page starts with the network cut off."""
    with browser() as driver:
        open_page(driver, server.url)
        wait_for_service_worker(driver)
        server.stop()
        driver.set_network_conditions(offline=True, latency=0, download_throughput=0,
                                      upload_throughput=0)
        driver.refresh()
        wait_for('the game offline', lambda: frames(driver) > 5)
        check(dump(driver, 'gameState')['gameState'] == -1, 'not on the title')
        errors = [e for e in console_errors(driver) if 'favicon' not in e]
        check(not errors, 'console errors offline: %s' % errors)


def case_update(server):
    """A new version of the page replaces the old one on the next visit."""
    with browser() as driver:
        open_page(driver, server.url)
        wait_for_service_worker(driver)
        # The next version: a changed page, and so a new service worker.
        index = os.path.join(server.root, 'index.html')
        with open(index) as f:
            page = f.read()
        with open(index, 'w') as f:
            f.write(page.replace('<title>SmallGame</title>', '<title>SmallGame, updated</title>'))
        sw = os.path.join(server.root, 'sw.js')
        with open(sw) as f:
            worker = f.read()
        with open(sw, 'w') as f:
            f.write(re.sub(r"smallgame-[0-9a-f]{16}", 'smallgame-0123456789abcdef', worker))
        driver.refresh()
        wait_for('the new version', lambda: driver.title == 'SmallGame, updated' and
                 frames(driver) > 2, timeout=30)
        caches = driver.execute_async_script(
            'const done = arguments[arguments.length - 1]; caches.keys().then(done);')
        check(caches == ['smallgame-0123456789abcdef'], 'caches: %s' % caches)
        check(not console_errors(driver), 'console errors')


def sound(driver):
    return driver.execute_script('return window.smallgame.sound()')


def wav_samples_hash(path):
    """The FNV-1a hash of a WAV file's samples, as the page's soundHashes() gives it."""
    with open(path, 'rb') as f:
        data = f.read()
    at = data.index(b'data') + 8
    h = 14695981039346656037
    for byte in data[at:]:
        h = ((h ^ byte) * 1099511628211) & 0xffffffffffffffff
    return '%016x' % h


# Each animation frame 100 ms after the last, and the milliseconds after the audio's time,
# as the page read it, at which each sound is started.
HELD_UP_PAGE = '''
const realFrame = window.requestAnimationFrame.bind(window);
let heldClock = null;
window.requestAnimationFrame = (callback) => realFrame((t) => {
    heldClock = heldClock === null ? t : heldClock + 100;
    callback(heldClock);
});
window.soundOffsets = [];
const audioTime = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'currentTime');
let audioTimeRead = 0;
Object.defineProperty(BaseAudioContext.prototype, 'currentTime', {configurable: true,
    get() { return audioTimeRead = audioTime.get.call(this); }});
const startSource = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function(when, ...rest) {
    soundOffsets.push((when - audioTimeRead) * 1000);
    return startSource.call(this, when, ...rest);
};
'''


def case_sound(server):
    """The page's sound: the samples the page makes as it starts are the desktop's, bit for
    bit; none is heard until the first tap or key (browsers allow it only then), then each
    frame's events are played with Web Audio; M and the page's button turn it off and on
    without reaching the game, and the choice is kept; the sounds of the frames one
    animation frame runs are started as far apart as those frames are."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    with browser() as driver:
        open_page(driver, server.url)
        made = wait_for('every sound made', lambda: (lambda h: h if len(h) == len(
            glob.glob(os.path.join(SOUNDS, '*.wav'))) else None)(
            driver.execute_script('return window.smallgame.soundHashes()')))
        for name, hash_ in made.items():
            check(hash_ == wav_samples_hash(os.path.join(SOUNDS, name + '.wav')),
                  'the page made %s unlike assets/sounds/%s.wav' % (name, name))
        check(sound(driver) == {'muted': False, 'state': 'none', 'played': 0, 'heard': []},
              'no audio before a gesture: %s' % sound(driver))
        click_display(driver, *START)
        wait_for('the audio to run', lambda: sound(driver)['state'] == 'running')
        wait_for('START heard', lambda: 'start' in sound(driver)['heard'])
        wait_for('the banner heard', lambda: 'stage' in sound(driver)['heard'], 30)
        # M: off, kept in the page's storage, and no key for the game or its recording.
        ActionChains(driver).send_keys('m').perform()
        wait_for('M to turn the sound off', lambda: sound(driver)['muted'])
        check(driver.execute_script('return localStorage.getItem("smallgame/sound")') == 'off',
              'the choice is kept')
        check(driver.find_element('id', 'sound').get_attribute('aria-pressed') == 'false',
              'the button shows it')
        wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
        played = sound(driver)['played']
        ActionChains(driver).key_down(Keys.ARROW_UP).perform()
        wait_for('the launch', lambda: dump(driver, 'ballLaunched')['ballLaunched'] == 1)
        ActionChains(driver).key_up(Keys.ARROW_UP).perform()
        time.sleep(0.3)
        check(sound(driver)['played'] == played, 'muted, the launch is not heard')
        check(dump(driver, 'keyState')['keyState'][77] == 0, 'M reached the game')
        recording = driver.execute_script('return window.smallgame.recording()')
        check('keydown 77' not in recording and 'keydown 38' in recording,
              'M is not in the recording, Up is')
        # The next visit starts muted; the button turns the sound on again. (It starts on the
        # title: a stage left would be resumed, waiting for a tap.)
        driver.execute_script('localStorage.setItem("smallgame/resume", "off")')
        driver.refresh()
        wait_for('the page again', lambda: frames(driver) > 2)
        check(sound(driver)['muted'], 'the next visit is muted')
        driver.find_element('id', 'sound').click()
        wait_for('the button to turn the sound on', lambda: not sound(driver)['muted'])
        check(driver.execute_script('return localStorage.getItem("smallgame/sound")') == 'on',
              'and that is kept')
        # The audio starts with the button's click, and sounds only once it runs.
        wait_for('the audio to run', lambda: sound(driver)['state'] == 'running')
        click_display(driver, *OPTION)
        wait_for('OPTION heard', lambda: 'select' in sound(driver)['heard'])
        check(not console_errors(driver), 'console errors')
        # The frames one animation frame runs come the game's pace apart, and so do their
        # sounds: with each animation frame 100 ms after the last, as in a page held up, every
        # sound starts a whole number of frames after its animation frame's first.
        driver.refresh()
        wait_for('the page again', lambda: frames(driver) > 2)
        driver.execute_script(HELD_UP_PAGE)
        click_display(driver, *START)
        wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
        ActionChains(driver).key_down(Keys.ARROW_UP).key_up(Keys.ARROW_UP).perform()
        def offsets_past_the_first_frame():
            offsets = driver.execute_script('return soundOffsets')
            return offsets if any(t > 0.5 for t in offsets) else None
        offsets = wait_for('a sound after the first frame of its animation frame',
                           offsets_past_the_first_frame, timeout=30)
        gap = dump(driver, 'frameInterval')['frameInterval'] + 1
        check(all(abs(t - gap * round(t / gap)) < 0.01 for t in offsets),
              'sounds %s ms after their animation frame, its frames being %d ms apart'
              % (offsets, gap))
        print('sounds %s ms after the first frame of their animation frame'
              % ', '.join('%g' % round(t, 3) for t in offsets))


def element_box(driver, selector):
    """The box of the element the CSS selector finds, in CSS pixels."""
    return driver.execute_script(
        'const e = document.querySelector(arguments[0]);'
        'if (!e || e.hidden) return null;'
        'const r = e.getBoundingClientRect();'
        'return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,'
        '        width: r.width, height: r.height};', selector)


def touches(driver, kind, points):
    """Fingers {id: (x, y)} in CSS pixels: those touching down (touchStart: every finger on
    the screen), moving (touchMove: the same), or lifted (touchEnd: those lifted)."""
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
        'type': kind, 'touchPoints': [{'x': x, 'y': y, 'id': i} for i, (x, y) in points.items()]})


def centre(box):
    return (box['left'] + box['width'] / 2, box['top'] + box['height'] / 2)


def phone_plays(driver, landscape):
    """START on the picture, the A button, the strip, a brick, and the quit dialog: all by
    touch. In landscape one finger steers while another presses A. A, the strip and the
    hint to tap A are there in a stage only, where they act."""
    wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
    check(element_box(driver, '#launch') is None and element_box(driver, '#strip') is None and
          element_box(driver, '#hint') is None, 'A, the strip or the hint on the title')
    touch_display(driver, *START)
    wait_for('stage 1', lambda: dump(driver, 'gameState')['gameState'] == 50)
    picture = element_box(driver, '#screen')
    launch = wait_for('A', lambda: element_box(driver, '[aria-label="Launch"]'))
    strip = element_box(driver, '#strip')
    check(launch and launch['width'] >= 64 and launch['height'] >= 64,
          'the A button is %s' % launch)
    if landscape:
        check(launch['left'] >= picture['right'] and strip['right'] <= picture['left'],
              'A is not beside the picture with the strip on the other side: %s %s %s'
              % (picture, launch, strip))
    else:
        check(launch['top'] >= picture['bottom'] and launch['left'] > picture['left'] +
              picture['width'] / 2, 'A is not under the picture at the right: %s %s' % (picture, launch))
        check(strip['top'] >= picture['bottom'] - 1 and strip['bottom'] <= launch['bottom'] + 20,
              'the strip is not between the picture and the buttons: %s' % strip)
    wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
    check(driver.execute_script('return document.getElementById("hint").textContent') ==
          'Tap A to launch', 'the hint does not say how to launch')
    start_tap = dump(driver, 'tapX', 'tapY')
    fy = strip['top'] + strip['height'] * 0.6

    def strip_x(display_x):
        """Where on the strip a finger gives the stylus x display_x."""
        if landscape:
            return strip['left'] + (display_x + 0.5) * strip['width'] / 240
        return picture['left'] + (display_x + 0.5) * picture['width'] / 240

    steer = (strip_x(100), fy)
    touches(driver, 'touchStart', {2: steer})
    wait_for('the strip to steer', lambda: dump(driver, 'pointerX')['pointerX'] == 100)
    a = centre(launch)
    if landscape:
        # A second finger on A while the first steers: both count.
        touches(driver, 'touchStart', {2: steer, 3: a})
        wait_for('A down', lambda: dump(driver, 'keyState')['keyState'][aKEY] == 1)
        steer = (strip_x(130), fy)
        touches(driver, 'touchMove', {2: steer, 3: a})
        wait_for('the strip to steer with A held',
                 lambda: dump(driver, 'pointerX')['pointerX'] == 130)
        touches(driver, 'touchEnd', {3: a})
    else:
        touches(driver, 'touchEnd', {})
        pointer = dump(driver, 'pointerX', 'pointerY')
        touches(driver, 'touchStart', {3: a})
        wait_for('A down', lambda: dump(driver, 'keyState')['keyState'][aKEY] == 1)
        check(dump(driver, 'actionKeyDown')['actionKeyDown'] == 1, 'A is not the A button')
        touches(driver, 'touchEnd', {})
        check(dump(driver, 'pointerX', 'pointerY') == pointer, 'A moved the stylus')
    wait_for('the launch', lambda: dump(driver, 'ballLaunched')['ballLaunched'] == 1)
    wait_for('A up', lambda: dump(driver, 'keyState')['keyState'][aKEY] == 0)
    wait_for('the hint to go', lambda: driver.execute_script(
        'return document.getElementById("hint").hidden'))
    if not landscape:
        touches(driver, 'touchStart', {2: steer})
    # The strip alone from here: the paddle under the ball until a brick breaks.
    end = time.monotonic() + 90
    while dump(driver, 'bricksBroken')['bricksBroken'] == 0:
        check(time.monotonic() < end, 'no brick broken by steering with the strip')
        ball = dump(driver, 'ballX')['ballX']
        steer = (strip_x(min(max(ball + 4, 0), 239)), fy)
        touches(driver, 'touchMove', {2: steer})
        time.sleep(0.02)
    touches(driver, 'touchEnd', {})
    check(dump(driver, 'tapX', 'tapY') == start_tap, 'the strip or A touched down on the picture')
    recording = driver.execute_script('return smallgame.recording()')
    check(recording.count('tap ') == 1 and 'keydown 32' in recording and 'keyup 32' in recording,
          'the recording holds other taps or no A: %s' % recording[-400:])
    touch_display(driver, *QUIT_BUTTON)
    wait_for('the quit dialog', lambda: dump(driver, 'quitDialogOpen')['quitDialogOpen'] == 1)
    touch_display(driver, *YES)
    wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
    wait_for('A and the strip to go', lambda: element_box(driver, '#launch') is None and
             element_box(driver, '#strip') is None)


aKEY = 32


def case_phone(server):
    """A phone player by touch alone, upright and then on its side; the left-handed setting
    mirrors the buttons."""
    for landscape in (False, True):
        with browser(width=915 if landscape else 412, height=412 if landscape else 915) as driver:
            emulate_phone(driver, *((844, 390) if landscape else (390, 844)))
            open_page(driver, server.url)
            phone_plays(driver, landscape)
            scrolled = driver.execute_script('return [scrollX, scrollY, visualViewport.scale]')
            check(scrolled == [0, 0, 1], 'the page moved under the fingers: %s' % scrolled)
            driver.execute_script('localStorage.setItem("smallgame/hand", "left")')
            driver.refresh()
            wait_for('the page again', lambda: frames(driver) > 2)
            wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
            touch_display(driver, *START)
            picture = element_box(driver, '#screen')
            launch = wait_for('A', lambda: element_box(driver, '[aria-label="Launch"]'))
            strip = element_box(driver, '#strip')
            if landscape:
                check(launch['right'] <= picture['left'] and strip['left'] >= picture['right'],
                      'left-handed, A is not on the left: %s %s' % (launch, strip))
            else:
                check(launch['right'] < picture['left'] + picture['width'] / 2,
                      'left-handed, A is not at the left: %s' % launch)
            check(not console_errors(driver), 'console errors')
    # The desktop shows them on request only, and says how to launch there.
    with browser() as driver:
        open_page(driver, server.url)
        check(element_box(driver, '[aria-label="Launch"]') is None, 'A on the desktop')
        check(driver.execute_script('return document.getElementById("hint").textContent') ==
              'Enter to start, arrows to steer, Space to launch', 'the desktop hint')
        driver.find_element('id', 'more').click()
        driver.find_element('id', 'touch-controls').click()
        click_display(driver, *START)
        wait_for('A when asked for', lambda: element_box(driver, '[aria-label="Launch"]'))
        driver.execute_script('localStorage.setItem("smallgame/resume", "off")')
        driver.refresh()
        wait_for('the page again', lambda: frames(driver) > 2)
        wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        click_display(driver, *START)
        wait_for('A as kept', lambda: element_box(driver, '[aria-label="Launch"]'))


# Every layout shift of the page so far: its value, whether input came just before it, and
# what moved.
LAYOUT_SHIFTS = '''
    const done = arguments[0], seen = [];
    new PerformanceObserver((list) => seen.push(...list.getEntries()))
        .observe({type: 'layout-shift', buffered: true});
    setTimeout(() => done(seen.map((e) => [e.value, e.hadRecentInput,
        e.sources.map((s) => (s.node ? s.node.id || s.node.nodeName : '?'))])), 50);'''


def case_still(server):
    """Nothing on the page moves as it opens: no layout shift at all, read after the first
    frames and again once the page has settled, on a phone upright and on its side, a small
    phone, and a desktop with and without the on-screen buttons; the picture is where it
    was at the first paint."""
    for what, size, phone, buttons in [('phone', (390, 844), True, None),
                                       ('phone on its side', (844, 390), True, None),
                                       ('small phone', (360, 640), True, None),
                                       ('desktop', (1280, 800), False, None),
                                       ('desktop with the buttons', (1280, 800), False, 'on')]:
        with browser(width=size[0], height=size[1]) as driver:
            if phone:
                emulate_phone(driver, *size)
            else:
                driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                    'width': size[0], 'height': size[1], 'deviceScaleFactor': 1, 'mobile': False})
            if buttons:
                driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
                    'source': 'localStorage.setItem("smallgame/buttons", "%s")' % buttons})
            # Where the picture was at the first paint.
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': '''
                const seen = () => {
                  const e = document.getElementById('screen');
                  if (!e) return requestAnimationFrame(seen);
                  const r = e.getBoundingClientRect();
                  window.firstPicture = [r.left, r.top, r.width, r.height];
                };
                requestAnimationFrame(seen);'''})
            driver.get(server.url)
            wait_for('the first frames', lambda: frames(driver) > 2)
            early = driver.execute_async_script(LAYOUT_SHIFTS)
            wait_for_service_worker(driver)
            time.sleep(2)
            settled = driver.execute_async_script(LAYOUT_SHIFTS)
            print('%s: layout shifts after the first frames %s, once settled %s'
                  % (what, early, settled))
            check(early == [] and settled == [], '%s: the page moved: %s' % (what, settled))
            first = driver.execute_script('return window.firstPicture')
            r = element_box(driver, '#screen')
            check(first == [r['left'], r['top'], r['width'], r['height']],
                  '%s: the picture was at %s at the first paint, now %s' % (what, first, r))
            check(not console_errors(driver), 'console errors')


def case_blocked(server):
    """A profile that blocks the page's site data (its storage and its locks refused): the
    game plays, and the page says once that progress will not be kept."""
    for how, script in [
            ('blocked', ''),
            ('locks refused', 'navigator.locks.request = () => Promise.reject('
                              'new DOMException("The request was denied.", "SecurityError"));'),
            ('locks throwing', 'navigator.locks.request = () => {'
                               ' throw new DOMException("The request was denied.", "SecurityError"); };')]:
        prefs = {'profile.default_content_setting_values.cookies': 2} if how == 'blocked' else {}
        with browser(prefs=prefs) as driver:
            if script:
                driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': script})
            open_page(driver, server.url)
            play_and_quit(driver)
            said = [n for n in noted(driver) if 'progress will not be kept' in n]
            check(len(said) == 1, '%s: the page says %s' % (how, noted(driver)))
            before = frames(driver)
            wait_for('the game going on', lambda: frames(driver) > before + 5)
            errors = console_errors(driver)
            check(not errors, '%s: console errors %s' % (how, errors))


EXIT = (120, 268)


def case_closed(server):
    """EXIT on the title dims the picture and offers Play again, which starts the game again
    in place with the same save."""
    with browser() as driver:
        open_page(driver, server.url)
        play_and_quit(driver)  # a save of stage 1
        click_display(driver, *EXIT)
        box = wait_for('the Play again button', lambda: element_box(driver, '#closed'))
        picture = element_box(driver, '#screen')
        check(abs(box['top'] - picture['top']) < 1, 'the closed game is not over its picture')
        check('dimmed' in driver.find_element('id', 'screen').get_attribute('class'),
              'the picture is not dimmed')
        check(not driver.execute_script('return smallgame.running()'), 'the game still runs')
        again = driver.find_element('xpath', '//button[normalize-space()="Play again"]')
        again.click()
        wait_for('frames again', lambda: driver.execute_script('return smallgame.running()') and
                 frames(driver) > 5)
        check(element_box(driver, '#closed') is None, 'the closed note stays')
        wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        check(dump(driver, 'loadedStage')['loadedStage'] == 51, 'not the same save')
        click_display(driver, *OPTION)
        wait_for('the options', lambda: dump(driver, 'gameState')['gameState'] == -2)
        click_display(driver, *CONTINUE)
        wait_for('stage 1 continued', lambda: dump(driver, 'gameState', 'currentStage') ==
                 {'gameState': 50, 'currentStage': 51})
        check(not console_errors(driver), 'console errors')


def drop_recording(driver, script, name, *args):
    """Drops on the page a file whose parts the script returns (given args)."""
    driver.execute_script('''
        const data = new DataTransfer();
        data.items.add(new File((() => { %s })(), arguments[0]));
        document.getElementById('stage').dispatchEvent(
            new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));'''
                          % script, name, *args)


def title_plays(driver):
    """The title runs frames, and no replay."""
    wait_for('the title', lambda: frames(driver) > 2 and
             dump(driver, 'gameState')['gameState'] == -1)
    check(not driver.execute_script('return smallgame.replaying()'), 'a replay runs')


def case_address(server):
    """Addresses and recordings that cannot be replayed are said, and the title plays: a
    malformed address, a recording over the limits, one that cannot be read. UTF-16
    recordings replay from the address and dropped; a replay can always be taken over."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    site = server.root
    with open(os.path.join(REPLAYS, 'quit-countdown.sim')) as f:
        golden = f.read()
    with open(os.path.join(site, 'utf16.sim'), 'wb') as f:
        f.write(b'\xff\xfe' + golden.encode('utf-16-le'))
    # 50 MB of a valid recording: a frame a line.
    with open(os.path.join(site, 'big.sim'), 'w') as f:
        f.write('# smallgame recording 1\nseed 7\n')
        f.write('frame\n' * (50 * 1024 * 1024 // 6))
    with browser() as driver:
        for address, said in [('#replay=%', 'malformed %-escape'),
                              ('?replay=%E0%A4%A', 'malformed address'),
                              ('?replay=big.sim', 'larger than 8 MB'),
                              ('#replay=%23%20smallgame%20recording%201%0Aframe%20999999999%0A',
                               'more than 10 million frames'),
                              # A link of 12 KB that unpacks to 1.6 million hash lines: refused as
                              # it is read, not run for minutes. (A query of its own, so that the
                              # page loads anew rather than only its fragment changing.)
                              (python_link('?flood', '# smallgame recording 1\nseed 1\n' +
                                           'hash\n' * 1600000),
                               "line 416669: it asks for more than 10 million frames' worth")]:
            driver.get(server.url + address)
            title_plays(driver)
            note = note_starting(driver, 'The ')
            check(said in note, '%s: %s' % (address, note))
            if 'malformed' in said:
                check(driver.execute_script('return location.search + location.hash') == '',
                      '%s stays in the address' % address)
        # An address that cannot be read: its note stays until it is closed.
        driver.get(server.url + '?replay=missing.sim')
        title_plays(driver)
        note_starting(driver, 'The recording missing.sim cannot be read: 404')
        time.sleep(9)
        check(any('missing.sim' in n for n in notes(driver)), 'the note went before it was read')
        driver.find_element('css selector', '.note .close').click()
        check(not any('missing.sim' in n for n in notes(driver)), 'the note cannot be closed')
        # UTF-16 with its byte-order mark from the address; UTF-8 and UTF-16 without one
        # dropped.
        driver.get(server.url + '?replay=utf16.sim')
        note_starting(driver, 'Replaying the recording utf16.sim')
        check(driver.execute_script('return smallgame.replaying()'), 'no replay')
        drop_recording(driver, 'return [new TextEncoder().encode(arguments[1])]', 'utf8.sim',
                       golden)
        note_starting(driver, 'Replaying the recording utf8.sim')
        drop_recording(driver, '''
            const text = arguments[1], bytes = new Uint8Array(2 * text.length);
            for (let i = 0; i < text.length; ++i) bytes[2 * i + 1] = text.charCodeAt(i);
            return [bytes];''', 'utf16be.sim', golden)
        note_starting(driver, 'Replaying the recording utf16be.sim')
        # 50 MB dropped.
        drop_recording(driver, 'return ["# smallgame recording 1\\n", "frame\\n".repeat(9e6)]',
                       'big.sim')
        check('larger than 8 MB' in note_starting(driver, 'The recording big.sim'), 'big.sim')
        # Just under the limit, a command a line: the module has the memory for it.
        drop_recording(driver, 'return ["# smallgame recording 1\\n",'
                               ' "frame\\n".repeat((8 * 1024 * 1024 - 30) / 6)]', 'limit.sim')
        note_starting(driver, 'Replaying the recording limit.sim', timeout=60)
        # A replay of months: Take over, and Escape.
        for how in ('button', 'Escape'):
            drop_recording(driver, 'return ["# smallgame recording 1\\nseed 7\\nframe 9999999\\n"]',
                           'endless.sim')
            note_starting(driver, 'Replaying the recording endless.sim')
            wait_for('the replay to run', lambda: frames(driver) > 10)
            if how == 'button':
                check(element_box(driver, '#take-over')['height'] >= 44, 'a small button')
                driver.find_element('xpath', '//button[normalize-space()="Take over"]').click()
            else:
                ActionChains(driver).send_keys(Keys.ESCAPE).perform()
            note_starting(driver, 'You took over the replay at frame')
            check(not driver.execute_script('return smallgame.replaying()'), 'still replaying')
            check(element_box(driver, '#take-over') is None, 'the Take over button stays')
            click_display(driver, *START)
            wait_for('the player to start a stage',
                     lambda: dump(driver, 'gameState')['gameState'] == 50)
        # The browser itself logs the 404 of missing.sim.
        errors = [e for e in console_errors(driver) if 'missing.sim' not in e]
        check(not errors, 'console errors: %s' % errors)


def case_keyboard(server):
    """Tab reaches each button of the bar and Enter or Space presses it; the game's keys
    reach the game only while no button has the focus."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    def press(*keys):
        chain = ActionChains(driver)
        for key in keys:
            chain = chain.send_keys(key)
        chain.perform()

    def focused():
        return driver.execute_script('return document.activeElement.id')

    with browser() as driver:
        open_page(driver, server.url)
        wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        seen = []
        for _ in range(8):
            press(Keys.TAB)
            seen.append(focused())
            if focused() == 'sound':
                break
        check('fullscreen' in seen and focused() == 'sound', 'Tab reaches %s' % seen)
        for key, muted in ((Keys.ENTER, True), (Keys.SPACE, False)):
            press(key)
            wait_for('%r to press Sound' % key, lambda: sound(driver)['muted'] == muted)
        check(dump(driver, 'keyState')['keyState'][32] == 0 and
              dump(driver, 'keyState')['keyState'][13] == 0, 'the game saw the keys')
        press(Keys.TAB)
        check(focused() == 'more', 'Tab goes on to More, not %s' % focused())
        press(Keys.SPACE)
        wait_for('the menu', lambda: element_box(driver, '#menu'))
        check(focused() == 'save-recording', 'the menu has no focus: %s' % focused())
        press(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        check(focused() == 'touch-controls', 'Down goes through the menu: %s' % focused())
        press(Keys.ENTER)
        wait_for('the on-screen buttons', lambda: driver.execute_script(
            'return document.documentElement.classList.contains("buttons")'))
        check(focused() == 'more', 'the focus is back on More: %s' % focused())
        press(Keys.ESCAPE)
        check(focused() in ('', None), 'Escape keeps the focus on %s' % focused())
        # The keys are the game's again.
        ActionChains(driver).key_down(Keys.ARROW_DOWN).perform()
        wait_for('Down to reach the game', lambda: dump(driver, 'keyState')['keyState'][40] == 1)
        ActionChains(driver).key_up(Keys.ARROW_DOWN).perform()
        wait_for('Down to come up', lambda: dump(driver, 'keyState')['keyState'][40] == 0)
        click_display(driver, *START)
        wait_for('play', lambda: dump(driver, 'gameState')['gameState'] == 50)
        wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
        ActionChains(driver).key_down(Keys.SPACE).perform()
        time.sleep(0.1)
        ActionChains(driver).key_up(Keys.SPACE).perform()
        wait_for('Space to launch', lambda: dump(driver, 'ballLaunched')['ballLaunched'] == 1)
        # Every button of the page is 44 CSS pixels or more each way.
        small = driver.execute_script(
            'document.getElementById("more").click();'
            'return [...document.querySelectorAll("button, #menu a")].filter(b => {'
            '  const r = b.getBoundingClientRect();'
            '  return r.width > 0 && (r.width < 44 || r.height < 44); }).map(b => b.id || b.textContent)')
        check(not small, 'buttons under 44 x 44: %s' % small)
        check(not console_errors(driver), 'console errors')


def case_keys(server):
    """Keys alone, no pointer: a preset chosen on the options, a game started, the paddle
    steered, a brick broken, the quit dialog opened and answered NO, then YES. The highlight
    frames the entry over the canvas, never in the frame; the recording holds taps and moves
    and replays natively. A pad's Start and stick do the same. SMALLGAME_PAGE_SHOTS names a
    folder for screenshots of the highlight on the title and the options."""
    from selenium.webdriver.common.keys import Keys
    shots = os.environ.get('SMALLGAME_PAGE_SHOTS', '')

    def key(k, hold=0.1, then=0.2):
        press_key(driver, k, hold)
        time.sleep(then)

    def framed():
        return driver.execute_script(
            'const f = document.querySelector("#screen + div");'
            'if (getComputedStyle(f).display === "none") return null;'
            'const r = f.getBoundingClientRect();'
            'return [r.left, r.top, r.right, r.bottom];')

    def frames_word(word, what):
        # The frame stands round the word as it is drawn on the picture (x, y, w, h).
        box = wait_for('the highlight on ' + what, framed, timeout=5)
        left, top = display_to_page(driver, word[0], word[1])
        right, bottom = display_to_page(driver, word[0] + word[2], word[1] + word[3])
        check(box[0] < left and box[1] < top and box[2] > right and box[3] > bottom and
              box[2] - box[0] < (right - left) + 20 and box[3] - box[1] < (bottom - top) + 20,
              'the highlight %s frames %s at %s' % (box, what, (left, top, right, bottom)))

    with browser(width=900, height=900) as driver:
        open_page(driver, server.url)
        wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        check(driver.execute_script('return document.getElementById("hint").textContent') ==
              'Enter to start, arrows to steer, Space to launch', 'the hint says what works')
        check(framed() is None, 'no highlight before a key')
        key(Keys.ARROW_DOWN)
        frames_word((89, 246, 76, 13), 'OPTION')
        if shots:
            os.makedirs(shots, exist_ok=True)
            driver.save_screenshot(os.path.join(shots, 'page-keys-title.png'))
        check(page_hash(driver) == simulate_title_hash(),
              'the highlight is over the frame, not in it: the title is the game\'s own')
        key(Keys.ENTER)
        wait_for('the options', lambda: dump(driver, 'gameState')['gameState'] == -2)
        key(Keys.ARROW_DOWN)
        frames_word((106, 140, 67, 12), 'Normal')
        if shots:
            driver.save_screenshot(os.path.join(shots, 'page-keys-options.png'))
        key(Keys.ENTER)
        wait_for('Normal', lambda: dump(driver, 'hardBrickHits')['hardBrickHits'] == 25)
        key(Keys.ESCAPE)
        wait_for('back on the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
        frames_word((89, 229, 66, 13), 'START')
        key(Keys.ENTER)
        wait_for('play', lambda: dump(driver, 'gameState')['gameState'] == 50)
        check(framed() is None, 'no highlight in a stage')
        wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
        before = dump(driver, 'pointerX')['pointerX']
        began = time.monotonic()
        key(Keys.ARROW_RIGHT, hold=0.4, then=0)
        held = time.monotonic() - began
        moved = dump(driver, 'pointerX')['pointerX'] - before
        # 240 pixels a second while the key is held: to the right, and far less than the whole
        # field in under half a second (how far exactly depends on when the key's events
        # arrive on a busy machine, a matter for a benchmark).
        check(24 <= moved <= 200, 'Right held %.2f s steers %d pixels' % (held, moved))
        key(Keys.ARROW_UP, then=0.3)
        wait_for('a brick broken', lambda: dump(driver, 'bricksBroken')['bricksBroken'] > 0,
                 timeout=10)
        key(Keys.ESCAPE)
        wait_for('the dialog', lambda: dump(driver, 'quitDialogOpen')['quitDialogOpen'] == 1)
        frames_word((130, 165, 31, 31), 'NO')
        key(Keys.ENTER)
        wait_for('NO', lambda: dump(driver, 'quitDialogOpen')['quitDialogOpen'] == 0)
        key(Keys.ESCAPE)
        key(Keys.ARROW_LEFT)
        frames_word((50, 165, 51, 31), 'YES')
        key(Keys.ENTER)
        wait_for('YES', lambda: dump(driver, 'gameState')['gameState'] == -1)
        check(save_text(driver) == utf16_hex('51 0'), 'YES keeps stage 1: %s' % save_text(driver))

        text = driver.execute_script('return smallgame.recording()')
        for want in ('tap 121 231', 'tap 139 126', 'tap 204 256', 'tap 121 214', 'tap 26 255',
                     'tap 145 160', 'tap 75 160'):
            check('\n%s\n' % want in text, 'the recording holds %s' % want)
        moves = re.findall(r'\nmove (-?\d+) (-?\d+)\n', text)
        check(moves and all(y == '237' for _, y in moves), 'only the steering moves: %s' % moves)
        with tempfile.NamedTemporaryFile('w', suffix='.sim', delete=False) as f:
            f.write(text)
        try:
            result = subprocess.run([SIM, '--check', f.name], capture_output=True, text=True)
        finally:
            os.unlink(f.name)
        check(result.returncode == 0, 'smallgame-sim --check: %s%s' % (result.stdout, result.stderr))

        # A pad: Start on the title starts a game, the stick steers.
        driver.execute_script(
            'window.fakePad = {index: 0, mapping: "standard", axes: [0, 0, 0, 0],'
            '  buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};'
            'navigator.getGamepads = () => [window.fakePad];')
        driver.execute_script('fakePad.buttons[9].pressed = true')
        time.sleep(0.2)
        driver.execute_script('fakePad.buttons[9].pressed = false')
        wait_for('play from the pad', lambda: dump(driver, 'gameState')['gameState'] == 50)
        wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
        before = dump(driver, 'pointerX')['pointerX']
        driver.execute_script('fakePad.axes[0] = 0.9')
        time.sleep(0.3)
        driver.execute_script('fakePad.axes[0] = 0')
        time.sleep(0.1)
        check(dump(driver, 'pointerX')['pointerX'] - before >= 40, 'the stick steers')
        check(not console_errors(driver), 'console errors')


def simulate_title_hash():
    """The hash of the title frame, natively."""
    out = subprocess.run([SIM, '-'], input='frame 3\nhash\n', capture_output=True, text=True)
    return json.loads(out.stdout.splitlines()[-1])['hash']


# --- the time controls ------------------------------------------------------------------

STATE_WRITER = os.environ.get('SMALLGAME_STATE_WRITER', '')


def press_key(driver, key, hold=0.0):
    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(driver).key_down(key).perform()
    time.sleep(hold)
    ActionChains(driver).key_up(key).perform()


def paused(driver):
    return driver.execute_script('return smallgame.paused()')


def page_hash(driver):
    return driver.execute_script('return smallgame.hash()')


def into_stage(driver, touch=False):
    """From the title into stage 1 (a tap or a click on START), the ball launched."""
    from selenium.webdriver.common.keys import Keys
    wait_for('the title', lambda: dump(driver, 'gameState')['gameState'] == -1)
    (touch_display if touch else click_display)(driver, *START)
    wait_for('play', lambda: dump(driver, 'gameState')['gameState'] == 50)
    wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 10)
    if touch:
        a = centre(element_box(driver, '[aria-label="Launch"]'))
        touches(driver, 'touchStart', {3: a})
        time.sleep(0.1)
        touches(driver, 'touchEnd', {})
    else:
        press_key(driver, Keys.SPACE, 0.1)
    wait_for('the launch', lambda: dump(driver, 'ballLaunched')['ballLaunched'] == 1)


def frames_on_compare(driver, expected, what):
    """While paused: '.' runs one frame at a time; each frame's hash is expected's next."""
    check(page_hash(driver) == expected[0], '%s: the frame put back is %s, natively %s'
          % (what, page_hash(driver), expected[0]))
    for i, want in enumerate(expected[1:], 1):
        before = frames(driver)
        press_key(driver, '.')
        wait_for('one frame on', lambda: frames(driver) > before, timeout=5)
        got = page_hash(driver)
        check(got == want, '%s: frame %d after the load is %s in the page, %s natively'
              % (what, i, got, want))
    check(paused(driver) == 1, '%s: one frame on played on' % what)


def case_states(server):
    """A state saved in the page (F5, kept in IndexedDB) loads in the native simulator, and
    one the native build saved loads in the page: from either the two run the same frames.
    A damaged state is refused and changes nothing; so is one saved in practice, outside
    practice (it carries practice's save file), which loads in practice."""
    from selenium.webdriver.common.keys import Keys
    check(os.access(STATE_WRITER, os.X_OK), 'no native state writer at %r' % STATE_WRITER)
    with browser() as driver:
        open_page(driver, server.url)
        into_stage(driver)
        time.sleep(0.8)
        press_key(driver, 'p')
        wait_for('the pause', lambda: paused(driver) == 1)
        shown = page_hash(driver)
        press_key(driver, Keys.F5)
        note_starting(driver, 'Saved the quick state')
        check(driver.execute_script('return location.href') == server.url, 'F5 reloaded the page')
        kept = driver.execute_async_script('smallgame.storedState(0).then(arguments[0])')
        check(kept, 'the quick state is not in IndexedDB')
        native = sim_frame_hashes('state %s\nhash' % kept, 40)
        check(native[0] == shown, 'the page showed %s, its state loads natively as %s'
              % (shown, native[0]))
        frames_on_compare(driver, native, 'the page\'s state')
        # F9 puts the page back to the quick state.
        press_key(driver, Keys.F9)
        note_starting(driver, 'Loaded the quick state')
        check(page_hash(driver) == shown, 'F9 did not put the quick state back')
        # The native build's state, mid-stage, in the page.
        script = ('frame 1\ntap %d %d\nframe 120\nmove 60 280\nkeydown 38\nframe 2\nkeyup 38\n'
                  'frame 150\n' % (START[0], START[1] - CLIENT_TOP))
        line = subprocess.run([STATE_WRITER], input=script, capture_output=True, text=True,
                              check=True).stdout.strip()
        check(line.startswith('state '), 'the state writer wrote %r' % line[:40])
        native = sim_frame_hashes(line + '\nhash', 40)
        why = driver.execute_script('return smallgame.loadState(2, arguments[0])', line[6:])
        check(why == '', 'the page refused the native state: %s' % why)
        check(dump(driver, 'gameState')['gameState'] == 50, 'not in the stage')
        frames_on_compare(driver, native, 'the native state')
        # Damaged: refused with its reason, nothing changed.
        state = bytearray(base64.b64decode(line[6:]))
        state[len(state) // 2] ^= 0x40
        before = (page_hash(driver), frames(driver))
        why = driver.execute_script('return smallgame.loadState(2, arguments[0])',
                                    base64.b64encode(bytes(state)).decode())
        check('damaged' in why or 'checksum' in why, 'a damaged state: %r' % why)
        check((page_hash(driver), frames(driver)) == before, 'a refused state changed the game')
        # Storage that fails a write says so once and loses that state alone.
        driver.execute_script('window.realPut = IDBObjectStore.prototype.put;'
                              'IDBObjectStore.prototype.put = () => {'
                              '  throw new DOMException("The quota has been exceeded.",'
                              '                         "QuotaExceededError"); };')
        for _ in range(2):
            press_key(driver, Keys.F5)
            time.sleep(0.3)
        said = [n for n in noted(driver) if 'did not keep' in n]
        check(len(said) == 1 and 'quota' in said[0], 'a failing storage: %s' % noted(driver))
        driver.execute_script('IDBObjectStore.prototype.put = window.realPut')
        check(driver.execute_async_script('smallgame.storedState(0).then(arguments[0])') == kept,
              'a failed save lost the quick state kept before it')
        press_key(driver, Keys.F9)
        wait_for('the quick state again', lambda: page_hash(driver) == shown)

        def practise(stage, level):
            driver.find_element('id', 'more').click()
            driver.execute_script('document.getElementById("practice-stage").value = arguments[0];'
                                  'document.getElementById("practice-level").value = arguments[1];',
                                  str(stage), str(level))
            driver.find_element('id', 'start-practice').click()
            wait_for('stage %d in practice' % stage, lambda: dump(driver, 'currentStage') ==
                     {'currentStage': 50 + stage} and driver.execute_script(
                         'return smallgame.practice()'))
        practise(3, 2)
        time.sleep(0.3)
        press_key(driver, Keys.F5)
        note_starting(driver, 'Saved the quick state')
        driver.find_element('id', 'more').click()
        driver.find_element('id', 'leave-practice').click()
        into_stage(driver)
        press_key(driver, 'p')
        wait_for('the pause', lambda: paused(driver) == 1)
        before = (page_hash(driver), frames(driver), save_text(driver))
        press_key(driver, Keys.F9)
        note_starting(driver, 'The quick state was saved in practice: it loads in practice only')
        check((page_hash(driver), frames(driver), save_text(driver)) == before and
              not driver.execute_script('return smallgame.practice()'),
              'a practice state loaded outside practice')
        practise(1, 0)
        press_key(driver, Keys.F9)
        note_starting(driver, 'Loaded the quick state')
        check(dump(driver, 'currentStage') == {'currentStage': 53}, 'the practice state did '
              'not load in practice')
        check(not console_errors(driver), 'console errors')


def case_timeline(server):
    """A session with saves and loads (the quick state by key, a numbered one from the menu),
    rewinds held by key and by the button, fast-forward and half pace: its recording notes
    the rewinds and loads and replays in smallgame-sim --check to its final hash."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    def menu_item(selector):
        driver.find_element('id', 'more').click()
        driver.find_element('css selector', selector).click()

    with browser() as driver:
        open_page(driver, server.url)
        canvas = driver.find_element('id', 'screen')
        into_stage(driver)
        ActionChains(driver).move_to_element_with_offset(canvas, -20, 100).perform()
        press_key(driver, Keys.F5)
        note_starting(driver, 'Saved the quick state')
        ActionChains(driver).move_by_offset(40, 0).perform()
        time.sleep(0.6)
        menu_item('[data-save="2"]')
        note_starting(driver, 'Saved state 2')
        time.sleep(0.6)
        press_key(driver, Keys.F9)
        note_starting(driver, 'Loaded the quick state')
        ActionChains(driver).move_by_offset(-60, 0).perform()
        time.sleep(1.0)
        # Backspace held goes back frame by frame.
        before = frames(driver)
        ActionChains(driver).key_down(Keys.BACKSPACE).perform()
        wait_for('the rewind', lambda: frames(driver) < before - 10, timeout=10)
        ActionChains(driver).key_up(Keys.BACKSPACE).perform()
        back = frames(driver)
        wait_for('play on after the rewind', lambda: frames(driver) > back + 5)
        # Tab held in a stage runs at 4 times the pace; the game never sees it.
        began, t0 = frames(driver), time.monotonic()
        ActionChains(driver).key_down(Keys.TAB).perform()
        time.sleep(1.0)
        ActionChains(driver).key_up(Keys.TAB).perform()
        fast = (frames(driver) - began) / (time.monotonic() - t0)
        check(fast > 60, 'fast-forward ran %.0f frames a second' % fast)
        check(driver.execute_script('return document.activeElement.id') in ('', None),
              'Tab moved the focus in a stage')
        menu_item('#half-pace')
        began, t0 = frames(driver), time.monotonic()
        time.sleep(1.0)
        slow = (frames(driver) - began) / (time.monotonic() - t0)
        check(slow < fast / 3, 'half pace ran %.0f frames a second, fast %.0f' % (slow, fast))
        menu_item('#half-pace')
        # The rewind button held with the mouse.
        before = frames(driver)
        rewind = driver.find_element('id', 'rewind')
        ActionChains(driver).click_and_hold(rewind).perform()
        wait_for('the rewind', lambda: frames(driver) < before - 10, timeout=10)
        ActionChains(driver).release().perform()
        ActionChains(driver).move_to_element_with_offset(canvas, 0, 100).perform()
        time.sleep(0.5)
        menu_item('[data-load="2"]')
        note_starting(driver, 'Loaded state 2')
        time.sleep(0.8)
        text = driver.execute_script('return smallgame.recording()')
        check(not console_errors(driver), 'console errors')
    for line in ('# rerecords 4', '# rewinds 2', '# loads 2'):
        check(line + '\n' in text, 'the recording does not note "%s": %s' % (line, text[-300:]))
    for key in ('9', '8', '116', '120'):  # Tab, Backspace, F5, F9
        check('keydown %s\n' % key not in text, 'the recording holds keydown %s' % key)
    with tempfile.NamedTemporaryFile('w', suffix='.sim', delete=False) as f:
        f.write(text)
    try:
        result = subprocess.run([SIM, '--check', f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    check(result.returncode == 0, 'smallgame-sim --check: %s%s' % (result.stdout, result.stderr))
    print(result.stdout.strip())


def case_resume(server):
    """A stage left with the page hidden pauses; closed (here: reloaded), the page opens on
    the same frame, paused, with "Tap or press a key to play on" beside the picture, and the
    kept state is gone; the first tap plays on and reaches nothing of the game. The setting
    turns resuming off."""
    with browser() as driver:
        open_page(driver, server.url)
        into_stage(driver)
        time.sleep(0.5)
        # Another tab in front hides the page: the game waits for the player, and when it
        # comes back nothing is kept to resume from (the page lives on).
        first = driver.current_window_handle
        driver.switch_to.new_window('tab')
        driver.switch_to.window(first)
        wait_for('the page hidden to wait for a tap', lambda: paused(driver) == 2, timeout=5)
        check(driver.execute_script('return smallgame.keptResume()') is None,
              'a state is kept while the page lives on')
        left = (page_hash(driver), frames(driver))
        tap = dump(driver, 'tapX', 'tapY')
        driver.refresh()
        wait_for('the page again', lambda: driver.execute_script(
            'return !!(window.smallgame && smallgame.running())'))
        wait_for('the resumed frame', lambda: page_hash(driver) == left[0], timeout=10)
        check(paused(driver) == 2, 'the resumed game is not waiting for the player')
        time.sleep(0.5)
        check(page_hash(driver) == left[0], 'the resumed game ran on by itself')
        resume_note = note_starting(driver, 'Tap or press a key to play on')
        box = driver.execute_script(
            'const n = [...document.querySelectorAll(".note")].find(n =>'
            '  n.textContent.startsWith("Tap or press a key")).getBoundingClientRect();'
            'const p = document.getElementById("screen").getBoundingClientRect();'
            'return n.right <= p.left || n.left >= p.right || n.bottom <= p.top || n.top >= p.bottom')
        check(box, 'the note "%s" is on the picture' % resume_note)
        check(driver.execute_script('return smallgame.keptResume()') is None,
              'the kept state is not dropped as it is read')
        check(dump(driver, 'gameState')['gameState'] == 50, 'not in the stage')
        click_display(driver, 200, 150)
        wait_for('the tap to play on', lambda: paused(driver) == 0)
        wait_for('frames on', lambda: frames(driver) > 5)
        check(dump(driver, 'tapX', 'tapY') == tap, 'the tap that played on reached the game')
        recording = driver.execute_script('return smallgame.recording()')
        check('\nstate ' in recording, 'the recording does not begin with the state')
        check(not console_errors(driver), 'console errors')
        # A recording that begins with the resumed state replays natively.
        with tempfile.NamedTemporaryFile('w', suffix='.sim', delete=False) as f:
            f.write(recording)
        try:
            result = subprocess.run([SIM, '--check', f.name], capture_output=True, text=True)
        finally:
            os.unlink(f.name)
        check(result.returncode == 0, 'the resumed recording: %s%s' % (result.stdout, result.stderr))
        # Resuming turned off: a reload in a stage starts on the title.
        driver.find_element('id', 'more').click()
        driver.find_element('id', 'resume-setting').click()
        driver.refresh()
        wait_for('the page again', lambda: frames(driver) > 2)
        check(paused(driver) == 0 and dump(driver, 'gameState')['gameState'] != 50,
              'resumed with resuming turned off')


def case_controls(server):
    """A phone, upright and on its side: the time controls are 44 CSS pixels or more, inside
    the screen, on neither the picture nor the other controls, and work by touch: pause, one
    frame on, play, a rewind held, the quick save and load; the menu's practice starts a
    stage at a level and leaves the player's save file as it was. SMALLGAME_PAGE_SHOTS names
    a folder for a screenshot of each."""
    shots = os.environ.get('SMALLGAME_PAGE_SHOTS', '')
    ids = ['rewind', 'pause', 'fast', 'save-state', 'load-state']
    for landscape in (False, True):
        size = (844, 390) if landscape else (390, 844)
        with browser(width=915 if landscape else 412, height=412 if landscape else 915) as driver:
            emulate_phone(driver, *size)
            open_page(driver, server.url)
            into_stage(driver, touch=True)
            picture = element_box(driver, '#screen')
            others = [element_box(driver, s) for s in ('[aria-label="Launch"]', '#bar')]

            def overlaps(a, b):
                return not (a['right'] <= b['left'] or a['left'] >= b['right'] or
                            a['bottom'] <= b['top'] or a['top'] >= b['bottom'])
            for i in ids:
                box = element_box(driver, '#' + i)
                check(box is not None, '#%s is not shown' % i)
                check(box['width'] >= 44 and box['height'] >= 44, '#%s is %s' % (i, box))
                check(box['left'] >= 0 and box['top'] >= 0 and box['right'] <= size[0] and
                      box['bottom'] <= size[1], '#%s is off the screen: %s' % (i, box))
                for other in [picture] + others:
                    check(not overlaps(box, other), '#%s %s covers %s' % (i, box, other))

            def tap(selector):
                touches(driver, 'touchStart', {5: centre(element_box(driver, selector))})
                touches(driver, 'touchEnd', {})
            tap('#pause')
            wait_for('the pause', lambda: paused(driver) == 1)
            check(element_box(driver, '#step') is not None and element_box(driver, '#fast') is None,
                  'paused, one frame on does not take fast-forward\'s place')
            before = frames(driver)
            tap('#step')
            wait_for('one frame on', lambda: frames(driver) == before + 1, timeout=5)
            if shots:
                os.makedirs(shots, exist_ok=True)
                driver.save_screenshot(os.path.join(
                    shots, 'page-%s-paused.png' % ('landscape' if landscape else 'portrait')))
            tap('#pause')
            wait_for('play on', lambda: paused(driver) == 0)
            tap('#save-state')
            note_starting(driver, 'Saved the quick state')
            time.sleep(1.0)
            before = frames(driver)
            touches(driver, 'touchStart', {5: centre(element_box(driver, '#rewind'))})
            wait_for('the rewind by touch', lambda: frames(driver) < before - 10, timeout=10)
            touches(driver, 'touchEnd', {})
            tap('#load-state')
            note_starting(driver, 'Loaded the quick state')
            # The menu fits the screen, its practice among it.
            save = save_text(driver)
            tap('#more')
            menu = element_box(driver, '#menu')
            check(menu and menu['top'] >= 0 and menu['bottom'] <= size[1] and
                  menu['right'] <= size[0] and menu['left'] >= 0, 'the menu is off the screen: %s' % menu)
            if shots:
                driver.save_screenshot(os.path.join(
                    shots, 'page-%s-menu.png' % ('landscape' if landscape else 'portrait')))
            driver.execute_script('document.getElementById("practice-stage").value = "3";'
                                  'document.getElementById("practice-level").value = "2";'
                                  'document.getElementById("start-practice")'
                                  '.scrollIntoView({block: "nearest"})')
            tap('#start-practice')
            wait_for('stage 3 in practice', lambda: dump(driver, 'gameState', 'currentStage') ==
                     {'gameState': 50, 'currentStage': 53})
            check(dump(driver, 'frameInterval')['frameInterval'] < 25, 'practice is not on Hard')
            check(driver.execute_script('return smallgame.practice()'), 'not a practice')
            note_starting(driver, 'Practice: stage 3, Hard')
            time.sleep(1.0)
            check(save_text(driver) == save, 'practice changed the save file')
            check(not console_errors(driver), 'console errors')


# --- runs, share links and the viewer ----------------------------------------------------

def page_runs(driver):
    """The runs list's entries, newest first, once every one is summed up."""
    return driver.execute_async_script(
        'smallgame.runs().then(arguments[0], (e) => arguments[0]("error: " + e))')


def summed_runs(driver, count, timeout=60):
    """The runs list once it holds `count` runs, all summed up."""
    return wait_for('%d runs summed up' % count, lambda: (lambda runs: runs if len(runs) == count
        and all(r['summary'] for r in runs) else None)(page_runs(driver)), timeout)


def native_verify(text):
    with tempfile.NamedTemporaryFile('w', suffix='.sim', delete=False) as f:
        f.write(text)
    try:
        result = subprocess.run([SIM, '--verify', f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    return json.loads(result.stdout)


def outside_picture(driver, element_id):
    """The element is shown, and nowhere on the picture."""
    return driver.execute_script(
        'const n = document.getElementById(arguments[0]);'
        'if (n.hidden || !n.offsetWidth) return false;'
        'const b = n.getBoundingClientRect(), p = document.getElementById("screen")'
        '  .getBoundingClientRect();'
        'return b.right <= p.left || b.left >= p.right || b.bottom <= p.top || b.top >= p.bottom',
        element_id)


def open_runs(driver):
    driver.find_element('id', 'more').click()
    driver.find_element('id', 'show-runs').click()
    wait_for('the runs list', lambda: driver.find_elements('css selector', '#runs-list li.run'))


def set_viewer_speed(driver, label):
    button = driver.find_element('id', 'speed')
    for _ in range(5):
        if button.text.strip() == label:
            return
        button.click()
    raise Failure('no speed %s: the button says %r' % (label, button.text))


def case_runs(server):
    """A game played in the page is kept in IndexedDB's runs when it gives way to the title,
    and when the page is hidden in one; its summary is smallgame-sim --verify's line for the
    same text, field for field. The list watches it in the viewer: speeds from half to 8
    times, pause and one frame on, the stage, score, frame and time beside the picture, to
    the recording's own last frame. The setting keeps no more games."""
    with browser() as driver:
        open_page(driver, server.url)
        play_and_quit(driver)
        runs = summed_runs(driver, 1)
        entry = runs[0]
        text = driver.execute_async_script('smallgame.runText(arguments[0]).then(arguments[1])',
                                           entry['id'])
        check(entry['bytes'] == len(text.encode()) and entry['origin'] == 'played', entry)
        native = native_verify(text)
        check(entry['summary'] == native, 'the page sums the run up as %r, the simulator as %r'
              % (entry['summary'], native))
        check(native['verdict'] == 'matches' and native['straight'] and
              native['highestStage'] == 1, native)
        # A second game, left with the page hidden in its stage: the same session's run,
        # rewritten with the new game in it.
        into_stage(driver)
        first = driver.current_window_handle
        driver.switch_to.new_window('tab')
        driver.close()
        driver.switch_to.window(first)
        runs = wait_for('the run rewritten', lambda: (lambda r: r if len(r) == 1 and
                        r[0]['summary'] and r[0]['bytes'] > entry['bytes'] else None)(
                            page_runs(driver)))
        text = driver.execute_async_script('smallgame.runText(arguments[0]).then(arguments[1])',
                                           runs[0]['id'])
        check(runs[0]['summary'] == native_verify(text), 'the rewritten run: %r' % runs[0])
        # Two games in the one run: the first quit, the second still in its stage.
        games = runs[0]['summary']['games']
        check([g['end'] for g in games] == ['quit', 'unfinished'] and
              games[1]['beginFrame'] >= games[0]['endFrame'], 'the games: %r' % games)
        # Watched from the list, in the viewer.
        open_runs(driver)
        item = driver.find_element('css selector', '#runs-list li.run')
        check('straight' in item.text and 'stage 1' in item.text, item.text)
        check('2 games' in item.text and
              len(item.find_elements('css selector', 'li.game [data-action="watch"]')) == 2,
              'the run\'s games: %r' % item.text)
        item.find_element('css selector', '[data-action="watch"]').click()
        wait_for('the replay', lambda: driver.execute_script('return smallgame.replaying()'))
        check(driver.execute_script('return document.getElementById("runs").hidden'),
              'the list stays open over the viewer')
        check(outside_picture(driver, 'viewer-info'), 'the viewer line is hidden or on the picture')
        check(outside_picture(driver, 'speed'), 'the speed button is hidden or on the picture')
        for hidden in ['rewind', 'save-state', 'load-state', 'fast']:
            check(not driver.find_element('id', hidden).is_displayed(),
                  '%s is offered in the viewer' % hidden)
        driver.find_element('id', 'pause').click()
        wait_for('the pause', lambda: paused(driver) == 1)
        before = frames(driver)
        driver.find_element('id', 'step').click()
        wait_for('one frame on', lambda: frames(driver) == before + 1, timeout=5)
        time.sleep(0.3)
        check(frames(driver) == before + 1, 'one frame on ran more')
        info = driver.find_element('id', 'viewer-info').text
        check(re.match(r'(Title|Stage \d+) · score \d+ · frame %d of \d+ · \d+:\d\d / \d+:\d\d$'
                       % (before + 1), info),
              'the viewer says %r' % info)
        set_viewer_speed(driver, '8×')
        for key, label in [('[', '4×'), (']', '8×'), (']', '8×')]:
            press_key(driver, key)
            check(driver.find_element('id', 'speed').text.strip() == label,
                  '%s gives the pace %r' % (key, driver.find_element('id', 'speed').text))
        driver.find_element('id', 'pause').click()
        final = re.search(r'^# final-hash ([0-9a-f]{16})$', text, re.M).group(1)
        note = note_starting(driver, 'The replay has ended', timeout=90)
        check("on the recording's final frame (hash %s)" % final in note, note)
        check(not driver.find_element('id', 'speed').is_displayed(), 'the speed stays after the replay')
        check(len(page_runs(driver)) == 1, 'watching a run kept another')
        # Turned off: a game played is kept no more.
        driver.find_element('id', 'more').click()
        driver.find_element('id', 'runs-setting').click()
        # (The game the replay left in its stage would resume at the reload.)
        driver.execute_script('localStorage.setItem("smallgame/resume", "off")')
        driver.get(server.url)
        wait_for('the page again', lambda: frames(driver) > 2)
        play_and_quit(driver)
        time.sleep(1)
        check(len(page_runs(driver)) == 1, 'a game was kept with keeping turned off')
        check(not console_errors(driver), 'console errors')


# A run of two games, made by the simulator: START before any preset is chosen and quit by
# the dialog's YES (stage 1, score 10), then Easy chosen and START again (score 30).
TWO_GAMES = ('frame 2\ntap 120 214\nframe 30\nkeydown 38\nframe 150\ntap 25 255\nframe 5\n'
             'tap 70 160\nframe 20\ntap 89 226\nframe\ntap 106 90\nframe\ntap 190 250\n'
             'frame 3\ntap 120 214\nframe 30\nkeydown 38\nframe 300\n')


def case_games(server):
    """A run is its games: a run of two lists each with its own preset ("no preset chosen"
    for the values before any is chosen, never "default"), stage, score, time and end; each
    counts for its own preset's bests, and Watch of the second starts the viewer at its
    beginning, where the seek bar still reaches the first."""
    folder = tempfile.mkdtemp(prefix='smallgame-games-')
    try:
        script, made = os.path.join(folder, 'two.sim'), os.path.join(folder, 'two.rec')
        with open(script, 'w') as f:
            f.write(TWO_GAMES)
        subprocess.run([SIM, '--seed', '3', '--record', made, script], check=True,
                       capture_output=True)
        with open(made) as f:
            text = f.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    native = native_verify(text)
    games = native['games']
    check([(g['preset'], g['finalScore'], g['end']) for g in games] ==
          [('default', 10, 'quit'), ('easy', 30, 'unfinished')], 'the games: %r' % games)
    with browser() as driver:
        open_page(driver, server.url)
        kept = driver.execute_async_script(
            'smallgame.keepRunText(arguments[0], 1765000000000).then(arguments[1])', text)
        check(kept is True, 'the run was not kept: %r' % kept)
        runs = summed_runs(driver, 1)
        check(runs[0]['summary'] == native, 'the page sums the run up as %r' % runs[0])
        # A summary an earlier page kept, without the games: no damage, summed up again.
        done = driver.execute_async_script('''
            const [id, done] = arguments;
            const open = indexedDB.open('smallgame', 2);
            open.onerror = () => done('error: ' + open.error);
            open.onsuccess = () => {
              const db = open.result, t = db.transaction('run-index', 'readwrite');
              const index = t.objectStore('run-index'), get = index.get(id);
              get.onsuccess = () => {
                delete get.result.summary.games;
                index.put(get.result, id);
              };
              t.oncomplete = () => { db.close(); done('ok'); };
              t.onerror = () => done('error: ' + t.error);
            };''', runs[0]['id'])
        check(done == 'ok', done)
        driver.get(server.url)
        wait_for('the page again', lambda: frames(driver) > 2)
        open_runs(driver)
        wait_for('the games summed up again', lambda: page_runs(driver)[0]['summary'] == native)
        check(not any('damaged' in n for n in driver.execute_script('return smallgame.noted()')),
              'an earlier summary is called damaged')
        item = wait_for('the list redrawn', lambda: (lambda i: i if i.find_elements(
            'css selector', 'li.game') else None)(
                driver.find_element('css selector', '#runs-list li.run')))
        time.sleep(0.5)  # the list is drawn once more as the summary is written
        item = driver.find_element('css selector', '#runs-list li.run')
        rows = item.find_elements('css selector', 'li.game')
        check(item.find_element('css selector', '.what').text.startswith('2 games · ') and
              len(rows) == 2, 'the run: %r' % item.text)
        for row, want in zip(rows, ['no preset chosen · stage 1 · score 10 · 0:04 · quit · best: '
                                    'furthest, highest score',
                                    'easy · stage 1 · score 30 · 0:08 · unfinished · best: '
                                    'furthest, highest score']):
            line = row.find_element('css selector', 'p').text
            check(line == want, 'a game says %r, not %r' % (line, want))
        check('default' not in item.text, item.text)
        best = driver.find_element('id', 'bests').text
        check('Easy: furthest stage 1, highest score 30' in best and
              'No preset chosen: furthest stage 1, highest score 10' in best, best)
        # The second game watched: the viewer opens at its first frame, not the run's.
        rows[1].find_element('css selector', '[data-action="watch"]').click()
        wait_for('the replay', lambda: driver.execute_script('return smallgame.replaying()'))
        driver.find_element('id', 'pause').click()
        wait_for('the pause', lambda: paused(driver) == 1)
        info = driver.find_element('id', 'viewer-info').text
        shown = int(re.search(r'frame (\d+) of', info).group(1))
        check(games[1]['beginFrame'] <= shown < games[1]['beginFrame'] + 200,
              'the second game is watched from frame %d (it begins at %d): %r'
              % (shown, games[1]['beginFrame'], info))
        seek = driver.find_element('id', 'seek')
        check(seek.get_attribute('value') == str(shown) and seek.get_attribute('min') in
              (None, '', '0'), 'the seek bar: %r' % seek.get_attribute('outerHTML'))
        check(not console_errors(driver), 'console errors')


def case_seek(server):
    """The viewer's seek bar: frames picked at random in a run of two stages, each shown at
    once with the simulator's hash of that frame; ',' a frame back and '.' a frame on, each
    the simulator's; taken over from a frame sought, the page's recording replays natively
    to its last frame and begins with the old run's input."""
    import random
    name = 'normal-two-stages.sim'
    path = os.path.join(REPLAYS, name)
    with open(path) as f:
        text = f.read()
    folder = tempfile.mkdtemp(prefix='smallgame-seek-')
    try:
        hashes_path = os.path.join(folder, 'hashes')
        subprocess.run([SIM, '--check', path, '--write-hashes', hashes_path], check=True,
                       capture_output=True)
        with open(hashes_path) as f:
            hashes = f.read().split()  # frame N's hash is hashes[N - 1]
        with browser() as driver:
            open_page(driver, server.url)
            drop_recording(driver, 'return [arguments[1]]', name, text)
            note_starting(driver, 'Replaying the recording ' + name)
            driver.find_element('id', 'pause').click()
            wait_for('the pause', lambda: paused(driver) == 1)
            wait_for('the replay\'s length', lambda: driver.find_element(
                'id', 'seek').get_attribute('max') == str(len(hashes)))
            check(outside_picture(driver, 'seek'), 'the seek bar is hidden or on the picture')
            rng = random.Random(21)
            for frame in sorted(rng.sample(range(1, len(hashes) + 1), 12), key=lambda _: rng.random()):
                driver.execute_script(
                    'const s = document.getElementById("seek"); s.value = arguments[0];'
                    's.dispatchEvent(new Event("input"))', frame)
                check(page_hash(driver) == hashes[frame - 1], 'frame %d sought shows %s, the '
                      'simulator %s' % (frame, page_hash(driver), hashes[frame - 1]))
                check(('frame %d of %d' % (frame, len(hashes))) in
                      driver.find_element('id', 'viewer-info').text,
                      driver.find_element('id', 'viewer-info').text)
            for key, step in [(',', -1), (',', -1), ('.', 1)]:
                frame += step
                press_key(driver, key)
                wait_for('frame %d' % frame, lambda: page_hash(driver) == hashes[frame - 1],
                         timeout=5)
            driver.find_element('id', 'take-over').click()
            wait_for('the take-over', lambda: not driver.execute_script(
                'return smallgame.replaying()'))
            recording = driver.execute_script('return smallgame.recording()')
        with open(os.path.join(folder, 'taken.sim'), 'w') as f:
            f.write(recording)
        result = subprocess.run([SIM, '--check', os.path.join(folder, 'taken.sim')],
                                capture_output=True, text=True)
        check(result.returncode == 0, 'the recording taken over: %s%s'
              % (result.stdout, result.stderr))
        check(recording.split('\n')[2:5] == text.split('\n')[2:5],
              'the recording taken over begins %r' % recording[:200])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def python_link(base, text):
    """The desktop's --share link: raw deflate at level 9, base64url without padding."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(text.encode()) + packer.flush()
    return base + '#run=' + base64.urlsafe_b64encode(packed).decode().rstrip('=')


def case_share(server):
    """A link made by the page and one made as the desktop's --share makes it open in the
    page to the same final hash, and each lands in the runs list once; the page's payload is
    the file's exact bytes, raw deflate in base64url, and what a chat app appends after a '&'
    is not the run's. A link past 1,000,000 characters is refused with its note, and links
    that are damaged, unpack past 64 MB or carry a recording the page refuses are said."""
    with open(os.path.join(REPLAYS, 'easy-whole-game.sim')) as f:
        whole = f.read()
    with open(os.path.join(REPLAYS, 'normal-two-stages.sim')) as f:
        text = f.read()
    final = re.search(r'^# final-hash ([0-9a-f]{16})$', text, re.M).group(1)
    with browser() as driver:
        open_page(driver, server.url)
        # A replay's end leaves the game in a stage: no reload here resumes it.
        driver.execute_script('localStorage.setItem("smallgame/resume", "off")')
        made = driver.execute_async_script('smallgame.runLink(arguments[0]).then(arguments[1])',
                                           whole)
        print('the bot\'s whole game (%d bytes): the page\'s link %d characters, level 9\'s %d'
              % (len(whole.encode()), len(made), len(python_link(server.url, whole))))
        made = driver.execute_async_script('smallgame.runLink(arguments[0]).then(arguments[1])',
                                           text)
        check(made.startswith(server.url + '#run='), made[:80])
        payload = made.split('#run=', 1)[1]
        check(re.fullmatch(r'[A-Za-z0-9_-]+', payload), 'the payload is not bare base64url')
        unpacked = zlib.decompress(base64.urlsafe_b64decode(payload + '=' * (-len(payload) % 4)),
                                   -15)
        check(unpacked == text.encode(), 'the payload does not unpack to the file\'s bytes')
        desktop = python_link(server.url, text)
        for link, by in [(made, 'the page'), (desktop, 'the desktop')]:
            driver.get('about:blank')
            driver.get(link)
            wait_for('the replay', lambda: driver.execute_script(
                'return !!(window.smallgame && smallgame.replaying())'))
            set_viewer_speed(driver, '8×')
            note = note_starting(driver, 'The replay has ended', timeout=150)
            check("on the recording's final frame (hash %s)" % final in note,
                  'the link made by %s: %s' % (by, note))
            runs = summed_runs(driver, 1)
            check(runs[0]['origin'] == 'link' and runs[0]['summary']['verdict'] == 'matches' and
                  runs[0]['summary'] == native_verify(text), runs[0])
        # The link as a chat app passes it on, '&x=1' appended: the same run, every frame of
        # it (and, the same text, not kept a second time).
        driver.get('about:blank')
        driver.get(desktop + '&x=1')
        note_starting(driver, 'Replaying the shared run')
        noted_frames = re.search(r'^# frames (\d+)$', text, re.M).group(1)
        wait_for('the replay\'s length', lambda: driver.find_element(
            'id', 'seek').get_attribute('max') == noted_frames)
        # Past the limit: refused, said, nothing made.
        big = ('# smallgame recording 1\nseed 1\n# ' +
               base64.b64encode(os.urandom(900000)).decode() + '\n')
        got = driver.execute_async_script('smallgame.share(arguments[0]).then(arguments[1])', big)
        check(got == '', 'a link of more than 1,000,000 characters was made')
        refusal = note_starting(driver, 'This run\'s link would be')
        check('1,000,000' in refusal and 'save the run as a file' in refusal, refusal)
        # Shared within the limit: the clipboard or the list's field holds it.
        got = driver.execute_async_script('smallgame.share(arguments[0]).then(arguments[1])', text)
        check(got == made and driver.find_element('id', 'share-link').get_attribute('value') == made,
              'the shared link is not the one made')
        # Links that cannot be replayed: said, and the title plays.
        bomb = python_link(server.url, ' ' * (65 * 1024 * 1024))
        for link, said in [(server.url + '#run=%%%', 'not base64url'),
                           (server.url + '#run=AAAAAAAA', 'does not unpack'),
                           (bomb, 'more than 64 MB')]:
            driver.get('about:blank')
            driver.get(link)
            wait_for('the page', lambda: frames(driver) > 2)
            n = note_starting(driver, 'The link\'s run cannot be replayed')
            check(said in n, '%s: %s' % (link[:60], n))
            title_plays(driver)
        # A link that unpacks to a recording the page will not replay: said as a sentence.
        driver.get('about:blank')
        driver.get(python_link(server.url, '# smallgame recording 1\nseed 1\n' +
                               'frame 1000000000\n' * 1000))
        n = note_starting(driver, 'The shared run cannot be replayed: ')
        check('asks for more than' in n and n.endswith('. The title plays instead.'), n)
        title_plays(driver)
        check(len(page_runs(driver)) == 1, 'a refused link landed in the runs')
        check(not console_errors(driver), 'console errors')


def case_import(server):
    """A run file dropped on the page lands in the runs list and plays; the same file again
    lands no second time. A desktop run (the golden replays, written natively) keeps
    smallgame-sim --verify's verdict in the page. The list saves a run as the very file, and
    its Share puts the link in the list's field."""
    downloads = tempfile.mkdtemp(prefix='smallgame-downloads-')
    try:
        with browser(downloads=downloads) as driver:
            open_page(driver, server.url)
            for count, name in enumerate(['quit-countdown.sim', 'normal-two-stages.sim',
                                          'quit-countdown.sim'], 1):
                with open(os.path.join(REPLAYS, name)) as f:
                    text = f.read()
                drop_recording(driver, 'return [arguments[1]]', name, text)
                note_starting(driver, 'Replaying the recording ' + name)
                runs = summed_runs(driver, min(count, 2))
                entry = next(r for r in runs if r['name'] == name)
                check(entry['origin'] == 'file' and entry['summary'] == native_verify(text),
                      '%s: %r' % (name, entry))
            # The newest, normal-two-stages, saved from the list and shared.
            with open(os.path.join(REPLAYS, 'normal-two-stages.sim')) as f:
                text = f.read()
            open_runs(driver)
            item = driver.find_element('css selector', '#runs-list li.run')
            item.find_element('css selector', '[data-action="save"]').click()
            saved = wait_for('the download', lambda: glob.glob(
                os.path.join(downloads, 'smallgame-%s.sim' % runs[0]['id'])), timeout=20)
            time.sleep(0.3)
            with open(saved[0]) as f:
                check(f.read() == text, 'the saved file is not the run')
            item.find_element('css selector', '[data-action="share"]').click()
            link = wait_for('the link', lambda: driver.find_element(
                'id', 'share-link').get_attribute('value'))
            payload = link.split('#run=', 1)[-1]
            check(link.startswith(server.url + '#run=') and zlib.decompress(
                base64.urlsafe_b64decode(payload + '=' * (-len(payload) % 4)), -15) ==
                  text.encode(), 'the list shares %r' % link[:80])
            check(not console_errors(driver), 'console errors')
    finally:
        shutil.rmtree(downloads, ignore_errors=True)


def case_kept(server):
    """61 runs kept by a script: the newest 50 stay, and the bests of each preset (the bot's
    whole game is the furthest, the highest score and the fastest ending on Easy; the same
    game kept before it, whose last frame is not its recording's, is none: a best is a run
    that replays whole). SMALLGAME_PAGE_SHOTS names a folder for a phone's screenshot of the
    list."""
    shots = os.environ.get('SMALLGAME_PAGE_SHOTS', '')
    with open(os.path.join(REPLAYS, 'easy-whole-game.sim')) as f:
        whole = f.read()
    with open(os.path.join(REPLAYS, 'quit-countdown.sim')) as f:
        short = f.read()
    with browser(width=412, height=915) as driver:
        emulate_phone(driver)
        open_page(driver, server.url)
        day = 1765000000000
        with open(os.path.join(REPLAYS, 'hard-game-over.sim')) as f:
            hard = f.read()
        differs = re.sub(r'^# final-hash [0-9a-f]{16}$', '# final-hash 0123456789abcdef', whole,
                         flags=re.M)
        check(differs != whole, 'the whole game notes no final hash')
        texts = [differs, whole, hard] + [short + '# take %d\n' % i for i in range(1, 59)]
        driver.set_script_timeout(280)
        kept = driver.execute_async_script('''
            const [texts, day, done] = arguments;
            let chain = Promise.resolve([]);
            texts.forEach((text, i) => {
              chain = chain.then((all) => smallgame.keepRunText(text, day + i * 60000)
                  .then((kept) => all.concat(kept)));
            });
            chain.then(done, (e) => done('error: ' + e));''', texts, day)
        check(kept == [True] * 61, 'not every run was kept: %r' % kept)
        runs = summed_runs(driver, 52)
        ids = [r['id'] for r in runs]
        check(ids == sorted(ids, reverse=True), 'the list is not newest first')
        stored = driver.execute_async_script('''
            Promise.all(arguments[0].map((id) => smallgame.runText(id))).then(arguments[1])''',
                                             ids)
        check(stored[:50] == [short + '# take %d\n' % i for i in range(58, 8, -1)],
              'the newest 50 are not the 50 last kept')
        check(stored[50:] == [hard, whole], 'the bests\' runs are not the ones kept beside the '
              'newest: %r' % [r['summary']['verdict'] for r in runs[50:]])
        # The list on a phone: the bests, and each run with its actions, 44 pixels or more.
        open_runs(driver)
        best = driver.find_element('id', 'bests').text
        check('Easy: furthest stage 10, highest score 3920, fastest ending 5:56' in best and
              'Hard: furthest stage 1, highest score 50' in best, best)
        sizes = driver.execute_script(
            'return [...document.querySelectorAll("#runs-list li.run")].slice(0, 3).flatMap(li =>'
            '  [...li.querySelectorAll(".actions > *")].map(b => {'
            '    const r = b.getBoundingClientRect(); return [r.width, r.height, r.right]; }))')
        check(len(sizes) == 12 and all(w >= 44 and h >= 44 and right <= 390
                                       for w, h, right in sizes),
              'the actions on a phone: %r' % sizes)
        if shots:
            os.makedirs(shots, exist_ok=True)
            driver.save_screenshot(os.path.join(shots, 'runs-list.png'))
            driver.execute_script('document.getElementById("runs").scrollTop = 1e6')
            time.sleep(0.2)
            driver.save_screenshot(os.path.join(shots, 'runs-list-end.png'))
        # Deleted from the list: gone from both stores.
        first = driver.find_element('css selector', '#runs-list li.run')
        gone = first.get_attribute('data-id')
        first.find_element('css selector', '[data-action="delete"]').click()
        wait_for('the deletion', lambda: len(page_runs(driver)) == 51)
        check(driver.execute_async_script('smallgame.runText(arguments[0]).then(arguments[1])',
                                          gone) is None, 'a deleted run\'s text stays')
        # The bests' run watched on the phone: the viewer's line and its pace beside the
        # picture, never on it.
        driver.find_element('css selector', '#runs-list li.run:last-child [data-action="watch"]').click()
        wait_for('the replay', lambda: driver.execute_script('return smallgame.replaying()'))
        set_viewer_speed(driver, '8×')
        wait_for('stage 2', lambda: driver.find_element('id', 'viewer-info').text.startswith(
            'Stage 2'), timeout=60)
        for shown in ['viewer-info', 'speed', 'pause', 'take-over']:
            check(outside_picture(driver, shown), '%s is hidden or on the picture' % shown)
        if shots:
            driver.save_screenshot(os.path.join(shots, 'runs-viewer.png'))
        check(not console_errors(driver), 'console errors')


# Damage done to a run's entry in IndexedDB, as the body of a function of the entry kept, and
# what the page makes of it: 'summary' (summed up again from its recording) or 'entry' (marked
# damaged, left as it is).
DAMAGED_ENTRIES = [
    ('presets null', 'e.summary.presets = null; return e;', 'summary'),
    ('a summary that is text', 'e.summary = "matches"; return e;', 'summary'),
    ('a stage that is text', 'e.summary.highestStage = "10"; return e;', 'summary'),
    ('no entry, null', 'return null;', 'entry'),
    ('an entry under another name', 'e.id = "20991231-235959-999"; return e;', 'entry'),
    ('a date that is text', 'e.date = "yesterday"; return e;', 'entry'),
]


def case_stored(server):
    """The runs list's storage is outside input. Entries damaged in IndexedDB (a table of
    them) leave the rest of the list and the bests as they were, with a note: each is marked
    damaged, a damaged summary is summed up again from its recording, and a damaged entry can
    be deleted. A kept run of billion-frame lines is refused as its state, unplayed, and
    watching it says why."""
    with open(os.path.join(REPLAYS, 'easy-whole-game.sim')) as f:
        whole = f.read()
    with open(os.path.join(REPLAYS, 'quit-countdown.sim')) as f:
        short = f.read()
    texts = [whole] + [short + '# copy %d\n' % i for i in range(len(DAMAGED_ENTRIES))]
    with browser() as driver:
        open_page(driver, server.url)
        kept = driver.execute_async_script('''
            const [texts, done] = arguments;
            let chain = Promise.resolve([]);
            texts.forEach((text, i) => {
              chain = chain.then((all) => smallgame.keepRunText(text, 1765000000000 + i * 60000)
                  .then((kept) => all.concat(kept)));
            });
            chain.then(done, (e) => done('error: ' + e));''', texts)
        check(kept == [True] * len(texts), 'not every run was kept: %r' % kept)
        runs = summed_runs(driver, len(texts))[::-1]  # oldest first: as kept
        bests = 'Easy: furthest stage 10, highest score 3920, fastest ending 5:56'
        # Each copy damaged in its own way, straight in the browser's storage.
        damage = {runs[i + 1]['id']: how for i, (_, how, _) in enumerate(DAMAGED_ENTRIES)}
        done = driver.execute_async_script('''
            const [damage, done] = arguments;
            const open = indexedDB.open('smallgame', 2);
            open.onerror = () => done('error: ' + open.error);
            open.onsuccess = () => {
              const db = open.result, t = db.transaction('run-index', 'readwrite');
              const index = t.objectStore('run-index');
              for (const [id, how] of Object.entries(damage)) {
                const get = index.get(id);
                get.onsuccess = () => index.put(new Function('e', how)(get.result), id);
              }
              t.oncomplete = () => { db.close(); done('ok'); };
              t.onerror = () => done('error: ' + t.error);
            };''', damage)
        check(done == 'ok', done)
        # The next visit: the whole list and the bests, the damaged runs marked, with a note.
        driver.get(server.url)
        wait_for('the page again', lambda: frames(driver) > 2)
        open_runs(driver)
        note = note_starting(driver, '%d kept runs are damaged' % len(DAMAGED_ENTRIES))
        check('out of the bests' in note, note)
        items = driver.find_elements('css selector', '#runs-list li.run')
        check(len(items) == len(texts), 'the list shows %d runs of %d' % (len(items), len(texts)))
        check(bests in driver.find_element('id', 'bests').text,
              'the bests: %r' % driver.find_element('id', 'bests').text)
        # The damaged summaries made again, the simulator's; the damaged entries marked, and
        # none of them a best.
        native = native_verify(short + '# copy 0\n')
        for (what, _, becomes), run in zip(DAMAGED_ENTRIES, runs[1:]):
            if becomes == 'summary':
                wait_for('%s summed up again' % what, lambda: next(
                    r for r in page_runs(driver) if r['id'] == run['id'])['summary'] == native)
        marked = wait_for('the list redrawn', lambda: (lambda shown: shown if sum(
            'damaged' in t for t in shown.values()) == sum(
                b == 'entry' for _, _, b in DAMAGED_ENTRIES) else None)(driver.execute_script(
                    'return Object.fromEntries([...document.querySelectorAll("#runs-list li.run")]'
                    '  .map((li) => [li.dataset.id, li.innerText]))')))
        for (what, _, becomes), run in zip(DAMAGED_ENTRIES, runs[1:]):
            shown = marked.get(run['id'], '')
            check(('damaged' in shown) == (becomes == 'entry') and 'best' not in shown,
                  '%s: the list says %r' % (what, shown))
        check(bests in driver.find_element('id', 'bests').text, 'the bests went')
        # A damaged entry deleted: gone from both stores.
        gone = runs[1 + [b for _, _, b in DAMAGED_ENTRIES].index('entry')]['id']
        driver.find_element('css selector', '#runs-list li.run[data-id="%s"] '
                            '[data-action="delete"]' % gone).click()
        wait_for('the deletion', lambda: len(page_runs(driver)) == len(texts) - 1)
        check(driver.execute_async_script('smallgame.runText(arguments[0]).then(arguments[1])',
                                          gone) is None, 'a deleted run\'s text stays')
        # A billion frames a line: refused as it is summed up, the page playing on.
        endless = '# smallgame recording 1\nseed 1\n' + 'frame 1000000000\n' * 1000
        from selenium.common.exceptions import TimeoutException
        before = frames(driver)
        driver.set_script_timeout(60)
        try:
            kept = driver.execute_async_script(
                'smallgame.keepRunText(arguments[0], Date.now()).then(arguments[1])', endless)
        except TimeoutException:
            raise Failure('the endless run is still being summed up after a minute')
        check(kept is True and frames(driver) > before, 'the endless run held the page')
        summary = page_runs(driver)[0]['summary']
        check(summary['verdict'] == 'malformed' and 'asks for more than' in summary['error'] and
              not summary['straight'], 'the endless run: %r' % summary)
        check(driver.execute_script('return smallgame.verify(arguments[0])', endless) == summary,
              'summed up on the page\'s own thread, the endless run is not refused alike')
        item = wait_for('the endless run in the list', lambda: next(
            (i for i in driver.find_elements('css selector', '#runs-list li.run')
             if 'asks for more than' in i.text), None))
        check(item.text.startswith('not replayed: line 3: '), item.text)
        item.find_element('css selector', '[data-action="watch"]').click()
        note = note_starting(driver, 'The run of ')
        check(' cannot be replayed: line 3: ' in note and 'asks for more than' in note, note)
        title_plays(driver)
        check(not console_errors(driver), 'console errors')


def case_panels(server):
    """A panel over the picture, the menu or the runs list, pauses a stage as it opens and
    plays on as the last one closes (a pause of the player's own stays); Escape closes it and
    gives the focus back to the control that opened it; Tab and Shift+Tab stay in it."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    def focused():
        return driver.execute_script(
            'const a = document.activeElement;'
            'return [a.id || a.textContent.trim(), !!a.closest("#menu"), !!a.closest("#runs")]')

    def tabs_stay(where, count):
        seen = set()
        for i in range(count):
            ActionChains(driver).key_down(Keys.SHIFT if i % 5 == 4 else Keys.NULL) \
                .send_keys(Keys.TAB).key_up(Keys.SHIFT if i % 5 == 4 else Keys.NULL).perform()
            now = focused()
            check(now[1 if where == 'menu' else 2], 'Tab left the %s for %s' % (where, now[0]))
            seen.add(now[0])
        return seen

    def escape_back(panel, opener):
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()
        wait_for('the %s to close' % panel, lambda: element_box(driver, '#' + panel) is None)
        check(focused()[0] == opener, 'Escape gives the focus to %s, not %s'
              % (focused()[0], opener))
        wait_for('play to go on', lambda: paused(driver) == 0, timeout=5)

    with browser() as driver:
        open_page(driver, server.url)
        into_stage(driver)
        for how in ('mouse', 'keys'):
            if how == 'mouse':
                driver.find_element('id', 'more').click()
            else:
                driver.execute_script('document.getElementById("more").focus()')
                ActionChains(driver).send_keys(Keys.ENTER).perform()
            wait_for('the menu', lambda: element_box(driver, '#menu'))
            check(paused(driver) == 1, '%s: the menu is open and the stage plays on' % how)
            before = frames(driver)
            time.sleep(0.3)
            check(frames(driver) == before, '%s: frames ran under the menu' % how)
            seen = tabs_stay('menu', 30)
            check(len(seen) >= 10, 'Tab goes round only %s' % seen)
            escape_back('menu', 'more')
            ActionChains(driver).send_keys(Keys.ESCAPE).perform()  # the keys to the game
        # The runs list from the menu, by keys: the focus goes back to More.
        driver.execute_script('document.getElementById("more").focus()')
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        wait_for('the menu', lambda: element_box(driver, '#menu'))
        driver.execute_script('document.getElementById("show-runs").focus()')
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        wait_for('the runs list', lambda: element_box(driver, '#runs'))
        check(element_box(driver, '#menu') is None and focused()[2],
              'the menu stays, or the list has no focus: %s' % focused())
        check(paused(driver) == 1, 'the runs list is open and the stage plays on')
        tabs_stay('runs', 8)
        escape_back('runs', 'more')
        # By the mouse, and the player's own pause kept through a panel.
        open_runs_now = lambda: (driver.find_element('id', 'more').click(),
                                 driver.find_element('id', 'show-runs').click())
        open_runs_now()
        wait_for('the runs list', lambda: element_box(driver, '#runs'))
        check(paused(driver) == 1, 'the list opened by the mouse: the stage plays on')
        driver.find_element('id', 'close-runs').click()
        wait_for('play to go on', lambda: paused(driver) == 0, timeout=5)
        press_key(driver, 'p')
        wait_for('the pause', lambda: paused(driver) == 1)
        driver.find_element('id', 'more').click()
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()
        wait_for('the menu to close', lambda: element_box(driver, '#menu') is None)
        time.sleep(0.2)
        check(paused(driver) == 1, 'closing the menu undid the player\'s pause')
        check(not console_errors(driver), 'console errors')


def case_smaller(server):
    """What new players tripped on: the viewer's line names no stage on the title; on a
    small phone the picture fills its room, crisp; no label of the bar breaks over two lines
    at 390 pixels, in play and in a replay; A and the strip are not in a replay; the note
    after Share shows over the runs list; Load tapped does not stay looking pressed."""
    with open(os.path.join(REPLAYS, 'quit-countdown.sim')) as f:
        golden = f.read()
    for dpr, width in [(3, 320), (2, None), (1, None)]:
        with browser(width=412, height=915) as driver:
            driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': 360, 'height': 640, 'deviceScaleFactor': dpr, 'mobile': True})
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                   {'enabled': True, 'maxTouchPoints': 5})
            open_page(driver, server.url)
            into_stage(driver, touch=True)
            picture, launch, time_bar = (element_box(driver, s)
                                         for s in ('#screen', '#launch', '#time'))
            rendering = driver.execute_script(
                'return getComputedStyle(document.getElementById("screen")).imageRendering')
            print('360 x 640 at %d device pixels a pixel: the picture %.1f x %.1f'
                  % (dpr, picture['width'], picture['height']))
            check(rendering == 'pixelated', 'the picture is drawn %s' % rendering)
            check(abs(picture['width'] / picture['height'] - 0.75) < 0.01, 'out of shape')
            if width:
                check(picture['width'] == width, 'at %d device pixels a pixel the picture is %s'
                      % (dpr, picture))
            else:
                check(picture['width'] >= 300, 'the picture is %s wide on 360' % picture['width'])
            check(launch['top'] >= picture['bottom'] and launch['bottom'] <= time_bar['top'],
                  'A is not between the picture and the time controls: %s %s %s'
                  % (picture, launch, time_bar))
    with browser(width=412, height=915) as driver:
        emulate_phone(driver)
        open_page(driver, server.url)
        driver.execute_script('localStorage.setItem("smallgame/resume", "off")')
        # Buttons whose words break over two lines, crowd their edge or spill out of them, or
        # that are off the screen.
        one_line = '''return [...document.querySelectorAll("#bar > button, #more, #time > button")]
            .filter((b) => b.offsetWidth).filter((b) => {
              const label = b.querySelector(".label"), r = b.getBoundingClientRect();
              if (r.height > 44.5 || r.left < 0 || r.right > innerWidth) return true;
              if (!label || !label.offsetWidth) return false;
              const l = label.getBoundingClientRect();
              return l.height > 1.6 * parseFloat(getComputedStyle(label).lineHeight || 20) ||
                  l.left < r.left || l.right > r.right - 8;
            }).map((b) => b.id)'''
        into_stage(driver, touch=True)
        check(driver.execute_script(one_line) == [], 'in play, these break: %s'
              % driver.execute_script(one_line))
        # Load tapped: nothing saved yet, and no pressed look left behind.
        rest = 'return ["color", "borderColor", "backgroundColor"].map((p) => ' \
               'getComputedStyle(document.getElementById(arguments[0]))[p])'
        touches(driver, 'touchStart', {5: centre(element_box(driver, '#load-state'))})
        touches(driver, 'touchEnd', {})
        note_starting(driver, 'Nothing is saved in the quick state')
        time.sleep(0.3)
        check(driver.execute_script(rest, 'load-state') == driver.execute_script(rest, 'rewind'),
              'Load looks pressed: %s' % driver.execute_script(rest, 'load-state'))
        # The runs list open, a link shared: its note shows over the list.
        driver.execute_script('document.getElementById("more").click();'
                              'document.getElementById("show-runs").click()')
        wait_for('the runs list', lambda: element_box(driver, '#runs'))
        driver.execute_async_script('smallgame.share(arguments[0]).then(arguments[1])', golden)
        on_top = driver.execute_script('''
            const notes = [...document.querySelectorAll('.note')].filter((n) =>
                /link/.test(n.textContent));
            return notes.length > 0 && notes.every((n) => {
              const r = n.getBoundingClientRect();
              return n.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
            });''')
        check(on_top, 'the note after Share is under the runs list: %s' % notes(driver))
        driver.find_element('id', 'close-runs').click()
        # A replay: its line says Title on the title's frames (the options' too, before a
        # stage is set up); no A, no strip; Take over and
        # the rest on one line each.
        drop_recording(driver, 'return [arguments[1]]', 'quit-countdown.sim', golden)
        note_starting(driver, 'Replaying the recording quit-countdown.sim')
        driver.execute_script('document.getElementById("pause").click()')
        wait_for('the pause', lambda: paused(driver) == 1)
        wait_for('the replay\'s length', lambda: int(driver.find_element(
            'id', 'seek').get_attribute('max')) > 10)
        state, line = driver.execute_script(
            'const s = document.getElementById("seek"); s.value = 3;'
            's.dispatchEvent(new Event("input"));'
            'return [smallgame.dump("gameState").gameState,'
            '        document.getElementById("viewer-info").textContent]')
        check(state in (-1, -2) and line.startswith('Title ·'),
              'on the title or the options (%d) the viewer says %r' % (state, line))
        check(element_box(driver, '#launch') is None and element_box(driver, '#strip') is None,
              'A or the strip in a replay')
        check(element_box(driver, '#take-over') is not None, 'no Take over')
        check(driver.execute_script(one_line) == [], 'in a replay, these break: %s'
              % driver.execute_script(one_line))
        check(not console_errors(driver), 'console errors')


CASES = {name[5:]: f for name, f in globals().items() if name.startswith('case_')}


# --- not tests: figures and pictures ---------------------------------------------------

def measure(server):
    """Prints the page's figures: its size, the time to its first frame, the cost of showing
    a frame, and its play frame against the native one (smallgame-bench's BM_PlayFrame)."""
    with browser() as driver:
        began = time.monotonic()
        open_page(driver, server.url)
        first = wait_for('the first frame', lambda: driver.execute_script(
            'return smallgame.firstFrameShownAt()'))
        loaded = driver.execute_script(
            'return performance.getEntriesByType("resource").map(e => e.name)')
        total = 0
        for url in set(loaded + [server.url]):
            path = url.split('?')[0][len(server.url):] or 'index.html'
            with open(os.path.join(WEB, path), 'rb') as f:
                total += len(gzip.compress(f.read(), 9))
        print('everything the page loads: %.1f KB gzip-compressed (budget 250 KB)' % (total / 1024))
        print('navigation to the first frame shown: %.0f ms' % first)
        wait_for_service_worker(driver)
        time.sleep(5)
        starting = driver.execute_script('return smallgame.startFrames()')
        print('animation frames of the first 5 s: %d, the longest %.1f ms, %d over 16 ms'
              % (len(starting), max(starting), sum(t > 16 for t in starting)))
        print('  those over 16 ms (frame: ms): %s' % ', '.join(
            '%d: %.0f' % (i, t) for i, t in enumerate(starting) if t > 16))
        bodies = {}
        for path, code, size in server.sent:
            bodies.setdefault(path.split('?')[0], []).append((code, size))
        again = {p: r for p, r in bodies.items() if sum(c == 200 for c, _ in r) > 1}
        print('a first visit: %d responses, %d with a body, %.1f KB of bodies; files sent '
              'whole more than once: %s' % (len(server.sent), sum(c == 200 for _, c, _ in server.sent),
                                            sum(n for _, _, n in server.sent) / 1024, again or 'none'))
        showing = sorted(driver.execute_script('return smallgame.timeShowing(300)')
                         for _ in range(5))
        print('showing a frame (conversion and putImageData): %.3f ms (median of 5 x 300)'
              % showing[2])
        # The two sides in turn, so that whatever else the machine runs meanwhile falls on
        # both alike; the fastest run of each counts, the others being it plus that.
        bench = os.path.join(os.path.dirname(SIM), 'smallgame-bench')
        frames, wasm, native = 20000, [], []
        for _ in range(5):
            for _ in range(3):
                took = driver.execute_script('return smallgame.benchPlayFrames(arguments[0])',
                                             frames)
                check(took > 0, 'the play frame was not busy')
                wasm.append(took / frames * 1e6)
            out = subprocess.run([bench, '--benchmark_filter=^BM_PlayFrame$',
                                  '--benchmark_repetitions=3'],
                                 capture_output=True, text=True, check=True).stdout
            out = re.sub(r'\x1b\[[0-9;]*m', '', out)  # its reporter writes in colour
            native += [float(t) for t in re.findall(r'^BM_PlayFrame\s+([0-9.]+) ns', out, re.M)]
    wasm.sort()
    native.sort()
    print('busy play frame (BM_PlayFrame): %.0f ns in the page, %.0f ns natively: %.2f times '
          '(goal: at most 2); medians %.0f and %.0f ns: %.2f times'
          % (wasm[0], native[0], wasm[0] / native[0], wasm[len(wasm) // 2],
             native[len(native) // 2], wasm[len(wasm) // 2] / native[len(native) // 2]))


def screens(server, folder):
    """Screenshots of the page as a player sees it: a desktop, a phone upright and on its
    side, and fullscreen; at rest and in play."""
    from selenium.webdriver.common.action_chains import ActionChains
    for name, size, phone in [('desktop', (1280, 800), None), ('portrait', (412, 915), (390, 844)),
                              ('landscape', (915, 412), (844, 390))]:
        with browser(width=size[0], height=size[1]) as driver:
            if phone:
                emulate_phone(driver, *phone)
            open_page(driver, server.url)
            wait_for('the title', lambda: frames(driver) > 20)
            driver.save_screenshot(os.path.join(folder, 'web-%s-title.png' % name))
            if phone:
                touch_display(driver, *START)
            else:
                click_display(driver, *START)
            wait_for('the banner to go', lambda: dump(driver, 'stageFrame')['stageFrame'] >= 12)
            if not phone:
                ActionChains(driver).move_by_offset(-40, 60).perform()
            driver.execute_script('window.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowUp"}))')
            time.sleep(1.5)
            driver.save_screenshot(os.path.join(folder, 'web-%s-play.png' % name))
            if not phone:
                driver.find_element('id', 'fullscreen').click()
                wait_for('fullscreen', lambda: driver.execute_script(
                    'return !!document.fullscreenElement'))
                time.sleep(0.5)
                driver.save_screenshot(os.path.join(folder, 'web-desktop-fullscreen.png'))


def main():
    special = {'measure': 2, 'screens': 3}
    if not (len(sys.argv) == 2 and sys.argv[1] in CASES or
            len(sys.argv) == special.get(sys.argv[1] if len(sys.argv) > 1 else '', 0)):
        print('usage: web_test.py ' + '|'.join(CASES) + '|measure|screens FOLDER',
              file=sys.stderr)
        return 2
    if not os.path.exists(os.path.join(WEB, 'index.html')):
        print('no page in %r: build it with scripts/build-web.sh' % WEB, file=sys.stderr)
        return 1
    if not os.access(SIM, os.X_OK):
        print('no simulator at %r: build the release preset' % SIM, file=sys.stderr)
        return 1
    # Each case serves a copy of its own: the update case changes its files.
    root = tempfile.mkdtemp(prefix='smallgame-web-')
    site = os.path.join(root, 'web')
    shutil.copytree(WEB, site)
    server = Server(site)
    try:
        if sys.argv[1] == 'measure':
            measure(server)
        elif sys.argv[1] == 'screens':
            screens(server, os.path.abspath(sys.argv[2]))
        else:
            CASES[sys.argv[1]](server)
    except Failure as e:
        print('FAIL: %s' % e)
        return 1
    finally:
        with contextlib.suppress(Exception):
            server.stop()
        shutil.rmtree(root, ignore_errors=True)
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
