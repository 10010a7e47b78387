#!/usr/bin/env bash
# The catalogue check on small broken catalogues made from the real template: each fault must fail
# it, the sound catalogue must pass.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?build folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A complete catalogue: the English copied as the translation, in a language of three plural forms.
sound() {
    rm -rf "$work/po" && mkdir -p "$work/po"
    cp "$root/po/owlstay.pot" "$work/po/owlstay.pot"
    echo ru >"$work/po/LINGUAS"
    msgen "$root/po/owlstay.pot" |
        sed -e 's/^"Language: .*$/"Language: ru\\n"/' \
            -e 's/^"Content-Type: text\/plain; charset=CHARSET/"Content-Type: text\/plain; charset=UTF-8/' \
            -e 's/^"Plural-Forms: .*$/"Plural-Forms: nplurals=3; plural=(n%10==1 \&\& n%100!=11 ? 0 : n%10>=2 \&\& n%10<=4 \&\& (n%100<10 || n%100>=20) ? 1 : 2);\\n"/' \
            -e 's/^"PO-Revision-Date: .*$/"PO-Revision-Date: 2027-01-01 00:00+0000\\n"/' \
            -e 's/^"Last-Translator: .*$/"Last-Translator: test\\n"/' \
            -e 's/^"Language-Team: .*$/"Language-Team: none\\n"/' >"$work/po/ru.po"
    # msgen writes two plural forms; a language of three needs a third.
    python3 - "$work/po/ru.po" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
text = re.sub(r'(msgstr\[1\] ("(?:[^"\\]|\\.)*"\n(?:"(?:[^"\\]|\\.)*"\n)*))', lambda m: m.group(1) + "msgstr[2] " + m.group(2), text)
open(path, "w", encoding="utf-8").write(text)
PY
}

check() {
    bash "$root/scripts/catalogues.sh" check "$build" "$work/po" >"$work/out" 2>&1
}

failures=0
expect() { # expect pass|fail WHAT
    local got=pass
    check || got=fail
    if [ "$got" != "$1" ]; then
        echo "FAIL: $2: the check said $got, expected $1"
        sed 's/^/    /' "$work/out" | head -8
        failures=$((failures + 1))
    else
        echo "ok: $2 ($1)"
    fi
}

sound
expect pass "a complete catalogue"

sound # a translation taken away
python3 - "$work/po/ru.po" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, encoding="utf-8").read().split("\n")
for i, line in enumerate(lines):
    if line.startswith('msgid "') and line != 'msgid ""' and lines[i + 1].startswith("msgstr "):
        lines[i + 1] = 'msgstr ""'
        break
open(path, "w", encoding="utf-8").write("\n".join(lines))
PY
expect fail "a text left untranslated"

sound # a place of the English turned into another
python3 - "$work/po/ru.po" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
head, sep, rest = text.partition('#, c-format\nmsgid "')
entry_end = rest.index("\n\n")
entry = rest[:entry_end]
entry = re.sub(r'(msgstr(?:\[0\])? "[^%]*)%(\d\$)?[sd]', r'\1%\2f', entry, count=1)
open(path, "w", encoding="utf-8").write(head + sep + entry + rest[entry_end:])
PY
expect fail "a broken format place"

sound # the third plural form dropped
python3 - "$work/po/ru.po" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
text = re.sub(r'msgstr\[2\] "(?:[^"\\]|\\.)*"\n', "", text, count=1)
open(path, "w", encoding="utf-8").write(text)
PY
expect fail "a plural form too few"

sound # the template behind the sources
python3 - "$work/po/owlstay.pot" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
cut = text.rfind("\n#: ")
open(path, "w", encoding="utf-8").write(text[:cut] + "\n")
PY
expect fail "a template that lags the sources"

sound # a fuzzy translation
sed -i '0,/^#: /s//#, fuzzy\n#: /' "$work/po/ru.po"
expect fail "a fuzzy text"

exit $((failures > 0))
