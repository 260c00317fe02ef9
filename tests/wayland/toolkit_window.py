#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""One plain window of a real toolkit, for the tests of what programs show once Tavirune has
ended. Usage: toolkit_window.py gtk3|qt5|qt6 TITLE [hidden]. The window is filled with one colour
(neither black nor white) and asks for the toolkit's ordinary arrow; the toolkit loads the
cursor theme its environment names (XCURSOR_THEME, XCURSOR_SIZE), on whatever display it finds
(GTK 3 with GDK_BACKEND=x11 on Xwayland, Qt with QT_QPA_PLATFORM=wayland).
Prints "ready" once the toolkit is up, then "shown" each time the window is mapped (at once
unless "hidden" is given); reads commands on standard input, "hide" and "show"; ends when
standard input ends.
GTK 3 asks for the arrow by its X name, left_ptr (DMZ-White has no "default", for which
libXcursor would fall back to the system's default theme whatever the theme's name), and makes
it when the pointer first enters, as its widgets make theirs on demand: a cursor GTK has made
stays in its cache for the life of the program, so one made before the pointer came would be
the picture of the theme at the window's start whatever happens later."""
import sys

COLOUR = (0x3C, 0xB4, 0x78)


def run_gtk3(title, hidden):
    import gi
    gi.require_version('Gdk', '3.0')
    gi.require_version('Gtk', '3.0')
    from gi.repository import GLib, Gdk, Gtk

    css = Gtk.CssProvider()
    css.load_from_data(b'window { background-color: #%02x%02x%02x; }' % COLOUR)
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                             Gtk.STYLE_PROVIDER_PRIORITY_USER)
    window = Gtk.Window(title=title)
    window.set_default_size(400, 300)
    window.add_events(Gdk.EventMask.ENTER_NOTIFY_MASK)

    def entered(widget, _event):
        gdk_window = widget.get_window()
        if gdk_window.get_cursor() is None:
            gdk_window.set_cursor(Gdk.Cursor.new_from_name(widget.get_display(), 'left_ptr'))
        return False

    def mapped(_widget, _event):
        print('shown', flush=True)
        return False

    window.connect('enter-notify-event', entered)
    window.connect('map-event', mapped)

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        if line.strip() == 'hide':
            window.hide()
        elif line.strip() == 'show':
            window.show_all()
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      command)
    print('ready', flush=True)
    if not hidden:
        window.show_all()
    Gtk.main()


def run_qt(version, title, hidden):
    if version == 5:
        from PyQt5 import QtCore, QtGui, QtWidgets
    else:
        from PyQt6 import QtCore, QtGui, QtWidgets

    class Window(QtWidgets.QWidget):
        def showEvent(self, event):
            super().showEvent(event)
            print('shown', flush=True)

        def paintEvent(self, _event):
            QtGui.QPainter(self).fillRect(self.rect(), QtGui.QColor(*COLOUR))

    app = QtWidgets.QApplication([sys.argv[0]])
    window = Window()
    window.setWindowTitle(title)
    window.resize(400, 300)

    def command():
        line = sys.stdin.readline()
        if not line:
            app.quit()
        elif line.strip() == 'hide':
            window.hide()
        elif line.strip() == 'show':
            window.show()

    read = QtCore.QSocketNotifier.Type.Read if version == 6 else QtCore.QSocketNotifier.Read
    notifier = QtCore.QSocketNotifier(sys.stdin.fileno(), read)
    notifier.activated.connect(command)
    print('ready', flush=True)
    if not hidden:
        window.show()
    sys.exit(app.exec())


def main():
    toolkit, title = sys.argv[1], sys.argv[2]
    hidden = sys.argv[3:] == ['hidden']
    if toolkit == 'gtk3':
        run_gtk3(title, hidden)
    else:
        run_qt(6 if toolkit == 'qt6' else 5, title, hidden)


if __name__ == '__main__':
    main()
