#!/bin/bash
# The Standalone program in a real X session: its window appears (found by its name), a
# screenshot is taken of it, and it quits cleanly on an interrupt, as from a terminal.
# Arguments: the Standalone executable, the screenshot file.
set -u
program="$1"
screenshot="$2"

[ -n "${DISPLAY:-}" ] || { echo "needs an X display (run under xvfb-run)"; exit 1; }
home=$(mktemp -d /tmp/lyrax-standalone-home-XXXXXX)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$program" > "$home/output.txt" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Lyrax Dizud$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done

status=0
if [ -z "$window" ]; then
  echo "no window named 'Lyrax Dizud' appeared"
  status=1
else
  sleep 1 # let it paint
  mkdir -p "$(dirname "$screenshot")"
  import -window "$window" "$screenshot" || { echo "no screenshot of window $window"; status=1; }
  geometry=$(xdotool getwindowgeometry "$window")
  echo "$geometry"
fi

kill -INT "$pid" 2>/dev/null
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not quit on an interrupt"
  kill -KILL "$pid"
  status=1
fi
wait "$pid"
code=$?
cat "$home/output.txt"
if [ "$code" -ne 0 ]; then
  echo "the program quit with status $code"
  status=1
fi
if grep -q "JUCE Assertion failure" "$home/output.txt"; then
  status=1
fi
exit $status
