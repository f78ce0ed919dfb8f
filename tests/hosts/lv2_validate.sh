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
if [ "$status" != 0 ] || grep -qiE '^(error|warning)' <<<"$output" || ! grep -q '^Found 0 errors' <<<"$output"; then
    echo "lv2_validate reported problems (status $status)."
    exit 1
fi
echo "lv2_validate: ${#files[@]} files clean."
