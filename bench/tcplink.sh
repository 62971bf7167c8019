#!/bin/bash
# Transfers over a Wi-Fi-like link through the kernel's own TCP: two network
# namespaces, each end with a tap into a vde_switch hub of its own, the two
# hubs joined by one wirefilter process (delay with -d, loss with -l, the
# rate with -b; the kernel has no netem). Slow start, loss recovery and
# every new connection's handshake count, as on a real radio link.
#
#   [RUNS=3] [DELAYS="1 2:3"] [LOSSES="0 0.5"] [RATE=300] [BIG_MIB=128] \
#   [FILES=2000] [ENTRIES=10000] [PAR_MIB=32] [PARTS="large files listing four"] \
#   [CLIS="now=BUILD/tools/cli/velmora-cli before=/path/to/older/velmora-cli"] \
#     bench/tcplink.sh [BUILD-DIR]
#
# DELAYS are wirefilter's one-way delays in whole ms, the same both ways or
# A:B for A towards the client and B towards the server (it rounds a
# fraction away; "1" gives a round trip of about 2.4 ms, "2:3" one of 5.4,
# the emulation adds some 0.4 ms); LOSSES the percentage lost each way. Every velmora-cli of CLIS serves from the server
# namespace and calls from the client one, so two builds compare in the same
# run (the first is the one the ratios use). SMB (a smbd of its own) and a
# plain TCP stream (bench/wifi_probe.py) go through the same link. Per link,
# medians of RUNS rounds (MB = 10^6 B): one large file both ways, FILES
# files of 4 KiB both ways, the listing of a folder of ENTRIES entries, and
# four members (four addresses) each fetching a file of PAR_MIB at once:
# their throughput together and the slowest one's time over the fastest's
# (each round's times on standard error). PARTS picks which of these run.
# Builds namespaces and taps: root only, skipped with a message otherwise.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "tcplink.sh: skipped: it builds network namespaces and taps, which needs root"
  exit 0
fi
for tool in vde_switch wirefilter ip; do
  command -v $tool >/dev/null || { echo "tcplink.sh: skipped: no $tool (scripts/setup --bench installs vde2)"; exit 0; }
done
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(readlink -f "${1:-build-bench}")
PROBE="python3 $HERE/wifi_probe.py"
RUNS=${RUNS:-3}
DELAYS=${DELAYS:-"1 2:3"}
LOSSES=${LOSSES:-"0 0.5"}
RATE=${RATE:-300}
BIG_MIB=${BIG_MIB:-128}
FILES=${FILES:-2000}
ENTRIES=${ENTRIES:-10000}
PAR_MIB=${PAR_MIB:-32}
PARTS=${PARTS:-"large files listing four"}
has() { [[ " $PARTS " == *" $1 "* ]]; }
CLIS=${CLIS:-"now=$BUILD/tools/cli/velmora-cli"}
NAMES=()
declare -A CLI
for c in $CLIS; do
  NAMES+=("${c%%=*}")
  CLI[${c%%=*}]=$(readlink -f "${c#*=}")
  [ -x "${CLI[${c%%=*}]}" ] || { echo "tcplink.sh: ${c#*=} not built (scripts/bench builds it)"; exit 1; }
done

SERVER=10.29.0.1
CLIENT=10.29.0.2
MEMBERS=(10.29.0.11 10.29.0.12 10.29.0.13 10.29.0.14)
S=velmora-link-s$$
C=velmora-link-c$$
WORK=$(mktemp -d /var/tmp/velmora-link.XXXXXX)
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for f in "$WORK"/*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$S" 2>/dev/null || true
  ip netns del "$C" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

inS() { ip netns exec "$S" "$@"; }
inC() { ip netns exec "$C" "$@"; }
now() { date +%s.%N; }
seconds() { local s e; s=$(now); "$@" || return 1; e=$(now); awk -v s="$s" -v e="$e" 'BEGIN {printf "%.4f\n", e - s}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
mbps() { awk -v b="$1" -v s="$2" 'BEGIN {v = b / s / 1e6; printf (v < 10 ? "%.2f" : "%.1f"), v}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0 && a != "-") printf "%.2f", a / b; else printf "-"}'; }

# --- the link ---------------------------------------------------------------
ip netns add "$S"
ip netns add "$C"
for ns in "$S" "$C"; do
  ip netns exec "$ns" ip link set lo up
  ip netns exec "$ns" vde_switch --hub --tap vtap -s "$WORK/sw-$ns" --daemon --pidfile "$WORK/sw-$ns.pid"
done
for _ in $(seq 50); do inS ip link show vtap >/dev/null 2>&1 && inC ip link show vtap >/dev/null 2>&1 && break; sleep 0.1; done
inS ip addr add $SERVER/24 dev vtap
inC ip addr add $CLIENT/24 dev vtap
for m in "${MEMBERS[@]}"; do inC ip addr add "$m/24" dev vtap; done
inS ip link set vtap up
inC ip link set vtap up

# link DELAY LOSS: one wirefilter between the two hubs (left the server's,
# right the client's)
link() {
  [ -f "$WORK/wf.pid" ] && { kill "$(cat "$WORK/wf.pid")" 2>/dev/null || true; rm -f "$WORK/wf.pid"; sleep 0.2; }
  local delay=(-d "$1")
  [[ $1 == *:* ]] && delay=(-d "LR${1%%:*}" -d "RL${1#*:}")
  wirefilter -v "$WORK/sw-$S:$WORK/sw-$C" "${delay[@]}" -l "$2" -b $((RATE * 125000)) \
    --daemon --pidfile "$WORK/wf.pid" </dev/null
  # A refused connection is an answer that came back through the link.
  for _ in $(seq 100); do
    inC python3 -c "import socket, sys
s = socket.socket(); s.settimeout(1)
try: s.connect(('$SERVER', 9))
except ConnectionRefusedError: sys.exit(0)
except OSError: sys.exit(1)" && return 0
    sleep 0.1
  done
  echo "tcplink.sh: the link does not carry"; exit 1
}

# --- the data -----------------------------------------------------------------
A=$WORK/a
mkdir -p "$A/Pub/up" "$A/Velmora System" "$WORK/local" "$WORK/src"
printf '<?xml version="1.0"?>\n<box name="Pub" open="1" />\n' > "$A/Velmora System/Box.xml"
echo "making ${BIG_MIB} MiB, 4 x ${PAR_MIB} MiB, ${FILES} files of 4 KiB and a folder of ${ENTRIES} entries..."
head -c $((BIG_MIB << 20)) /dev/urandom > "$A/Pub/big.bin"
for i in 1 2 3 4; do head -c $((PAR_MIB << 20)) /dev/urandom > "$A/Pub/par$i.bin"; done
python3 - "$A/Pub/tree" "$FILES" "$A/Pub/many" "$ENTRIES" <<'PY'
import os, sys, random
root, n, many, entries = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
r = random.Random(7)
for i in range(n):
    folder = os.path.join(root, "d%02d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%04d.bin" % i), "wb") as out:
        out.write(r.randbytes(4096))
os.makedirs(many)
for i in range(entries):
    open(os.path.join(many, "document %05d.txt" % i), "wb").close()
PY
cp "$A/Pub/big.bin" "$WORK/src/big.bin"
cp -r "$A/Pub/tree" "$WORK/src/tree"
BIG=$((BIG_MIB << 20))
TREE=$((FILES * 4096))
chmod -R a+rwX "$A/Pub"

# --- the servers ----------------------------------------------------------------
declare -A PORT
for n in "${NAMES[@]}"; do
  ip netns exec "$S" "${CLI[$n]}" serve --bind $SERVER --port 0 --drive "$A" > "$WORK/$n.out" 2>"$WORK/$n.log" & PIDS+=($!)
  for _ in $(seq 50); do [ -s "$WORK/$n.out" ] && break; sleep 0.1; done
  PORT[$n]=$(awk '{print $3}' "$WORK/$n.out")
done
ip netns exec "$S" $PROBE serve $SERVER > "$WORK/probe.out" & PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/probe.out" ] && break; sleep 0.1; done
PROBEPORT=$(cat "$WORK/probe.out")
. "$HERE/lib/smbd.sh"
SMB_ADDRESS=$SERVER SMB_RUN="ip netns exec $S" start_smbd "$WORK" "$A/Pub" "  read only = no
  force user = $(id -un)"
[ $SMB = yes ] || echo "(no smbd/smbclient: scripts/setup --bench installs them)"

# --- the contenders ---------------------------------------------------------------
cli() {
  local n=$1
  shift
  inC "${CLI[$n]}" --port "${PORT[$n]}" "$@" >/dev/null 2>"$WORK/cli.err" || { cat "$WORK/cli.err" >&2; return 1; }
}
smb() { inC smbclient -s "$WORK/smb/smb.conf" -N -p "$SMBPORT" //$SERVER/pub -c "$1" >/dev/null 2>"$WORK/smb.err" || { cat "$WORK/smb.err" >&2; return 1; }; }
fresh() { rm -rf "$WORK/local" && mkdir -p "$WORK/local"; }
noUp() { rm -rf "$A/Pub/up" && mkdir -p "$A/Pub/up" && chmod 777 "$A/Pub/up"; }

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

# four NAME|smb: four members fetch a file each at once; prints the MB/s of
# all together and the slowest member's time over the fastest's, medians
four() {
  local who=$1 total=() spread=() i k t s e
  for ((i = 0; i < RUNS; i++)); do
    fresh
    sync
    local pids=()
    s=$(now)
    for k in 0 1 2 3; do
      if [ "$who" = smb ]; then
        ( inC smbclient -s "$WORK/smb/smb.conf" -N -p "$SMBPORT" //$SERVER/pub \
            -c "lcd $WORK/local; get par$((k + 1)).bin" >/dev/null 2>"$WORK/par$k.err"; now > "$WORK/par$k.end" ) & pids+=($!)
      else
        ( inC "${CLI[$who]}" --bind "${MEMBERS[$k]}" --port "${PORT[$who]}" get "$SERVER:/Pub/par$((k + 1)).bin" \
            "$WORK/local" --no-progress >/dev/null 2>"$WORK/par$k.err"; now > "$WORK/par$k.end" ) & pids+=($!)
      fi
    done
    for p in "${pids[@]}"; do wait "$p"; done
    for k in 0 1 2 3; do cmp -s "$A/Pub/par$((k + 1)).bin" "$WORK/local/par$((k + 1)).bin" || { cat "$WORK"/par*.err >&2; echo "four: $who par$((k + 1)) differs" >&2; exit 1; }; done
    e=$(cat "$WORK"/par?.end | sort -g | tail -1)
    total+=("$(mbps $((4 * PAR_MIB << 20)) "$(awk -v s="$s" -v e="$e" 'BEGIN {print e - s}')")")
    echo "four: $who, seconds per member: $(cat "$WORK"/par?.end | awk -v s="$s" '{printf " %.2f", $1 - s}')" >&2
    spread+=("$(cat "$WORK"/par?.end | awk -v s="$s" 'NR == 1 {lo = hi = $1 - s} {t = $1 - s; if (t < lo) lo = t; if (t > hi) hi = t} END {printf "%.2f", hi / lo}')")
  done
  echo "$(median "${total[@]}") $(median "${spread[@]}")"
}

ROWS=()
FILEROWS=()
LISTROWS=()
CHECKS=()
for D in $DELAYS; do
  for L in $LOSSES; do
    link "$D" "$L"
    RTT=$(inC $PROBE ping $SERVER "$PROBEPORT" 200)
    pp=() pg=()
    for ((i = 0; i < RUNS; i++)); do
      has large || break
      pp+=("$(inC $PROBE stream $SERVER "$PROBEPORT" "$BIG")")
      pg+=("$(inC $PROBE pull $SERVER "$PROBEPORT" "$BIG")")
    done
    PP=- PG=-
    has large && PP=$(median "${pp[@]}") PG=$(median "${pg[@]}")
    NAME="RTT $RTT ms"
    if [ "$L" != 0 ]; then NAME="$NAME, $L % loss each way"; fi
    CHECKS+=("| $NAME | -d $D -l $L | $PG / $PP MB/s |")
    echo "== $NAME: plain stream get / put $PG / $PP MB/s"

    SG=- SP=- STG=- STP=- SL=- SF="- -"
    if [ $SMB = yes ]; then
      if has large; then
        T=$(run fresh smb "lcd $WORK/local; get big.bin") || exit 1; SG=$(mbps $BIG "$T")
        T=$(run noUp smb "lcd $WORK/src; cd up; put big.bin") || exit 1; SP=$(mbps $BIG "$T")
      fi
      if has files; then
        T=$(run fresh smb "lcd $WORK/local; recurse ON; prompt OFF; mget tree") || exit 1; STG=$T
        T=$(run noUp smb "lcd $WORK/src; cd up; recurse ON; prompt OFF; mput tree") || exit 1; STP=$T
        diff -r "$A/Pub/tree" "$A/Pub/up/tree" >/dev/null || { echo "smb tree put: differs"; exit 1; }
      fi
      if has listing; then SL=$(run true smb "cd many; ls") || exit 1; fi
      if has four; then SF=$(four smb); fi
      echo "   SMB: large $SG / $SP MB/s, files $STG / $STP s, listing $SL s, four at once ${SF% *} MB/s spread ×${SF#* }"
    fi
    for n in "${NAMES[@]}"; do
      VG=- VP=- VTG=- VTP=- VL=- VF="- -"
      if has large; then
        T=$(run fresh cli "$n" get $SERVER:/Pub/big.bin "$WORK/local" --no-progress) || exit 1; VG=$(mbps $BIG "$T")
        cmp -s "$A/Pub/big.bin" "$WORK/local/big.bin" || { echo "get: bytes differ"; exit 1; }
        T=$(run noUp cli "$n" put "$WORK/src/big.bin" $SERVER:/Pub/up --no-progress) || exit 1; VP=$(mbps $BIG "$T")
        cmp -s "$A/Pub/big.bin" "$A/Pub/up/big.bin" || { echo "put: bytes differ"; exit 1; }
      fi
      if has files; then
        VTG=$(run fresh cli "$n" get $SERVER:/Pub/tree "$WORK/local" --no-progress) || exit 1
        diff -r "$A/Pub/tree" "$WORK/local/tree" >/dev/null || { echo "tree get: differs"; exit 1; }
        VTP=$(run noUp cli "$n" put "$WORK/src/tree" $SERVER:/Pub/up --no-progress) || exit 1
        diff -r "$A/Pub/tree" "$A/Pub/up/tree" >/dev/null || { echo "tree put: differs"; exit 1; }
      fi
      if has listing; then VL=$(run true cli "$n" ls $SERVER:/Pub/many) || exit 1; fi
      if has four; then VF=$(four "$n"); fi
      ROWS+=("| $NAME | $n | $VG / $VP | $SG / $SP | $PG / $PP | $(ratio "$VG" "$PG") / $(ratio "$VP" "$PP") | $(ratio "$SG" "$PG") / $(ratio "$SP" "$PP") | ${VF% *} (×${VF#* }) | ${SF% *} (×${SF#* }) |")
      FILEROWS+=("| $NAME | $n | $VTG / $VTP | $STG / $STP | $(ratio "$STG" "$VTG")× / $(ratio "$STP" "$VTP")× |")
      LISTROWS+=("| $NAME | $n | $VL | $SL | $(ratio "$SL" "$VL")× |")
      echo "   $n: large $VG / $VP MB/s, files $VTG / $VTP s, listing $VL s, four at once ${VF% *} MB/s spread ×${VF#* }"
    done
  done
done

echo
echo "The link ($RATE Mbit/s each way; wirefilter's one-way delay and loss; the plain stream through it):"
echo
echo "| link | wirefilter | plain get / put |"
echo "|---|---|---|"
printf '%s\n' "${CHECKS[@]}"
echo
echo "Large files (${BIG_MIB} MiB) and four members at once (${PAR_MIB} MiB each), medians of $RUNS, MB/s (10^6 B):"
echo
echo "| link | velmora-cli | get / put | SMB get / put | plain get / put | velmora vs plain | SMB vs plain | four at once (slowest ÷ fastest) | SMB four at once |"
echo "|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${ROWS[@]}"
echo
echo "${FILES} files of 4 KiB, seconds, medians of $RUNS (the last column: how many times faster than SMB):"
echo
echo "| link | velmora-cli | get / put | SMB get / put | vs SMB get / put |"
echo "|---|---|---|---|---|"
printf '%s\n' "${FILEROWS[@]}"
echo
echo "Listing a folder of ${ENTRIES} entries, seconds, medians of $RUNS:"
echo
echo "| link | velmora-cli | velmora | SMB | vs SMB |"
echo "|---|---|---|---|---|"
printf '%s\n' "${LISTROWS[@]}"
