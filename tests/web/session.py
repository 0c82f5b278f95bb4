#!/usr/bin/python3
"""The web page end to end, in headless Chromium over the DevTools protocol,
against the real score service serving the page (--web) on a free loopback
port:

  the page loads and the menu appears (its screenshot must show the menu,
  not a blank canvas); a name is entered (the name item, one letter up);
  keys start an Easy game, which is played until a bear hugs (walking to a
  pile and throwing until a game has scored, up to four games); the save
  is written and copied to the browser's storage, and after a reload the
  page reads the same save; the score reached the service's store, and the
  online panel beside the difficulty list is back after the reload, filled
  from the service over the page's WebSocket: Easy's board has a first row
  (the score) where Normal's, empty, has none.

    tests/web/session.py BUILD_WEB_DIR SCORES_EXE OUT_DIR

Screenshots are left in OUT_DIR. Ends with "web session: N passed, M failed"
and a non-zero status on any failure. About two minutes; every wait is
bounded."""

import os
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

GAMES = 4             # games played until one scores
GAME_SECONDS = 180    # one game, until a bear hugs
THROW_SECONDS = 45    # then the player stands still and a bear reaches him
SAVE_PATH = '/save/.kavrinstate'


class Session:
    def __init__(self, page_dir, scores_exe, out_dir):
        self.out_dir = out_dir
        self.passed, self.failed = 0, 0
        self.work = tempfile.mkdtemp(prefix='hw-web-')
        self.store = os.path.join(self.work, 'scores.db')
        self.service_log = open(os.path.join(out_dir, 'web-service.log'), 'w+')
        self.service = subprocess.Popen(
            [scores_exe, '--listen', '127.0.0.1:0', '--store', 'sqlite:' + self.store,
             '--web', page_dir, '--rate-address', 'off', '--rate-user', 'off'],
            stdout=subprocess.DEVNULL, stderr=self.service_log)
        self.port = None
        deadline = time.time() + 20
        while self.port is None and time.time() < deadline and self.service.poll() is None:
            self.service_log.seek(0)
            m = re.search(r'listening on 127\.0\.0\.1:(\d+)', self.service_log.read())
            if m:
                self.port = int(m.group(1))
            time.sleep(0.05)
        self.browser = None

    def check(self, name, ok, detail=''):
        print('%s: %s%s' % ('ok' if ok else 'FAILED', name, '' if ok else ' (%s)' % detail), flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok

    # --- the page -------------------------------------------------------

    def shot(self, name):
        """A screenshot cut to the game's canvas: (width, height, rows)."""
        path = self.browser.screenshot(os.path.join(self.out_dir, 'web-%s.png' % name))
        w, h, rows = devtools.read_png(path)
        box = self.browser.eval(
            "(function(){var r=Module.canvas.getBoundingClientRect();"
            "return [r.left,r.top,r.width,r.height].map(Math.round);})()")
        x0, y0, cw, ch = box
        return cw, ch, [row[x0:x0 + cw] for row in rows[y0:y0 + ch]]

    @staticmethod
    def count(shot, box, pred):
        """Pixels in the virtual box (the game lays out 800 x 600) for which
        pred(r, g, b) holds, and their mean virtual x (-1 when none)."""
        w, h, rows = shot
        scale = w / 800.0
        x0, y0, x1, y1 = (int(v * scale) for v in box)
        n, sx = 0, 0
        for y in range(max(0, y0), min(h, y1)):
            for x in range(max(0, x0), min(w, x1)):
                if pred(*rows[y][x]):
                    n += 1
                    sx += x
        return n, (sx / n / scale if n else -1)

    def fraction(self, shot, box, pred):
        w = shot[0] / 800.0
        area = max(1, int((box[2] - box[0]) * w) * int((box[3] - box[1]) * w))
        return self.count(shot, box, pred)[0] / area

    def save_text(self):
        return self.browser.eval(
            "(function(){try{return FS.readFile('%s',{encoding:'utf8'});}catch(e){return '';}})()"
            % SAVE_PATH) or ''

    def load(self):
        return self.browser.wait_for(
            "typeof Module !== 'undefined' && Module.calledRun === true && Module.canvas.width > 0", 60)

    # --- the steps --------------------------------------------------------

    def menu(self):
        self.browser.navigate('http://127.0.0.1:%d/' % self.port)
        if not self.check('the page loads and the program starts', self.load()):
            return False
        time.sleep(3)  # the menu's fade-in
        shot = self.shot('menu')
        colours = {c for row in shot[2][::4] for c in row[::4]}
        # The menu's texts are light on the darker hills.
        light = self.fraction(shot, (250, 360, 600, 560), lambda r, g, b: min(r, g, b) > 200)
        return self.check('the menu appears', len(colours) > 200 and 0.01 < light < 0.5,
                          '%d colours, %.3f light in the item list' % (len(colours), light))

    def enter_name(self):
        for key in ('Down', 'Enter', 'Up', 'Enter'):
            self.browser.key(key)
            time.sleep(0.4)
        return self.check('the name reaches the service',
                          self.wait_store("SELECT count(*) FROM players", 10))

    def wait_store(self, query, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                with sqlite3.connect('file:%s?mode=ro' % self.store, uri=True, timeout=2) as db:
                    row = db.execute(query).fetchone()
                if row and row[0]:
                    return row[0]
            except sqlite3.Error:
                pass
            time.sleep(0.2)
        return None

    def player_x(self):
        """The player's virtual x on the ledge, -1 when in a corner (at a pile)."""
        shot = self.shot('walk')
        n, x = self.count(shot, (44, 20, 756, 68),
                          lambda r, g, b: r > 170 and g > 100 and b > 90 and r > b + 40)
        return x if n >= 40 else -1

    def play(self):
        """Easy games until one scores, each until a bear hugs. The score of
        the last game (from the save), or None."""
        b = self.browser
        b.key('Up')        # from the name to "Start Game"
        time.sleep(0.3)
        b.key('Enter')     # the difficulty list, on "Normal"
        time.sleep(1.2)
        b.key('Up')        # "Easy"
        time.sleep(0.3)
        score = 0
        for game in range(GAMES):
            before = self.save_text()
            b.key('Enter')
            time.sleep(1.5)
            # To a pile: walking left past the edge the player comes back
            # inside the right-hand pile.
            x, speed = 400.0, 0.0
            for walk in range(4):
                seconds = 0.9 if walk == 0 else max(0.05, (x + 8) / speed)
                b.key('Left', seconds)
                time.sleep(0.3)
                seen = self.player_x()
                if walk == 0:
                    if seen < 0:
                        break
                    speed = max(100.0, (x - seen) / seconds)
                x = seen
                if x < 0:
                    break
            # Throw right and left in turn for a while, then stand still:
            # a player who keeps knocking the bears off can last for
            # minutes, one who waits is hugged by the next bear up.
            start = time.time()
            deadline = start + GAME_SECONDS
            n = 0
            while self.save_text() == before and time.time() < deadline:
                if time.time() - start > THROW_SECONDS:
                    time.sleep(1)
                    continue
                way = 'Right' if n % 2 == 0 else 'Left'
                b.key_down('Space')
                time.sleep(0.1)
                b.key_down(way)
                time.sleep(0.15)
                b.key_up(way)
                time.sleep(0.3)
                b.key_up('Space')
                time.sleep(0.2)
                n += 1
            after = self.save_text()
            if after == before:
                self.check('a bear hugs within %d s' % GAME_SECONDS, False, 'save unchanged')
                return None
            fields = after.split('|')
            score = int(fields[247]) if len(fields) > 247 and fields[247].isdigit() else 0
            print('game %d over, score %d' % (game + 1, score), flush=True)
            if score > 0:
                break
            time.sleep(3.5)  # the banner, back to the list on "Easy"
            self.shot('list-%d' % (game + 1))
        self.check('a bear hugs, the game is saved', True)
        self.check('a game scores', score > 0, 'no hit in %d games' % GAMES)
        return score

    def persists(self, score):
        b = self.browser
        stored = b.wait_for("Module.hwSavesStored > 0", 10)
        text = self.save_text()
        self.check('the save is copied to the browser storage', stored and text)
        service_best = self.wait_store(
            "SELECT score FROM best WHERE game = 504 AND type = 1", 10)
        self.check('the score reaches the service', service_best == score,
                   'service has %r, the game %r' % (service_best, score))
        time.sleep(2.5)  # the banner, then the difficulty list
        b.reload()
        if not self.check('the page loads again', self.load()):
            return
        self.check('the save persists across a reload', self.save_text() == text)
        time.sleep(3)
        b.key('Enter')   # "Start Game": the difficulty list on "Normal", and its boards
        time.sleep(1.5)
        normal = self.shot('online-panel-normal')
        # The online panel's card, left of the list: virtual (30, 390) .. (230, 570).
        cream = self.fraction(normal, (30, 390, 230, 570), lambda r, g, b: r > 225 and g > 205 and b > 175)
        self.check('the online panel comes back from the service', cream > 0.5,
                   '%.2f of the card is cream' % cream)
        b.key('Up')      # "Easy": its online board has the player's score in its first row
        time.sleep(0.8)
        easy = self.shot('online-panel-easy')
        changed = sum(1 for y in range(int(395 * 0.8), int(440 * 0.8))
                      for x in range(int(130 * 0.8), int(260 * 0.8))
                      if easy[2][y][x] != normal[2][y][x])
        self.check("the online board's first row shows the score", changed > 100,
                   '%d pixels of the row differ from the empty board' % changed)

    def run(self):
        if not self.check('the score service serves the page', self.port is not None):
            return
        self.browser = devtools.Browser()
        try:
            if self.menu() and self.enter_name():
                score = self.play()
                if score:
                    self.persists(score)
            errors = [m for m in self.browser.console if m.startswith('exception')
                      or 'Aborted' in m or 'Runtime Error' in m]
            self.check('no error on the console', not errors, '; '.join(errors)[:500])
        finally:
            with open(os.path.join(self.out_dir, 'web-console.log'), 'w') as f:
                f.write('\n'.join(self.browser.console) + '\n')
            self.browser.close()

    def close(self):
        if self.service.poll() is None:
            self.service.send_signal(signal.SIGTERM)
            try:
                status = self.service.wait(15)
            except subprocess.TimeoutExpired:
                self.service.kill()
                status = self.service.wait()
            self.check('the service stops cleanly', status == 0, 'status %d' % status)


def main():
    build, scores_exe, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    session = Session(os.path.join(build, 'page'), scores_exe, out_dir)
    try:
        session.run()
    finally:
        session.close()
    print('web session: %d passed, %d failed' % (session.passed, session.failed))
    return 1 if session.failed else 0


if __name__ == '__main__':
    sys.exit(main())
