#!/usr/bin/env bash
# Runs a command in a private network namespace that has only loopback, under its own X server
# (Xvfb) and its own D-Bus session bus, so nothing the program looks up or connects to can leave
# the machine.
#   sandbox.sh [--host NAME]... -- COMMAND...
# Each --host NAME resolves to 127.0.0.1 inside the sandbox (a private /etc/hosts).
set -euo pipefail

if [ -z "${TAVIK_IN_SANDBOX:-}" ]; then
  export TAVIK_IN_SANDBOX=1
  # -r: root of a new user namespace (needed for the network and mount namespaces without root);
  # -m: a mount namespace for the private /etc/hosts.
  exec unshare -rnm "$0" "$@"
fi

hosts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --host) hosts+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done

ip link set lo up
# With 127.0.0.1 alone, glibc's AI_ADDRCONFIG decides there is no IPv4 and the engine's look-ups
# of every name (localhost and /etc/hosts entries included) fail; a second address avoids that.
ip addr add 127.0.0.2/8 dev lo

if [ ${#hosts[@]} -gt 0 ]; then
  private_hosts=$(mktemp)
  cat /etc/hosts >"$private_hosts"
  for name in "${hosts[@]}"; do echo "127.0.0.1 $name" >>"$private_hosts"; done
  mount --bind "$private_hosts" /etc/hosts
fi

# xvfb-run -a takes the first free display number from 99 up, and sandboxes started together race
# for it (the lock files in /tmp are shared); starting the search at a number drawn from this
# process's id keeps concurrent sandboxes apart.
exec xvfb-run -a -n $((100 + $$ % 30000)) -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session -- "$@"
