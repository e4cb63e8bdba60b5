# The program on Linux's 8250 driver (/dev/ttyS1): QEMU's 16550 UART, its line a
# pseudo-terminal on the host where burner-sim answers. The UART's clock allows 115200 bit/s at
# most.

mkdir /tmp/files

begin list-ports
cli --list-ports
expect_status 0
expect_line ttyS1
end

begin save-115200
cli --port=ttyS1 --bitrate=115200 --type=27256 --file=/tmp/files/image.bin --debug save-master
expect_status 0
expect_last_line "Eprom content successfully saved to file."
expect_same /tmp/files/image.bin /vm/master.bin
expect_trace "BitRate 115200, "
end

begin rate-refused
cli --port=ttyS1 --bitrate=460800 --type=27256 --file=/tmp/files/refused.bin --debug save-master
expect_status 2
expect_error_line "The serial driver of /dev/ttyS1 does not take 460800 bit/s."
expect_folder /tmp/files image.bin
end
