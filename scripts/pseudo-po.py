#!/usr/bin/env python3
"""Writes the pseudo-language catalogue from the template: every text bracketed and a third longer,
its format places and markup kept, so the pictures show where a longer language would be clipped."""
import re
import sys

PLACE = re.compile(r"%(?:\d+\$)?[sd%]|`[^`]*`|\n|\\[nt\"\\]")
ACCENTED = str.maketrans("aeiouAEIOUcnsyz", "àéîõüÀÉÎÕÜçñšÿž")


def unquote(lines):
    return "".join(eval(line) for line in lines)  # the template's quoted C strings


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def stretch(text):
    if not text:
        return text
    out, at = [], 0
    for place in PLACE.finditer(text):
        out.append(text[at:place.start()].translate(ACCENTED))
        out.append(place.group(0))
        at = place.end()
    out.append(text[at:].translate(ACCENTED))
    body = "".join(out)
    letters = sum(1 for c in text if c.isalpha())
    return "[" + body + " " + "~" * max(1, letters // 3) + "]"


def entries(path):
    entry, field = {}, None
    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip("\n")
        if not line.strip():
            if entry:
                yield entry
            entry, field = {}, None
            continue
        if line.startswith("#"):
            entry.setdefault("comments", []).append(line)
            continue
        match = re.match(r"^(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?) (\".*\")$", line)
        if match:
            field = match.group(1)
            entry.setdefault(field, []).append(match.group(2))
        elif line.startswith('"') and field:
            entry[field].append(line)
    if entry:
        yield entry


def main(template, output):
    with open(output, "w", encoding="utf-8") as out:
        for entry in entries(template):
            msgid = unquote(entry.get("msgid", ['""']))
            if not msgid:
                out.write('msgid ""\nmsgstr ""\n'
                          '"Project-Id-Version: Owlstay\\n"\n"PO-Revision-Date: 2027-01-01 00:00+0000\\n"\n'
                          '"Last-Translator: pseudo-po.py\\n"\n"Language-Team: none\\n"\n'
                          '"Language: en@pseudo\\n"\n"MIME-Version: 1.0\\n"\n'
                          '"Content-Type: text/plain; charset=UTF-8\\n"\n"Content-Transfer-Encoding: 8bit\\n"\n'
                          '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n')
                continue
            for comment in entry.get("comments", []):
                if comment.startswith("#,"):
                    out.write(comment + "\n")
            if "msgctxt" in entry:
                out.write("msgctxt " + quote(unquote(entry["msgctxt"])) + "\n")
            out.write("msgid " + quote(msgid) + "\n")
            if "msgid_plural" in entry:
                plural = unquote(entry["msgid_plural"])
                out.write("msgid_plural " + quote(plural) + "\n")
                out.write("msgstr[0] " + quote(stretch(msgid)) + "\n")
                out.write("msgstr[1] " + quote(stretch(plural)) + "\n\n")
            else:
                out.write("msgstr " + quote(stretch(msgid)) + "\n\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
