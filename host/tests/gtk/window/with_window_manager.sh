#!/usr/bin/env bash
# Runs a command under a window manager, on the display that xvfb-run gave:
#   xvfb-run -a -s "-screen 0 1280x1024x24" with_window_manager.sh openbox|xfwm4|xfwm4-accessible COMMAND...
# openbox frames windows itself. xfwm4 composites and lets GTK draw its own title bar, which
# GTK then does on X11 when GTK_CSD=1. xfwm4-accessible is xfwm4 with its accessibility bridge,
# which starts an accessibility bus and announces it on the root window.
set -uo pipefail

wm_name=$1
shift
pids=()
log=$(mktemp)
trap 'kill "${pids[@]}" 2>/dev/null; rm -f "$log"' EXIT
case $wm_name in
openbox)
    openbox --sm-disable >"$log" 2>&1 &
    pids+=($!)
    ;;
xfwm4 | xfwm4-accessible)
    # xfwm4 reads its settings over D-Bus: a bus of its own, which the command does not see.
    mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    pids+=("${bus[1]}")
    # Its accessibility bridge, only when asked for, starts an accessibility bus by way of that
    # session bus and announces it on the root window.
    bridge=NO_AT_BRIDGE=1
    [[ $wm_name == xfwm4-accessible ]] && bridge=
    env $bridge DBUS_SESSION_BUS_ADDRESS=${bus[0]} xfwm4 --compositor=on --sm-client-disable >"$log" 2>&1 &
    pids+=($!)
    ;;
*)
    echo "FAIL: unknown window manager $wm_name" >&2
    exit 1
    ;;
esac
# The window manager is ready once it names its check window on the root window, and its
# accessibility bus, where it has one.
ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        { [[ $wm_name != xfwm4-accessible ]] || xprop -root AT_SPI_BUS 2>/dev/null | grep -q 'unix:'; }
}
for _ in $(seq 1 240); do
    ready && break
    sleep 0.25
done
ready || { echo "FAIL: $wm_name did not start: $(cat "$log")" >&2; exit 1; }
# Compositing starts after that.
sleep 1
"$@"
