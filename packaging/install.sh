#!/bin/sh
# Installs Ambrin for the current user, without root: the program into
# $XDG_DATA_HOME/ambrin (by default ~/.local/share/ambrin), its desktop entry and icons
# into the user's XDG folders. Installing again replaces the installed program.
#
# The folder holds releases/<tree> and the link `current` naming the tree in use; the
# link is switched in one rename, as the program's own updater does.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
root=$data/ambrin
releases=$root/releases

mkdir -p "$releases"
tree=$(mktemp -d "$releases/tree.XXXXXX")
trap 'rm -rf "$tree"' EXIT
cp -a "$here/." "$tree/"
chmod 755 "$tree"

previous=$(readlink "$root/current" 2>/dev/null || true)
rm -f "$root/current.new"
ln -s "releases/${tree##*/}" "$root/current.new"
mv -T "$root/current.new" "$root/current"
trap - EXIT

# The tree just replaced may still be running; any older one goes.
for old in "$releases"/* "$releases"/.[!.]*; do
  [ -e "$old" ] || continue
  case "releases/${old##*/}" in
    "releases/${tree##*/}" | "$previous") ;;
    *) rm -rf "$old" ;;
  esac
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
