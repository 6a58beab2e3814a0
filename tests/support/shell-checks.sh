# What the shell tests of the build share: a work folder of their own,
# removed on every way out, git run in a home of its own (no settings of the
# real one), and `check WHAT COMMAND...`, which says PASS or FAIL and counts
# the failures in $failed. Sourced; `start_work NAME` sets WORK and HOME.
start_work() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
    export HOME="$WORK/home" GIT_CONFIG_NOSYSTEM=1
    mkdir -p "$HOME"
    failed=0
}
check() { # check WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "PASS: $what"; else echo "FAIL: $what" && failed=$((failed + 1)); fi
}
