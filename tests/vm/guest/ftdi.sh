# The program on Linux's FTDI driver (ftdi_sio, /dev/ttyUSB0): QEMU's FTDI adapter on its xHCI
# controller, its serial side a pseudo-terminal on the host where burner-sim answers (with a
# delay of 10 ms before each answer, so that a save lasts long enough to be interrupted).
# Removing the adapter is asking the host to take the device away (QEMU's device_del).

latency=/sys/bus/usb-serial/devices/ttyUSB0/latency_timer
lost="Error: The connection to the burner was lost: /dev/ttyUSB0 is gone."
wait_until 10 test -c /dev/ttyUSB0 || echo "@@fail $scenario/setup: no /dev/ttyUSB0"
mkdir /tmp/files

begin list-ports
cli --list-ports
expect_status 0
expect_line ttyUSB0
end

# The adapter holds the last bytes of a block for its latency timer unless the port asks for the
# driver's low-latency mode, which sets the timer to 1 ms while the program has the port.
begin save-with-low-latency
before=$(cat $latency)
cli_in_background --port=ttyUSB0 --bitrate=115200 --type=27256 --file=/tmp/files/image.bin --debug save-master
cli_wait_for_line "Reading data  25%"
during=$(cat $latency)
cli_wait_for_end 20
after=$(cat $latency)
expect_status 0
expect_last_line "Eprom content successfully saved to file."
expect_same /tmp/files/image.bin /vm/master.bin
[ "$before" != 1 ] || fault "the latency timer was 1 ms before the program opened the port"
[ "$during" = 1 ] || fault "the latency timer was $during ms while the program had the port"
[ "$after" = "$before" ] || fault "the latency timer was $after ms afterwards, not $before ms"
end

begin burn
cli --port=ttyUSB0 --bitrate=115200 --type=27256 --file=/vm/master.bin --verify --debug burn-fast
expect_status 0
expect_last_line "Compare Result: Eprom and file are equal."
end

begin rate-taken
cli --port=ttyUSB0 --bitrate=3000000 --type=27256 --file=/tmp/files/fast.bin --debug save-master
expect_status 0
expect_last_line "Eprom content successfully saved to file."
expect_trace "BitRate 3000000, "
end

begin rate-refused
cli --port=ttyUSB0 --bitrate=4000000 --type=27256 --file=/tmp/files/refused.bin --debug save-master
expect_status 2
expect_error_line "The serial driver of /dev/ttyUSB0 does not take 4000000 bit/s."
expect_folder /tmp/files fast.bin image.bin
end

begin remove-during-save
echo "the old image" >/tmp/files/image.bin
cli_in_background --port=ttyUSB0 --bitrate=115200 --type=27256 --file=/tmp/files/image.bin --debug save-master
# Early in the save, so that it still runs when the host has taken the adapter away.
cli_wait_for_line "Reading data  12%"
echo "@@host device_del ftdi"
cli_wait_for_end 10
expect_status 2
expect_last_line "$lost"
# No time bound here: the removal goes through the host, whose load decides when it happens.
# A time-out would have its own text.
expect_trace "The device is not connected."
[ "$(cat /tmp/files/image.bin)" = "the old image" ] || fault "the old file was not kept"
expect_folder /tmp/files fast.bin image.bin
end
