#!/usr/bin/env bash
# The LV2 bundle's description validates against the LV2 schemas without an error or a
# warning.
#   lv2_validate.sh BUNDLE_FOLDER
set -uo pipefail

bundle=$1
shopt -s nullglob
files=("$bundle"/*.ttl)
if [ ${#files[@]} -eq 0 ]; then
    echo "No description files in $bundle"
    exit 1
fi

output=$(lv2_validate "${files[@]}" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" != 0 ] || grep -qiE 'error|warn' <<<"$output"; then
    echo "lv2_validate reported problems (status $status)."
    exit 1
fi
echo "lv2_validate: ${#files[@]} files clean."
