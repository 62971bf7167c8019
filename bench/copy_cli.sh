#!/bin/bash
# Copies through velmora-cli between two members on loopback, against
# local baselines measured in the same run: cp on the same disk, and
# smbclient from a loopback-only smbd sharing the same folder.
#
#   [RUNS=5] bench/copy_cli.sh [PATH-TO-velmora-cli]
#
# Each copy runs RUNS times; prints the median seconds and MB/s with the
# spread (fastest-slowest), and the ratios of the medians. Data stay in the
# page cache, the same for every contender.
set -euo pipefail
CLI=${1:-build-bench/tools/cli/velmora-cli}
CLI=$(readlink -f "$CLI")
RUNS=${RUNS:-5}
WORK=$(mktemp -d /var/tmp/velmora-bench.XXXXXX)
chmod 755 "$WORK" # smbd serves the share as its guest user
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
[ -n "${KEEP:-}" ] && trap - EXIT

drive() {
  mkdir -p "$1/Pub" "$1/Velmora System"
  printf '<?xml version="1.0"?>\n<box name="Pub" open="1" />\n' > "$1/Velmora System/Box.xml"
}
drive "$WORK/a"; drive "$WORK/b"; mkdir -p "$WORK/local"

echo "making 1 GiB and a tree of 10,000 small files..."
head -c 1073741824 /dev/urandom > "$WORK/a/Pub/big.bin"
python3 - "$WORK/a/Pub/tree" <<'PY'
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

# Two members sharing one port.
for attempt in 1 2 3 4 5; do
  "$CLI" serve --bind 127.0.0.2 --port 0 --drive "$WORK/a" > "$WORK/a.out" 2>"$WORK/a.log" & PIDS+=($!)
  for _ in $(seq 50); do [ -s "$WORK/a.out" ] && break; sleep 0.1; done
  PORT=$(awk '{print $3}' "$WORK/a.out")
  "$CLI" serve --bind 127.0.0.3 --port "$PORT" --drive "$WORK/b" > "$WORK/b.out" 2>"$WORK/b.log" & PIDS+=($!)
  for _ in $(seq 50); do [ -s "$WORK/b.out" ] && break; sleep 0.1; done
  [ -s "$WORK/b.out" ] && break
done
cli() { "$CLI" --port "$PORT" "$@" --no-progress >/dev/null 2>"$WORK/cli.err" || { cat "$WORK/cli.err"; exit 1; }; }

# smbd on 127.0.0.1 alone and a port of its own, sharing member A's box.
. "$(dirname "$0")/lib/smbd.sh"
start_smbd "$WORK" "$WORK/a/Pub" "  read only = yes"

smb() { smbclient -s "$WORK/smb/smb.conf" -N -p "$SMBPORT" //127.0.0.1/pub -c "$1" >/dev/null 2>&1; }
seconds() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
fresh() { rm -rf "$WORK/local" && mkdir -p "$WORK/local"; }
BIG=1073741824
TREE=$(du -sb "$WORK/a/Pub/tree" | awk '{print $1}')

# measure NAME BYTES PREPARE COMMAND...: runs PREPARE then COMMAND (timed)
# RUNS times; prints the median and the spread and leaves the median in M.
measure() {
  local name=$1 bytes=$2 prepare=$3 times=() i
  shift 3
  for ((i = 0; i < RUNS; i++)); do
    $prepare
    # Every run starts with the earlier runs' data written back, so no
    # contender pays for another's writeback (the data stay cached).
    sync
    times+=("$(seconds "$@")")
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -g)
  M=$(echo "$sorted" | awk -v n="$RUNS" 'NR == int((n + 1) / 2) {print}')
  local lo hi
  lo=$(echo "$sorted" | head -1); hi=$(echo "$sorted" | tail -1)
  printf '%-44s %8.2f s %9.1f MB/s   (%.2f-%.2f s, %d runs)\n' "$name" "$M" \
    "$(echo "$bytes / 1048576 / $M" | bc -l)" "$lo" "$hi" "$RUNS"
}
ratio() { printf '  ratio %-36s %6.2f\n' "$1" "$(echo "$2 / $3" | bc -l)"; }
noBigOnB() { rm -f "$WORK/b/Pub/big.bin"; }
noTreeOnB() { rm -rf "$WORK/b/Pub/tree"; }

cat "$WORK/a/Pub/big.bin" > /dev/null
measure "cp (same disk), 1 GiB" $BIG fresh cp "$WORK/a/Pub/big.bin" "$WORK/local/"; T_CP=$M
measure "velmora-cli get, 1 GiB" $BIG fresh cli get 127.0.0.2:/Pub/big.bin "$WORK/local"; T_GET=$M
cmp -s "$WORK/a/Pub/big.bin" "$WORK/local/big.bin" || { echo "get: bytes differ"; exit 1; }
measure "velmora-cli put, 1 GiB" $BIG noBigOnB cli put "$WORK/local/big.bin" 127.0.0.3:/Pub
measure "velmora-cli cp member to member, 1 GiB" $BIG noBigOnB cli cp 127.0.0.2:/Pub/big.bin 127.0.0.3:/Pub
cmp -s "$WORK/a/Pub/big.bin" "$WORK/b/Pub/big.bin" || { echo "cp: bytes differ"; exit 1; }
if [ $SMB = yes ]; then
  measure "smbclient get, 1 GiB" $BIG fresh smb "lcd $WORK/local; get big.bin"; T_SMB=$M
  ratio "get / smbclient get (throughput)" "$T_SMB" "$T_GET"
fi
ratio "get / cp (throughput)" "$T_CP" "$T_GET"

measure "cp -r, 10,000 files" "$TREE" fresh cp -r "$WORK/a/Pub/tree" "$WORK/local/"; T_CPR=$M
measure "velmora-cli get, 10,000 files" "$TREE" fresh cli get 127.0.0.2:/Pub/tree "$WORK/local"; T_TGET=$M
diff -r "$WORK/a/Pub/tree" "$WORK/local/tree" >/dev/null || { echo "tree get: differs"; exit 1; }
measure "velmora-cli put, 10,000 files" "$TREE" noTreeOnB cli put "$WORK/local/tree" 127.0.0.3:/Pub
measure "velmora-cli cp member to member, 10,000" "$TREE" noTreeOnB cli cp 127.0.0.2:/Pub/tree 127.0.0.3:/Pub
diff -r "$WORK/a/Pub/tree" "$WORK/b/Pub/tree" >/dev/null || { echo "tree cp: differs"; exit 1; }
if [ $SMB = yes ]; then
  measure "smbclient recursive get, 10,000 files" "$TREE" fresh smb "lcd $WORK/local; recurse ON; prompt OFF; mget tree"
  T_TSMB=$M
  ratio "tree: smbclient time / get time" "$T_TSMB" "$T_TGET"
fi
ratio "tree: get time / cp -r time" "$T_TGET" "$T_CPR"
