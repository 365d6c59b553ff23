#!/usr/bin/env python3
"""LibreOffice Writer as a probe of two fields, read back through its own document API.

Usage: office_probe.py PIPE STATE

Connects to soffice accepting on the named pipe PIPE and opens a new text document of two
paragraphs with room between them: field 1 is the first paragraph, field 2 the rest. Whenever
they change, STATE is replaced by a JSON object: "first", "second" (paragraphs after the first,
joined by line breaks) and "caret", the paragraph the caret is in. SIGUSR1 empties the document
to two paragraphs with the caret in the first. A composition shows in the document's text as
it is typed, so a reader waits for the text to settle.
"""

import json
import os
import signal
import sys
import time

import uno
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(900):
        try:
            return resolver.resolve(
                f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except Exception:  # not accepting yet
            time.sleep(0.1)
    raise SystemExit("soffice did not accept on the pipe")


def main():
    pipe, state = sys.argv[1], sys.argv[2]
    context = connect(pipe)
    desktop = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.Desktop", context)
    document = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, ())
    style = document.StyleFamilies.getByName("ParagraphStyles").getByName("Standard")
    style.CharHeight = 28
    style.ParaBottomMargin = 3000  # hundredths of a millimetre
    text = document.Text
    view = document.CurrentController.getViewCursor()

    def empty():
        text.setString("")
        text.insertControlCharacter(text.getEnd(), PARAGRAPH_BREAK, False)
        view.gotoStart(False)

    wanted = []
    signal.signal(signal.SIGUSR1, lambda *_: wanted.append(True))
    empty()
    last = None
    while True:
        if wanted:
            wanted.clear()
            empty()
        paragraphs = text.getString().replace("\r\n", "\n").split("\n")
        before = text.createTextCursorByRange(view.getStart())
        before.gotoStart(True)
        caret = before.getString().replace("\r\n", "\n").count("\n")
        now = {"first": paragraphs[0], "second": "\n".join(paragraphs[1:]), "caret": caret}
        if now != last:
            with open(state + ".new", "w", encoding="utf-8") as out:
                json.dump(now, out, ensure_ascii=False)
            os.replace(state + ".new", state)
            last = now
        time.sleep(0.005)


if __name__ == "__main__":
    main()
