#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Drives a real compositor for the tests over its own D-Bus interfaces: screenshots with or
without the pointer, and, for GNOME Shell, the pointer itself and a named cursor on demand.
Usage: session_driver.py gnome|kwin. Reads one command a line from standard input and
answers one line on standard output, "ok ..." or "error ...":
  shot PATH 1|0     a PNG of the whole screen, with the pointer or without it
  to X Y            (gnome) moves the pointer there; answers "ok X Y" with where it is
  cursor NAME       (gnome) mutter's own cursor of that Meta.Cursor name (DEFAULT, ...)
  script PATH       (kwin) loads a KWin script, runs it and unloads it
Prints "ready" first, once the compositor answers. Uses python3-gi (Gio) alone."""
import os
import struct
import sys
import threading
import time
import zlib

from gi.repository import Gio, GLib

BUS = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(dest, path, iface, method, args=None, timeout_ms=20000):
    reply = BUS.call_sync(dest, path, iface, method, args, None, Gio.DBusCallFlags.NONE,
                          timeout_ms, None)
    return reply.unpack() if reply is not None else ()


def wait_for_name(name, limit_s=120):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        (owned,) = call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                        'NameHasOwner', GLib.Variant('(s)', (name,)))
        if owned:
            return
        time.sleep(0.1)
    raise RuntimeError(name + ' did not appear on the bus')


def write_png(path, width, height, stride, bgra):
    """The screen as an RGB PNG, from little-endian BGRA rows."""
    rows = bytearray()
    for y in range(height):
        row = bgra[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3] = row[2::4]
        rgb[1::3] = row[1::4]
        rgb[2::3] = row[0::4]
        rows += b'\0' + rgb

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    with open(path + '.new', 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(bytes(rows), 1)))
        out.write(chunk(b'IEND', b''))
    os.replace(path + '.new', path)


class Gnome:
    SHELL = ('org.gnome.Shell', '/org/gnome/Shell', 'org.gnome.Shell')
    RD = 'org.gnome.Mutter.RemoteDesktop'

    def __init__(self):
        wait_for_name('org.gnome.Shell')
        wait_for_name(self.RD)
        wait_for_name('org.gnome.Shell.Screenshot')
        # The shell starts in the overview, and may enter it again once its start-up ends.
        deadline = time.monotonic() + 60
        while self.starting_eval('Main.layoutManager._startingUp', deadline) == 'true' and \
                time.monotonic() < deadline:
            time.sleep(0.1)
        settled = 0
        while settled < 5 and time.monotonic() < deadline:
            hidden = self.starting_eval('Main.overview.hide(); Main.overview.visible',
                                        deadline) == 'false'
            settled = settled + 1 if hidden else 0
            time.sleep(0.1)
        (self.session,) = call(self.RD, '/org/gnome/Mutter/RemoteDesktop', self.RD,
                               'CreateSession')
        call(self.RD, self.session, self.RD + '.Session', 'Start')

    def starting_eval(self, script, deadline):
        """Eval while the shell starts: on a busy machine its start-up can keep it from
        answering for a while, so a call that times out is asked again until the deadline."""
        while True:
            try:
                ok, out = call(*self.SHELL, 'Eval', GLib.Variant('(s)', (script,)),
                               timeout_ms=5000)
            except GLib.Error as error:
                if not error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT) or \
                        time.monotonic() >= deadline:
                    raise
                continue
            if not ok:
                raise RuntimeError('Eval failed: ' + out)
            return out

    def eval(self, script):
        ok, out = call(*self.SHELL, 'Eval', GLib.Variant('(s)', (script,)))
        if not ok:
            raise RuntimeError('Eval failed: ' + out)
        return out

    def relative(self, dx, dy):
        call(self.RD, self.session, self.RD + '.Session', 'NotifyPointerMotionRelative',
             GLib.Variant('(dd)', (dx, dy)))

    def pointer(self):
        x, y = self.eval('global.get_pointer().slice(0, 2).join(" ")').strip('"').split()
        return int(x), int(y)

    def to(self, x, y):
        # From the top-left corner, one axis at a time: a diagonal step from the corner can
        # lose its x part.
        for _ in range(20):
            self.relative(-10000, -10000)
            self.relative(x, 0)
            self.relative(0, y)
            if self.pointer() == (x, y):
                break
            time.sleep(0.05)
        return 'ok %d %d' % self.pointer()

    def shot(self, path, with_pointer):
        ok, _ = call('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
                     'org.gnome.Shell.Screenshot', 'Screenshot',
                     GLib.Variant('(bbs)', (with_pointer, False, path)))
        return 'ok' if ok else 'error the shell took no screenshot'

    def cursor(self, name):
        self.eval('global.display.set_cursor(imports.gi.Meta.Cursor.%s)' % name)
        return 'ok'

    def command(self, words):
        if words[0] == 'to':
            return self.to(int(words[1]), int(words[2]))
        if words[0] == 'shot':
            return self.shot(words[1], words[2] == '1')
        if words[0] == 'cursor':
            return self.cursor(words[1])
        return 'error unknown command'


class Kwin:
    def __init__(self):
        wait_for_name('org.kde.KWin')
        self.scripts = 0

    def shot(self, path, with_pointer):
        read_end, write_end = os.pipe()
        fds = Gio.UnixFDList.new()
        index = fds.append(write_end)
        os.close(write_end)
        chunks = []

        def reader():
            with os.fdopen(read_end, 'rb') as source:
                while True:
                    data = source.read(1 << 20)
                    if not data:
                        break
                    chunks.append(data)

        thread = threading.Thread(target=reader)
        thread.start()
        options = {'include-cursor': GLib.Variant('b', with_pointer),
                   'native-resolution': GLib.Variant('b', True)}
        try:
            reply, _ = BUS.call_with_unix_fd_list_sync(
                'org.kde.KWin', '/org/kde/KWin/ScreenShot2', 'org.kde.KWin.ScreenShot2',
                'CaptureActiveScreen', GLib.Variant('(a{sv}h)', (options, index)), None,
                Gio.DBusCallFlags.NONE, 20000, fds, None)
        finally:
            # Our copy of the write end goes, so that the reader sees the end.
            fds = None
        thread.join(20)
        (info,) = reply.unpack()
        width, height, stride = int(info['width']), int(info['height']), int(info['stride'])
        write_png(path, width, height, stride, b''.join(chunks))
        return 'ok'

    def script(self, path):
        self.scripts += 1
        name = 'tavirune-test-%d' % self.scripts
        (number,) = call('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting', 'loadScript',
                         GLib.Variant('(ss)', (path, name)))
        if number < 0:
            return 'error KWin did not load ' + path
        call('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting', 'start')
        call('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting', 'unloadScript',
             GLib.Variant('(s)', (name,)))
        return 'ok'

    def command(self, words):
        if words[0] == 'shot':
            return self.shot(words[1], words[2] == '1')
        if words[0] == 'script':
            return self.script(words[1])
        return 'error unknown command'


def main():
    driver = Gnome() if sys.argv[1] == 'gnome' else Kwin()
    print('ready', flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            reply = driver.command(words)
        except Exception as error:  # the test reads the reason
            reply = 'error ' + str(error).replace('\n', ' ')
        print(reply, flush=True)


if __name__ == '__main__':
    main()
