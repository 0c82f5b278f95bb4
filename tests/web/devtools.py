"""Headless Chromium driven over the DevTools protocol, for the web page's
browser session (session.py). One browser per Browser object, with a
profile folder of its own (kept across reloads, so the page's storage is
too), stopped by close(). Every wait is bounded."""

import base64
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket

# Chromium's key codes (DOM keyCode) and key names for the keys the tests press.
KEYS = {
    'Enter': (13, 'Enter', '\r'),
    'Escape': (27, 'Escape', ''),
    'Space': (32, ' ', ' '),
    'Left': (37, 'ArrowLeft', ''),
    'Up': (38, 'ArrowUp', ''),
    'Right': (39, 'ArrowRight', ''),
    'Down': (40, 'ArrowDown', ''),
    'Backspace': (8, 'Backspace', ''),
}


def key_codes(name):
    """(keyCode, key, text) of a key in KEYS or a letter or digit."""
    if name in KEYS:
        return KEYS[name]
    return ord(name.upper()), name, name


class Browser:
    def __init__(self, chromium='chromium'):
        self.profile = tempfile.mkdtemp(prefix='hw-chromium-')
        self.console = []
        self.proc = subprocess.Popen(
            [chromium, '--headless=new', '--no-sandbox', '--disable-gpu',
             '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
             '--autoplay-policy=no-user-gesture-required', '--no-first-run',
             '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
             '--window-size=800,600', '--remote-debugging-port=0',
             '--user-data-dir=' + self.profile, 'about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        port = None
        deadline = time.time() + 30
        while port is None and time.time() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                break
            m = re.search(r'DevTools listening on ws://127\.0\.0\.1:(\d+)/', line)
            if m:
                port = int(m.group(1))
        if port is None:
            self.close()
            raise RuntimeError('Chromium did not start')
        targets = json.load(urllib.request.urlopen('http://127.0.0.1:%d/json' % port, timeout=10))
        page = next(t for t in targets if t['type'] == 'page')
        self.ws = websocket.create_connection(page['webSocketDebuggerUrl'], timeout=30,
                                              suppress_origin=True)
        self.next_id = 0
        for domain in ('Runtime', 'Log', 'Page'):
            self.call(domain + '.enable')
        # The whole 640 x 480 canvas in view, one pixel per CSS pixel.
        self.call('Emulation.setDeviceMetricsOverride', width=800, height=600,
                  deviceScaleFactor=1, mobile=False)
        # A headless page has no window to be focused: keep it focused, as
        # a player's tab is while they play.
        self.call('Emulation.setFocusEmulationEnabled', enabled=True)

    def close(self):
        if getattr(self, 'ws', None):
            self.ws.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        """Sends one command and returns its result, keeping the console
        messages that arrive meanwhile."""
        self.next_id += 1
        self.ws.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get('id') == self.next_id:
                if 'error' in msg:
                    raise RuntimeError('%s: %s' % (method, msg['error']))
                return msg.get('result', {})
            self._event(msg)

    def _event(self, msg):
        method = msg.get('method')
        if method == 'Runtime.consoleAPICalled':
            args = msg['params']['args']
            self.console.append(' '.join(str(a.get('value', a.get('description', ''))) for a in args))
        elif method == 'Runtime.exceptionThrown':
            self.console.append('exception: ' + json.dumps(msg['params']['exceptionDetails'])[:400])
        elif method == 'Log.entryAdded':
            self.console.append('log: ' + msg['params']['entry'].get('text', ''))

    def eval(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True)
        if 'exceptionDetails' in result:
            return None
        return result['result'].get('value')

    def wait_for(self, expression, seconds, every=0.1):
        """Polls a JavaScript expression until it is truthy; its value, or
        None after `seconds`."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.eval(expression)
            if value:
                return value
            time.sleep(every)
        return None

    def navigate(self, url):
        self.call('Page.navigate', url=url)

    def reload(self):
        self.call('Page.reload', ignoreCache=True)

    def key_down(self, name):
        code, key, text = key_codes(name)
        down = {'type': 'keyDown', 'key': key, 'windowsVirtualKeyCode': code,
                'nativeVirtualKeyCode': code}
        if text:
            down['text'] = text
        self.call('Input.dispatchKeyEvent', **down)

    def key_up(self, name):
        code, key, _ = key_codes(name)
        self.call('Input.dispatchKeyEvent', type='keyUp', key=key, windowsVirtualKeyCode=code,
                  nativeVirtualKeyCode=code)

    def key(self, name, hold=0.1):
        """Presses and releases a key, held for `hold` seconds (the game
        must see it down for at least one update)."""
        self.key_down(name)
        time.sleep(hold)
        self.key_up(name)
        time.sleep(0.1)

    def screenshot(self, path):
        data = base64.b64decode(self.call('Page.captureScreenshot', format='png')['data'])
        with open(path, 'wb') as f:
            f.write(data)
        return path


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG (what Chromium writes), as
    (width, height, rows of (r, g, b) tuples)."""
    import struct
    import zlib
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            if depth != 8 or colour not in (2, 6) or body[12] != 0:
                raise ValueError('unsupported PNG')
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows
