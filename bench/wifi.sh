#!/bin/bash
# Transfers over a Wi-Fi-like link: velmora-cli against a member, smbclient
# against a loopback-only smbd, and a plain TCP stream, each through the
# same userspace delay line (bench/delayline.cpp: fixed one-way delay,
# one token bucket per direction, order kept) at several round trips.
#
#   [RUNS=3] [RTTS="0 2 5"] [RATE=300] [BIG_MIB=256] [FILES=2000] \
#     bench/wifi.sh [BUILD-DIR]
#
# The member serves on 127.0.0.3; the line calls it from 127.0.0.2, so the
# member never counts the client as this computer. First the line itself is
# checked: its round trip must be twice the delay and a plain stream
# through it must reach the rate. Then, per round trip, medians of RUNS
# rounds (MB = 10^6 B): one large file both ways, FILES files of 4 KiB both
# ways, and four gets of different files at once against one get alone.
# smbd and smbclient (scripts/setup --bench) are optional: without them the
# SMB columns stay empty. SERIAL_SERVER=path/to/an/older/velmora-cli also
# runs the four gets at once against that program's server (one that
# serves one connection at a time), with this velmora-cli as the client.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(readlink -f "${1:-build-bench}")
CLI=$BUILD/tools/cli/velmora-cli
LINE=$BUILD/bench/velmora-delayline
PROBE="python3 $HERE/wifi_probe.py"
RUNS=${RUNS:-3}
RTTS=${RTTS:-"0 2 5"}
RATE=${RATE:-300}
BIG_MIB=${BIG_MIB:-256}
FILES=${FILES:-2000}
PAR_MIB=${PAR_MIB:-64}
for f in "$CLI" "$LINE"; do [ -x "$f" ] || { echo "wifi.sh: $f not built (scripts/bench builds it)"; exit 1; }; done

WORK=$(mktemp -d /var/tmp/velmora-wifi.XXXXXX)
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

now() { date +%s.%N; }
# seconds COMMAND...: runs it, prints the seconds it took
seconds() { local s e; s=$(now); "$@" || return 1; e=$(now); awk -v s="$s" -v e="$e" 'BEGIN {printf "%.4f\n", e - s}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
mbps() { awk -v b="$1" -v s="$2" 'BEGIN {v = b / s / 1e6; printf (v < 10 ? "%.2f" : "%.1f"), v}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else printf "-"}'; }

# --- the data -------------------------------------------------------------
A=$WORK/a
mkdir -p "$A/Pub/up" "$A/Velmora System" "$WORK/local" "$WORK/src"
printf '<?xml version="1.0"?>\n<box name="Pub" open="1" />\n' > "$A/Velmora System/Box.xml"
echo "making ${BIG_MIB} MiB, 4 x ${PAR_MIB} MiB and ${FILES} files of 4 KiB..."
head -c $((BIG_MIB << 20)) /dev/urandom > "$A/Pub/big.bin"
for i in 1 2 3 4; do head -c $((PAR_MIB << 20)) /dev/urandom > "$A/Pub/par$i.bin"; done
python3 - "$A/Pub/tree" "$FILES" <<'PY'
import os, sys, random
root, n = sys.argv[1], int(sys.argv[2])
r = random.Random(7)
for i in range(n):
    folder = os.path.join(root, "d%02d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%04d.bin" % i), "wb") as out:
        out.write(r.randbytes(4096))
PY
cp "$A/Pub/big.bin" "$WORK/src/big.bin"
cp -r "$A/Pub/tree" "$WORK/src/tree"
BIG=$((BIG_MIB << 20))
TREE=$((FILES * 4096))
chmod -R a+rwX "$A/Pub"

# --- the member, smbd and the probe ------------------------------------------
"$CLI" serve --bind 127.0.0.3 --port 0 --drive "$A" > "$WORK/a.out" 2>"$WORK/a.log" & PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/a.out" ] && break; sleep 0.1; done
PORT=$(awk '{print $3}' "$WORK/a.out")
$PROBE serve 127.0.0.7 > "$WORK/probe.out" & PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/probe.out" ] && break; sleep 0.1; done
PROBEPORT=$(cat "$WORK/probe.out")
if [ -n "${SERIAL_SERVER:-}" ]; then
  "$SERIAL_SERVER" serve --bind 127.0.0.9 --port 0 --drive "$A" > "$WORK/s.out" 2>"$WORK/s.log" & PIDS+=($!)
  for _ in $(seq 50); do [ -s "$WORK/s.out" ] && break; sleep 0.1; done
  SERIALPORT=$(awk '{print $3}' "$WORK/s.out")
fi

. "$(dirname "$0")/lib/smbd.sh"
start_smbd "$WORK" "$A/Pub" "  read only = no
  force user = $(id -un)"
[ $SMB = yes ] || echo "(no smbd/smbclient: scripts/setup --bench installs them)"

# line NAME LISTEN TARGET [SOURCE]: a delay line for the round trip in
# $DELAY_US; its port in LINEPORT
line() {
  local name=$1 listen=$2 target=$3 source=${4:-}
  "$LINE" --listen "$listen:0" --target "$target" ${source:+--source "$source"} \
    --delay-us "$DELAY_US" --rate-mbit "$RATE" > "$WORK/$name.line" 2>"$WORK/$name.stats" & LINEPIDS+=($!)
  for _ in $(seq 50); do [ -s "$WORK/$name.line" ] && break; sleep 0.05; done
  LINEPORT=$(awk '{print $3}' "$WORK/$name.line")
}

# The client itself calls from any address: the member sees the line's.
cli() { "$CLI" --port "$VPORT" "$@" --no-progress >/dev/null 2>"$WORK/cli.err" || { cat "$WORK/cli.err" >&2; return 1; }; }
smb() { smbclient -s "$WORK/smb/smb.conf" -N -p "$SPORT" //127.0.0.5/pub -c "$1" >/dev/null 2>"$WORK/smb.err" || { cat "$WORK/smb.err" >&2; return 1; }; }
fresh() { rm -rf "$WORK/local" && mkdir -p "$WORK/local"; }
noUp() { rm -rf "$A/Pub/up" && mkdir -p "$A/Pub/up" && chmod 777 "$A/Pub/up"; }
# parallelGets [ADDRESS PORT]: four velmora-cli gets of different files at once
parallelGets() {
  local i pids=() address=${1:-127.0.0.4} port=${2:-$VPORT}
  for i in 1 2 3 4; do
    "$CLI" --port "$port" get "$address:/Pub/par$i.bin" "$WORK/local" --no-progress \
      >/dev/null 2>"$WORK/par$i.err" & pids+=($!)
  done
  for i in "${pids[@]}"; do wait "$i" || { cat "$WORK"/par*.err >&2; return 1; }; done
}

# run PREPARE COMMAND...: median seconds of RUNS rounds
run() {
  local prepare=$1 times=() i t
  shift
  for ((i = 0; i < RUNS; i++)); do
    $prepare
    sync
    t=$(seconds "$@") || { echo "failed: $*" >&2; exit 1; }
    times+=("$t")
  done
  median "${times[@]}"
}

ROWS=()
CHECKS=()
for RTT in $RTTS; do
  DELAY_US=$(awk -v r="$RTT" 'BEGIN {printf "%d", r * 500}')
  LINEPIDS=()
  line velmora 127.0.0.4 "127.0.0.3:$PORT" 127.0.0.2; VPORT=$LINEPORT
  line plain 127.0.0.6 "127.0.0.7:$PROBEPORT"; PPORT=$LINEPORT
  if [ $SMB = yes ]; then line smb 127.0.0.5 "127.0.0.1:$SMBPORT"; SPORT=$LINEPORT; fi
  if [ -n "${SERIAL_SERVER:-}" ]; then line serial 127.0.0.10 "127.0.0.9:$SERIALPORT" 127.0.0.2; XPORT=$LINEPORT; fi

  # The line itself: round trip and a plain stream.
  MEASURED=$($PROBE ping 127.0.0.6 "$PPORT" 200)
  pl=()
  for ((i = 0; i < RUNS; i++)); do pl+=("$($PROBE stream 127.0.0.6 "$PPORT" "$BIG")"); done
  PLAIN=$(median "${pl[@]}")
  CHECKS+=("| $RTT ms | $MEASURED ms | $PLAIN MB/s | $(awk -v r="$RATE" 'BEGIN {printf "%.1f", r / 8}') MB/s |")
  echo "round trip $RTT ms: the line measures $MEASURED ms, a plain stream $PLAIN MB/s"

  T=$(run fresh cli get 127.0.0.4:/Pub/big.bin "$WORK/local") || exit 1; VG=$(mbps $BIG "$T")
  cmp -s "$A/Pub/big.bin" "$WORK/local/big.bin" || { echo "get: bytes differ"; exit 1; }
  T=$(run noUp cli put "$WORK/src/big.bin" 127.0.0.4:/Pub/up) || exit 1; VP=$(mbps $BIG "$T")
  cmp -s "$A/Pub/big.bin" "$A/Pub/up/big.bin" || { echo "put: bytes differ"; exit 1; }
  T=$(run fresh cli get 127.0.0.4:/Pub/tree "$WORK/local") || exit 1; VTG=$(mbps $TREE "$T")
  diff -r "$A/Pub/tree" "$WORK/local/tree" >/dev/null || { echo "tree get: differs"; exit 1; }
  T=$(run noUp cli put "$WORK/src/tree" 127.0.0.4:/Pub/up) || exit 1; VTP=$(mbps $TREE "$T")
  diff -r "$A/Pub/tree" "$A/Pub/up/tree" >/dev/null || { echo "tree put: differs"; exit 1; }
  T=$(run fresh cli get 127.0.0.4:/Pub/par1.bin "$WORK/local") || exit 1; ONE=$(mbps $((PAR_MIB << 20)) "$T")
  T=$(run fresh parallelGets) || exit 1; FOUR=$(mbps $((4 * PAR_MIB << 20)) "$T")
  for i in 1 2 3 4; do cmp -s "$A/Pub/par$i.bin" "$WORK/local/par$i.bin" || { echo "parallel get $i differs"; exit 1; }; done
  SERIAL=-
  if [ -n "${SERIAL_SERVER:-}" ]; then
    T=$(run fresh parallelGets 127.0.0.10 "$XPORT") || exit 1; SERIAL=$(mbps $((4 * PAR_MIB << 20)) "$T")
  fi

  SG=- SP=- STG=- STP=-
  if [ $SMB = yes ]; then
    T=$(run fresh smb "lcd $WORK/local; get big.bin") || exit 1; SG=$(mbps $BIG "$T")
    T=$(run noUp smb "lcd $WORK/src; cd up; put big.bin") || exit 1; SP=$(mbps $BIG "$T")
    T=$(run fresh smb "lcd $WORK/local; recurse ON; prompt OFF; mget tree") || exit 1; STG=$(mbps $TREE "$T")
    T=$(run noUp smb "lcd $WORK/src; cd up; recurse ON; prompt OFF; mput tree") || exit 1; STP=$(mbps $TREE "$T")
    diff -r "$A/Pub/tree" "$A/Pub/up/tree" >/dev/null || { echo "smb tree put: differs"; exit 1; }
  fi
  for p in "${LINEPIDS[@]}"; do kill "$p"; wait "$p" 2>/dev/null || true; done
  STATS=$(sed -n 's/delayline: //p' "$WORK/velmora.stats")

  ROWS+=("| $RTT ms | $VG / $VP | $SG / $SP | $PLAIN | $(ratio "$VG" "$SG") / $(ratio "$VP" "$SP") | $(ratio "$VG" "$PLAIN") / $(ratio "$VP" "$PLAIN") | $VTG / $VTP | $STG / $STP | $(ratio "$VTG" "$STG") / $(ratio "$VTP" "$STP") | $ONE → $FOUR (×$(ratio "$FOUR" "$ONE")) | $SERIAL (×$(ratio "$SERIAL" "$ONE")) | $STATS |")
  echo "${ROWS[-1]}"
done

echo
echo "The delay line ($RATE Mbit/s per direction):"
echo
echo "| round trip | measured round trip | plain stream | rate |"
echo "|---|---|---|---|"
printf '%s\n' "${CHECKS[@]}"
echo
echo "Medians of $RUNS rounds, MB/s (10^6 B); ${BIG_MIB} MiB file, ${FILES} files of 4 KiB; the member sees the client at 127.0.0.2:"
echo
echo "| round trip | velmora get / put | SMB get / put | plain | ratio to SMB | ratio to plain | ${FILES} files velmora get / put | SMB get / put | files ratio to SMB | one get → 4 at once (${PAR_MIB} MiB each) | 4 at once, serial server | velmora line saw |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${ROWS[@]}"
