#!/usr/bin/python3
"""Asks a top-level window to close the way a window manager does: a WM_DELETE_WINDOW client
message. Usage: close_window.py TITLE-PREFIX; exit 1 when no such window is mapped."""
import sys

from Xlib import X, display, protocol

prefix = sys.argv[1]
d = display.Display()
root = d.screen().root
wm_protocols = d.intern_atom("WM_PROTOCOLS")
wm_delete = d.intern_atom("WM_DELETE_WINDOW")


def windows(w):
    for child in w.query_tree().children:
        yield child
        yield from windows(child)


for w in windows(root):
    name = w.get_wm_name()
    if isinstance(name, bytes):
        name = name.decode("latin-1")
    if name and name.startswith(prefix):
        event = protocol.event.ClientMessage(window=w, client_type=wm_protocols,
                                             data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event, event_mask=X.NoEventMask)
        d.flush()
        sys.exit(0)
sys.exit(f"no window titled {prefix}...")
