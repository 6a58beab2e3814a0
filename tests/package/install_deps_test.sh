#!/bin/bash
# scripts/install-deps.sh with no terminal, as a user with sudo, against a
# fake apt-get that talks as Debian's does in a container: debconf is told
# there is no one to ask (past sudo, which clears the environment), so it
# says nothing of frontends; where no init system runs, invoke-rc.d's lines
# become one; what apt-get says otherwise is shown, and its failure is the
# script's.
#
# Usage: install_deps_test.sh PATH/TO/install-deps.sh
set -u
SCRIPT=$(readlink -f "$1")
# shellcheck source=../support/shell-checks.sh
. "$(dirname "$0")/../support/shell-checks.sh"
start_work tolvara-install-deps

fakes="$WORK/bin"
mkdir -p "$fakes"
# A user, not root; no package installed; sudo clearing the environment.
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || /usr/bin/id "$@"\n' >"$fakes/id"
printf '#!/bin/sh\nexit 1\n' >"$fakes/dpkg-query"
printf '#!/bin/sh\nexec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_STATUS="$FAKE_STATUS" "$@"\n' \
    >"$fakes/sudo"
cat >"$fakes/apt-get" <<'FAKE'
#!/bin/sh
echo "apt-get $1 DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}" >>"$FAKE_LOG"
[ "$1" = update ] && exit 0
if [ "${DEBIAN_FRONTEND:-}" != noninteractive ]; then
    echo "debconf: unable to initialize frontend: Dialog" >&2
    echo "debconf: falling back to frontend: Readline" >&2
fi
echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
echo "Setting up dbus (1.14.10-1~deb12u2) ..."
echo "invoke-rc.d: could not determine current runlevel" >&2
echo "invoke-rc.d: policy-rc.d denied execution of start." >&2
exit "$FAKE_STATUS"
FAKE
chmod +x "$fakes"/*

run() { # run STATUS: the script's output in $WORK/out, its status returned
    : >"$WORK/log"
    PATH="$fakes:$PATH" FAKE_LOG="$WORK/log" FAKE_STATUS=$1 sh "$SCRIPT" play </dev/null \
        >"$WORK/out" 2>&1
}

run 0
status=$?
check "it succeeds when apt-get does" [ "$status" -eq 0 ]
check "debconf is told there is no one to ask, past sudo, for update and install" \
    [ "$(grep -c 'DEBIAN_FRONTEND=noninteractive$' "$WORK/log")" -eq 2 ]
check "no debconf lines" bash -c "! grep -q '^debconf:' '$WORK/out'"
check "what apt-get does is shown" grep -q '^Setting up dbus' "$WORK/out"
if [ -d /run/systemd/system ]; then
    check "with an init system, invoke-rc.d's lines are shown" grep -q '^invoke-rc.d:' "$WORK/out"
else
    check "with no init system, invoke-rc.d's lines are one" \
        bash -c "! grep -q '^invoke-rc.d:' '$WORK/out' &&
                 [ \$(grep -c 'no init system runs here' '$WORK/out') -eq 1 ]"
fi
run 100
status=$?
check "apt-get's failure is the script's" [ "$status" -eq 100 ]
if [ "$failed" -ne 0 ]; then
    echo "--- what it said:"
    cat "$WORK/out"
fi
exit $((failed > 0))
