#!/usr/bin/env bash
# Fails when a file under src/ includes a folder above its own in the layer order (see the README):
# each folder may include only itself and the folders before it.
set -euo pipefail
cd "$(dirname "$0")/../src"
grep -rn '^#include "' --include='*.h' --include='*.cpp' . | sed 's|^\./||' | awk -F: '
    BEGIN { n = split("base platform logic system agent ui app install linux qt", layer, " ") }
    function rank(path,   i) {
        for (i = n; i >= 1; i--) if (index(path, layer[i] "/") == 1) return i
        return 0
    }
    {
        include = $3; sub(/^[^"]*"/, "", include); sub(/".*/, "", include)
        from = rank($1); to = rank(include)
        if (to > from) {
            printf "layer order broken: %s:%s (%s) includes %s (%s)\n", $1, $2, layer[from], include, layer[to] > "/dev/stderr"
            broken = 1
        }
    }
    END { exit broken }'
