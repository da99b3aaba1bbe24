#!/bin/sh
# Runs a test program on a virtual X display of its own. Tests that type and click into a game
# window with the X server's keyboard and mouse (xdotool) then share that keyboard and mouse
# with nobody, and may run beside other tests.
#   tests/xrun.sh PROGRAM [ARGS...]
set -u
numfile=$(mktemp) || exit 1
# The server picks a free display number itself and writes it once it accepts clients, so two
# of these started at the same moment never fight over one.
Xvfb -displayfd 5 -screen 0 1280x720x24 -nolisten tcp 5>"$numfile" >/dev/null 2>&1 &
xpid=$!
stop() { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$numfile"; }
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT
i=0
while [ ! -s "$numfile" ]; do
  if ! kill -0 "$xpid" 2>/dev/null || [ "$i" -ge 600 ]; then
    echo "xrun: the virtual display did not start" >&2
    stop
    exit 1
  fi
  sleep 0.05
  i=$((i + 1))
done
DISPLAY=":$(head -n 1 "$numfile")"
export DISPLAY
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null; wait "$child"; stop; exit 143' TERM
trap 'kill "$child" 2>/dev/null; wait "$child"; stop; exit 130' INT
wait "$child"
rc=$?
stop
exit "$rc"
