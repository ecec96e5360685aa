#!/usr/bin/env bash
# Puts Kestrel into the desktop's menu of applications, for you alone: writes
# a desktop entry that starts the kestrel in this folder (the folder where
# the archive was unpacked, found from this script's own path) into
# ${XDG_DATA_HOME:-~/.local/share}/applications/kestrel.desktop. Run it
# again after moving the folder.
#
#   ./install-desktop-entry.sh            writes the entry
#   ./install-desktop-entry.sh --remove   takes it away again
set -euo pipefail

entry=${XDG_DATA_HOME:-$HOME/.local/share}/applications/kestrel.desktop
case ${1-} in
    "") ;;
    --remove)
        rm -f -- "$entry"
        echo "removed $entry"
        exit 0 ;;
    *)
        echo "usage: $0 [--remove]" >&2
        exit 2 ;;
esac

folder=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
if [[ ! -x $folder/kestrel ]]; then
    echo "$0: no program kestrel in $folder" >&2
    exit 1
fi
# A desktop entry is UTF-8 text, one key a line: a folder name with a line
# break, a tab or bytes that are not UTF-8 cannot be written into it.
if [[ $folder == *[[:cntrl:]]* ]] || ! iconv -f UTF-8 -t UTF-8 <<<"$folder" >/dev/null 2>&1; then
    echo "$0: the folder's name ($folder) cannot go into a desktop entry (a control character, or not UTF-8); move or rename the folder" >&2
    exit 1
fi

# A string value: a backslash is written as two.
string_value() { printf '%s' "${1//\\/\\\\}"; }
# One argument of Exec: in double quotes, with ", `, $ and \ escaped by a
# backslash and % doubled (a lone % starts a field code); then, as the value
# is a string too, every backslash doubled once more.
exec_argument() {
    local arg=${1//\\/\\\\}
    arg=${arg//\"/\\\"}
    arg=${arg//\`/\\\`}
    arg=${arg//\$/\\\$}
    arg=${arg//%/%%}
    string_value "\"$arg\""
}

mkdir -p -- "$(dirname -- "$entry")"
temporary=$(mktemp "$entry.XXXXXX")
trap 'rm -f -- "$temporary"' EXIT
{
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Version=1.4"
    echo "Name=Kestrel"
    echo "Comment=Chart of the stations your decoder hears, following its spot log"
    echo "Exec=$(exec_argument "$folder/kestrel")"
    echo "Path=$(string_value "$folder")"
    echo "Icon=$(string_value "$folder/kestrel.png")"
    echo "Terminal=false"
    echo "Categories=HamRadio;Network;"
    echo "Keywords=radio;decoder;spots;chart;"
} >"$temporary"
chmod 644 "$temporary"
mv -f -- "$temporary" "$entry"
trap - EXIT
echo "wrote $entry: Kestrel in the menu starts $folder/kestrel"
