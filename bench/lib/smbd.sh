# smbd on 127.0.0.1 alone and a port of its own, sharing one folder as
# //127.0.0.1/pub, for the benchmarks that compare with SMB. Sourced.
#
#   [SMB_ADDRESS=127.0.0.1] [SMB_RUN="ip netns exec NS"] \
#     start_smbd WORK SHARE-PATH [SHARE-LINES]
#
# SMB_ADDRESS: the one address it serves on; SMB_RUN: a prefix that runs
# smbd and the check with smbclient elsewhere (in a network namespace).
# sets SMBPORT and SMB (yes once smbclient lists the share), adds smbd to
# PIDS. Without smbd or smbclient SMB stays "no".
start_smbd() {
  local work=$1 share=$2 extra=${3:-} address=${SMB_ADDRESS:-127.0.0.1} run=${SMB_RUN:-}
  SMB=no
  command -v smbd >/dev/null && command -v smbclient >/dev/null || return 0
  SMBPORT=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
  mkdir -p "$work/smb"/{lock,state,cache,pid,private}
  cat > "$work/smb/smb.conf" <<CONF
[global]
  interfaces = $address
  bind interfaces only = yes
  smb ports = $SMBPORT
  lock directory = $work/smb/lock
  state directory = $work/smb/state
  cache directory = $work/smb/cache
  pid directory = $work/smb/pid
  private dir = $work/smb/private
  disable netbios = yes
  map to guest = Bad User
  server role = standalone server
  log file = $work/smb/log
[pub]
  path = $share
  guest ok = yes
$extra
CONF
  # In a session of its own: smbd signals its whole process group when it stops.
  $run setsid smbd --foreground --no-process-group -s "$work/smb/smb.conf" --debug-stdout -d 1 </dev/null >"$work/smb/out" 2>&1 & PIDS+=($!)
  for _ in $(seq 200); do
    $run smbclient -s "$work/smb/smb.conf" -N -p "$SMBPORT" "//$address/pub" -c ls >/dev/null 2>&1 && { SMB=yes; break; }
    sleep 0.1
  done
}
