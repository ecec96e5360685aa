#!/usr/bin/env bash
# Sets up Kestrel's live chart as your systemd user service, for you alone,
# from the folder where the archive was unpacked (found from this script's
# own path): writes ${XDG_CONFIG_HOME:-~/.config}/systemd/user/kestrel-chart.service
# from kestrel-chart.service in this folder, with the paths of this
# folder's bin/kestrel-render and web page, then enables and starts it. It
# keeps drawing the chart of your Kestrel folder (~/.config/kestrel, made
# from the samples in share/kestrel/ if it is not there) every ten seconds
# into ~/.local/share/kestrel/web/chart.png, beside a copy of the web page.
# Run it again after moving the folder.
#
#   ./install-chart-service.sh            writes, enables and starts the service
#   ./install-chart-service.sh --remove   stops it and takes it away again
#                                         (your Kestrel folder and the web
#                                         folder stay)
set -euo pipefail

unit=${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user/kestrel-chart.service
case ${1-} in
    "") ;;
    --remove)
        if [[ -e $unit ]]; then
            systemctl --user disable --now kestrel-chart.service
            rm -f -- "$unit"
            systemctl --user daemon-reload
        fi
        echo "removed $unit (your Kestrel folder and ~/.local/share/kestrel/web stay)"
        exit 0 ;;
    *)
        echo "usage: $0 [--remove]" >&2
        exit 2 ;;
esac

folder=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
program=$folder/bin/kestrel-render
page=$folder/share/kestrel/web/index.html
template=$folder/kestrel-chart.service
for file in "$program" "$page" "$template" "$folder/share/kestrel/KestrelUS003.set"; do
    if [[ ! -f $file ]]; then
        echo "$0: $file is missing: unpack the whole archive and run this script from its folder" >&2
        exit 1
    fi
done
# A unit is text, one setting a line: a folder name with a line break or a
# tab cannot go into it.
if [[ $folder == *[[:cntrl:]]* ]]; then
    echo "$0: the folder's name ($folder) cannot go into a systemd unit (a control character); move or rename the folder" >&2
    exit 1
fi

# A word of a command line in a unit: in double quotes, with \ and "
# escaped by a backslash and % doubled (a lone % starts a specifier); an
# argument after the command also has $ doubled (a lone $ starts a
# variable there, not in the command itself).
unit_word() {
    local arg=${1//\\/\\\\}
    arg=${arg//\"/\\\"}
    arg=${arg//%/%%}
    [[ ${2-} != argument ]] || arg=${arg//\$/\$\$}
    printf '"%s"' "$arg"
}
# A text for sed's replacement between | and |.
# shellcheck disable=SC2001 # sed: bash 5.2 reads & in a replacement as the match
replacement() { sed 's/[\\&|]/\\&/g' <<<"$1"; }
mkdir -p -- "$(dirname -- "$unit")"
temporary=$(mktemp "$unit.XXXXXX")
trap 'rm -f -- "$temporary"' EXIT
{
    echo "# Written by $folder/install-chart-service.sh from $template;"
    echo "# run it again after moving the folder, or with --remove to take this away."
    # The shipped unit names the installed program and page (/usr); here
    # they are this folder's. Its manual page is not in the archive.
    sed -e "s|/usr/bin/kestrel-render|$(replacement "$(unit_word "$program")")|" \
        -e "s|/usr/share/kestrel/web/index.html|$(replacement "$(unit_word "$page" argument)")|" \
        -e '/^Documentation=man:/d' "$template"
} >"$temporary"
chmod 644 "$temporary"
mv -f -- "$temporary" "$unit"
trap - EXIT
systemctl --user daemon-reload
# restart, not start: run again after a move, the service runs the new path.
systemctl --user enable kestrel-chart.service
systemctl --user restart kestrel-chart.service
echo "wrote $unit and started it: the chart of ~/.config/kestrel goes to ~/.local/share/kestrel/web/chart.png every 10 s"
echo "to see it in a browser, serve that folder, e.g.: python3 -m http.server --directory ~/.local/share/kestrel/web 8080"
echo "to keep it running while you are not logged in: sudo loginctl enable-linger ${USER:-$(id -un)}"
