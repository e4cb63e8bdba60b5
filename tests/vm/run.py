#!/usr/bin/env python3
"""Runs the scenarios on real serial drivers: each boots Debian's kernel in QEMU (software
emulation) with an initramfs of busybox, the kernel modules and the build's programs, and runs
its script in the guest. The guest reports each case on the console as "@@pass NAME" or
"@@fail NAME: why"; "@@host COMMAND" asks the host to act on the machine (remove a device).

  run.py --programs FOLDER --cache FOLDER [SCENARIO...]

FOLDER of --programs holds eprom-burner-cli, burner-sim and line-probe; --cache keeps the
downloaded kernel package, the unpacked kernel and the logs between runs."""

import argparse
import json
import os
import random
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import initramfs  # noqa: E402
from kernel import Kernel, KernelError  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ("eprom-burner-cli", "burner-sim", "line-probe")
# A scenario's boot, its cases and its power-off; far more than any takes.
SCENARIO_LIMIT_S = 240
CHIP_SIZE = 32768  # a 27256, the largest type


class Scenario:
    def __init__(self, name, modules, qemu=(), host_burner=None):
        self.name = name
        self.modules = modules
        self.qemu = list(qemu)
        # The options of the burner-sim that the host runs on the guest's line, or None.
        self.host_burner = host_burner


SCENARIOS = [
    Scenario("cdc-acm", ["configfs", "libcomposite", "usb_f_acm", "dummy_hcd", "cdc_acm"]),
    Scenario(
        "ftdi",
        ["xhci_pci", "ftdi_sio"],
        ["-device", "qemu-xhci,id=xhci", "-device", "usb-serial,id=ftdi,bus=xhci.0,chardev=line"],
        host_burner=["--delay=10"],
    ),
    Scenario("uart", [], ["-serial", "chardev:line"], host_burner=[]),
]


class Monitor:
    """QEMU's machine protocol (QMP) on a unix socket, which QEMU opens as it starts."""

    def __init__(self, path, qemu):
        deadline = time.monotonic() + 30
        while not os.path.exists(path):
            if qemu.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("QEMU opened no monitor socket")
            time.sleep(0.01)
        self.connection = socket.socket(socket.AF_UNIX)
        self.connection.connect(path)
        self.replies = self.connection.makefile("r")
        self.replies.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        self.connection.sendall(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        while True:
            reply = json.loads(self.replies.readline())
            if "return" in reply or "error" in reply:
                return reply

    def pseudo_terminal(self, label):
        """The host's end of a character device that QEMU made as a pseudo-terminal."""
        for device in self.command("query-chardev")["return"]:
            if device["label"] == label:
                return device["filename"].partition(":")[2]
        raise RuntimeError("QEMU has no character device " + label)

    def close(self):
        self.connection.close()


class HostBurner:
    """burner-sim on the host's end of the guest's serial line. The line is QEMU's own
    pseudo-terminal: on one that QEMU opened as a tty it would read the modem lines there, find
    them all off, and the guest's UART would then never send with RTS/CTS."""

    def __init__(self, program, options, device, folder, master, log):
        self.process = subprocess.Popen(
            [program, "--device=" + device, "--master=" + master, "--copy=" + os.path.join(folder, "copy.bin")]
            + options,
            stdout=subprocess.PIPE,
            stderr=log,
            text=True,
        )
        # Its first line comes once it has the line open.
        self.process.stdout.readline()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def qemu_command(kernel_folder, image, scenario, monitor_path):
    command = [
        "timeout", "--kill-after=5", str(SCENARIO_LIMIT_S),
        "qemu-system-x86_64", "-accel", "tcg", "-machine", "pc", "-cpu", "max", "-smp", "2", "-m", "512",
        "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
        "-kernel", os.path.join(kernel_folder, "vmlinux"), "-initrd", image,
        "-append", "console=ttyS0 quiet loglevel=3 panic=-1 mitigations=off",
        "-qmp", "unix:%s,server=on,wait=off" % monitor_path,
        # Stopped until the host's side of the scenario is ready.
        "-S",
        "-serial", "stdio",
    ]  # fmt: skip
    if scenario.host_burner is not None:
        command += ["-chardev", "pty,id=line"]
    return command + scenario.qemu


def run_scenario(scenario, kernel, kernel_folder, programs, logs, results):
    """Boots the scenario's machine and collects its results; False when it did not run to its end."""
    with tempfile.TemporaryDirectory(prefix="eprom-vm-") as scratch:
        master = os.path.join(scratch, "master.bin")
        chip = random.randbytes(CHIP_SIZE)
        with open(master, "wb") as image:
            image.write(chip)
        image = os.path.join(scratch, "initramfs.cpio")
        initramfs.build(
            image,
            "/bin/busybox",
            kernel.load_order(kernel_folder, scenario.modules),
            [os.path.join(programs, program) for program in PROGRAMS],
            os.path.join(HERE, "guest"),
            "scenario=%s\n" % scenario.name,
            {"vm/master.bin": chip},
        )
        monitor_path = os.path.join(scratch, "qmp")
        command = qemu_command(kernel_folder, image, scenario, monitor_path)
        started = time.monotonic()
        burner = None
        with open(os.path.join(logs, scenario.name + ".log"), "w") as log:
            qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            monitor = Monitor(monitor_path, qemu)
            try:
                if scenario.host_burner is not None:
                    burner = HostBurner(
                        os.path.join(programs, "burner-sim"),
                        scenario.host_burner,
                        monitor.pseudo_terminal("line"),
                        scratch,
                        master,
                        log,
                    )
                monitor.command("cont")
                ended = read_console(qemu, monitor, log, results)
            finally:
                if burner:
                    burner.stop()
                monitor.close()
                qemu.wait()
    print("vm: %s took %.1f s" % (scenario.name, time.monotonic() - started), flush=True)
    if not ended:
        results.append(
            (
                "fail",
                "%s/run: the machine stopped before the scenario's end (exit %d, log %s)"
                % (scenario.name, qemu.returncode, os.path.join(logs, scenario.name + ".log")),
            )
        )
        print("FAIL " + results[-1][1], flush=True)
    return ended


def read_console(qemu, monitor, log, results):
    """Logs the guest's console and acts on its lines; True when the scenario reached its end."""
    ended = False
    for raw in qemu.stdout:
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        log.write(line + "\n")
        log.flush()
        if line.startswith("@@pass ") or line.startswith("@@fail "):
            verdict, _, detail = line[2:].partition(" ")
            results.append((verdict, detail))
            print("%s %s" % ("PASS" if verdict == "pass" else "FAIL", detail), flush=True)
        elif line.startswith("@@host "):
            act(line[len("@@host ") :].split(), monitor)
        elif line.startswith("@@end "):
            ended = True
    return ended


def act(words, monitor):
    if words[:1] == ["device_del"] and len(words) == 2:
        reply = monitor.command("device_del", id=words[1])
        if "error" in reply:
            print("vm: device_del %s: %s" % (words[1], reply["error"]), flush=True)
    else:
        print("vm: unknown request from the guest: %s" % " ".join(words), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--programs", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("scenarios", nargs="*", metavar="SCENARIO", help=", ".join(s.name for s in SCENARIOS))
    options = parser.parse_args()
    unknown = set(options.scenarios) - {s.name for s in SCENARIOS}
    if unknown:
        parser.error("no scenario " + ", ".join(sorted(unknown)))
    chosen = [s for s in SCENARIOS if not options.scenarios or s.name in options.scenarios]

    started = time.monotonic()
    kernel = Kernel(options.cache)
    try:
        kernel_folder = kernel.prepare()
    except KernelError as error:
        print("vm: %s" % error, file=sys.stderr)
        return 1
    print("vm: kernel ready after %.1f s" % (time.monotonic() - started), flush=True)
    logs = os.path.join(options.cache, "logs")
    os.makedirs(logs, exist_ok=True)
    results = []
    for scenario in chosen:
        run_scenario(scenario, kernel, kernel_folder, options.programs, logs, results)
    passed = sum(1 for verdict, _ in results if verdict == "pass")
    failed = len(results) - passed
    print("vm: all scenarios took %.1f s" % (time.monotonic() - started))
    print("vm: %d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
