#!/usr/bin/env python3
"""Drives the pointer and the keyboard of an X display the way a user's devices do (XTest), so the pages
of the desktop backend get real input events. Commands, one per argument:
  click:X,Y        move to root coordinates X,Y and click the first button
  move:X,Y         move only
  type:TEXT        type printable ASCII TEXT (shift where the keymap needs it)
  key:NAME         press and release one key by keysym name (Return, Tab, Down, ...); ctrl+NAME holds Control
  sleep:MS         wait
Plain Xlib and libXtst through ctypes; the display is $DISPLAY."""
import ctypes
import ctypes.util
import sys
import time

# Keysym names of the punctuation an e-mail address or an id may hold.
NAMES = {
    "@": "at", ".": "period", "-": "minus", "_": "underscore", " ": "space", "+": "plus",
    "#": "numbersign", ":": "colon", "/": "slash",
}


def load():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
    x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return x11, xtst


class Input:
    def __init__(self):
        self.x11, self.xtst = load()
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("xinput: cannot open the display")
        self.shift = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(b"Shift_L"))
        self.control = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(b"Control_L"))

    def sync(self):
        self.x11.XSync(self.display, 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.sync()
        time.sleep(0.05)

    def click(self, x, y):
        self.move(x, y)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.sync()
        time.sleep(0.05)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.sync()

    def key(self, name):
        if name.startswith("ctrl+"):
            self.xtst.XTestFakeKeyEvent(self.display, self.control, 1, 0)
            try:
                self.key(name[len("ctrl+"):])
            finally:
                self.xtst.XTestFakeKeyEvent(self.display, self.control, 0, 0)
                self.sync()
            return
        keysym = self.x11.XStringToKeysym(name.encode())
        if not keysym:
            raise SystemExit(f"xinput: no keysym {name!r}")
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        if not code:
            raise SystemExit(f"xinput: no key for {name!r} in the keymap")
        # The keysym on the key's shifted level needs Shift held.
        shifted = self.x11.XkbKeycodeToKeysym(self.display, code, 0, 0) != keysym
        if shifted:
            self.xtst.XTestFakeKeyEvent(self.display, self.shift, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        if shifted:
            self.xtst.XTestFakeKeyEvent(self.display, self.shift, 0, 0)
        self.sync()
        time.sleep(0.02)

    def type(self, text):
        for ch in text:
            self.key(NAMES.get(ch, ch))


def main(commands):
    device = Input()
    for command in commands:
        verb, _, arg = command.partition(":")
        if verb in ("click", "move"):
            x, y = (int(v) for v in arg.split(","))
            getattr(device, verb)(x, y)
        elif verb == "type":
            device.type(arg)
        elif verb == "key":
            device.key(arg)
        elif verb == "sleep":
            time.sleep(int(arg) / 1000)
        else:
            raise SystemExit(f"xinput: unknown command {command!r}")
    device.x11.XCloseDisplay(device.display)


if __name__ == "__main__":
    main(sys.argv[1:])
