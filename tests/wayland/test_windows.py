#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Two plain GTK 3 windows for a compositor test, on whatever display GTK finds: "back" and
then "front", each filled with a colour of its own (neither black nor white, so that a pointer
drawn over them shows every one of its black, white and transparent pixels). Prints "shown"
once both are mapped; ends when standard input ends."""
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

COLOURS = {'back': '#3c78b4', 'front': '#b4783c'}


def main():
    css = Gtk.CssProvider()
    css.load_from_data(b''.join(b'window.%s { background-color: %s; }\n' %
                                (name.encode(), colour.encode())
                                for name, colour in COLOURS.items()))
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                             Gtk.STYLE_PROVIDER_PRIORITY_USER)
    waiting = set(COLOURS)

    def mapped(window, _event, name):
        waiting.discard(name)
        if not waiting:
            print('shown', flush=True)
        return False

    for name in COLOURS:
        window = Gtk.Window(title=name)
        window.get_style_context().add_class(name)
        window.set_default_size(400, 300)
        window.connect('map-event', mapped, name)
        window.show_all()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                      GLib.IO_IN | GLib.IO_HUP, lambda *args: Gtk.main_quit())
    Gtk.main()


if __name__ == '__main__':
    main()
