#!/usr/bin/env bash
# Instructions per paint of the generated alert texts of markup_compare_bench, each way, counted
# by callgrind: repeatable where timings on a shared machine are not. Prints the mean count of each
# way and the spread (lowest, 10th percentile, median) of QTextDocument's count over the others',
# as the benchmark does with times.
#
#   bench/markup/instructions.sh [BUILD_DIR] [TEXTS] [PAINTS]
#
# BUILD_DIR defaults to build-release, TEXTS to 300 (the first texts of the benchmark's seed),
# PAINTS to 3 counted paints per text and way (after two that warm up). Needs valgrind; about ten
# minutes for the defaults.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build-release}" && pwd)
texts=${2:-300}
paints=${3:-3}
command -v valgrind >/dev/null || {
    echo "valgrind is needed: scripts/install-deps.sh installs it" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ways=("DrawMarkup" "DrawMarkupKept" "QTD fresh" "QTD kept" "glyphs alone")
for way in 0 1 2 3 4; do
    # A dump after each text's paints: one numbered file per text.
    QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$work/way$way" \
        --toggle-collect='*ProfiledPaints*' '--dump-after=(anonymous namespace)::ProfiledPaints*' \
        "$build/bin/markup_compare_bench" "--profile=0-$((texts - 1)),$way,$paints" >/dev/null 2>"$work/log$way" || {
        cat "$work/log$way" >&2
        exit 1
    }
    for ((i = 1; i <= texts; i++)); do
        awk -v way="$way" -v text="$i" -v paints="$paints" '/^totals:/ {print text, way, $2 / paints}' \
            "$work/way$way.$i"
    done >>"$work/counts"
done

echo "instructions per paint, $texts generated texts, $paints paints each ($build)"
awk -v names="$(printf '%s;' "${ways[@]}")" '
    { n[$1, $2] = $3; sum[$2] += $3; if ($1 > texts) texts = $1 }
    function spread(label, doc, way,    i, k, r, tmp) {
        k = 0
        for (i = 1; i <= texts; i++) r[++k] = n[i, doc] / n[i, way]
        # insertion sort: a few hundred values
        for (i = 2; i <= k; i++) { tmp = r[i]; j = i - 1; while (j > 0 && r[j] > tmp) { r[j + 1] = r[j]; j-- } r[j + 1] = tmp }
        printf "%-38s %7.2fx %7.2fx %7.2fx\n", label, r[1], r[int((k - 1) / 10) + 1], r[int((k - 1) / 2) + 1]
    }
    END {
        split(names, name, ";")
        for (w = 0; w <= 4; w++) printf "  mean %-16s %10.0f\n", name[w + 1], sum[w] / texts
        printf "%-38s %8s %8s %8s\n", "QTextDocument over", "min", "10th %", "median"
        spread("DrawMarkup laid out vs fresh QTD", 2, 0)
        spread("DrawMarkupKept vs QTD kept layout", 3, 1)
        spread("highest reachable: glyphs vs fresh", 2, 4)
        spread("highest reachable: glyphs vs kept", 3, 4)
    }' "$work/counts"
