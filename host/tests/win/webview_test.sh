#!/usr/bin/env bash
# korvena.exe's web view under Wine on a virtual display, against a stand-in for the web-view
# runtime (fake_runtime.cpp) that records every call korvena makes and plays the page's side
# from the tables below: the requests a page makes of the application origin, and the posts
# its scripts make on the bridge. korvena is pointed at it the way a fixed runtime is given.
#
# Usage (under xvfb-run): webview_test.sh korvena.exe runtime-folder url_recorder.exe
#   window_probe.exe wine-run.sh work-folder page-folder
set -uo pipefail

exe=$1 runtime=$2 recorder=$3 probe=$4 wine_run=$5 work=$6 page=$7
source "$(dirname "$0")/wine_cases.sh"
run=$work/run

# The user's choice of dark applications, which the window's theme follows.
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' /v AppsUseLightTheme \
    /t REG_DWORD /d 0 /f >/dev/null 2>&1

# The default handler of https links: a recorder that writes down the URLs it is given.
opened=$work/opened.txt
wine reg add 'HKLM\Software\Classes\https\shell\open\command' /ve /f \
    /d "\"$(winepath -w "$recorder")\" \"$(winepath -w "$opened")\" \"%1\"" >/dev/null 2>&1

origin=http://korvena.localhost
greeting="This greeting came from korvena's native host!"
invalid='invalid args `name` for command `greet`: '

# Requests of the page: URI | the page file that answers | its content type.
requests=(
    "$origin/|index.html|text/html"
    "$origin/index.html?x=1#top|index.html|text/html"
    "$origin/index|index.html|text/html"
    "$origin/%69ndex.html|index.html|text/html"
    "$origin/styles.css|styles.css|text/css"
    "$origin/main.js|main.js|text/javascript"
    "$origin/assets/javascript.svg|assets/javascript.svg|image/svg+xml"
    "$origin/assets/javascript.svg/|assets/javascript.svg|image/svg+xml"
    "$origin/INDEX.HTML|index.html|text/html"
    "$origin/missing.css|index.html|text/html"
    "$origin/missing.svg|index.html|image/svg+xml"
    "$origin/%2E%2E/index.html|index.html|text/html"
)

# Posts on the bridge: the posting document's URI, the message ({KEY} is the key the shell's
# script was given), then " -> " and the reply the page gets: its number and the envelope, the
# number alone for a call the host drops (the page forgets it; it never settles), or nothing.
# The message {NEW-DOCUMENT} is no post: the page is replaced by a new document there.
tab=$'\t'
display='{"name":"\\\\.\\DISPLAY1","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1024,"width":1280},"workArea":{"position":{"x":0,"y":0},"size":{"height":1024,"width":1280}}}'
call() { echo "$origin/${tab}$1 {\"key\":\"{KEY}\",\"cmd\":\"$2\",\"args\":$3} -> $1 $4"; }
posts=(
    # The drawing the host keeps is for the application's own pages only (see the case
    # drawing kept).
    "https://example.com/${tab}43 {\"key\":\"{KEY}\",\"cmd\":\"plugin:recovery|fetch\",\"args\":{}} -> 43 {\"error\":\"Command plugin:recovery|fetch not allowed by ACL\"}"
    "https://example.com/${tab}9 {\"key\":\"{KEY}\",\"cmd\":\"greet\",\"args\":{\"name\":\"x\"}} -> 9 {\"error\":\"Command greet not allowed by ACL\"}"
    "$origin/${tab}1 {\"key\":\"{KEY}\",\"cmd\":\"greet\",\"args\":{\"name\":\"World\"}} -> 1 {\"ok\":\"Hello, World! $greeting\"}"
    "$origin/${tab}2 {\"key\":\"{KEY}\",\"cmd\":\"greet\",\"args\":{\"name\":\"\"}} -> 2 {\"ok\":\"Hello, ! $greeting\"}"
    "$origin/${tab}3 {\"key\":\"{KEY}\",\"cmd\":\"greet\",\"args\":{}} -> 3 {\"error\":\"${invalid}command greet missing required key name\"}"
    "$origin/${tab}4 {\"key\":\"{KEY}\",\"cmd\":\"Greet\",\"args\":{}} -> 4 {\"error\":\"Command Greet not found\"}"
    "$origin/${tab}5 {\"key\":\"{KEY}\",\"cmd\":\"plugin:window|set_title\",\"args\":{}} -> 5 {\"error\":\"Command plugin:window|set_title not allowed by ACL\"}"
    "$origin/${tab}6 {\"key\":\"0000000000wrong00000\",\"cmd\":\"greet\",\"args\":{\"name\":\"x\"}} -> 6"
    "$origin/${tab}7 not a call -> 7"
    "$origin/${tab}8 {\"key\":\"{KEY}\",\"cmd\":5} -> 8 {\"error\":\"the post is not a command call\"}"
    "$origin/${tab}no-number -> "
    "$origin/${tab}12345678901234567 {\"key\":\"{KEY}\",\"cmd\":\"greet\",\"args\":{\"name\":\"x\"}} -> "
    # Longer than the host reads: refused unread with the right key, dropped with a wrong one.
    "$origin/${tab}36 {\"key\":\"{KEY}\",\"cmd\":\"greet\",\"args\":{\"name\":\"{X*67108864}\"}} -> 36 {\"error\":\"the call was not read: its post of 67108927 characters is longer than the 67108864 that the host reads\"}"
    "$origin/${tab}37 {\"key\":\"0000000000wrong00000\",\"cmd\":\"greet\",\"args\":{\"name\":\"{X*67108864}\"}} -> 37"
    "$origin/${tab}12 {\"key\":\"{KEY}\",\"cmd\":\"plugin:path|join\",\"args\":{\"paths\":[\"a\",\"b\"]}} -> 12 {\"ok\":\"a\\\\b\"}"
    "$origin/${tab}10 {\"key\":\"{KEY}\",\"cmd\":\"plugin:opener|open_url\",\"args\":{\"url\":\"https://example.com/korvena?page=1\"}} -> 10 {\"ok\":null}"
    "$origin/${tab}11 {\"key\":\"{KEY}\",\"cmd\":\"plugin:opener|open_url\",\"args\":{\"url\":\"file:///C:/windows\"}} -> 11 {\"error\":\"Not allowed to open url file:///C:/windows\"}"
    # The window and its web view as the system has them: the window opened at 96 dots per inch
    # with a client area of 800 × 600, which the web view fills; the theme as the user's
    # setting says (dark in this prefix); Wine's one monitor is the virtual display, whose
    # pointer starts at its centre. Maximized and restored, the window is as it was.
    "$(call 13 'plugin:window|title' '{}' '{"ok":"korvena"}')"
    "$(call 14 'plugin:window|inner_size' '{}' '{"ok":{"height":600,"width":800}}')"
    "$(call 15 'plugin:window|scale_factor' '{}' '{"ok":1.0}')"
    "$(call 16 'plugin:window|theme' '{}' '{"ok":"dark"}')"
    "$(call 17 'plugin:window|is_resizable' '{}' '{"ok":true}')"
    "$(call 18 'plugin:window|is_maximized' '{}' '{"ok":false}')"
    "$(call 19 'plugin:window|get_all_windows' '{}' '{"ok":["main"]}')"
    "$(call 20 'plugin:window|title' '{"label":"other"}' '{"error":"window not found: other"}')"
    "$(call 21 'plugin:window|current_monitor' '{}' "{\"ok\":$display}")"
    "$(call 22 'plugin:window|available_monitors' '{}' "{\"ok\":[$display]}")"
    "$(call 23 'plugin:window|primary_monitor' '{}' "{\"ok\":$display}")"
    "$(call 24 'plugin:window|cursor_position' '{}' '{"ok":{"x":640,"y":512}}')"
    "$(call 25 'plugin:webview|webview_size' '{}' '{"ok":{"height":600,"width":800}}')"
    "$(call 26 'plugin:webview|webview_position' '{}' '{"ok":{"x":0,"y":0}}')"
    "$(call 27 'plugin:webview|get_all_webviews' '{}' '{"ok":[{"label":"main","windowLabel":"main"}]}')"
    "$(call 28 'plugin:window|internal_toggle_maximize' '{}' '{"ok":null}')"
    "$(call 29 'plugin:window|is_maximized' '{}' '{"ok":true}')"
    "$(call 30 'plugin:window|internal_toggle_maximize' '{}' '{"ok":null}')"
    "$(call 31 'plugin:window|inner_size' '{}' '{"ok":{"height":600,"width":800}}')"
    # Events: a listener hears what is emitted until its page is replaced (see case events).
    "$(call 32 'plugin:event|listen' '{"event":"ping","handler":77}' '{"ok":1}')"
    "$(call 33 'plugin:event|emit' '{"event":"ping","payload":{"n":1}}' '{"ok":null}')"
    "$origin/${tab}{NEW-DOCUMENT} -> "
    "$(call 34 'plugin:event|listen' '{"event":"ping","handler":78}' '{"ok":2}')"
    "$(call 35 'plugin:event|emit_to' '{"target":"main","event":"ping","payload":{"n":2}}' '{"ok":null}')"
)

# The folders as korvena sees them, found once: each question to Wine starts a program of its
# own, which a busy machine may keep waiting.
run_folder=$(winepath -w "$run" 2>/dev/null) runtime_folder=$(winepath -w "$runtime" 2>/dev/null)
[[ -n $run_folder && -n $runtime_folder ]] || { echo "winepath found no Windows paths"; exit 1; }

# One run of korvena.exe with the stand-in runtime, the tables above and the environment given
# ("NAME=value" ...); the calls it made are left in $run/calls.txt, its standard error in
# $work/stderr.txt, its status in $status.
run_korvena() {
    rm -rf "$run" "$opened"
    mkdir -p "$run"
    local request post
    for request in "${requests[@]}"; do echo "${request%%|*}" >>"$run/requests.txt"; done
    for post in "${posts[@]}"; do echo "${post% -> *}" >>"$run/posts.txt"; done
    env KORVENA_FAKE_RUNTIME_DIR="$run_folder" WEBVIEW2_BROWSER_EXECUTABLE_FOLDER="$runtime_folder" "$@" \
        timeout 120 "$wine_run" "$prefix" "$exe" 2>"$work/stderr.txt"
    status=$?
    return "$status"
}
# The same where korvena gives up: its Error dialog is read while it shows, then OK pressed.
run_to_dialog() {
    run_korvena "$@" &
    local runner=$!
    read_dialog
    press Return || fail "could not press Return in the dialog"
    wait "$runner"
    status=$?
}
# A run that ends normally, once every post is answered.
start() {
    run_korvena "$@"
    [[ $status -eq 0 ]] || fail "status $status, want 0; stderr: $(cat "$work/stderr.txt")"
    # One line for each dropped post (answered with its number alone), naming neither key.
    local drops=0
    for post in "${posts[@]}"; do [[ ${post##* -> } =~ ^[0-9]+$ ]] && drops=$((drops + 1)); done
    local dropped="a command call was dropped: it did not present this run's invoke key"
    [[ $(grep -cFx "$dropped" "$work/stderr.txt") -eq $drops && $(grep -cvFx "$dropped" "$work/stderr.txt") -eq 0 ]] ||
        fail "stderr, want $drops drop(s): $(cat "$work/stderr.txt")"
}
calls() { cat "$run/calls.txt" 2>/dev/null; }

case=start-up
start
# The environment on the given runtime with the default profile folder, then the controller in
# the shown 800 × 600 window, the settings, the page's handlers and scripts, and only then the
# first navigation. Closing the window closes the controller before the environment goes.
expected=(
    "environment CreateCoreWebView2Controller parent \"korvena\" client 800x600 visible 1"
    "settings AreDevToolsEnabled 0"
    "settings IsZoomControlEnabled 0"
    "settings IsScriptEnabled 1"
    "settings IsWebMessageEnabled 1"
    "settings IsStatusBarEnabled 0"
    "settings AreDefaultContextMenusEnabled 0"
    "settings AreBrowserAcceleratorKeysEnabled 0"
    "settings IsPinchZoomEnabled 0"
    "settings IsSwipeNavigationEnabled 0"
    "controller put_Bounds 0 0 800x600"
    "controller put_IsVisible 1"
    "controller put_AllowExternalDrop 0"
    "filter $origin/* 0"
    "handler WebResourceRequested"
    "handler WebMessageReceived"
    "handler NewWindowRequested"
    "handler ContentLoading"
    "handler ProcessFailed"
    "script 0"
    "script 1"
    "controller MoveFocus 0"
    "navigate $origin/"
)
mapfile -t got < <(calls)
[[ ${got[0]:-} =~ ^'create flag 1 kind 1 profile C:\users\'[^\\]+'\AppData\Local\org.tessnoriel.korvena options null'$ ]] ||
    fail "environment: ${got[0]:-nothing}"
for i in "${!expected[@]}"; do
    [[ ${got[i + 1]:-} == "${expected[i]}" ]] || fail "call $((i + 1)): '${got[i + 1]:-}', want '${expected[i]}'"
done
mapfile -t ending < <(calls | tail -n 4)
[[ ${ending[*]} == "controller Close controller released webview released environment released" ]] ||
    fail "closing: ${ending[*]}"

case=scripts
# Both run only in documents of the application origin, and only the first holds the key, with
# the web view's message channel.
key=$(grep -o ')("[^"]\{20\}", (' "$run/script-0.js" | sed 's/^)("//; s/", ($//')
[[ ${#key} -eq 20 ]] || fail "no 20-character key in the first script"
for script in 0 1; do
    head -n 1 "$run/script-$script.js" | grep -Fxq "if (location.origin === \"$origin\") {" ||
        fail "script $script is not guarded by the origin"
done
grep -Fq 'window.chrome.webview' "$run/script-0.js" || fail "the first script has no message channel"
grep -Fq "$key" "$run/script-1.js" && fail "the second script holds the key"

case=origin
for i in "${!requests[@]}"; do
    IFS='|' read -r uri file type <<<"${requests[i]}"
    line="response $uri 200 OK | Content-Type: $type | Access-Control-Allow-Origin: $origin"
    calls | grep -Fxq "$line" || fail "$uri: $(calls | grep -F "response $uri " | head -n 1), want '$line'"
    cmp -s "$run/response-$i.bin" "$page/$file" || fail "$uri: body differs from $file"
done

case=bridge
for post in "${posts[@]}"; do
    message=${post% -> *}
    [[ $message == *"{NEW-DOCUMENT}" ]] && continue
    want=${post##* -> }
    number=${message#*$tab}
    number=${number%% *}
    # Replies bring their post's number back; some come later than the next post.
    replies=$(calls | grep -E "^reply $number( |\$)")
    if [[ -z $want ]]; then
        [[ -z $replies ]] || fail "'$message' was answered: $replies"
    else
        [[ $replies == "reply $want" ]] || fail "'$message': '$replies', want 'reply $want'"
    fi
done

case=events
# The first listener heard the first emit only: its page was replaced before the second.
mapfile -t events < <(calls | grep '^event ')
want=('event ping [[77,1]] {"n":1}' 'event ping [[78,2]] {"n":2}')
[[ ${events[*]} == "${want[*]}" ]] || fail "events: ${events[*]}, want ${want[*]}"

case=opener
# The link the page handed to the opener reached the system's default handler, as given.
# The handler runs on its own: wait until it has written its line.
for _ in $(seq 60); do [[ -s $opened ]] && break; sleep 0.5; done
[[ $(cat "$opened" 2>/dev/null) == "https://example.com/korvena?page=1" ]] ||
    fail "the handler was given: $(cat "$opened" 2>/dev/null)"

case=new-window
calls | grep -Fxq "new-window put_Handled 1" || fail "the new window was not marked handled"

case=resize
size=$(calls | sed -n 's/^resized client //p')
bounds=$(calls | grep '^controller put_Bounds' | tail -n 1)
[[ -n $size && $bounds == "controller put_Bounds 0 0 $size" ]] || fail "after resizing to $size: $bounds"

case=window
# The web view follows its window: hidden while the window is minimized, seen again once it is
# restored, told when the window moves, and given the focus when the window is activated.
between() { calls | sed -n "/^$1\$/,/^$2\$/p"; }
window_cases=(
    "minimizing|minimized|controller put_IsVisible 0"
    "minimizing|minimized|none:controller put_Bounds 0 0 0x0"
    "restoring|restored|controller put_IsVisible 1"
    "moving|moved|controller NotifyParentWindowPositionChanged"
    "deactivating|deactivated|none:controller MoveFocus 0"
    "activating|activated|controller MoveFocus 0"
)
for row in "${window_cases[@]}"; do
    IFS='|' read -r doing done want <<<"$row"
    case="window $doing"
    got=$(between "$doing" "$done")
    if [[ $want == none:* ]]; then
        ! grep -Fxq "${want#none:}" <<<"$got" || fail "'${want#none:}' while $doing: $got"
    else
        grep -Fxq "$want" <<<"$got" || fail "no '$want' while $doing: $got"
    fi
done

case=profile
# The loader's variable names the profile folder; without a local application-data folder the
# profile goes below the user's temporary folder, never to a relative folder.
start WEBVIEW2_USER_DATA_FOLDER='C:\profile'
calls | head -n 1 | grep -Fxq 'create flag 1 kind 1 profile C:\profile options null' ||
    fail "$(calls | head -n 1)"
folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
wine reg add "$folders" /v 'Local AppData' /t REG_EXPAND_SZ /d '' /f >/dev/null 2>&1
start
wine reg add "$folders" /v 'Local AppData' /t REG_EXPAND_SZ /d '%USERPROFILE%\AppData\Local' /f >/dev/null 2>&1
[[ $(calls | head -n 1) =~ ^'create flag 1 kind 1 profile C:\users\'[^\\]+'\Temp\org.tessnoriel.korvena options null'$ ]] ||
    fail "$(calls | head -n 1)"

# The rest of the runs play no requests, and only the posts each case names.
requests=()

# A runtime too old for some settings still starts with the rest, and says in one line which
# it keeps as they are.
posts=()
older_runtimes=(
    "Settings5,Settings6|pinch zoom, swipe navigation"
    "Settings3,Settings5,Settings6,Controller4|browser accelerator keys, pinch zoom, swipe navigation, pages opened by a drop"
)
for row in "${older_runtimes[@]}"; do
    IFS='|' read -r lacking kept <<<"$row"
    case="older runtime without $lacking"
    run_korvena KORVENA_FAKE_RUNTIME_LACKS="$lacking"
    [[ $status -eq 0 ]] || fail "status $status"
    [[ $(cat "$work/stderr.txt") == "this WebView2 Runtime is too old to turn off: $kept" ]] ||
        fail "stderr: $(cat "$work/stderr.txt")"
    calls | grep -Fxq "settings IsStatusBarEnabled 0" || fail "the older runtime's settings were not made"
    calls | grep -Fxq "navigate $origin/" || fail "the page was not loaded"
done

# The runtime reports a failure of one of its processes between two calls of the page. Columns:
# the kind as the runtime numbers it | what korvena does | its line. A renderer that went or
# hangs means a reload; a browser process that went, a new environment and controller in the
# same window with the page requested again; the others need nothing of korvena.
failure_post() { echo "$origin/${tab}{PROCESS-FAILED $1} -> "; }
failure_kinds=(
    "0|restart|the web view's browser process exited; starting the web view again in 0.25 s"
    "1|reload|the page's renderer exited; reloading the page in 0.25 s"
    "2|reload|the page's renderer stopped answering; reloading the page in 0.25 s"
    "3|nothing|a frame's renderer exited; the page goes on without the frame"
    "6|nothing|the GPU process of the web view exited; the runtime starts it again"
)
for row in "${failure_kinds[@]}"; do
    IFS='|' read -r kind does line <<<"$row"
    case="process failed $kind"
    posts=("$(call 1 greet '{"name":"A"}' "{\"ok\":\"Hello, A! $greeting\"}")" "$(failure_post "$kind")"
           "$(call 2 greet '{"name":"B"}' "{\"ok\":\"Hello, B! $greeting\"}")")
    run_korvena
    [[ $status -eq 0 && $(cat "$work/stderr.txt") == "$line" ]] || fail "status $status, stderr: $(cat "$work/stderr.txt")"
    # Both calls answered: the second by the page loaded again, which has the key again.
    for number in 1 2; do calls | grep -q "^reply $number {\"ok\"" || fail "no reply to call $number"; done
    after=$(calls | sed -n '/^process failed /,$p')
    reloads=$(grep -c '^reload$' <<<"$after") creates=$(grep -c '^create flag ' <<<"$after")
    case $does in
        reload) [[ $reloads -eq 1 && $creates -eq 0 ]] ;;
        restart) [[ $reloads -eq 0 && $creates -eq 1 ]] && grep -Fxq 'controller Close' <<<"$after" &&
                     [[ $(grep -c "^filter $origin/\\* 0$" <<<"$after") -eq 1 &&
                        $(grep -c '^settings AreBrowserAcceleratorKeysEnabled 0$' <<<"$after") -eq 1 &&
                        $(grep -c '^script ' <<<"$after") -eq 2 && $(grep -c "^navigate $origin/$" <<<"$after") -eq 1 ]] ;;
        nothing) [[ $reloads -eq 0 && $creates -eq 0 ]] ;;
    esac || fail "after the failure, want $does: $after"
    # The page came back only after the back-off's first delay.
    if [[ $does != nothing ]]; then
        failed_at=$(calls | sed -n 's/^process failed [0-9]* //p') back_at=$(grep -m 1 '^document ' <<<"$after" | cut -d' ' -f2)
        [[ $((back_at - failed_at)) -ge 250 ]] || fail "the page came back $((back_at - failed_at)) ms after the failure"
    fi
done

# The drawing the host keeps for the run (a PNG of 2 x 1 pixels and a setting) comes back to
# the page loaded after its renderer or the browser process failed: none in a new run, kept once
# handed over, fetched back by the page that follows the failure.
picture=iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP4z8DQwMDw3wEADL8Cv8Z6EBUAAAAASUVORK5CYII=
kept="{\"ok\":{\"picture\":{\"id\":1,\"part\":\"$picture\",\"size\":74},\"settings\":{\"sectors\":7}}}"
for kind in 1 0; do
    case="drawing kept across process failure $kind"
    posts=("$(call 1 'plugin:recovery|fetch' '{}' '{"ok":null}')"
           "$(call 2 'plugin:recovery|keep' "{\"settings\":{\"sectors\":7},\"size\":74,\"offset\":0,\"part\":\"$picture\"}" '{"ok":null}')"
           "$(failure_post "$kind")"
           "$(call 3 'plugin:recovery|fetch' '{}' "$kept")")
    run_korvena
    [[ $status -eq 0 ]] || fail "status $status, stderr: $(cat "$work/stderr.txt")"
    for post in "${posts[@]}"; do
        [[ $post == *PROCESS-FAILED* ]] && continue
        calls | grep -Fxq "reply ${post##* -> }" || fail "'${post% -> *}' was not answered '${post##* -> }'"
    done
    calls | grep -Eq '^(reload|create flag )' || fail "korvena did not load the page again"
done

case="browser process exiting at every start"
# Each restart waits twice as long as the one before; the sixth failure in a row ends with the
# Error dialog and status 101.
posts=()
for _ in 1 2 3 4 5 6; do posts+=("$(failure_post 0)"); done
run_to_dialog
failed="the web view's browser process exited"
want=()
for delay in 0.25 0.5 1 2 4; do want+=("$failed; starting the web view again in $delay s"); done
mapfile -t lines <"$work/stderr.txt"
[[ ${lines[*]:0:5} == "${want[*]}" ]] || fail "stderr: $(cat "$work/stderr.txt")"
expect_report "$failed, 6 times in a row"
grep -Fq "The web view's browser process exited, 6 times in a row" "$work/probe.txt" || fail "dialog: $(cat "$work/probe.txt")"
mapfile -t failed_at < <(calls | sed -n 's/^process failed 0 //p')
mapfile -t back_at < <(calls | sed -n 's/^document //p')
delays=(250 500 1000 2000 4000)
for i in 0 1 2 3 4; do
    [[ $((back_at[i + 1] - failed_at[i])) -ge ${delays[i]} ]] ||
        fail "restart $((i + 1)) after $((back_at[i + 1] - failed_at[i])) ms, want ${delays[i]} at least"
done

# Environment and web view that cannot be made. Columns: the stand-in's failure | the tries
# before the dialog | what korvena was doing, with the system's text for the result (as Wine
# words it) | and how the run ends. The profile still held by a web view of other options is
# not tried again; other failures are, after the back-off's delays.
posts=()
creation_failures=(
    "environment:80070005|6|the web view's environment could not be created: Access denied. (HRESULT 0x80070005)|101"
    "environment:8007139F|1|the web view's environment could not be created: HRESULT 0x8007139F|101"
    "controller:80004005|6|the web view could not be created: Call failed. (HRESULT 0x80004005)|101"
    "controller:80070005:2|3|the web view could not be created|0"
)
for row in "${creation_failures[@]}"; do
    IFS='|' read -r failing tries doing ends <<<"$row"
    case="failing $failing"
    if [[ $ends == 0 ]]; then run_korvena KORVENA_FAKE_RUNTIME_FAIL="$failing"; else run_to_dialog KORVENA_FAKE_RUNTIME_FAIL="$failing"; fi
    [[ $(calls | grep -c '^create flag ') -eq $tries ]] || fail "$(calls | grep -c '^create flag ') tries, want $tries"
    retries=$(grep -c '; trying again in ' "$work/stderr.txt")
    if [[ $ends == 0 ]]; then
        [[ $status -eq 0 && $retries -eq $((tries - 1)) ]] || fail "status $status, stderr: $(cat "$work/stderr.txt")"
        continue
    fi
    [[ $retries -eq $((tries - 1)) ]] || fail "stderr: $(cat "$work/stderr.txt")"
    reason=$doing
    [[ $tries -gt 1 ]] && reason+=", $tries times in a row"
    expect_report "$reason"
    grep -Fq "${reason^}" "$work/probe.txt" && grep -Fq "korvena has to close." "$work/probe.txt" ||
        fail "dialog: $(cat "$work/probe.txt")"
done

finish "korvena.exe with the stand-in runtime"
