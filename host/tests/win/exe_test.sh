#!/usr/bin/env bash
# The real korvena.exe under Wine on a virtual display, one case after another in one Wine
# prefix of its own (a new prefix takes some seconds to boot, so the cases share it).
#
# Usage (under xvfb-run):
#   exe_test.sh korvena.exe window_probe.exe wine-run.sh work-folder runtime-dll
# Leaves a screenshot of the missing-runtime dialog as work-folder/missing-runtime.png. The
# stand-in runtime's DLL is installed in the prefix for the cases that find a runtime.
set -uo pipefail

exe=$1 probe=$2 wine_run=$3 work=$4 runtime_dll=$5
icon_png=$(dirname "$0")/../../icons/128x128@2x.png
source "$(dirname "$0")/wine_cases.sh"

# One start with its standard error stream kept; korvena's arguments follow.
start() { timeout 120 "$wine_run" "$prefix" "$exe" "$@" 2>"$work/stderr.txt"; }

# Without a runtime: the dialog, read back while it shows, then closed by the user: Return
# presses OK, the close button cancels (Wine's dialog ignores Escape). Arguments change nothing.
for case in "ok:Return" "cancel:close" "arguments:Return:--help:/x:korvena://other"; do
    IFS=: read -r name key args <<<"$case"
    close=
    [[ $key == close ]] && close=close
    IFS=: read -r -a arguments <<<"$args"
    case=$name
    start "${arguments[@]}" &
    runner=$!
    read_dialog $close
    if [[ $name == ok ]]; then
        import -window root "$work/missing-runtime.png"
        # The window's icon as the desktop reads it: the application icon, pixel for pixel.
        xprop -len 1000000 -name korvena -notype 32c _NET_WM_ICON |
            python3 "$(dirname "$0")/icon_matches.py" "$icon_png" || fail "window icon"
    fi
    expected=(
        "dialogs 1"
        "main-windows 1"
        "main-client 800x600"
        "main-menu none"
        "main-resizable yes"
    )
    for line in "${expected[@]}"; do
        grep -Fxq "$line" "$work/probe.txt" || fail "missing '$line' in: $(cat "$work/probe.txt")"
    done
    for text in "Could not find the WebView2 Runtime." \
                "Make sure it is installed or download it from" \
                "https://developer.microsoft.com/en-us/microsoft-edge/webview2/" \
                "You may have it installed on another user account, but it is not available for this one."; do
        grep -Fq "$text" "$work/probe.txt" || fail "dialog text '$text' not found in: $(cat "$work/probe.txt")"
    done
    [[ $key == close ]] || press "$key" || fail "could not press $key in the dialog"
    wait "$runner"
    status=$?
    expect_report "the WebView2 Runtime was not found"
done

# With no standard error stream at all the report goes nowhere and the status stays.
case=no-stderr
timeout 120 "$wine_run" "$prefix" "$exe" 2>&- &
runner=$!
press Return
wait "$runner"
status=$?
[[ $status -eq 101 ]] || fail "status $status, want 101"

# The release channels by their registration with the system's updater.
declare -A client=(
    [stable]='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' [beta]='{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}'
    [dev]='{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}' [canary]='{65C35B14-6C1D-4122-AC46-7148CC9D6497}'
)
# Runtime folders in the prefix, by the names the cases give them: the stand-in runtime's DLL
# in each, except in "gone" (registered, but its files were removed), "old" (a version older
# than korvena runs on) and "empty" (the value an uninstaller may leave behind).
programs='C:\Program Files (x86)\Microsoft'
local_programs="$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')\Microsoft"
declare -A folders=(
    [stable-machine]="$programs\\EdgeWebView\\Application\\131.0.2903.70"
    [stable-user]="$local_programs\\EdgeWebView\\Application\\131.0.2903.70"
    [beta]="$local_programs\\Edge Beta\\Application\\132.0.2957.11"
    [dev]="$local_programs\\Edge Dev\\Application\\133.0.3023.1"
    [canary]="$local_programs\\Edge SxS\\Application\\134.0.3050.0"
    [elsewhere]='D:\Portable\WebView2\131.0.2903.70'
    [fixed]='C:\Fixed WebView2'
    [old]="$programs\\EdgeWebView\\Application\\85.0.564.40"
    [gone]="$programs\\EdgeWebView\\Application\\130.0.2849.80"
    [empty]=''
)
mkdir -p "$prefix/dosdevices" && ln -sfn "$work/portable-drive" "$prefix/dosdevices/d:" && mkdir -p "$work/portable-drive"
for name in stable-machine stable-user beta dev canary elsewhere fixed old; do
    dll=$(winepath -u "${folders[$name]}\\EBWebView\\x64\\EmbeddedBrowserWebView.dll" 2>/dev/null)
    [[ -n $dll ]] && mkdir -p "$(dirname "$dll")" && cp "$runtime_dll" "$dll" || fail "cannot install the runtime in ${folders[$name]}"
done

# Replaces every channel's registration and the runtime's policies by the given entries, in
# one import: "machine:channel:folder" or "user:channel:folder" registers the channel's folder
# (the updater is a 32-bit program: machine-wide entries are in the 32-bit view);
# "policy:machine:setting:program:value" or "policy:user:…" sets a policy ("@name" is the
# folder of that name).
registry_file=$(winepath -w "$work/runtime.reg" 2>/dev/null)
register() {
    local file=$work/runtime.reg entry place channel name setting program value
    {
        echo REGEDIT4
        echo '[-HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\EdgeUpdate\ClientState]'
        echo '[-HKEY_CURRENT_USER\Software\Microsoft\EdgeUpdate\ClientState]'
        echo '[-HKEY_LOCAL_MACHINE\Software\Policies\Microsoft\Edge\WebView2]'
        echo '[-HKEY_CURRENT_USER\Software\Policies\Microsoft\Edge\WebView2]'
        for entry in "$@"; do
            if [[ $entry == policy:* ]]; then
                IFS=: read -r _ place setting program value <<<"$entry"
                [[ $value == @* ]] && value=${folders[${value#@}]}
                [[ $place == machine ]] && root=HKEY_LOCAL_MACHINE || root=HKEY_CURRENT_USER
                echo "[$root\\Software\\Policies\\Microsoft\\Edge\\WebView2\\$setting]"
                echo "\"$program\"=\"${value//\\/\\\\}\""
                continue
            fi
            IFS=: read -r place channel name <<<"$entry"
            case $place in
                machine) echo "[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\EdgeUpdate\\ClientState\\${client[$channel]}]" ;;
                user) echo "[HKEY_CURRENT_USER\\Software\\Microsoft\\EdgeUpdate\\ClientState\\${client[$channel]}]" ;;
            esac
            value=${folders[$name]}
            echo "\"EBWebView\"=\"${value//\\/\\\\}\""
        done
    } >"$file"
    wine regedit /s "$registry_file" >/dev/null 2>&1
}

# Installed runtimes, the loader's channel variables and the runtime's policies: which runtime
# korvena loads, or the missing-runtime dialog when none counts. Columns: case | registrations
# and policies | environment ("@name" is the folder of that name) | the folder loaded, by name.
runtime_cases=(
    "machine's files gone, the user's there|machine:stable:gone user:stable:stable-user||stable-user"
    "a registered folder away from Program Files|machine:stable:elsewhere||elsewhere"
    "stale key left by an uninstaller|user:stable:empty||dialog"
    "a version too old|machine:stable:old||dialog"
    "a version too old, then another channel|machine:stable:old user:beta:beta||beta"
    "most stable first|machine:stable:stable-machine user:canary:canary||stable-machine"
    "search kind least stable|machine:stable:stable-machine user:canary:canary|WEBVIEW2_CHANNEL_SEARCH_KIND=1|canary"
    "channel preference reversed|machine:stable:stable-machine user:canary:canary|WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1|canary"
    "search kind decides over preference|machine:stable:stable-machine user:canary:canary|WEBVIEW2_CHANNEL_SEARCH_KIND=0 WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1|stable-machine"
    "only the listed channels|machine:stable:stable-machine user:dev:dev user:canary:canary|WEBVIEW2_RELEASE_CHANNELS=2,1 WEBVIEW2_CHANNEL_SEARCH_KIND=1|dev"
    "no listed channel installed|machine:stable:stable-machine user:canary:canary|WEBVIEW2_RELEASE_CHANNELS=2|dialog"
    "an unreadable entry is stable|machine:stable:stable-machine user:canary:canary|WEBVIEW2_RELEASE_CHANNELS=x,3|stable-machine"
    "the folder decides over channels|user:canary:canary|WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=@fixed WEBVIEW2_RELEASE_CHANNELS=3|fixed"
    "a folder without the runtime|user:stable:stable-user|WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=@gone|dialog"
    "policy folder for this program|user:stable:stable-user policy:machine:BrowserExecutableFolder:korvena.exe:@fixed||fixed"
    "policy folder for every program, the user's|policy:user:BrowserExecutableFolder:*:@fixed||fixed"
    "the machine's policy before the user's|policy:machine:BrowserExecutableFolder:*:@fixed policy:user:BrowserExecutableFolder:korvena.exe:@gone||fixed"
    "a policy for another program|user:stable:stable-user policy:machine:BrowserExecutableFolder:other.exe:@fixed||stable-user"
    "the variable before the policy|policy:machine:BrowserExecutableFolder:*:@gone|WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=@fixed|fixed"
    "channel policies|machine:stable:stable-machine user:dev:dev user:canary:canary policy:machine:ReleaseChannels:*:1,2 policy:user:ChannelSearchKind:*:1||dev"
)
found=$work/found found_folder=$(winepath -w "$work/found" 2>/dev/null)
for row in "${runtime_cases[@]}"; do
    IFS='|' read -r case registrations environment expected <<<"$row"
    read -r -a entries <<<"$registrations"
    register "${entries[@]}"
    variables=("KORVENA_FAKE_RUNTIME_DIR=$found_folder")
    for variable in $environment; do
        value=${variable#*=}
        [[ $value == @* ]] && value=${folders[${value#@}]}
        variables+=("${variable%%=*}=$value")
    done
    rm -rf "$found" && mkdir -p "$found"
    if [[ $expected == dialog ]]; then
        # No runtime counts: the dialog again.
        env "${variables[@]}" timeout 120 "$wine_run" "$prefix" "$exe" 2>"$work/stderr.txt" &
        runner=$!
        press Return
        wait "$runner"
        status=$?
        expect_report "the WebView2 Runtime was not found"
        [[ ! -e $found/runtime.txt ]] || fail "a runtime was loaded: $(cat "$found/runtime.txt")"
    else
        # The stand-in plays an empty page and closes the window.
        env "${variables[@]}" timeout 120 "$wine_run" "$prefix" "$exe" 2>"$work/stderr.txt"
        status=$?
        [[ $status -eq 0 ]] || fail "status $status: $(cat "$work/stderr.txt")"
        loaded=$(tr -d '\r\n' <"$found/runtime.txt" 2>/dev/null)
        want="${folders[$expected]}\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"
        [[ ${loaded,,} == "${want,,}" ]] || fail "loaded '$loaded', want '$want'"
    fi
done
register

finish "korvena.exe"
