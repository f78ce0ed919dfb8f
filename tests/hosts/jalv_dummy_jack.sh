#!/usr/bin/env bash
# jalv runs the LV2 bundle as a JACK client on a dummy JACK server of its own. JACK's
# simple client plays a sine into the plug-in while the transport is stopped; jack_rec
# records the sine and the plug-in's output in the same cycles, and sox compares them.
# With the transport trace switched on, the plug-in's trace file must show the blocks.
#   jalv_dummy_jack.sh BUNDLE_FOLDER URI EXPECTED
# EXPECTED is "input" (the output equals the sine) or "silence" (the output is silent).
set -uo pipefail

bundle=$1
uri=$2
expected=$3

work=$(mktemp -d /tmp/lyrax-jalv-XXXXXX)
export HOME="$work/home"
mkdir -p "$HOME"
export LYRAX_TRACE_ARA_TRANSPORT=1
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="lyrax-$$-$RANDOM"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")

pids=()
# Stops the clients before the server (a client closing against a server already gone can
# hang), each given five seconds to end before it is killed.
cleanup() {
    local index pid attempt
    for ((index = ${#pids[@]} - 1; index >= 0; index--)); do
        pid=${pids[index]}
        kill "$pid" 2>/dev/null
        for attempt in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    exec 3>&- 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

show_logs() {
    local log
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
}

fail() {
    echo "FAILED: $*"
    show_logs
    exit 1
}

# Waits up to ten seconds for a JACK port whose name matches the pattern.
wait_for_port() {
    local attempt
    for attempt in $(seq 100); do
        jack_lsp 2>/dev/null | grep -q "$1" && return 0
        sleep 0.1
    done
    return 1
}

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 -s "$JACK_DEFAULT_SERVER" >/dev/null 2>&1 || fail "jackd did not start"

# jalv quits when its standard input ends: hold it open through a FIFO.
mkfifo "$work/stdin"
exec 3<>"$work/stdin"
jalv -x -n lyrax "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
pids+=("$jalv_pid")
wait_for_port '^lyrax:' || fail "jalv did not register its ports"

jack_simple_client sine "$JACK_DEFAULT_SERVER" >"$work/sine.log" 2>&1 &
pids+=($!)
wait_for_port '^sine:output2' || fail "the sine client did not start"

# jalv names the ports by their symbols in the bundle's description.
plugin_inputs=(lyrax:audio_in_1 lyrax:audio_in_2)
plugin_outputs=(lyrax:audio_out_1 lyrax:audio_out_2)
ports=$(jack_lsp 2>/dev/null)
for port in "${plugin_inputs[@]}" "${plugin_outputs[@]}"; do
    grep -qx "$port" <<<"$ports" || fail "jalv has no port $port; it has: $ports"
done

jack_connect sine:output1 "${plugin_inputs[0]}" || fail "cannot connect ${plugin_inputs[0]}"
jack_connect sine:output2 "${plugin_inputs[1]}" || fail "cannot connect ${plugin_inputs[1]}"

jack_rec -f "$work/recorded.wav" -d 2 -b 32 sine:output1 sine:output2 "${plugin_outputs[@]}" >"$work/rec.log" 2>&1 \
    || fail "jack_rec failed"

# jalv deactivates and destroys the plug-in when it is asked to quit.
kill -TERM "$jalv_pid"
for attempt in $(seq 100); do
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$jalv_pid" 2>/dev/null && fail "jalv did not quit"

amplitude() { # remix effect -> the maximum absolute sample of the result
    sox "$work/recorded.wav" -n remix "$1" stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'
}
input_peak=$(amplitude 1)
awk -v peak="$input_peak" 'BEGIN { exit !(peak > 0.1) }' || fail "the recorded sine is silent (peak $input_peak)"

case "$expected" in
    input)
        left=$(amplitude 1v1,3v-1)
        right=$(amplitude 2v1,4v-1)
        [ "$left" = "0.000000" ] && [ "$right" = "0.000000" ] \
            || fail "the output differs from the input (peak differences $left, $right)"
        ;;
    silence)
        left=$(amplitude 3)
        right=$(amplitude 4)
        [ "$left" = "0.000000" ] && [ "$right" = "0.000000" ] \
            || fail "the output is not silent (peaks $left, $right)"
        ;;
    *)
        fail "unknown expectation $expected"
        ;;
esac

trace=$(ls "$HOME"/.config/ZodivodOruri/LyraxDerod/diagnostics/ara-transport-*.jsonl 2>/dev/null | head -n 1)
[ -n "$trace" ] || fail "no transport trace was written"
/usr/bin/python3 - "$trace" <<'PY' || fail "the trace does not show the blocks"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
names = [event.get("event") for event in events]
assert names[0] == "created" and names[-1] == "destroyed", names
# Two seconds of 1024-frame blocks at 48 kHz pass while recording alone.
assert events[-1].get("blocks", 0) >= 90, events[-1]
PY

show_logs
echo "jalv ran the plug-in: output as expected ($expected), $(wc -l <"$trace") trace lines."
