#!/usr/bin/env bash
# Which Windows program the Wine tests run, decided once per test run:
#   bits=32|64    the 32-bit release build, or the 64-bit build
#   loader=PATH   the Wine loader that starts it
#   reason=TEXT   why
# The 32-bit build runs wherever the kernel executes 32-bit code. Where it does not (starting
# Wine's 32-bit loader fails, as /lib/ld-linux.so.2 does, with "Exec format error"), the 64-bit
# build runs through wine64; Debian's `wine` wrapper would pick the 32-bit loader once wine32
# is installed.
# VESPERINE_WINE_64_ONLY=1 makes a machine that runs 32-bit code act as one that does not.
# Exits 1, saying what is missing, when neither can run.
set -euo pipefail
wine32=/usr/lib/wine/wine
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || { echo "wine-mode.sh: no $wine64 (the wine64 package; scripts/setup.sh installs it)" >&2; exit 1; }

if [ "${VESPERINE_WINE_64_ONLY:-0}" = 1 ]; then
    bits=64 reason="VESPERINE_WINE_64_ONLY=1 makes this machine act as one without 32-bit execution"
else
    [ -x "$wine32" ] || { echo "wine-mode.sh: no $wine32 (the wine32:i386 package; scripts/setup.sh installs it)" >&2; exit 1; }
    status=0
    error=$("$wine32" --version 2>&1 >/dev/null) || status=$?
    if [ $status -eq 0 ]; then
        bits=32 reason="this machine executes 32-bit code"
    elif [ $status -eq 126 ]; then  # the kernel refused to start it
        bits=64 reason="this machine executes no 32-bit code (${error##*: } when starting $wine32)"
    else
        echo "wine-mode.sh: $wine32 --version failed ($status): $error" >&2
        exit 1
    fi
fi
if [ "$bits" = 32 ]; then loader=$wine32; else loader=$wine64; fi
printf 'bits=%s\nloader=%s\nreason=%s\n' "$bits" "$loader" "$reason"
