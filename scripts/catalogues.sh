#!/usr/bin/env bash
# The catalogues' upkeep.
#   catalogues.sh extract BUILD   writes po/owlstay.pot from the sources and merges it into every po/*.po
#   catalogues.sh check BUILD [PO] fails where the template lags the sources, or a catalogue misses a
#                                 text, keeps a fuzzy one, breaks a format place or has too few plural forms
set -euo pipefail

mode=${1:?extract or check}
build=${2:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
po=${3:-$root/po}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources' texts, as the template holds them.
template() {
    (cd "$root" && find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$work/files")
    (cd "$root" && xgettext --from-code=UTF-8 --language=C++ --add-comments=TRANSLATORS: \
        --keyword=tr --keyword=trn:1,2 --keyword=mark --keyword=Text --keyword=LayoutText:2 \
        --package-name=Owlstay --msgid-bugs-address=https://owlstay.app --sort-by-file \
        -f "$work/files" -o "$work/code.pot")
    (cd "$root" && xgettext --from-code=UTF-8 -o "$work/data.pot" \
        data/app.owlstay.desktop data/app.owlstay.metainfo.xml)
    (cd "$root" && po4a-updatepo -f man -o untranslated=TH -m data/man/owlstay.1 -m data/man/owlstay-app.1 \
        -M UTF-8 --package-name Owlstay -p "$work/man.pot" 2>&1 | grep -v deprecated >&2 || true)
    msgcat --use-first --sort-by-file -o "$1" "$work/code.pot" "$work/data.pot" "$work/man.pot"
}

languages() {
    grep -E '^[A-Za-z_@]+$' "$po/LINGUAS" || true
}

case $mode in
extract)
    template "$po/owlstay.pot"
    for lang in $(languages); do
        [ -e "$po/$lang.po" ] && msgmerge -q -U --backup=none --no-fuzzy-matching "$po/$lang.po" "$po/owlstay.pot"
    done
    echo "po/owlstay.pot: $(grep -c '^msgid ' "$po/owlstay.pot") entries (the header among them)"
    ;;
check)
    failed=0
    template "$work/fresh.pot"
    # Texts only: locations and comments may move without the template lagging.
    texts() { msgcat --no-location --no-wrap --sort-output "$1" | grep -E '^(msgctxt|msgid|msgid_plural) '; }
    if ! diff <(texts "$po/owlstay.pot") <(texts "$work/fresh.pot") >"$work/lag"; then
        echo "po/owlstay.pot lags the sources; run scripts/catalogues.sh extract and translate what is new:"
        sed -n 's/^[<>] /  /p' "$work/lag" | head -20
        failed=1
    fi
    for file in "$po"/*.po; do
        [ -e "$file" ] || continue
        lang=$(basename "$file" .po)
        languages | grep -qx "$lang" || { echo "$lang.po is not in po/LINGUAS"; failed=1; }
    done
    for lang in $(languages); do
        file=$po/$lang.po
        if [ ! -e "$file" ]; then
            echo "$lang: in po/LINGUAS but po/$lang.po is missing"
            failed=1
            continue
        fi
        # Format places, the header and the plural forms' count against the header's nplurals.
        if ! msgfmt --check --check-format --check-header -o /dev/null "$file" 2>"$work/msgfmt"; then
            echo "$lang: $(head -5 "$work/msgfmt")"
            failed=1
        fi
        # Every text of the template, translated and not fuzzy.
        if ! msgcmp "$file" "$work/fresh.pot" 2>"$work/missing"; then
            echo "$lang: $(grep -c 'this message' "$work/missing" || true) texts missing or untranslated, such as:"
            grep -A1 'this message' "$work/missing" | head -6 | sed 's/^/  /'
            failed=1
        fi
        fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$file" | grep -c '^msgid ' || true)
        if [ "$fuzzy" -gt 0 ]; then
            echo "$lang: $((fuzzy)) fuzzy texts (check them, then drop the fuzzy mark)"
            failed=1
        fi
    done
    [ "$failed" = 0 ] && echo "catalogues complete: $(languages | tr '\n' ' ')"
    exit $failed
    ;;
*)
    echo "usage: catalogues.sh extract|check BUILD" >&2
    exit 2
    ;;
esac
