# Sourced by the Wine COM port tests: starts tx9q52-sim on a pseudo-terminal
# and links the prefix's COM5 to it; the EXIT trap stops it, unlinks COM5 and
# removes $work. Needs $sim, $prefix and $work; the array sim_options, if
# set, gives the simulator more options (faults to inject).
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -f "$prefix/dosdevices/com5"
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --baud 115200 ${sim_options[@]+"${sim_options[@]}"} > "$work/port" 2> "$work/sim.log" &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -n1 "$work/port")
[ -n "$port" ] || { echo "tx9q52-sim gave no port name"; exit 1; }
mkdir -p "$prefix/dosdevices"
ln -sfn "/dev/$port" "$prefix/dosdevices/com5"
