# The checks of a scenario's cases. A case begins with begin NAME and ends with end, which
# reports "@@pass SCENARIO/NAME (SECONDS s)" or "@@fail SCENARIO/NAME (SECONDS s): what was wrong"
# to the host.

debug_file=/opt/eprom/EpromBurner-Debug.htm

begin() {
  case_name=$1
  case_faults=""
  case_start=$(now)
}

fault() {
  case_faults="$case_faults; $*"
}

end() {
  took=$(seconds_since "$case_start")
  if [ -z "$case_faults" ]; then
    echo "@@pass $scenario/$case_name ($took s)"
  else
    echo "@@fail $scenario/$case_name ($took s):${case_faults#;}"
  fi
}

# Seconds since boot, to a hundredth.
now() {
  cut -d ' ' -f 1 /proc/uptime
}

seconds_since() {
  echo "$(now) $1" | awk '{ printf "%.2f", $1 - $2 }'
}

# Waits until the command succeeds, for at most the given seconds.
wait_until() {
  limit=$1
  shift
  start=$(now)
  until "$@"; do
    if [ "$(echo "$(now) $start $limit" | awk '{ print ($1 - $2 > $3) }')" = 1 ]; then
      return 1
    fi
    sleep 0.02
  done
}

# Runs eprom-burner-cli; its output goes to /tmp/out, its errors to /tmp/err, its exit status to
# $status.
cli() {
  eprom-burner-cli "$@" >/tmp/out 2>/tmp/err
  status=$?
}

# The same in the background: $cli_pid, and the exit status in /tmp/status when it has ended.
cli_in_background() {
  rm -f /tmp/status
  (
    eprom-burner-cli "$@" >/tmp/out 2>/tmp/err
    echo $? >/tmp/status
  ) &
  cli_pid=$!
}

cli_ended() {
  [ -s /tmp/status ]
}

# Waits for the output line of the program in the background.
cli_wait_for_line() {
  wait_until 20 grep -qxF -- "$1" /tmp/out || fault "no line '$1' in the output: $(flat /tmp/out)"
}

# Waits at most the given seconds for the program in the background to end; its exit status in
# $status.
cli_wait_for_end() {
  if ! wait_until "$1" cli_ended; then
    fault "the program has not ended within $1 s"
    status=none
    return
  fi
  status=$(cat /tmp/status)
  wait "$cli_pid"
}

flat() {
  tr '\n' '|' <"$1"
}

expect_status() {
  [ "$status" = "$1" ] || fault "exit status $status, not $1 (output: $(flat /tmp/out) errors: $(flat /tmp/err))"
}

expect_line() {
  grep -qxF -- "$1" /tmp/out || fault "no line '$1' in the output: $(flat /tmp/out)"
}

expect_last_line() {
  [ "$(tail -n 1 /tmp/out)" = "$1" ] || fault "the last line is '$(tail -n 1 /tmp/out)', not '$1'"
}

expect_error_line() {
  grep -qF -- "$1" /tmp/err || fault "no '$1' in the errors: $(flat /tmp/err)"
}

expect_trace() {
  grep -qF -- "$1" "$debug_file" || fault "no trace entry '$1'"
}

expect_no_trace() {
  ! grep -qF -- "$1" "$debug_file" || fault "a trace entry '$1'"
}

expect_same() {
  cmp -s "$1" "$2" || fault "$1 and $2 differ"
}

# The folder holds exactly the given names.
expect_folder() {
  folder=$1
  shift
  listed=$(ls -A "$folder" | tr '\n' ' ')
  [ "$listed" = "$* " ] || fault "$folder holds '$listed', not '$* '"
}

expect_within() {
  [ "$(echo "$1 $2" | awk '{ print ($1 <= $2) }')" = 1 ] || fault "took $1 s, more than $2 s"
}
