#!/usr/bin/env bash
# The LV2 bundle's description validates against the LV2 schemas without an error or a
# warning.
#   lv2_validate.sh BUNDLE_FOLDER
set -uo pipefail

# lv2_validate passes its arguments on unquoted: run it inside the bundle, whose folder
# name has a space.
cd "$1" || exit 1
shopt -s nullglob
files=(*.ttl)
if [ ${#files[@]} -eq 0 ]; then
    echo "No description files in $1"
    exit 1
fi

output=$(lv2_validate "${files[@]}" 2>&1)
status=$?
printf '%s\n' "$output" | grep -v '^Skipping'

# The editor's description, written by the framework, lists ui:noUserResize among its
# extension data and opts:interface among its optional features, which the schemas class
# the other way round; hosts read both. These two reports are the only ones let pass.
unexpected=$(printf '%s\n' "$output" | awk '
    function judge() {
        if (block == "") return
        if (!((block ~ /lv2core#extensionData/ && block ~ /ui#noUserResize/) ||
              (block ~ /lv2core#optionalFeature/ && block ~ /options#interface/)))
            count++
        block = ""
    }
    /^(error|warning)/ { judge(); block = $0; next }
    /^Found / { judge(); next }
    block != "" { block = block "\n" $0 }
    END { judge(); print count + 0 }')
if [ "$status" -gt 1 ] || [ "$unexpected" != 0 ] || ! grep -q "^Found " <<<"$output"; then
    echo "lv2_validate reported problems (status $status)."
    exit 1
fi
echo "lv2_validate: ${#files[@]} files clean."
