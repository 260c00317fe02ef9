#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A GTK 3 window that fills the screen with a text field holding a line of text, on whatever
display GTK finds (on GNOME Shell: Wayland itself). Over the field GTK asks the cursor theme
that GNOME's setting names for its I-beam, "text". Prints "shown" once the window is mapped;
ends when standard input ends."""
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

CSS = b'''
window { background-color: #d8dee9; }
entry { font-size: 28px; min-height: 360px; background-color: #ffffff; color: #2e3440; }
'''


def main():
    # The name the shell's top bar gives the window's program.
    GLib.set_prgname('notes')
    GLib.set_application_name('Notes')
    css = Gtk.CssProvider()
    css.load_from_data(CSS)
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                             Gtk.STYLE_PROVIDER_PRIORITY_USER)
    window = Gtk.Window(title='Notes')
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, margin=48, spacing=24)
    box.pack_start(Gtk.Label(label='Where the pointer rests over text, it shows the I-beam.'),
                   False, False, 0)
    entry = Gtk.Entry(text='The quick brown fox jumps over the lazy dog')
    entry.set_vexpand(True)
    box.pack_start(entry, True, True, 0)
    window.add(box)
    window.connect('map-event', lambda *args: print('shown', flush=True) and False)
    window.maximize()
    window.show_all()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                      GLib.IO_IN | GLib.IO_HUP, lambda *args: Gtk.main_quit())
    Gtk.main()


if __name__ == '__main__':
    main()
