# The burner emulators of a run under Wine, for its scripts to source (wine-e2e, wine-window). Each
# is started with the run's mark in its environment, so that the run can tell at its end that none
# was left behind. Needs burner_sim (the emulator) and work (the run's own folder).

sim_pids=()
sim_pty=""

# Starts burner-sim in FOLDER with the given options; sim_pty is then the path of its pty.
start_sim() {
  local folder=$1
  shift
  local output
  output=$(mktemp "$work/sim.XXXXXX")
  (cd "$folder" && exec env "EPROM_WINE_RUN=$work" "$burner_sim" "$@" >"$output" 2>/dev/null) &
  sim_pids+=($!)
  sim_pty=""
  for _ in $(seq 1 100); do
    sim_pty=$(head -n 1 "$output" 2>/dev/null || true)
    [[ -n $sim_pty ]] && break
    sleep 0.05
  done
}

stop_sims() {
  local pid
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  sim_pids=()
}

# How many emulators of this run still run.
sims_left() {
  { grep -lzx "EPROM_WINE_RUN=$work" /proc/[0-9]*/environ 2>/dev/null || true; } | wc -l
}
