#!/bin/sh
# Whether a program names a shared library among those it loads at start
# (its NEEDED entries): "absent" fails when it does, "loaded" when it does
# not. The check of a test (the program starts without GDAL) and of the
# release link (the program allocates through tcmalloc).
# usage: check_needed.sh OBJDUMP PROGRAM LIBRARY absent|loaded
needed=$("$1" -p "$2" | grep NEEDED) || true
if [ -z "$needed" ]; then
    echo "no needed libraries read from $2"
    exit 1
fi
case $4 in
absent)
    if echo "$needed" | grep -q "$3"; then
        echo "$2 loads $3 at start:"
        echo "$needed"
        exit 1
    fi
    echo "$2 does not load $3 at start" ;;
loaded)
    if ! echo "$needed" | grep -q "$3"; then
        echo "$2 does not load $3 at start:"
        echo "$needed"
        exit 1
    fi
    echo "$2 loads $3 at start" ;;
*)
    echo "usage: check_needed.sh OBJDUMP PROGRAM LIBRARY absent|loaded"
    exit 2 ;;
esac
