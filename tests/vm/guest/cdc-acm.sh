# The program on Linux's CDC-ACM driver (cdc-acm, /dev/ttyACM0), the burner on the other end of
# the same USB link: a serial gadget (usb_f_acm, /dev/ttyGS0) on the virtual USB controller
# dummy_hcd, which is host and device at once. Unbinding the gadget from its controller is
# pulling the cable.

gadget=/sys/kernel/config/usb_gadget/burner
lost="Error: The connection to the burner was lost: /dev/ttyACM0 is gone."
opened='\\.\ttyACM0, CheckDSR N'

make_gadget() {
  mkdir -p $gadget/strings/0x409 $gadget/configs/c.1 $gadget/functions/acm.burner
  echo 0x1d6b >$gadget/idVendor
  echo 0x0104 >$gadget/idProduct
  echo "EPROM burner" >$gadget/strings/0x409/product
  ln -s $gadget/functions/acm.burner $gadget/configs/c.1/
}

plug() {
  ls /sys/class/udc >$gadget/UDC
  wait_until 10 test -c /dev/ttyACM0
}

unplug() {
  echo "" >$gadget/UDC
}

# burner-sim on the gadget's end, with the chips of /tmp/master.bin and /tmp/copy.bin.
start_burner() {
  rm -f /tmp/sim.out
  burner-sim --device=/dev/ttyGS0 --master=/tmp/master.bin --copy=/tmp/copy.bin "$@" >/tmp/sim.out 2>&1 &
  sim_pid=$!
  wait_until 5 test -s /tmp/sim.out
}

stop_burner() {
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
}

# Starts the action in the background, pulls the cable once its progress reached 25 %, and waits
# for its end: $took is the time from the unplug to the end.
unplug_during() {
  progress=$1
  shift
  cli_in_background --port=ttyACM0 --type=27256 --debug "$@"
  cli_wait_for_line "$progress  25%"
  unplugged=$(now)
  unplug
  cli_wait_for_end 10
  took=$(seconds_since "$unplugged")
  # Stopped before the cable goes back in: what it still wrote while unplugged would reach the
  # next program that opens the port.
  stop_burner
}

expect_lost() {
  expect_status 2
  expect_last_line "$lost"
  expect_within "$took" 1
  expect_trace "The device is not connected."
  expect_no_trace " ########### "
}

make_gadget
plug || echo "@@fail $scenario/setup: no /dev/ttyACM0 after binding the gadget"
cp /vm/master.bin /tmp/master.bin
mkdir /tmp/files

begin list-ports
cli --list-ports
expect_status 0
expect_line ttyACM0
end

# Nothing reads the frame while the burner's end is closed, and cdc-acm's close waits up to 30 s
# for it to drain (the driver has no way to drop it): the burner's end is opened once the action
# has ended, which lets the close go on.
begin burner-end-closed
cli_in_background --port=ttyACM0 --type=27256 --debug blankcheck
cli_wait_for_line "Error: RS232 Send Command TimeOut"
start_burner
cli_wait_for_end 10
stop_burner
expect_status 2
expect_last_line "Error: RS232 Send Command TimeOut"
expect_trace "$opened"
expect_trace "CTS 1, DSR 0, RING 0, DCD 0"
end

begin line-changes
line-probe ttyACM0 20 >/tmp/probe.out &
probe_pid=$!
wait_until 5 grep -q ready /tmp/probe.out || fault "the probe did not start: $(flat /tmp/probe.out)"
start_burner
wait_until 5 grep -q "^event DSR DCD; lines CTS DSR DCD$" /tmp/probe.out ||
  fault "no DSR and DCD on when the burner opened its end: $(flat /tmp/probe.out)"
stop_burner
wait_until 5 grep -q "^event DSR DCD; lines CTS$" /tmp/probe.out ||
  fault "no DSR and DCD off when the burner closed its end: $(flat /tmp/probe.out)"
kill $probe_pid
wait $probe_pid
end

start_burner
begin save
cli --port=ttyACM0 --type=27256 --file=/tmp/files/image.bin --debug save-master
expect_status 0
expect_last_line "Eprom content successfully saved to file."
expect_same /tmp/files/image.bin /tmp/master.bin
expect_trace "$opened"
expect_trace "CTS 1, DSR 1, RING 0, DCD 1"
expect_no_trace " ########### "
end

begin compare-equal
cli --port=ttyACM0 --type=27256 --file=/tmp/files/image.bin --debug compare-master
expect_status 0
expect_last_line "Compare Result: Eprom and file are equal."
end

begin compare-different
# One byte inverted, which differs from the chip's whatever it holds.
byte=$(od -An -tu1 -j1000 -N1 /tmp/master.bin | tr -d ' ')
printf "\\$(printf %o $((255 - byte)))" | dd of=/tmp/files/image.bin bs=1 seek=1000 conv=notrunc 2>/dev/null
cli --port=ttyACM0 --type=27256 --file=/tmp/files/image.bin --debug compare-master
expect_status 1
expect_last_line "Compare Result: Eprom and file differ in 1 Bytes !"
end

begin blank-check
cli --port=ttyACM0 --type=27256 --debug blankcheck
expect_status 0
expect_last_line "Command successfully executed."
end

begin burn-fast
cli --port=ttyACM0 --type=27256 --file=/tmp/master.bin --verify --debug burn-fast
expect_status 0
expect_last_line "Compare Result: Eprom and file are equal."
expect_same /tmp/copy.bin /tmp/master.bin
end

begin blank-check-burned
cli --port=ttyACM0 --type=27256 --debug blankcheck
expect_status 1
expect_last_line "Blankcheck result: Eprom not empty."
end

begin burn-slow
stop_burner
rm /tmp/copy.bin
# What makes a burn slow is the burner's: here it takes less time per byte than by default.
start_burner --slow-byte-us=30
cli --port=ttyACM0 --type=27256 --file=/tmp/master.bin --debug burn-slow
expect_status 0
expect_last_line "Command successfully executed."
expect_same /tmp/copy.bin /tmp/master.bin
end

begin verify
cli --port=ttyACM0 --type=27256 --file=/tmp/master.bin --debug compare-copy
expect_status 0
expect_last_line "Compare Result: Eprom and file are equal."
end

begin break
stop_burner
start_burner --break=1 --break=40
cli --port=ttyACM0 --type=27256 --file=/tmp/files/image.bin --debug save-master
expect_status 0
expect_last_line "Eprom content successfully saved to file."
expect_same /tmp/files/image.bin /tmp/master.bin
expect_trace "*** Break *** &nbsp; "
end

stop_burner
start_burner --delay=20
begin unplug-save
echo "the old image" >/tmp/files/image.bin
unplug_during "Reading data" --file=/tmp/files/image.bin save-master
expect_lost
[ "$(cat /tmp/files/image.bin)" = "the old image" ] || fault "the old file was not kept"
expect_folder /tmp/files image.bin
expect_folder /opt/eprom EpromBurner-Debug.htm EpromBurner.ini burner-sim eprom-burner-cli line-probe
cli --list-ports
expect_status 0
! grep -q ttyACM0 /tmp/out || fault "ttyACM0 still listed after the unplug"
end

begin unplug-burn
plug || fault "no /dev/ttyACM0 after binding the gadget again"
rm /tmp/copy.bin
start_burner --delay=20
unplug_during "Burning data" --file=/tmp/master.bin burn-fast
expect_lost
expect_folder /tmp/files image.bin
end

begin unplug-compare
plug || fault "no /dev/ttyACM0 after binding the gadget again"
start_burner --delay=20
cp /tmp/master.bin /tmp/files/image.bin
unplug_during "Reading data" --file=/tmp/files/image.bin compare-master
expect_lost
expect_same /tmp/files/image.bin /tmp/master.bin
expect_folder /tmp/files image.bin
end

begin replug
plug || fault "no /dev/ttyACM0 after binding the gadget again"
cli --list-ports
expect_line ttyACM0
start_burner
cli --port=ttyACM0 --type=27256 --file=/tmp/files/again.bin --debug save-master
expect_status 0
expect_last_line "Eprom content successfully saved to file."
expect_same /tmp/files/again.bin /tmp/master.bin
end
stop_burner
