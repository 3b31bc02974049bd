"""Makes Liberation Sans pass for Arial in a wine prefix: the program asks for Arial by name and
the prefix has none, so Qt would fall back to a wider face that clips "Atualizar NLanc".
Liberation Sans has Arial's metrics. Its hinting stays: without it wine rounds every advance up
and the text grows by a few pixels a word.

    python3 arial.py DESTINATION_FOLDER
"""
import sys
from pathlib import Path

from fontTools.ttLib import TTFont

LIBERATION = Path("/usr/share/fonts/truetype/liberation")
# Windows' own file names, style names and PostScript names of the four faces.
FACES = [
    ("LiberationSans-Regular.ttf", "arial.ttf", "Regular", "ArialMT"),
    ("LiberationSans-Bold.ttf", "arialbd.ttf", "Bold", "Arial-BoldMT"),
    ("LiberationSans-Italic.ttf", "ariali.ttf", "Italic", "Arial-ItalicMT"),
    ("LiberationSans-BoldItalic.ttf", "arialbi.ttf", "Bold Italic", "Arial-BoldItalicMT"),
]


def arial(source: Path, target: Path, style: str, postscript: str) -> None:
    font = TTFont(str(source))
    names = font["name"]
    # Typographic and variation names would still say Liberation.
    for name_id in (16, 17, 21, 22):
        names.removeNames(nameID=name_id)
    full = "Arial" if style == "Regular" else "Arial " + style
    for name_id, text in ((1, "Arial"), (2, style), (3, full), (4, full), (6, postscript)):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    font.save(str(target))


def main() -> int:
    if len(sys.argv) != 2:
        print("uso: arial.py PASTA_DE_DESTINO", file=sys.stderr)
        return 2
    destination = Path(sys.argv[1])
    destination.mkdir(parents=True, exist_ok=True)
    for source, target, style, postscript in FACES:
        arial(LIBERATION / source, destination / target, style, postscript)
    return 0


if __name__ == "__main__":
    sys.exit(main())
