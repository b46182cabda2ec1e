#!/usr/bin/env bash
# Fetches Scintilla 5.3.3 and Lexilla 5.2.2 from Debian's scite source package into
# third_party/scintilla-src (never committed). Run from the repository root; a fast
# no-op when the tree is already complete.
set -euo pipefail

package=scite
version=5.3.3-1
orig=scite_5.3.3.orig.tar.gz
dest=third_party/scintilla-src
stamp=$dest/.fetched

# What the build needs and nothing else.
members=(
    scintilla/src scintilla/include scintilla/License.txt
    lexilla/src lexilla/lexlib lexilla/lexers lexilla/include lexilla/access lexilla/License.txt
)

die() { printf 'fetch-scintilla: %s\n' "$*" >&2; exit 1; }
say() { printf '== %s\n' "$*"; }

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$package=$version" ]; then
    exit 0
fi

[ -f CMakeLists.txt ] && [ -d platform ] || die "run me from the repository root"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        die "root or sudo is needed for: $*"
    fi
}

have_deb_src() {
    grep -qsE '^[[:space:]]*Types:.*\bdeb-src\b' /etc/apt/sources.list.d/*.sources && return 0
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    return 1
}

# The mirrors apt already uses for binary packages, as deb-src entries: each
# deb822 stanza is copied whole with its Types changed, so keys and options stay
# as they are. The security archive is left out (the pinned version is in main).
deb_src_stanzas() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush() {
                if (isdeb && !security && n > 0) {
                    for (i = 1; i <= n; i++) print para[i]
                    print ""
                }
                n = 0; isdeb = 0; security = 0
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ { next }
            /^Types:/ {
                if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) isdeb = 1
                para[++n] = "Types: deb-src"
                next
            }
            /^Suites:/ && /security/ { security = 1 }
            { para[++n] = $0 }
            END { flush() }
        ' "$f"
    done
}

deb_src_lines() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" && !/security/ { sub(/^[[:space:]]*deb/, "deb-src"); print }' "$f"
    done
}

started=$(date +%s.%N)
need_update=0
if ! have_deb_src; then
    stanzas=$(deb_src_stanzas)
    lines=$(deb_src_lines)
    if [ -n "$stanzas" ]; then
        say "adding deb-src entries in /etc/apt/sources.list.d/deb-src.sources"
        printf '%s\n' "$stanzas" | as_root tee /etc/apt/sources.list.d/deb-src.sources >/dev/null
    elif [ -n "$lines" ]; then
        say "adding deb-src entries in /etc/apt/sources.list.d/deb-src.list"
        printf '%s\n' "$lines" | as_root tee /etc/apt/sources.list.d/deb-src.list >/dev/null
    else
        die "no Debian mirror found in /etc/apt to take a deb-src entry from"
    fi
    need_update=1
elif ! apt-cache showsrc "$package" 2>/dev/null | grep -xF "Version: $version" >/dev/null; then
    need_update=1
fi
if [ "$need_update" -eq 1 ]; then
    say "apt-get update"
    as_root apt-get update -qq || die "apt-get update failed"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-scintilla.XXXXXX")
staging=
trap 'rm -rf "$tmp" ${staging:+"$staging"}' EXIT

say "downloading source package $package=$version"
(cd "$tmp" && apt-get source --download-only -qq "$package=$version" >/dev/null 2>"$tmp/apt.log") \
    || { cat "$tmp/apt.log" >&2; die "apt-get source $package=$version failed"; }
[ -f "$tmp/$orig" ] || die "$orig missing after apt-get source"

# Unpack into a fresh folder beside the destination, then swap it in, so an
# interrupted run never leaves a half tree that looks complete.
mkdir -p third_party
staging=$(mktemp -d third_party/.scintilla-src.XXXXXX)
tar --no-same-owner -xzf "$tmp/$orig" -C "$staging" "${members[@]}" || die "unpacking $orig failed"
printf '%s=%s\n' "$package" "$version" >"$staging/.fetched"
chmod 755 "$staging"
rm -rf "$dest"
mv "$staging" "$dest"
staging=

ended=$(date +%s.%N)
say "Scintilla sources in $dest ($(du -sh "$dest" | cut -f1), $(awk -v a="$started" -v b="$ended" 'BEGIN{printf "%.1f", b-a}') s)"
