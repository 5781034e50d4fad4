#!/usr/bin/env python3
"""The plug-in in a real host: jalv.gtk3 opens the editor under an X server and a JACK server of
this test's own, the JACK transport runs the sequence for a while, the editor's corner and the
host's window resize it both ways, the window is closed as a user closes it, and jalv has to
exit cleanly. With --prov tangentbord the transport and the sizes give way to the keyboard:
jalv's own shortcut still works after clicks in the panel, and a text field of the editor takes
the keys typed into it and hands the keyboard back.

Everything the test starts gets SIGTERM when the test dies, however it dies (PR_SET_PDEATHSIG),
so that a timeout of CTest leaves no X or JACK server behind.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)

# Design size of the front panel; the window shows it scaled to the window's width.
PANEL_W = 1290

GROUND = (0x20, 0x1F, 0x1B)
SODIUM = (0xEF, 0xBA, 0x68)
LED_A_OFF = (0x3A, 0x2A, 0x1C)
LED_B_OFF = (0x1C, 0x32, 0x36)
TITLE_PLATE = (0xCC, 0xA9, 0x6D)


class Fel(Exception):
    pass


def _dodsignal():
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Processer:
    def __init__(self):
        self.lista = []
        self.klienter = []

    def starta(self, namn, argv, env, logg, **kw):
        ut = open(logg, "wb")
        p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=ut, stderr=subprocess.STDOUT,
                             preexec_fn=_dodsignal, **kw)
        ut.close()
        self.lista.append((namn, p))
        return p

    def stang(self):
        for k in self.klienter:
            k.stang()
        # Last started first: jalv before the JACK server, the JACK server before the display.
        for _, p in reversed(self.lista):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def verktyg(namn):
    vag = shutil.which(namn)
    if vag is None:
        raise Fel(f"{namn} not found (scripts/deps.sh installs it)")
    return vag


def las_xwd(data):
    """Pixels of an xwd dump in ZPixmap format: a function (x, y) -> (r, g, b) and the size."""
    f = struct.unpack(">25I", data[:100])
    hsize, version, fmt, _, w, h = f[0:6]
    byte_order, bpp, bpl, ncolors = f[7], f[11], f[12], f[19]
    if version != 7 or fmt != 2 or bpp not in (24, 32):
        raise Fel(f"unexpected xwd dump (version {version}, format {fmt}, {bpp} bits per pixel)")
    bild = data[hsize + ncolors * 12:]
    n = bpp // 8
    ordning = "little" if byte_order == 0 else "big"
    masker = f[14:17]

    def px(x, y):
        v = int.from_bytes(bild[y * bpl + n * x:y * bpl + n * x + n], ordning)
        return tuple((v & m) >> (m & -m).bit_length() - 1 for m in masker)

    return px, w, h


class Display:
    def __init__(self, namn, env):
        self.namn = namn
        self.env = env

    def kor(self, *argv):
        r = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        if r.returncode != 0:
            raise Fel(f"{argv[0]} failed: {r.stderr.decode(errors='replace')}")
        return r.stdout

    def trad(self):
        """The window tree: a list of (depth, id, name, class, width, height)."""
        ut = []
        rad = re.compile(r'^( *)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((?:"([^"]*)" "[^"]*")?\)\s+(\d+)x(\d+)[+-]')
        for r in self.kor("xwininfo", "-root", "-tree").decode("utf-8", "replace").splitlines():
            m = rad.match(r)
            if m:
                ut.append((len(m.group(1)), int(m.group(2), 16), m.group(3), m.group(4), int(m.group(5)),
                           int(m.group(6))))
        return ut

    def synlig(self, w):
        return b"Map State: IsViewable" in self.kor("xwininfo", "-id", hex(w))

    def bild(self, w):
        return las_xwd(self.kor("xwd", "-silent", "-id", hex(w)))

    @staticmethod
    def _x11():
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        return x11

    def fokus(self):
        """The window holding the X input focus: its id, or 0 for None and 1 for PointerRoot."""
        x11 = self._x11()
        d = x11.XOpenDisplay(self.namn.encode())
        if not d:
            raise Fel(f"cannot open display {self.namn}")
        w, r = ctypes.c_ulong(), ctypes.c_int()
        x11.XGetInputFocus(d, ctypes.byref(w), ctypes.byref(r))
        x11.XCloseDisplay(d)
        return w.value

    def inuti(self, w, f):
        """Whether window f is w or one of its descendants."""
        trad = self.trad()
        for i, (djup, v, *_) in enumerate(trad):
            if v == w:
                for j in range(i, len(trad)):
                    if j > i and trad[j][0] <= djup:
                        break
                    if trad[j][1] == f:
                        return True
        return False

    def stang_fonster(self, w):
        """What a window manager sends when the user closes the window: WM_DELETE_WINDOW."""
        x11 = self._x11()

        class KlientMeddelande(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Handelse(ctypes.Union):
            _fields_ = [("xclient", KlientMeddelande), ("pad", ctypes.c_long * 24)]

        d = x11.XOpenDisplay(self.namn.encode())
        if not d:
            raise Fel(f"cannot open display {self.namn}")
        h = Handelse()
        h.xclient.type = 33  # ClientMessage
        h.xclient.window = w
        h.xclient.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
        h.xclient.format = 32
        h.xclient.data[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        h.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(d, w, 0, 0, ctypes.byref(h))
        x11.XFlush(d)
        x11.XCloseDisplay(d)


class JackKlient:
    """A client of the test's own on its JACK server, to wait for the server and to run the
    transport. JACK names a client's sockets by the client's name alone, whatever the server,
    so every client of this test has a name no other process on the machine uses."""

    def __init__(self, bibliotek, namn, server, tidsgrans):
        self.jack = ctypes.CDLL(bibliotek)
        self.jack.jack_client_open.restype = ctypes.c_void_p
        self.jack.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                               ctypes.c_char_p]
        for f in ("jack_client_close", "jack_transport_start", "jack_transport_stop"):
            getattr(self.jack, f).argtypes = [ctypes.c_void_p]
        # Quiet while the server is not up yet; the server's own log tells what went wrong.
        self.tyst = ctypes.CFUNCTYPE(None, ctypes.c_char_p)(lambda _: None)
        self.jack.jack_set_error_function(self.tyst)
        self.jack.jack_set_info_function(self.tyst)
        status = ctypes.c_int()
        slut = time.monotonic() + tidsgrans
        # JackNoStartServer | JackUseExactName | JackServerName
        while True:
            self.c = self.jack.jack_client_open(namn.encode(), 0x01 | 0x02 | 0x04, ctypes.byref(status),
                                                server.encode())
            if self.c or time.monotonic() > slut:
                break
            time.sleep(0.1)
        if not self.c:
            raise Fel(f"the JACK server did not start (status 0x{status.value:x})")

    def spela(self):
        self.jack.jack_transport_start(self.c)

    def stoppa(self):
        self.jack.jack_transport_stop(self.c)

    def stang(self):
        if self.c:
            self.jack.jack_client_close(self.c)
            self.c = None


def hitta_fonster(trad, titel):
    """jalv's top-level window of the plug-in and the largest window without children inside it,
    which is the one the plug-in's UI made."""
    for i, (djup, w, namn, klass, b, h) in enumerate(trad):
        if klass == "jalv.gtk3" and namn == titel:
            lov = []
            for j in range(i + 1, len(trad)):
                if trad[j][0] <= djup:
                    break
                if j + 1 == len(trad) or trad[j + 1][0] <= trad[j][0]:
                    lov.append(trad[j])
            if lov:
                return (w, b, h), max(lov, key=lambda t: t[4] * t[5])
    return None, None


def nara(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def panelens_fel(px, skala):
    """What in a picture of the window is not TVINNE's front panel; empty when it is."""
    def p(x, y):
        return px(int(x * skala), int(y * skala))

    fel = []
    # The ground in the gap between the clock plate and the sequencer plate.
    for y in (100, 300, 560):
        if p(255, y) != GROUND:
            fel.append(f"ground at (255, {y}) is {p(255, y)}")
    # The title plate's brushed metal, left of the title.
    for x, y in ((40, 14), (50, 20), (60, 38)):
        if not nara(p(x, y), TITLE_PLATE, 40):
            fel.append(f"title plate at ({x}, {y}) is {p(x, y)}")
    # The row B step LEDs, unlit while row B follows row A.
    for n in (0, 5, 11):
        if p(379 + 78 * n + 3.5, 168.5) != LED_B_OFF:
            fel.append(f"row B LED {n + 1} is {p(379 + 78 * n + 3.5, 168.5)}")
    return fel


def lysande_steg(px, skala):
    """The row A step LEDs that are lit, by step index, and those in neither LED colour."""
    lysande, okanda = [], []
    for n in range(12):
        c = px(int((379 + 78 * n + 3.5) * skala), int(71.5 * skala))
        if c == SODIUM:
            lysande.append(n)
        elif c != LED_A_OFF:
            okanda.append((n, c))
    return lysande, okanda


def geometri(x, w):
    """(x, y, width, height) of a window, x and y on the screen."""
    t = x.kor("xwininfo", "-id", hex(w)).decode()
    v = [int(re.search(r"%s:\s+(-?\d+)" % k, t).group(1))
         for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(v)


def dra(x, fran, till, steg=12):
    """A drag with the left button as a hand makes it: pressed, moved in steps, released."""
    x.kor("xdotool", "mousemove", "--sync", str(fran[0]), str(fran[1]))
    x.kor("xdotool", "mousedown", "1")
    for i in range(1, steg + 1):
        time.sleep(0.03)
        x.kor("xdotool", "mousemove", str(fran[0] + (till[0] - fran[0]) * i // steg),
              str(fran[1] + (till[1] - fran[1]) * i // steg))
    time.sleep(0.1)
    x.kor("xdotool", "mouseup", "1")


def vanta_pa(t, villkor, tidsgrans=5):
    """villkor() until it returns None (done) or the time runs out; the last complaint otherwise."""
    slut = time.monotonic() + tidsgrans
    while True:
        fel = villkor()
        if fel is None:
            return
        if time.monotonic() > slut:
            raise Fel(f"{t}: {fel}")
        time.sleep(0.1)


def panel_overst(x, ui, b):
    """None when the UI window shows the panel b wide from its top-left corner: the title plate
    and the ground between the plates where they belong."""
    px, _, _ = x.bild(ui)
    s = b / PANEL_W
    fel = []
    for (dx, dy), farg, tol in (((40, 14), TITLE_PLATE, 40), ((60, 38), TITLE_PLATE, 40), ((255, 100), GROUND, 12),
                                ((255, 560), GROUND, 12)):
        c = px(int(dx * s), int(dy * s))
        if not nara(c, farg, tol):
            fel.append(f"({dx}, {dy}) of the panel is {c}")
    return "; ".join(fel) if fel else None


def transporten(x, styr, jalv, ui, skala):
    """The transport rolls: the step LEDs of row A follow the sequence."""
    styr.spela()
    steg = []
    slut = time.monotonic() + 2.5
    while time.monotonic() < slut:
        px, _, _ = x.bild(ui)
        lysande, okanda = lysande_steg(px, skala)
        if okanda:
            raise Fel(f"row A LEDs in neither colour: {okanda}")
        if len(lysande) > 1:
            raise Fel(f"more than one row A LED lit: {lysande}")
        if lysande and (not steg or steg[-1] != lysande[0]):
            steg.append(lysande[0])
        time.sleep(0.05)
    styr.stoppa()
    print(f"row A LED while the transport rolled: {steg}")
    if len(set(steg)) < 3:
        raise Fel(f"the sequence did not run with the transport (lit steps seen: {steg})")
    # Forward only, a few steps at most between two pictures.
    if any(not 1 <= (e - f) % 12 <= 5 for f, e in zip(steg, steg[1:])):
        raise Fel(f"the lit step did not move forward (lit steps seen: {steg})")
    if jalv.poll() is not None:
        raise Fel(f"jalv.gtk3 exited ({jalv.returncode}) while the transport rolled")


def storlekar(x, a, topp, bredd, hojd, sparmapp):
    """The editor's corner dragged outward and back, then the host's window sized from outside:
    the host's window follows the corner both ways, and the panel, scaled to the UI window's
    width, always starts at its top-left corner."""
    def ui_fonster():
        _, ui = hitta_fonster(x.trad(), a.title)
        if ui is None:
            raise Fel("the UI's window is gone")
        return ui[1]

    def panel_i(ui, b):
        """None when the UI window is b wide and shows the panel from its top-left corner."""
        g = geometri(x, ui)
        if g[2] != b:
            return f"the UI's window is {g[2]}x{g[3]}, expected {b} wide"
        return panel_overst(x, ui, b)

    start = geometri(x, topp[0])
    ui = ui_fonster()
    g = geometri(x, ui)
    kant = (start[2] - g[2], start[3] - g[3])
    for dx, dy, b in ((200, 120, bredd + 200), (-200, -120, bredd)):
        g = geometri(x, ui)
        horn = (g[0] + g[2] - 6, g[1] + g[3] - 6)
        dra(x, horn, (horn[0] + dx, horn[1] + dy))

        def foljer():
            t = geometri(x, topp[0])
            u = geometri(x, ui_fonster())
            if abs(u[2] - b) > 4 or abs(u[3] - round(b * 780 / PANEL_W)) > 4:
                return f"the UI's window is {u[2]}x{u[3]}, about {b} wide expected"
            if (t[2] - u[2], t[3] - u[3]) != kant:
                return f"jalv's window {t[2]}x{t[3]} does not fit the UI's {u[2]}x{u[3]}"
            return None
        # The host runs the UI from its idle calls: on a loaded machine a drag takes a while.
        vanta_pa(f"after a corner drag by {dx}, {dy}", foljer, 15)
        u = geometri(x, ui_fonster())
        vanta_pa(f"after a corner drag by {dx}, {dy}", lambda: panel_i(ui_fonster(), u[2]), 15)
        print(f"corner dragged by {dx}, {dy}: UI {u[2]}x{u[3]}, jalv {geometri(x, topp[0])[2:]}")
    if abs(u[2] - bredd) > 4 or abs(u[3] - hojd) > 4:
        raise Fel(f"the corner dragged out and back leaves the UI at {u[2]}x{u[3]}, not about {bredd}x{hojd}")
    sparad = sparad_skala(x, topp, sparmapp + "1")
    print(f"saved scale after the corner drags: {sparad}")
    if sparad is None or abs(sparad - u[2] / PANEL_W) > 1e-6:
        raise Fel(f"the saved scale {sparad} is not the UI's width {u[2]} / {PANEL_W}")

    # Sized by the host (as a window manager does): down, then beyond the largest panel.
    for b, h, panel in ((700, 700, 700), (2100, 1300, 1935)):
        x.kor("xdotool", "windowsize", str(topp[0]), str(b), str(h))
        vanta_pa(f"jalv's window at {b}x{h}", lambda: geometri(x, ui_fonster())[2] != b and
                 f"the UI's window is {geometri(x, ui_fonster())[2:]}, not {b} wide" or
                 panel_overst(x, ui_fonster(), panel))
        print(f"jalv's window at {b}x{h}: the panel at the top-left of the UI's {geometri(x, ui_fonster())[2:]}")
    sparad = sparad_skala(x, topp, sparmapp + "2")
    print(f"saved scale after the host's sizes: {sparad}")
    if sparad != 1.5:
        raise Fel(f"the saved scale {sparad} is not 1.5 after the host's window went beyond the largest panel")


def sparadialoger(x):
    # xdotool search fails while no window has the name.
    return subprocess.run(["xdotool", "search", "--name", "^Save State$"], env=x.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.split()


def ctrl_s(x, ui, efter):
    """ctrl+s with the pointer over jalv's menu bar opens jalv's own "Save State" dialog, which is
    then closed again: the host has the keyboard."""
    # Right of its menus, half a bar above the UI's window.
    g = geometri(x, ui)
    x.kor("xdotool", "mousemove", "--sync", str(g[0] + 300), str(g[1] - 12))
    time.sleep(0.2)
    x.kor("xdotool", "key", "ctrl+s")
    dialog = []

    def visad():
        dialog[:] = sparadialoger(x)
        if dialog:
            return None
        f = x.fokus()
        return (f"no Save State dialog; the X input focus is on 0x{f:x}"
                + (", in the editor's window" if x.inuti(ui, f) else ""))
    vanta_pa(f"ctrl+s {efter}", visad)
    for d in dialog:
        x.stang_fonster(int(d))
    vanta_pa(f"the Save State dialog of ctrl+s {efter} closed", lambda: "still shown" if sparadialoger(x) else None)
    print(f"ctrl+s {efter}: jalv's Save State dialog")


def tangentbord(x, ui, bankmapp):
    """The host keeps the keyboard whatever is clicked in the panel, a popup of the panel's
    included; a text field takes it while it is typed in, and a click elsewhere in the panel gives
    it back."""
    def klick(px, py):
        g = geometri(x, ui)
        s = g[2] / PANEL_W
        x.kor("xdotool", "mousemove", "--sync", str(g[0] + round(px * s)), str(g[1] + round(py * s)), "click", "1")
        time.sleep(0.3)

    def kvar(fore, vad):
        f = x.fokus()
        if f != fore:
            raise Fel(f"{vad} moved the X input focus from 0x{fore:x} to 0x{f:x}"
                      + (", into the editor's window" if x.inuti(ui, f) else ""))

    ctrl_s(x, ui, "with nothing in the panel clicked")
    # Step switch 1 and START / STOP, at their centres on the panel.
    for namn, var in (("step switch 1", (361, 72)), ("START / STOP", (74, 262))):
        fore = x.fokus()
        klick(*var)
        kvar(fore, f"a click on {namn}")
        ctrl_s(x, ui, f"after a click on {namn}")

    # The clock source box (C OUT) and the third item of its popup (B OUT).
    fore, bild_fore = x.fokus(), x.bild(ui)[0]
    fonster_fore = {w for _, w, *_ in x.trad()}
    klick(79, 704)
    meny = []

    def oppen():
        meny[:] = [t[1] for t in x.trad() if t[1] not in fonster_fore and t[4] > 40 and t[5] > 40 and x.synlig(t[1])]
        return None if meny else "no popup shown"
    vanta_pa("the clock source box's popup", oppen)
    g = geometri(x, meny[0])
    x.kor("xdotool", "mousemove", "--sync", str(g[0] + g[2] // 2), str(g[1] + g[3] * 5 // 8), "click", "1")
    vanta_pa("the popup closed", lambda: "still shown" if any(w == meny[0] for _, w, *_ in x.trad()) else None)
    time.sleep(0.3)
    s = geometri(x, ui)[2] / PANEL_W
    px = x.bild(ui)[0]
    if all(px(int(bx * s), int(by * s)) == bild_fore(int(bx * s), int(by * s))
           for bx in range(30, 110) for by in range(698, 712)):
        raise Fel("the clock source box shows what it showed before an item of its popup was chosen")
    kvar(fore, "choosing an item of the clock source box's popup")
    ctrl_s(x, ui, "after choosing an item of the clock source box's popup")

    # The bank page (BANK in the header): a name typed into its name field saves a patch of
    # that name with "Spara ny", and that click hands the keyboard back.
    klick(1090, 25)
    klick(490, 421)
    vanta_pa("the name field clicked", lambda: None if x.inuti(ui, x.fokus()) else
             f"the X input focus is on 0x{x.fokus():x}, not in the editor's window")
    x.kor("xdotool", "type", "--delay", "20", "fokusprov")
    time.sleep(0.3)
    klick(990, 421)
    fil = os.path.join(bankmapp, "fokusprov.tvinne")
    vanta_pa("the patch saved under the typed name", lambda: None if os.path.isfile(fil) else
             f"no {fil}; the bank holds {os.listdir(bankmapp) if os.path.isdir(bankmapp) else 'nothing'}")
    print(f"typed into the name field and saved: {os.path.basename(fil)}")
    if x.inuti(ui, x.fokus()):
        raise Fel(f"the X input focus stays in the editor's window (0x{x.fokus():x}) after a click on Spara ny")
    ctrl_s(x, ui, "after typing in the name field and a click on Spara ny")
    klick(1090, 25)


JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def sparad_skala(x, topp, mapp):
    """The "skala" of the state jalv saves through its own File > Save, as a user saves a
    session: the saved StateString is the framework's base64 of the state chunk."""
    x.kor("xdotool", "mousemove", "--sync", "18", "12", "click", "1")
    time.sleep(0.5)
    x.kor("xdotool", "mousemove", "--sync", "40", "37", "click", "1")
    dialog = []

    def visad():
        dialog[:] = sparadialoger(x)
        return None if dialog else "not shown"
    vanta_pa("jalv's Save State dialog", visad)
    d = dialog[0].decode()
    x.kor("xdotool", "windowfocus", "--sync", d)
    time.sleep(0.3)
    x.kor("xdotool", "type", "--delay", "10", mapp)
    time.sleep(0.3)
    g = geometri(x, int(d))
    x.kor("xdotool", "mousemove", "--sync", str(g[0] + g[2] - 50), str(g[1] + g[3] - 24), "click", "1")
    fil = os.path.join(mapp, "state.ttl")
    vanta_pa("jalv's saved state", lambda: None if os.path.isfile(fil) and b"StateString" in open(fil, "rb").read()
             and b" ." in open(fil, "rb").read()[-200:] else f"no {fil}")
    m = re.search(r':StateString> "(\d+)\.([^"]*)"', open(fil, encoding="utf-8").read())
    if not m:
        raise Fel("jalv's saved state holds no StateString")
    n = 0
    for i, c in enumerate(m.group(2)):
        n |= JUCE_BASE64.index(c) << (6 * i)
    chunk = (n & ((1 << (8 * int(m.group(1)))) - 1)).to_bytes(int(m.group(1)), "little")
    rot = re.search(rb"<TVINNE\b[^>]*>", chunk)
    s = rot and re.search(rb' skala="([^"]*)"', rot.group(0))
    return float(s.group(1)) if s else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lv2-dir", required=True, help="folder holding this build's bundle")
    ap.add_argument("--uri", required=True)
    ap.add_argument("--title", default="TVINNE")
    ap.add_argument("--size", default="1096x663", help="the editor's opening size")
    ap.add_argument("--keep", action="store_true", help="keep the work folder (logs, pictures)")
    ap.add_argument("--prov", choices=("fonster", "tangentbord"), default="fonster",
                    help="fonster: the transport and the sizes; tangentbord: where the keyboard goes")
    a = ap.parse_args()
    bredd, hojd = (int(v) for v in a.size.split("x"))
    skala = bredd / PANEL_W

    bas = os.environ.get("TMPDIR") or "/tmp"
    if not os.path.isdir(bas):
        bas = "/tmp"
    # Stopped from outside (a timeout of CTest, ^C), the servers are still taken down here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(1))
    rot = tempfile.mkdtemp(prefix="tvinne-jalv-", dir=bas)
    procs = Processer()
    start = time.monotonic()
    try:
        return kor(a, rot, procs, bredd, hojd, skala)
    except Fel as e:
        print(f"FAIL: {e}", file=sys.stderr)
        for logg in ("jalv.log", "jackd.log", "xvfb.log"):
            vag = os.path.join(rot, logg)
            if os.path.exists(vag):
                print(f"---- {logg} ----\n" + open(vag, "rb").read().decode("utf-8", "replace")[-6000:],
                      file=sys.stderr)
        return 1
    finally:
        procs.stang()
        print(f"({time.monotonic() - start:.1f} s)")
        if a.keep:
            print(f"work folder kept: {rot}")
        else:
            shutil.rmtree(rot, ignore_errors=True)


def kor(a, rot, procs, bredd, hojd, skala):
    for t in ("Xvfb", "jackd", "jalv.gtk3", "xwininfo", "xwd", "xdotool"):
        verktyg(t)
    if not os.path.isfile(os.path.join(a.lv2_dir, "TVINNE.lv2", "manifest.ttl")):
        raise Fel(f"no bundle in {a.lv2_dir}")

    hem, tmp, kortid = (os.path.join(rot, d) for d in ("home", "tmp", "run"))
    for d in (hem, tmp, kortid):
        os.mkdir(d, 0o700)

    # The caller's locale stays; everything that could reach the user's own setup goes.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("JACK_", "XDG_", "GTK_", "GDK_", "LV2_", "DBUS_", "ASAN_", "TSAN_", "UBSAN_"))
           and k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LD_PRELOAD", "SESSION_MANAGER")}
    jack = f"tvinne-jalv-{os.getpid()}"
    env.update({
        "HOME": hem, "TMPDIR": tmp, "XDG_RUNTIME_DIR": kortid,
        "XDG_CONFIG_HOME": os.path.join(hem, ".config"), "XDG_DATA_HOME": os.path.join(hem, ".local/share"),
        "XDG_CACHE_HOME": os.path.join(hem, ".cache"),
        # Only this build's bundle: no installed copy, no other plug-in.
        "LV2_PATH": a.lv2_dir,
        "JACK_DEFAULT_SERVER": jack, "JACK_NO_START_SERVER": "1", "JACK_NO_AUDIO_RESERVATION": "1",
        "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory",
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(kortid, "no-bus"),
    })
    # JACK's client library beside the server's, before any other on the library path: where
    # PipeWire's libjack stands in for it, jalv would look for PipeWire and not for this server.
    bib = re.search(rb"libjackserver\.so\.0 => (/\S+)", subprocess.run(
        ["ldd", verktyg("jackd")], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
    libjack = "libjack.so.0"
    if bib:
        env["LD_LIBRARY_PATH"] = os.pathsep.join(
            filter(None, [os.path.dirname(bib.group(1).decode()), env.get("LD_LIBRARY_PATH")]))
        libjack = os.path.join(os.path.dirname(bib.group(1).decode()), libjack)
    verktygsenv = dict(env, LC_ALL="C")

    # A display number far above the low ones: a test program run without DISPLAY (the
    # framework then tries ":0.0") must never find this server, which goes when the test ends.
    # The server writes the number to the pipe when it is ready; a number taken meanwhile by
    # another server makes it fail, and the next one is tried.
    nummer = b""
    forsok = 300 + os.getpid() % 400
    for _ in range(40):
        forsok += 1
        if os.path.exists("/tmp/.X%d-lock" % forsok) or os.path.exists("/tmp/.X11-unix/X%d" % forsok):
            continue
        las, skriv = os.pipe()
        namn = "Xvfb-%d" % forsok
        procs.starta(namn, ["Xvfb", ":%d" % forsok, "-displayfd", str(skriv), "-screen", "0", "1600x1000x24",
                            "-nolisten", "tcp", "-noreset"], env, os.path.join(rot, "xvfb.log"), pass_fds=(skriv,))
        os.close(skriv)
        slut = time.monotonic() + 15
        while not nummer.endswith(b"\n"):
            if not select.select([las], [], [], max(slut - time.monotonic(), 0))[0]:
                break
            bit = os.read(las, 16)
            if not bit:
                break
            nummer += bit
        os.close(las)
        if nummer.endswith(b"\n"):
            break
        nummer = b""
    if not nummer.endswith(b"\n"):
        raise Fel("Xvfb did not start")
    display = ":" + nummer.decode().strip()
    env["DISPLAY"] = verktygsenv["DISPLAY"] = display
    x = Display(display, verktygsenv)

    jackd = procs.starta("jackd", ["jackd", "-n", jack, "-r", "-d", "dummy", "-r", "48000", "-p", "256"], env,
                         os.path.join(rot, "jackd.log"))
    styr = JackKlient(libjack, f"tvinne-test-{os.getpid()}", jack, 15)
    procs.klienter.append(styr)
    if jackd.poll() is not None:
        raise Fel("the JACK server did not start")

    jalvlogg = os.path.join(rot, "jalv.log")
    jalv = procs.starta("jalv", ["jalv.gtk3", "--jack-name", f"TVINNE-{os.getpid()}", "-x", a.uri], env, jalvlogg)

    # The editor window, mapped, at its opening size and painted as the front panel.
    slut = time.monotonic() + 20
    senast = "no window yet"
    while True:
        if jalv.poll() is not None:
            raise Fel(f"jalv.gtk3 exited ({jalv.returncode}) before the editor was shown")
        topp, ui = hitta_fonster(x.trad(), a.title)
        if ui is not None and x.synlig(ui[1]):
            if (ui[4], ui[5]) != (bredd, hojd):
                senast = f"the UI's window is {ui[4]}x{ui[5]}, expected {bredd}x{hojd}"
            elif topp[1] < bredd or topp[2] < hojd:
                senast = f"jalv's window {topp[1]}x{topp[2]} does not hold the editor {bredd}x{hojd}"
            else:
                px, _, _ = x.bild(ui[1])
                fel = panelens_fel(px, skala)
                if not fel:
                    break
                senast = "not TVINNE's front panel: " + "; ".join(fel)
        if time.monotonic() > slut:
            raise Fel(senast)
        time.sleep(0.1)
    logg = open(jalvlogg, "rb").read().decode("utf-8", "replace")
    if not re.search(r"^UI:\s+" + re.escape(a.uri), logg, re.M):
        raise Fel("jalv did not choose the plug-in's own UI")
    print(f"editor shown: {ui[4]}x{ui[5]} in jalv's {topp[1]}x{topp[2]} window")

    if a.prov == "tangentbord":
        tangentbord(x, ui[1], os.path.join(hem, ".config", "Quarnvik", "TVINNE", "Bank"))
    else:
        transporten(x, styr, jalv, ui[1], skala)
        storlekar(x, a, topp, bredd, hojd, os.path.join(rot, "sparat"))

    # Closed as a user closes it; jalv has to take the editor down and leave cleanly.
    x.stang_fonster(topp[0])
    t = time.monotonic()
    try:
        rc = jalv.wait(10)
    except subprocess.TimeoutExpired:
        raise Fel("jalv.gtk3 did not exit within 10 s of its window being closed")
    print(f"jalv exited {rc} {time.monotonic() - t:.2f} s after the window was closed")
    logg = open(jalvlogg, "rb").read().decode("utf-8", "replace")
    krasch = re.search(r"AddressSanitizer|ThreadSanitizer|LeakSanitizer|runtime error:|Segmentation fault|"
                       r"terminate called|double free|free\(\): |corrupted|stack smashing|Aborted|"
                       r"JUCE Assertion", logg)
    if rc != 0 or krasch:
        raise Fel(f"jalv.gtk3 did not exit cleanly (status {rc}"
                  + (f", {krasch.group(0)!r} in its output)" if krasch else ")"))
    if jackd.poll() is not None:
        raise Fel("the JACK server died")
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
