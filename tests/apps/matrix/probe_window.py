#!/usr/bin/env python3
"""A window of two fields whose title mirrors them, read back with the window's name.

Usage: probe_window.py gtk3|gtk4|qt5|qt6 TAG

Field 1 is a one-line entry at the top (y 0 to 200), field 2 a text area below it (y 250 to
550) in a window of 640 by 600. The title is TAG, then each field's text, separated by U+241E;
a line break shows as U+23CE; it ends in U+2026 while a field shows a composition, then in
U+241F. SIGUSR1 empties both fields and gives the focus to field 1.
"""

import signal
import sys

SEPARATOR = "\u241e"
LINE_BREAK = "\u23ce"
COMPOSING = "\u2026"
END = "\u241f"
WIDTH, HEIGHT = 640, 600
FIELD_ONE_HEIGHT, GAP, FIELD_TWO_HEIGHT = 200, 50, 300


def title(tag, first, second, composing):
    texts = SEPARATOR.join([tag, first, second]).replace("\n", LINE_BREAK)
    return texts + (COMPOSING if composing else "") + END


def run_gtk(version, tag):
    import gi

    gi.require_version("Gtk", version)
    from gi.repository import GLib, Gtk

    window = Gtk.Window(title=title(tag, "", "", False))
    window.set_default_size(WIDTH, HEIGHT)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=GAP)
    entry = Gtk.Entry()
    entry.set_size_request(WIDTH, FIELD_ONE_HEIGHT)
    view = Gtk.TextView()
    view.set_size_request(WIDTH, FIELD_TWO_HEIGHT)
    text = view.get_buffer()

    shown = {}

    def mirror(*_):
        start, end = text.get_bounds()
        texts = entry.get_text(), text.get_text(start, end, True)
        window.set_title(title(tag, *texts, any(shown.values())))
        # The title is a request on the X connection, which GDK sends only when it next
        # reads from the server: a field that changes while keys queue up would show late.
        window.get_display().flush()

    def composing(widget, preedit):
        shown[widget] = preedit
        mirror()

    def clear():
        entry.set_text("")
        text.set_text("")
        entry.grab_focus()
        return GLib.SOURCE_CONTINUE

    entry.connect("changed", mirror)
    text.connect("changed", mirror)
    # GTK 4's entry composes in the text widget it delegates to.
    (entry.get_delegate() if version == "4.0" else entry).connect("preedit-changed", composing)
    view.connect("preedit-changed", composing)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, clear)
    if version == "4.0":
        box.append(entry)
        box.append(view)
        window.set_child(box)
        loop = GLib.MainLoop()
        window.connect("close-request", lambda *_: loop.quit())
        window.present()
        loop.run()
    else:
        box.pack_start(entry, False, False, 0)
        box.pack_start(view, False, False, 0)
        window.add(box)
        window.connect("destroy", Gtk.main_quit)
        window.show_all()
        Gtk.main()


def run_qt(tag, binding):
    import importlib
    import os

    core = importlib.import_module(binding + ".QtCore")
    widgets = importlib.import_module(binding + ".QtWidgets")
    QObject, QSocketNotifier = core.QObject, core.QSocketNotifier
    QApplication, QLineEdit = widgets.QApplication, widgets.QLineEdit
    QPlainTextEdit, QWidget = widgets.QPlainTextEdit, widgets.QWidget
    # Qt 6's bindings name enumerations only through their types.
    input_method = getattr(core.QEvent, "Type", core.QEvent).InputMethod
    readable = getattr(QSocketNotifier, "Type", QSocketNotifier).Read

    application = QApplication(sys.argv)
    window = QWidget()
    window.setFixedSize(WIDTH, HEIGHT)
    entry = QLineEdit(window)
    entry.setGeometry(0, 0, WIDTH, FIELD_ONE_HEIGHT)
    view = QPlainTextEdit(window)
    view.setGeometry(0, FIELD_ONE_HEIGHT + GAP, WIDTH, FIELD_TWO_HEIGHT)

    shown = {}

    def mirror(*_):
        texts = entry.text(), view.toPlainText()
        window.setWindowTitle(title(tag, *texts, any(shown.values())))

    class Compositions(QObject):
        def eventFilter(self, widget, event):
            if event.type() == input_method:
                shown[widget] = event.preeditString()
                mirror()
            return False

    watcher = Compositions()
    entry.installEventFilter(watcher)
    view.viewport().installEventFilter(watcher)
    view.installEventFilter(watcher)

    # A signal reaches Qt's loop through a pipe the handler writes to.
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    signal.set_wakeup_fd(writer)
    signal.signal(signal.SIGUSR1, lambda *_: None)
    notifier = QSocketNotifier(reader, readable)

    def clear():
        os.read(reader, 64)
        entry.clear()
        view.clear()
        entry.setFocus()

    notifier.activated.connect(clear)
    entry.textChanged.connect(mirror)
    view.textChanged.connect(mirror)
    mirror()
    window.show()
    entry.setFocus()
    sys.exit(application.exec())


def main():
    toolkit, tag = sys.argv[1], sys.argv[2]
    if toolkit in ("qt5", "qt6"):
        run_qt(tag, {"qt5": "PyQt5", "qt6": "PyQt6"}[toolkit])
    else:
        run_gtk({"gtk3": "3.0", "gtk4": "4.0"}[toolkit], tag)


if __name__ == "__main__":
    main()
