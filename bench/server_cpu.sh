#!/bin/bash
# The serving member's CPU time for what it serves through velmora-cli on
# loopback: an upload of a tree of 10,000 small files to it and a fetch of
# 1 GiB from it, each timed as the wall-clock seconds of the copy and the
# user + system seconds the serving process spent (from /proc), and the
# calling side's CPU seconds; the same through smbclient against a
# loopback smbd (its CPU summed over all its processes) when installed.
#
#   [RUNS=3] bench/server_cpu.sh [PATH-TO-velmora-cli]
#
# Prints the medians over RUNS runs with the spread. Data stay in the page
# cache.
set -euo pipefail
CLI=${1:-build-bench/tools/cli/velmora-cli}
CLI=$(readlink -f "$CLI")
RUNS=${RUNS:-3}
WORK=$(mktemp -d /var/tmp/velmora-cpu.XXXXXX)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

drive() {
  mkdir -p "$1/Pub" "$1/Velmora System"
  printf '<?xml version="1.0"?>\n<box name="Pub" open="1" />\n' > "$1/Velmora System/Box.xml"
}
drive "$WORK/a"; drive "$WORK/b"; mkdir -p "$WORK/local"
head -c 1073741824 /dev/urandom > "$WORK/a/Pub/big.bin"
python3 - "$WORK/local/tree" <<'PY'
import os, sys, random
root = sys.argv[1]
r = random.Random(7)
for d in range(100):
    folder = os.path.join(root, "d%03d" % d)
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, "f%03d.txt" % f), "wb") as out:
            out.write(r.randbytes(r.randint(512, 4096)))
PY

for attempt in 1 2 3 4 5; do
  "$CLI" serve --bind 127.0.0.2 --port 0 --drive "$WORK/a" > "$WORK/a.out" 2>"$WORK/a.log" & PIDS+=($!)
  A=$!
  for _ in $(seq 50); do [ -s "$WORK/a.out" ] && break; sleep 0.1; done
  PORT=$(awk '{print $3}' "$WORK/a.out")
  "$CLI" serve --bind 127.0.0.3 --port "$PORT" --drive "$WORK/b" > "$WORK/b.out" 2>"$WORK/b.log" & PIDS+=($!)
  B=$!
  for _ in $(seq 50); do [ -s "$WORK/b.out" ] && break; sleep 0.1; done
  [ -s "$WORK/b.out" ] && break
done
cli() { "$CLI" --port "$PORT" "$@" --no-progress >/dev/null 2>"$WORK/cli.err" || { cat "$WORK/cli.err"; exit 1; }; }
TCK=$(getconf CLK_TCK)
cpu() { awk -v t="$TCK" '{print ($14 + $15) / t}' "/proc/$1/stat"; }
# smbd forks a process per client: all the processes of its session, the
# reaped ones through their parent's children times.
smbcpu() {
  # (cat goes on past the processes that end meanwhile)
  { cat /proc/[0-9]*/stat 2>/dev/null || true; } | awk -v t="$TCK" -v sid="$1" \
    '{sub(/^.*\) /, ""); if ($4 == sid) s += ($12 + $13 + $14 + $15) / t} END {print s + 0}'
}
median() { sort -g | awk -v n="$RUNS" '{v[NR]=$1} END {print v[int((n + 1) / 2)], v[1], v[NR]}'; }

# measure NAME CPU-COMMAND PREPARE COMMAND...: CPU-COMMAND prints the
# serving side's CPU seconds so far.
measure() {
  local name=$1 cpuof=$2 prepare=$3 walls=() cpus=() callers=() i s e c0 c1
  shift 3
  for ((i = 0; i < RUNS; i++)); do
    $prepare
    sync
    c0=$($cpuof); s=$(date +%s.%N)
    { TIMEFORMAT='%U %S'; time "$@" 2>&3; } 3>&2 2>"$WORK/caller.time"
    e=$(date +%s.%N); c1=$($cpuof)
    walls+=("$(echo "$e - $s" | bc -l)"); cpus+=("$(echo "$c1 - $c0" | bc -l)")
    callers+=("$(awk 'END {print $1 + $2}' "$WORK/caller.time")")
  done
  read -r wm wlo whi < <(printf '%s\n' "${walls[@]}" | median)
  read -r cm clo chi < <(printf '%s\n' "${cpus[@]}" | median)
  read -r km klo khi < <(printf '%s\n' "${callers[@]}" | median)
  printf '%-36s %6.2f s wall (%.2f-%.2f)  server CPU %6.2f s (%.2f-%.2f)  caller CPU %6.2f s (%.2f-%.2f), %d runs\n' \
    "$name" "$wm" "$wlo" "$whi" "$cm" "$clo" "$chi" "$km" "$klo" "$khi" "$RUNS"
}
fresh() { rm -rf "$WORK/local/big.bin"; }
noTreeOnB() { rm -rf "$WORK/b/Pub/tree"; }

measure "put 10,000 files to the server" "cpu $B" noTreeOnB cli put "$WORK/local/tree" 127.0.0.3:/Pub
diff -r "$WORK/local/tree" "$WORK/b/Pub/tree" >/dev/null || { echo "tree put: differs"; exit 1; }
cat "$WORK/a/Pub/big.bin" > /dev/null
measure "get 1 GiB from the server" "cpu $A" fresh cli get 127.0.0.2:/Pub/big.bin "$WORK/local"
cmp -s "$WORK/a/Pub/big.bin" "$WORK/local/big.bin" || { echo "get: bytes differ"; exit 1; }

# smbd on 127.0.0.1 alone, sharing member B's box for the put and A's for the get.
. "$(dirname "$0")/lib/smbd.sh"
start_smbd "$WORK" "$WORK" "  read only = no
  force user = $(id -un)"
[ "$SMB" = yes ] || { echo "(no smbd/smbclient: scripts/setup --bench installs them)"; exit 0; }
SMBD=${PIDS[-1]}
smb() { smbclient -s "$WORK/smb/smb.conf" -N -p "$SMBPORT" //127.0.0.1/pub -c "$1" >"$WORK/smb.out" 2>&1 || { tail -5 "$WORK/smb.out"; exit 1; }; }
noTreeOnB
measure "smbclient put 10,000 files" "smbcpu $SMBD" noTreeOnB \
  smb "cd b/Pub; lcd $WORK/local; recurse ON; prompt OFF; mput tree"
diff -r "$WORK/local/tree" "$WORK/b/Pub/tree" >/dev/null || { echo "smb tree put: differs"; exit 1; }
measure "smbclient get 1 GiB" "smbcpu $SMBD" fresh smb "cd a/Pub; lcd $WORK/local; get big.bin"
cmp -s "$WORK/a/Pub/big.bin" "$WORK/local/big.bin" || { echo "smb get: bytes differ"; exit 1; }
