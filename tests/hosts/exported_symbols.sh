#!/usr/bin/env bash
# Each bundle exports its format's entry points and nothing else, so the JUCE inside it
# never binds to a host's JUCE (or the other way round).
#   exported_symbols.sh VST3_LIBRARY LV2_LIBRARY
set -euo pipefail

status=0
check() { # library, then the symbols it must export
    local library=$1
    shift
    local exported expected
    exported=$(nm -D --defined-only "$library" | awk '{ print $NF }' | sort)
    expected=$(printf '%s\n' "$@" | sort)
    if [ "$exported" != "$expected" ]; then
        printf '%s exports:\n%s\nexpected:\n%s\n' "$library" "$exported" "$expected"
        status=1
    fi
    if nm -DC --defined-only "$library" | grep -q 'juce::'; then
        printf '%s exports symbols of juce::\n' "$library"
        status=1
    fi
}

check "$1" GetPluginFactory ModuleEntry ModuleExit
check "$2" lv2_descriptor lv2ui_descriptor
[ "$status" = 0 ] && echo "Both bundles export only their entry points."
exit "$status"
