#!/bin/sh
# Fails when the program names the library among those it loads at start.
# usage: check_not_linked.sh OBJDUMP PROGRAM LIBRARY
needed=$("$1" -p "$2" | grep NEEDED) || true
if [ -z "$needed" ]; then
    echo "no needed libraries read from $2"
    exit 1
fi
if echo "$needed" | grep -q "$3"; then
    echo "$2 loads $3 at start:"
    echo "$needed"
    exit 1
fi
echo "$2 does not load $3 at start"
