#!/usr/bin/env bash
# Runs cases of one GoogleTest program, as many as it can in one process,
# and names every case that failed, crashed, hung or raised a sanitizer
# report.
#
#   run_cases.sh [--gui] [--case-seconds S] [--prefix P] PROGRAM --list FILE   the cases listed
#   run_cases.sh [--gui] [--case-seconds S] [--prefix P] PROGRAM --case NAME   one case alone
#
# The cases run in one process. When that process ends early (a crash, a
# sanitizer report, a case that outlived OSTREL_CASE_TIMEOUT seconds: the
# test environment's watch ends the process and names it), the case running
# then is the one that failed: it is run once more alone, to say whether it
# fails alone too, and the cases after it go on in a new process. When the
# process fails with every case passed (a leak report at its end, the
# environment's own failure), each case is run alone to find which one did
# it. --gui runs the process on a virtual X server of its own, started once.
# --prefix is put before the names the report gives (the CTest names).
# --case-seconds is how long a case may run (300 unless given);
# OSTREL_CASE_TIMEOUT in the environment overrides it.
#
# Exit status 0 when every case passed or was skipped, 1 otherwise. The
# logs of a failed run are kept (their folder is named last).
set -uo pipefail

gui=0
case_seconds=300
prefix=""
program=""
cases=()
single=0
while (($#)); do
    case $1 in
    --gui) gui=1 ;;
    --case-seconds) case_seconds=$2; shift ;;
    --prefix) prefix=$2; shift ;;
    --list)
        [[ -r $2 ]] || { echo "run_cases: no case list '$2'" >&2; exit 1; }
        mapfile -t cases <"$2"
        shift ;;
    --case) cases=("$2"); single=1; shift ;;
    *) program=$1 ;;
    esac
    shift
done
if [[ -z $program || ! -x $program ]]; then
    echo "run_cases: no test program '$program'" >&2
    exit 1
fi
if ((${#cases[@]} == 0)); then
    echo "run_cases: no case to run"
    exit 0
fi

case_timeout=${OSTREL_CASE_TIMEOUT:-$case_seconds}
export OSTREL_CASE_TIMEOUT=$case_timeout
logs=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-cases.XXXXXX")
xvfb_pid=""
keep_logs=0
finish() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    ((keep_logs)) || rm -rf "$logs"
}
trap finish EXIT

# The X server of this run: the first free display, the screen the
# toolkit's tests were written for (xvfb-run's).
start_display() {
    local number=""
    # The file exists before the server is started: the first looks for
    # the number may come before the shell that starts it has opened it.
    : >"$logs/display"
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$logs/display" >"$logs/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        if read -r number <"$logs/display" 2>/dev/null && [[ $number =~ ^[0-9]+$ ]]; then
            export DISPLAY=":$number"
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "run_cases: the virtual X server did not start:" >&2
    cat "$logs/xvfb.log" >&2
    return 1
}
if ((gui)); then
    start_display || exit 1
fi

# One process over the cases given; its log in $1. Sets $code.
run_process() {
    local log=$1
    shift
    local filter
    filter=$(
        IFS=:
        echo "$*"
    )
    # The watch inside the program ends a hung case; this limit only stops
    # a process that could not even do that.
    local limit=$((case_timeout * $# + 120))
    timeout -k 10 "$limit" "$program" --gtest_filter="$filter" >"$log" 2>&1
    code=$?
}

# The outcome of each case in a log: "name OK|FAILED|SKIPPED", and
# "name RUNNING" for a case begun and never ended.
outcomes() {
    # A library's own message without a line end may come before a mark,
    # so marks are looked for anywhere in a line.
    awk '
        match($0, /\[ RUN      \] /) { name = substr($0, RSTART + 13); running = name; next }
        match($0, /\[ *(OK|FAILED|SKIPPED) *\] .* \([0-9]+ ms\)$/) {
            mark = substr($0, RSTART, RLENGTH)
            word = substr(mark, 2, 10); gsub(/ /, "", word)
            name = substr(mark, 14); sub(/ \([0-9]+ ms\)$/, "", name); sub(/, where .*$/, "", name)
            print name, word
            if (name == running) running = ""
        }
        END { if (running != "") print running, "RUNNING" }
    ' "$1"
}

# What ended a process early, from its status and log.
cause() {
    local log=$1 status=$2
    if ((status == 124)) || grep -q '^\[ TIMEOUT  \]' "$log"; then
        echo "hung: still running after ${case_timeout} s"
    elif grep -q 'ERROR: AddressSanitizer' "$log"; then
        echo "AddressSanitizer report"
    elif grep -q 'ERROR: LeakSanitizer' "$log"; then
        echo "LeakSanitizer report: memory leaked"
    elif grep -q 'runtime error:' "$log"; then
        echo "UBSan report"
    elif grep -q 'WARNING: ThreadSanitizer' "$log"; then
        echo "ThreadSanitizer report"
    elif ((status > 128)); then
        echo "crashed: signal $((status - 128))"
    else
        echo "ended its process early (status $status)"
    fi
}

# The lines of a log from the start of one case to its end (or the log's).
section() {
    awk -v name="$2" '
        index($0, "[ RUN      ] " name) && substr($0, index($0, "[ RUN      ] ") + 13) == name { on = 1 }
        on { print }
        on && match($0, /\[ *(OK|FAILED|SKIPPED) *\] /) && index(substr($0, RSTART + 13), name) == 1 { exit }
    ' "$1"
}

declare -A result    # case -> OK | SKIPPED | FAILED | cause
declare -A why       # case -> the log that tells
failed=()
round=0
remaining=("${cases[@]}")
while ((${#remaining[@]})); do
    round=$((round + 1))
    log="$logs/run-$round.log"
    run_process "$log" "${remaining[@]}"
    running=""
    failed_before=${#failed[@]}
    while read -r name word; do
        [[ -n $name ]] || continue
        case $word in
        OK | SKIPPED) result[$name]=$word ;;
        FAILED) result[$name]=FAILED; why[$name]=$log; failed+=("$name") ;;
        RUNNING) running=$name ;;
        esac
    done < <(outcomes "$log")
    if ((code != 0)) && [[ -n $running ]]; then
        reason=$(cause "$log" "$code")
        if ((single == 0 && ${#remaining[@]} > 1)); then
            run_process "$logs/alone-$round.log" "$running"
            if ((code == 0)); then
                reason="$reason; it passes alone: an earlier case in the same process set it up to fail"
            else
                reason="$reason; alone too"
            fi
        fi
        result[$running]=$reason
        why[$running]=$log
        failed+=("$running")
    elif ((code != 0 && single == 0)) &&
        { ((${#failed[@]} == failed_before)) || grep -q 'ERROR: LeakSanitizer' "$log"; }; then
        # The process failed past what its cases said (a leak report at its
        # end, the environment's own failure): find the case that did it by
        # running each case that passed alone.
        echo "The process failed after its cases ($(cause "$log" "$code")); running each case alone."
        found=0
        for name in "${remaining[@]}"; do
            [[ ${result[$name]-} == OK ]] || continue
            alone="$logs/alone-$round-${#failed[@]}-$found.log"
            run_process "$alone" "$name"
            if ((code != 0)); then
                result[$name]="fails alone: $(cause "$alone" "$code")"
                why[$name]=$alone
                failed+=("$name")
                found=$((found + 1))
            fi
        done
        if ((found == 0)); then
            name="(the process of round $round)"
            result[$name]="failed with status $code, $(cause "$log" "$code"), although each case passes alone"
            why[$name]=$log
            failed+=("$name")
        fi
    elif ((code != 0 && ${#failed[@]} == failed_before)); then
        result[${remaining[0]}]=$(cause "$log" "$code")
        why[${remaining[0]}]=$log
        failed+=("${remaining[0]}")
    fi
    next=()
    for name in "${remaining[@]}"; do
        [[ -v result[$name] ]] || next+=("$name")
    done
    # Cases the program did not run although asked (a name it does not
    # know): failures, not a loop.
    if ((${#next[@]} == ${#remaining[@]})); then
        for name in "${next[@]}"; do
            result[$name]="did not run (unknown to the program?)"
            why[$name]=$log
            failed+=("$name")
        done
        next=()
    fi
    remaining=("${next[@]}")
done

passed=0
skipped=()
for name in "${cases[@]}"; do
    case ${result[$name]} in
    OK) passed=$((passed + 1)) ;;
    SKIPPED) skipped+=("$name") ;;
    esac
done

if ((single)); then
    cat "$logs/run-1.log"
fi
if ((${#failed[@]} == 0)); then
    echo "${#cases[@]} cases: $passed passed, ${#skipped[@]} skipped, in $round process(es)."
    for name in "${skipped[@]}"; do echo "  skipped: $prefix$name"; done
    # Each case's time, slowest first (CTest keeps it in its LastTest.log).
    cat "$logs"/run-*.log | awk -v prefix="$prefix" '
        match($0, /\[ *(OK|SKIPPED) *\] .* \(([0-9]+) ms\)$/) {
            mark = substr($0, RSTART, RLENGTH); name = substr(mark, 14)
            ms = name; sub(/^.* \(/, "", ms); sub(/ ms\)$/, "", ms); sub(/ \([0-9]+ ms\)$/, "", name)
            printf "  %8d ms  %s%s\n", ms, prefix, name
        }' | sort -rn
    exit 0
fi

keep_logs=1
if ((single == 0)); then
    for name in "${failed[@]}"; do
        echo "==================== $prefix$name"
        if [[ $name == "(the process"* ]]; then
            tail -n 200 "${why[$name]}"
        else
            section "${why[$name]}" "$name"
        fi
    done
fi
echo "--------------------"
echo "${#cases[@]} cases: $passed passed, ${#skipped[@]} skipped, ${#failed[@]} failed:"
for name in "${failed[@]}"; do
    echo "  FAILED $prefix$name (${result[$name]})"
done
echo "logs: $logs"
exit 1
