#!/usr/bin/env python3
# A screen reader's part in the window's benchmark with accessibility on: it takes the events a
# screen reader takes from the AT-SPI bus and, as one does, asks each event's source what it is
# and, for a text, the line at its caret; each question is answered by the window's UI thread.
# Prints "pronto" once listening; on SIGTERM, "a11y_events=N", the events it got, and ends.
#
#   /usr/bin/python3 bench/OuvinteDeAcessibilidade.py     (in the session whose bus the window uses)
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTOS = [
    "object:text-changed",
    "object:text-caret-moved",
    "object:property-change",
    "object:state-changed",
    "object:children-changed",
    "object:visible-data-changed",
    "focus:",
    "window:",
]

recebidos = 0


def ao_receber(evento):
    global recebidos
    recebidos += 1
    fonte = evento.source
    try:
        fonte.get_role()
        fonte.get_name()
        fonte.get_state_set()
        if evento.type.startswith("object:text") and "Text" in fonte.get_interfaces():
            Atspi.Text.get_string_at_offset(fonte, Atspi.Text.get_caret_offset(fonte), Atspi.TextGranularity.LINE)
    except GLib.Error:
        # A source already gone (a window closed, a box hidden): a screen reader skips it too.
        pass


def ao_terminar():
    print(f"a11y_events={recebidos}", flush=True)
    Atspi.event_quit()
    return GLib.SOURCE_REMOVE


ouvinte = Atspi.EventListener.new(ao_receber)
for tipo in EVENTOS:
    if not ouvinte.register(tipo):
        sys.exit(f"OuvinteDeAcessibilidade: could not listen to {tipo}")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, ao_terminar)
print("pronto", flush=True)
Atspi.event_main()
