#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A window of a real toolkit for the X11 tests: a one-line text entry across the top and a
# plain area below it, 240 x 140 pixels, with the title given.
#   toolkit_window.py gtk3|gtk4|qt5 TITLE [X Y]
import sys

toolkit, title = sys.argv[1], sys.argv[2]
position = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else None
WIDTH, HEIGHT, ENTRY = 240, 140, 40

if toolkit in ("gtk3", "gtk4"):
    import gi

    gi.require_version("Gtk", "3.0" if toolkit == "gtk3" else "4.0")
    from gi.repository import GLib, Gtk

    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    entry = Gtk.Entry()
    entry.set_size_request(WIDTH, ENTRY)
    area = Gtk.DrawingArea()
    area.set_size_request(WIDTH, HEIGHT - ENTRY)
    if toolkit == "gtk3":
        box.pack_start(entry, False, False, 0)
        box.pack_start(area, True, True, 0)
        window = Gtk.Window(title=title)
        window.add(box)
        window.set_resizable(False)
        if position:
            window.move(*position)
        window.connect("destroy", Gtk.main_quit)
        window.show_all()
        Gtk.main()
    else:
        box.append(entry)
        box.append(area)
        window = Gtk.Window(title=title)
        window.set_child(box)
        window.set_resizable(False)
        loop = GLib.MainLoop()
        window.connect("close-request", lambda *_: loop.quit() or False)
        window.present()
        loop.run()
elif toolkit == "qt5":
    from PyQt5 import QtWidgets

    app = QtWidgets.QApplication([sys.argv[0]])
    window = QtWidgets.QWidget()
    window.setWindowTitle(title)
    window.setFixedSize(WIDTH, HEIGHT)
    entry = QtWidgets.QLineEdit(window)
    entry.setGeometry(0, 0, WIDTH, ENTRY)
    if position:
        window.move(*position)
    window.show()
    app.exec_()
else:
    sys.exit("unknown toolkit " + toolkit)
