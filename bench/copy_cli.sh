#!/bin/bash
# Copies through velmora-cli between two members on loopback, against
# local baselines measured in the same run: cp on the same disk, and
# smbclient from a loopback-only smbd sharing the same folder.
#
#   bench/copy_cli.sh [PATH-TO-velmora-cli]
#
# Prints seconds, MB/s and the ratios. Data stay in the page cache, the
# same for every contender.
set -euo pipefail
CLI=${1:-build-bench/tools/cli/velmora-cli}
CLI=$(readlink -f "$CLI")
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
SMBPORT=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
mkdir -p "$WORK/smb"/{lock,state,cache,pid,private}
cat > "$WORK/smb/smb.conf" <<CONF
[global]
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $SMBPORT
  lock directory = $WORK/smb/lock
  state directory = $WORK/smb/state
  cache directory = $WORK/smb/cache
  pid directory = $WORK/smb/pid
  private dir = $WORK/smb/private
  disable netbios = yes
  map to guest = Bad User
  server role = standalone server
  log file = $WORK/smb/log
[pub]
  path = $WORK/a/Pub
  guest ok = yes
  read only = yes
CONF
SMB=no
if command -v smbd >/dev/null && command -v smbclient >/dev/null; then
  smbd --foreground --no-process-group -s "$WORK/smb/smb.conf" --debug-stdout -d 1 </dev/null >"$WORK/smb/out" 2>&1 & PIDS+=($!)
  for _ in $(seq 200); do
    smbclient -s "$WORK/smb/smb.conf" -N -p "$SMBPORT" //127.0.0.1/pub -c ls >/dev/null 2>&1 && { SMB=yes; break; }
    sleep 0.1
  done
fi

smb() { smbclient -s "$WORK/smb/smb.conf" -N -p "$SMBPORT" //127.0.0.1/pub -c "$1" >/dev/null 2>&1; }
seconds() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
fresh() { rm -rf "$WORK/local" && mkdir -p "$WORK/local"; }
report() { printf '%-44s %8.2f s %9.1f MB/s\n' "$1" "$2" "$(echo "$3 / 1048576 / $2" | bc -l)"; }
ratio() { printf '  ratio %-36s %6.2f\n' "$1" "$(echo "$2 / $3" | bc -l)"; }
BIG=1073741824
TREE=$(du -sb "$WORK/a/Pub/tree" | awk '{print $1}')

cat "$WORK/a/Pub/big.bin" > /dev/null
fresh; T_CP=$(seconds cp "$WORK/a/Pub/big.bin" "$WORK/local/"); report "cp (same disk), 1 GiB" "$T_CP" $BIG
fresh; T_GET=$(seconds cli get 127.0.0.2:/Pub/big.bin "$WORK/local"); report "velmora-cli get, 1 GiB" "$T_GET" $BIG
cmp -s "$WORK/a/Pub/big.bin" "$WORK/local/big.bin" || { echo "get: bytes differ"; exit 1; }
T_PUT=$(seconds cli put "$WORK/local/big.bin" 127.0.0.3:/Pub); report "velmora-cli put, 1 GiB" "$T_PUT" $BIG
rm -f "$WORK/b/Pub/big.bin"
T_M2M=$(seconds cli cp 127.0.0.2:/Pub/big.bin 127.0.0.3:/Pub); report "velmora-cli cp member to member, 1 GiB" "$T_M2M" $BIG
cmp -s "$WORK/a/Pub/big.bin" "$WORK/b/Pub/big.bin" || { echo "cp: bytes differ"; exit 1; }
if [ $SMB = yes ]; then
  fresh; T_SMB=$(seconds smb "lcd $WORK/local; get big.bin"); report "smbclient get, 1 GiB" "$T_SMB" $BIG
  ratio "get / smbclient get (throughput)" "$T_SMB" "$T_GET"
fi
ratio "get / cp (throughput)" "$T_CP" "$T_GET"

fresh; T_CPR=$(seconds cp -r "$WORK/a/Pub/tree" "$WORK/local/"); report "cp -r, 10,000 files" "$T_CPR" "$TREE"
fresh; T_TGET=$(seconds cli get 127.0.0.2:/Pub/tree "$WORK/local"); report "velmora-cli get, 10,000 files" "$T_TGET" "$TREE"
diff -r "$WORK/a/Pub/tree" "$WORK/local/tree" >/dev/null || { echo "tree get: differs"; exit 1; }
T_TM2M=$(seconds cli cp 127.0.0.2:/Pub/tree 127.0.0.3:/Pub); report "velmora-cli cp member to member, 10,000" "$T_TM2M" "$TREE"
if [ $SMB = yes ]; then
  fresh; T_TSMB=$(seconds smb "lcd $WORK/local; recurse ON; prompt OFF; mget tree")
  report "smbclient recursive get, 10,000 files" "$T_TSMB" "$TREE"
  ratio "tree: smbclient time / get time" "$T_TSMB" "$T_TGET"
fi
ratio "tree: get time / cp -r time" "$T_TGET" "$T_CPR"
