#!/bin/sh
# Installs Ambrin for the current user, without root: the program into
# $XDG_DATA_HOME/ambrin (by default ~/.local/share/ambrin), its desktop entry and icons
# into the user's XDG folders. Installing again replaces the installed program.
#
# The folder holds releases/<tree> and the link `current` naming the tree in use; the
# link is switched in one rename, as the program's own updater does. Installs take turns
# through a lock on the releases folder, which the updater takes too.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
# As the program does, a relative XDG_DATA_HOME counts as unset.
case ${XDG_DATA_HOME:-} in
  /*) data=$XDG_DATA_HOME ;;
  *)
    [ -n "${HOME:-}" ] || { echo "HOME is not set" >&2; exit 1; }
    data=$HOME/.local/share
    ;;
esac
root=$data/ambrin
releases=$root/releases

mkdir -p "$releases"
exec 9<"$releases"
if ! flock -n 9; then
  echo "Waiting for another install of Ambrin to finish..."
  flock 9
fi

version() {
  cat "$1/version" 2>/dev/null || true
}

# Versions are ordered as the program's updater orders them (semantic versioning).

# Whether identifier $1 ranks below identifier $2: numbers by value (they have no leading
# zeros, so the longer is the larger), a number below a name, names in ASCII order.
identifier_below() {
  case $1 in *[!0-9]*) first=name ;; *) first=number ;; esac
  case $2 in *[!0-9]*) second=name ;; *) second=number ;; esac
  if [ "$first" != "$second" ]; then
    [ "$first" = number ]
  elif [ "$first" = number ] && [ ${#1} -ne ${#2} ]; then
    [ ${#1} -lt ${#2} ]
  else
    printf '%s\n%s\n' "$1" "$2" | LC_ALL=C sort -c 2>/dev/null
  fi
}

# Whether the dot-separated identifiers $1 rank below those of $2: the first that differ
# decide; when one list begins the other, the shorter ranks below.
identifiers_below() {
  set -- "$1." "$2."
  while [ -n "$1" ] && [ -n "$2" ] && [ "${1%%.*}" = "${2%%.*}" ]; do
    set -- "${1#*.}" "${2#*.}"
  done
  if [ -n "$1" ] && [ -n "$2" ]; then
    identifier_below "${1%%.*}" "${2%%.*}"
  else
    [ -n "$2" ]
  fi
}

# Whether version $1 ranks below version $2. A leading "v" and build metadata ("+...") do not
# count; the release numbers decide first, a release ranks above its pre-releases ("-..."),
# and pre-releases of one release go by their identifiers.
version_below() {
  set -- "${1#v}" "${2#v}"
  set -- "${1%%+*}" "${2%%+*}"
  if [ "${1%%-*}" != "${2%%-*}" ]; then
    identifiers_below "${1%%-*}" "${2%%-*}"
  elif [ "$1" = "${1%%-*}" ]; then
    false
  elif [ "$2" = "${2%%-*}" ]; then
    true
  else
    identifiers_below "${1#*-}" "${2#*-}"
  fi
}

tree=$(mktemp -d "$releases/tree.XXXXXX")
copy=
# An install that fails or is stopped leaves no partial tree behind; once current names the
# tree, it stays. The copy runs in the background, so that a signal is taken at once rather
# than when the copy is done; the install then still ends by that signal (which frees the lock).
discard() {
  if [ -n "$copy" ]; then
    kill "$copy" 2>/dev/null || true
    wait "$copy" || true
  fi
  [ "$(readlink "$root/current" 2>/dev/null)" = "releases/${tree##*/}" ] || rm -rf "$tree"
}
stopped() {
  discard
  trap - "$1" EXIT
  kill -s "$1" $$
}
trap discard EXIT
for signal in HUP INT TERM; do
  trap "stopped $signal" "$signal"
done
cp -a "$here/." "$tree/" &
copy=$!
wait "$copy"
copy=
chmod 755 "$tree"

previous=$(readlink "$root/current" 2>/dev/null || true)
new_version=$(version "$tree")
old_version=$(version "$root/$previous")
if [ -n "$previous" ] && [ -n "$new_version" ] && [ -n "$old_version" ] &&
  version_below "$new_version" "$old_version"; then
  echo "Ambrin $old_version is installed; installing the older version $new_version in its place."
fi

# The new files reach the disk before the link names them.
sync -f "$tree"
rm -f "$root/current.new"
ln -s "releases/${tree##*/}" "$root/current.new"
mv -T "$root/current.new" "$root/current"
sync "$root"

# Trees go unless the link names them now or named them before, or a running process (the
# program, a gateway a client started) executes from them; so do partial trees of installs
# that were stopped.
physical=$(cd "$releases" && pwd -P)
running=$(readlink /proc/[0-9]*/exe 2>/dev/null || true)
in_use() {
  printf '%s\n' "$running" | {
    while IFS= read -r exe; do
      case $exe in "$physical/$1"/*) exit 0 ;; esac
    done
    exit 1
  }
}
for old in "$releases"/* "$releases"/.[!.]* "$releases"/..?*; do
  [ -e "$old" ] || [ -L "$old" ] || continue
  name=${old##*/}
  case "releases/$name" in
    "releases/${tree##*/}" | "$previous") continue ;;
  esac
  in_use "$name" || rm -rf "$old"
done

# The desktop entry starts the program through the link. In Exec the path is quoted:
# `"`, backquote, `$` and backslash get a backslash, every backslash is then doubled
# once more for the entry's string value, and `%` is written `%%`.
program=$root/current/ambrin
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
mkdir -p "$data/applications"
{
  sed '/^Exec=/d' "$here/ambrin.desktop"
  printf 'Exec="%s"\n' "$quoted"
} >"$data/applications/ambrin.desktop.new"
mv "$data/applications/ambrin.desktop.new" "$data/applications/ambrin.desktop"

for icon in 32x32:32x32.png 128x128:128x128.png 256x256:128x128@2x.png; do
  size=${icon%%:*}
  mkdir -p "$data/icons/hicolor/$size/apps"
  cp "$here/icons/${icon#*:}" "$data/icons/hicolor/$size/apps/ambrin.png"
done
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$data/applications" 2>/dev/null || true
fi

echo "Ambrin is installed in $root."
echo "Start it from the application menu, or run: $program"
