#!/usr/bin/env bash
# korvena's Windows backend against the system itself under Wine, in a prefix of its own so
# that what the cases install there reaches no other test.
#
# Usage (under xvfb-run):
#   system_test.sh system_probe.exe bcryptprimitives.dll url_recorder.exe wine-run.sh work-folder app-id
set -uo pipefail

probe=$1 fake_prng=$2 recorder=$3 wine_run=$4 work=$5 app_id=$6
source "$(dirname "$0")/wine_cases.sh"

# The probe is a Windows console program: its lines end in CR LF. Its answer goes through a
# file, since a program the shell starts for it may keep its output open.
ask() {
    timeout 60 "$wine_run" "$prefix" "$probe" "$@" >"$work/answer.txt" 2>>"$work/probe-stderr.txt"
    tr -d '\r' <"$work/answer.txt"
}

# Asks the probe COMMAND with the argument of each "argument|answer" row, and checks the answer.
expect_answers() {
    local command=$1 row argument expected
    shift
    for row in "$@"; do
        IFS='|' read -r argument expected <<<"$row"
        case="$command $argument"
        answer=$(ask "$command" "$argument")
        [[ $answer == "$expected" ]] || fail "answer '$answer', want '$expected'"
    done
}

# The invoke key comes from ProcessPrng where the system folder has bcryptprimitives.dll: the
# stand-in's pattern shows through. Without it (Wine's own state), the preferred generator of
# BCryptGenRandom gives a fresh key each time.
system32=$prefix/drive_c/windows/system32
for case in "with ProcessPrng" "without ProcessPrng"; do
    if [[ $case == "with ProcessPrng" ]]; then
        cp "$fake_prng" "$system32/bcryptprimitives.dll"
    else
        rm -f "$system32/bcryptprimitives.dll"
    fi
    first=$(ask key) second=$(ask key)
    [[ ${#first} -eq 20 ]] || fail "not a key: '$first'"
    if [[ $case == "with ProcessPrng" ]]; then
        [[ $first == HelloWorldHelloWorld && $second == "$first" ]] ||
            fail "the key did not come from ProcessPrng: '$first', '$second'"
    else
        [[ $first != HelloWorldHelloWorld && $second != "$first" ]] ||
            fail "the fallback gave '$first', then '$second'"
    fi
done

# The opener hands http and https URLs to the handler registered for their scheme, without
# waiting for it; a recorder registered in the prefix stands in for the default browser.
record=$work/opened.txt
rm -f "$record"
for scheme in http https; do
    wine reg add "HKLM\\Software\\Classes\\$scheme\\shell\\open\\command" /ve /f \
        /d "\"$(winepath -w "$recorder")\" \"$(winepath -w "$record")\" \"%1\"" >/dev/null 2>&1
done
opened=()
for url in "https://example.com/grüße?a=b&c=d" "http://example.com/"; do
    case="open_url $url"
    answer=$(ask open_url "$url")
    [[ $answer == null ]] || fail "answer '$answer'"
    opened+=("$url")
    # The handler runs on its own: wait until it has written its line.
    for _ in $(seq 60); do
        [[ -f $record && $(wc -l <"$record") -ge ${#opened[@]} ]] && break
        sleep 0.5
    done
    [[ -f $record && $(tail -n 1 "$record") == "$url" ]] || fail "the handler got: $(cat "$record" 2>/dev/null)"
done

# Revealing an item opens the file manager on its folder. A folder or an item that is gone
# by the time the shell is asked, after the opener's own check, fails with the shell's text.
case="reveal_item_in_dir"
mkdir -p "$work/reveal/shown"
touch "$work/reveal/shown/item.txt"
answer=$(ask reveal_item_in_dir "$(winepath -w "$work/reveal/shown/item.txt")")
[[ $answer == null ]] || fail "answer '$answer'"
timeout 30 xdotool search --sync --onlyvisible --name '^shown$' >/dev/null 2>&1 ||
    fail "no file-manager window on the folder"
expect_answers show_in_folder \
    "C:\nowhere|error: Failed to convert path 'C:\nowhere' to ITEMIDLIST" \
    "C:\windows|error: Failed to convert path 'C:\windows\item' to ITEMIDLIST"

# Revealing starts from each path's canonical form, as the system names the file: links
# followed, its own spelling, and without the extended-length prefix "\\?\" where a plain
# path names the same file. A path that is not there fails with the system's own message: Wine
# words its messages its own way ("File not found." where Windows says "The system cannot find
# the file specified.").
canon=$prefix/drive_c/canon
mkdir -p "$canon/shown" "$canon/con"
touch "$canon/shown/item.txt"
ln -sfn shown/item.txt "$canon/link.txt"
ln -sfn shown "$canon/folder-link"
canonical_cases=(
    'C:\canon\shown\item.txt|C:\canon\shown\item.txt'
    'c:/CANON/Shown/../shown/ITEM.TXT|C:\canon\shown\item.txt'
    'C:\canon\shown\|C:\canon\shown'
    'C:\canon\link.txt|C:\canon\shown\item.txt'
    'C:\canon\folder-link|C:\canon\shown'
    '\\?\C:\canon\shown|C:\canon\shown'
    'C:\|C:\'
    # A folder named like a device: as a plain path, "C:\canon\con" is the console.
    '\\?\C:\canon\con|\\?\C:\canon\con'
    'C:\canon\missing.txt|error: File not found.'
    'C:\nowhere\item.txt|error: Path not found.'
)
expect_answers canonical "${canonical_cases[@]}"
expect_answers reveal_item_in_dir \
    'C:\canon\missing.txt|error: File not found.' \
    "C:\\|error: Path doesn't have a parent: C:\\"

# The path service's folders are the shell's known folders: where the prefix's own environment
# puts the user's profile and application data, and nothing for a folder Windows does not have.
declare -A environment
while IFS='=' read -r name value; do
    environment[$name]=$value
done < <(wine cmd /c set 2>/dev/null | tr -d '\r')
profile=${environment[USERPROFILE]:-} roaming=${environment[APPDATA]:-} local=${environment[LOCALAPPDATA]:-}
folder_cases=(
    "home|$profile"
    "document|$profile\\Documents"
    "download|$profile\\Downloads"
    "data|$roaming"
    "local_data|$local"
    "app_data|$roaming\\$app_id"
    "app_log|$local\\$app_id\\logs"
    "public|${environment[PUBLIC]:-}"
    "temp|${environment[TEMP]:-}"
    "font|error: there is no \`font\` folder on this system"
)
for row in "${folder_cases[@]}"; do
    IFS='|' read -r case expected <<<"$row"
    answer=$(ask resolve_directory "$case")
    [[ -n $expected && $answer == "$expected" ]] || fail "answer '$answer', want '$expected'"
done

# The replies of the shell's tasks come back on the main thread, and only there is a task let
# go, also while every post to its message queue fails; a few tasks run at once, the others
# wait their turn.
case=tasks_with_a_full_queue
answer=$(ask tasks_with_a_full_queue)
[[ $answer =~ ^"20 replies, 20 on the main thread, 20 released there, at most "[1-4]" at once"$ ]] ||
    fail "answer '$answer'"

finish "Windows system calls"
