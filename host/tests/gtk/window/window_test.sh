#!/usr/bin/env bash
# The real program in a real window. Run under a virtual display:
#   xvfb-run -a -s "-screen 0 1280x1024x24" window_test.sh CASE KORVENA TEST_SHELL WM_DELETE PAGES
set -uo pipefail

case_name=$1 korvena=$2 test_shell=$3 wm_delete=$4 pages=$5
export GSK_RENDERER=cairo
work=$(mktemp -d)
mounts=()
cleanup() {
    kill $pid $bus_pid 2>/dev/null
    for mount in "${mounts[@]}"; do umount -l "$mount"; done
    rm -rf "$work"
}
trap cleanup EXIT
# A home of our own: the profile folder and the downloads land here, not in the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
pid= bus_pid=

fail() { echo "FAIL: $*" >&2; exit 1; }

# The visible window titled exactly "korvena" (GTK also makes a hidden 1 x 1 one of that name).
wait_for_window() {
    for _ in $(seq 1 120); do
        mapfile -t found < <(xdotool search --onlyvisible --name '^korvena$' 2>/dev/null)
        if [[ ${#found[@]} -gt 0 ]]; then
            [[ ${#found[@]} -eq 1 ]] || fail "expected one window, found ${#found[@]}"
            window=${found[0]}
            return
        fi
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
        sleep 0.25
    done
    fail "no window appeared"
}

# Waits until the page has painted: WebKit's empty view is white, the drawing page is dark.
wait_for_page() {
    for _ in $(seq 1 120); do
        local pixel
        pixel=$(import -window "$window" -crop 1x1+20+200 txt:- 2>/dev/null | tail -1)
        [[ $pixel == *"#000000"* ]] && return
        sleep 0.25
    done
    fail "the page was not painted: $pixel"
}

# The folder that g_get_user_special_dir gives for downloads.
set_download_folder() {
    downloads=$1
    printf 'XDG_DOWNLOAD_DIR="%s"\n' "$downloads" >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

# A file system of its own for the download folder, holding a picture saved earlier, so that
# it can be made read-only or full. Unmounted when the test ends.
mount_download_folder() {
    set_download_folder "$work/downloads"
    mkdir -p "$downloads"
    mount -t tmpfs -o size=64k tmpfs "$downloads" || fail "cannot mount a tmpfs (needs root)"
    mounts+=("$downloads")
    echo "an earlier picture" >"$downloads/korvena.png"
}

folder_contents() {
    (cd "$downloads" && find . -type f -exec sha1sum {} + | sort)
}

# The two downloads of the test pages in folder $1 both fail: each is reported, the folder is
# left exactly as it was (no partial picture, nothing replaced), and the program goes on to
# close normally.
expect_downloads_to_fail() {
    local before failures
    before=$(folder_contents)
    "$test_shell" "$1" 2>"$work/stderr" & pid=$!
    wait_for_window
    for _ in $(seq 1 80); do
        failures=$(grep -c '^download failed: ' "$work/stderr")
        [[ $failures -ge 2 ]] && break
        sleep 0.25
    done
    close_and_expect_status 0
    failures=$(grep -c '^download failed: ' "$work/stderr")
    [[ $failures -eq 2 ]] || fail "$failures failures reported, expected 2: $(cat "$work/stderr")"
    [[ $(folder_contents) == "$before" ]] || fail "the folder changed: $(ls -lA "$downloads")"
}

close_and_expect_status() {
    "$wm_delete" "$window"
    local status
    wait "$pid"; status=$?
    pid=
    [[ $status -eq $1 ]] || fail "exit status $status, expected $1"
}

# Waits until every file named exists and is not empty.
wait_for_files() {
    for _ in $(seq 1 80); do
        local missing=0 file
        for file in "$@"; do [[ -s $file ]] || missing=1; done
        [[ $missing -eq 0 ]] && return
        sleep 0.25
    done
    fail "missing downloads: $(ls -lA "$(dirname "$1")" 2>&1)"
}

# The system's default handler for web addresses and folders is a script that records what it
# was given, found through the XDG folders as a real browser would be.
install_fake_handler() {
    mkdir -p "$XDG_DATA_HOME/applications"
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/launches" >"$work/record.sh"
    chmod +x "$work/record.sh"
    printf '[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s %%u\nMimeType=x-scheme-handler/https;inode/directory;\n' \
        "$work/record.sh" >"$XDG_DATA_HOME/applications/korvena-recorder.desktop"
    printf '[Default Applications]\nx-scheme-handler/https=korvena-recorder.desktop\ninode/directory=korvena-recorder.desktop\n' \
        >"$XDG_CONFIG_HOME/mimeapps.list"
}

case $case_name in
opens_serves_and_closes)
    # Nothing installed: no icon theme holds the program's icon, which must come from itself.
    export XDG_DATA_DIRS=$work/nothing-installed
    # Arguments are not used: the program behaves as without them.
    "$korvena" --help --version index.html & pid=$!
    wait_for_window
    icon=$(xprop -id "$window" _NET_WM_ICON | head -c 200)
    grep -q '^_NET_WM_ICON(CARDINAL) = ' <<<"$icon" || fail "the window has no icon: $icon"
    size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [[ $size == 800x600 ]] || fail "client area $size, expected 800x600"
    wait_for_page
    # The page starts at the window's top edge: no menu bar above it.
    pixel=$(import -window "$window" -crop 1x1+2+2 txt:- | tail -1)
    [[ $pixel == *"#000000"* ]] || fail "top-left pixel is not the page's: $pixel"
    [[ -n ${KORVENA_SCREENSHOT:-} ]] && import -window "$window" "$KORVENA_SCREENSHOT"
    [[ -d $XDG_DATA_HOME/org.tessnoriel.korvena ]] || fail "no profile folder named after the identifier"
    close_and_expect_status 0
    ;;
no_display)
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$korvena" 2>&1); status=$?
    [[ $status -eq 101 ]] || fail "exit status $status, expected 101"
    grep -Eq "^thread 'main' panicked at host/src/startup/lib.cpp:[0-9]+:[0-9]+:$" <<<"$out" || fail "report: $out"
    grep -q '^Failed to setup app: cannot open display' <<<"$out" || fail "report: $out"
    ;;
downloads_never_replace)
    # A picture saved earlier keeps its name and bytes, a link planted under the next name is
    # not followed, and the page's two downloads take the next free names.
    downloads=$HOME/Downloads
    mkdir -p "$downloads"
    echo "an earlier picture" >"$downloads/korvena.png"
    ln -s "$work/victim" "$downloads/korvena (1).png"
    printf 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
    "$test_shell" "$pages" & pid=$!
    wait_for_window
    first="$downloads/korvena (2).png" second="$downloads/korvena (3).png"
    wait_for_files "$first" "$second"
    cmp -s "$first" "$second" || fail "the two downloads differ"
    [[ $(cat "$downloads/korvena.png") == "an earlier picture" ]] || fail "the earlier file was replaced"
    [[ ! -e $work/victim && -L "$downloads/korvena (1).png" ]] || fail "the planted link was followed or replaced"
    [[ $(ls -A "$downloads" | wc -l) -eq 4 ]] || fail "unexpected files: $(ls -A "$downloads")"
    close_and_expect_status 0
    ;;
downloads_fall_back_to_a_private_folder)
    # Without a download folder, or with the home folder as one (how a desktop turns the
    # folder off), downloads go to a Downloads folder only the user may enter, never the home.
    for setting in none home; do
        rm -rf "$HOME" "$XDG_CONFIG_HOME/user-dirs.dirs"
        mkdir -p "$HOME"
        [[ $setting == home ]] && printf 'XDG_DOWNLOAD_DIR="$HOME/"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
        "$test_shell" "$pages" & pid=$!
        wait_for_window
        downloads=$HOME/Downloads
        wait_for_files "$downloads/korvena.png" "$downloads/korvena (1).png"
        close_and_expect_status 0
        [[ $(stat -c %a "$downloads") == 700 ]] || fail "$setting: the folder's mode is $(stat -c %a "$downloads")"
        [[ $(ls -A "$HOME") == Downloads ]] || fail "$setting: the home folder holds $(ls -A "$HOME")"
        [[ $(ls -A "$downloads" | wc -l) -eq 2 ]] || fail "$setting: unexpected files: $(ls -A "$downloads")"
    done
    ;;
downloads_only_from_the_app_origin)
    # Every document saves a picture named after where it is: {top, frame} x {the application's
    # origin, another}. Only the app's own documents in the app's page are saved; each other
    # download is refused with one line.
    set_download_folder "$HOME/Downloads"
    refusals() { grep -c '^a download was refused: ' "$work/stderr"; }
    wait_for_refusals() {
        for _ in $(seq 1 80); do
            [[ $(refusals) -ge $1 ]] && return
            sleep 0.25
        done
    }
    # The app's page on top, framing a document of its own origin and one of another.
    "$test_shell" "$pages/frames" 2>"$work/stderr" & pid=$!
    wait_for_window
    wait_for_files "$downloads/top-localhost.png" "$downloads/frame-localhost.png"
    wait_for_refusals 1
    close_and_expect_status 0
    # The window sent to another origin, which frames a document of the app's origin.
    "$test_shell" "$pages/foreign" 2>>"$work/stderr" & pid=$!
    wait_for_window
    wait_for_refusals 3
    close_and_expect_status 0
    [[ $(refusals) -eq 3 ]] || fail "$(refusals) refusals reported, expected 3: $(cat "$work/stderr")"
    saved=$(ls -A "$downloads" | tr '\n' ' ')
    [[ $saved == "frame-localhost.png top-localhost.png " ]] || fail "saved: $saved"
    ;;
closes_with_opener_calls_running)
    # The page hands a link and a folder to the system; both wait for a session bus that
    # does not answer while the window is closed. Once it has closed they go on and finish
    # after the loop has ended: the program must still end normally.
    install_fake_handler
    mkdir -p "$work/bus"
    python3 "$(dirname "$0")/slow_bus.py" "$work/bus/socket" "$work/bus" & bus_pid=$!
    for _ in $(seq 1 40); do [[ -S $work/bus/socket ]] && break; sleep 0.1; done
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus/socket "$test_shell" "$pages/opener" 2>"$work/stderr" & pid=$!
    wait_for_window
    wait_for_page
    touch "$work/bus/stall"
    # One call holds the bus connection; GIO makes the other wait for it.
    for _ in $(seq 1 80); do
        [[ -s $work/bus/stalled ]] && break
        xdotool mousemove --window "$window" 100 100 click 1
        sleep 0.25
    done
    [[ -s $work/bus/stalled ]] || fail "the opener's calls never reached the bus"
    "$wm_delete" "$window"
    sleep 0.2
    touch "$work/bus/release"
    wait "$pid"; status=$?
    pid=
    [[ $status -eq 0 ]] || fail "exit status $status, expected 0: $(cat "$work/stderr")"
    ;;
closes_without_a_session_bus)
    # Run under with_window_manager.sh xfwm4-accessible: the root window announces the window
    # manager's accessibility bus, then one that accepts connections and never answers. Without
    # a session bus, GTK's accessibility crashed on closing the window with the first and never
    # let the window close with the second: the program turns it off, says so in one line, and
    # closes normally. With a session bus it is left on.
    mkdir -p "$work/bus"
    touch "$work/bus/stall"
    python3 "$(dirname "$0")/slow_bus.py" "$work/bus/socket" "$work/bus" & bus_pid=$!
    for _ in $(seq 1 40); do [[ -S $work/bus/socket ]] && break; sleep 0.1; done
    announced=$(xprop -root AT_SPI_BUS)
    [[ $announced == *unix:* ]] || fail "no accessibility bus is announced: $announced"
    mapfile -t session < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    trap 'kill "${session[1]}"; cleanup' EXIT
    for run in announced silent session; do
        [[ $run == silent ]] && xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "unix:path=$work/bus/socket"
        bus_address=
        [[ $run == session ]] && bus_address=${session[0]}
        env -u GTK_A11Y DBUS_SESSION_BUS_ADDRESS=$bus_address "$korvena" 2>"$work/stderr" & pid=$!
        wait_for_window
        wait_for_page
        "$wm_delete" "$window"
        for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
        kill -0 "$pid" 2>/dev/null && fail "$run: the window did not close"
        wait "$pid"; status=$?
        pid=
        [[ $status -eq 0 ]] || fail "$run: exit status $status, expected 0: $(cat "$work/stderr")"
        off=$(grep -c '^accessibility is off: no session bus could be reached' "$work/stderr")
        [[ $run == session ]] && want=0 || want=1
        [[ $off -eq $want ]] || fail "$run: $off lines on accessibility, expected $want: $(cat "$work/stderr")"
    done
    ;;
downloads_create_missing_folder)
    set_download_folder "$HOME/not/yet/Downloads"
    "$test_shell" "$pages" & pid=$!
    wait_for_window
    for _ in $(seq 1 80); do
        [[ -s $downloads/korvena.png && -s "$downloads/korvena (1).png" ]] && break
        sleep 0.25
    done
    [[ -s $downloads/korvena.png && -s "$downloads/korvena (1).png" ]] || fail "downloads: $(ls -A "$downloads" 2>&1)"
    close_and_expect_status 0
    ;;
downloads_fail_in_read_only_folder)
    mount_download_folder
    mount -o remount,ro "$downloads" || fail "cannot make the folder read-only"
    expect_downloads_to_fail "$pages"
    ;;
downloads_fail_in_full_folder)
    # The file is created, and the folder fills up while the picture is written.
    mount_download_folder
    expect_downloads_to_fail "$pages/large"
    ;;
invoke_key_stays_secret)
    # The key reaches neither the program's output (a right and a wrong call, frames loading)
    # nor any document of another origin: frames of another host and port of our scheme and
    # two opaque origins report all they can read, and the app's page sums it up in a file.
    set_download_folder "$HOME/Downloads"
    "$test_shell" "$pages/secrets" "$work/key" >"$work/stdout" 2>"$work/stderr" & pid=$!
    wait_for_window
    report=$downloads/report.txt
    for _ in $(seq 1 80); do
        [[ -s $report ]] && break
        sleep 0.25
    done
    close_and_expect_status 0
    [[ -s $report ]] || fail "no report from the page: $(cat "$work/stderr")"
    key=$(cat "$work/key")
    [[ ${#key} -eq 20 ]] || fail "no key written by the test shell"
    for origin in korvena://otherhost korvena://localhost:8080 null null; do
        grep -qx "$origin api=undefined internals=undefined" "$report" ||
            fail "the shell's scripts ran in a document of $origin: $(grep ' api=' "$report")"
    done
    grep -qx "korvena://localhost api=object internals=object" "$report" || fail "the app's page has no API"
    grep -q "invoke key" "$work/stderr" || fail "the wrong key was not reported: $(cat "$work/stderr")"
    for seen in "$report" "$work/stdout" "$work/stderr"; do
        ! grep -qF "$key" "$seen" || fail "the invoke key is in $(basename "$seen")"
    done
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
