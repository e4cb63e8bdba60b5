"""The guest's whole file system, as the initramfs (a cpio archive in the newc format) that the
kernel unpacks into its root: busybox, the kernel modules, the programs with the shared libraries
they load, and the guest's scripts."""

import os
import re
import stat
import subprocess

# Where the programs live in the guest: a writable folder that is not a bin folder, so that the
# program keeps its settings and debug file beside itself.
PROGRAM_FOLDER = "opt/eprom"


class Archive:
    def __init__(self):
        self.entries = {}

    def folder(self, path):
        parts = path.strip("/").split("/")
        for depth in range(1, len(parts) + 1):
            self.entries.setdefault("/".join(parts[:depth]), (stat.S_IFDIR | 0o755, b"", 0))

    def file(self, path, data, mode=0o644):
        path = path.strip("/")
        if "/" in path:
            self.folder(os.path.dirname(path))
        self.entries[path] = (stat.S_IFREG | mode, data, 0)

    def copy(self, source, path, mode=None):
        with open(source, "rb") as original:
            data = original.read()
        self.file(path, data, mode if mode is not None else stat.S_IMODE(os.stat(source).st_mode))

    def link(self, path, target):
        self.entries[path.strip("/")] = (stat.S_IFLNK | 0o777, target.encode(), 0)

    def character_device(self, path, major, minor):
        self.entries[path.strip("/")] = (stat.S_IFCHR | 0o600, b"", (major << 8) | minor)

    def bytes(self):
        out = bytearray()
        for number, (path, (mode, data, device)) in enumerate(sorted(self.entries.items()), start=1):
            out += header(number, mode, len(data), device, path) + padded(data)
        out += header(0, 0, 0, 0, "TRAILER!!!")
        return bytes(out)


def padded(data):
    return data + b"\0" * (-len(data) % 4)


def header(inode, mode, size, device, name):
    name_bytes = name.encode() + b"\0"
    fields = [inode, mode, 0, 0, 1, 0, size, 0, 0, device >> 8, device & 0xFF, len(name_bytes), 0]
    text = b"070701" + b"".join(b"%08X" % field for field in fields) + name_bytes
    return padded(text)


def shared_libraries(program):
    """The libraries the dynamic loader maps for program, the loader included, as host paths."""
    listing = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    libraries = []
    for line in listing.splitlines():
        found = re.search(r"(/\S+)", line.split("=>")[-1])
        if found:
            libraries.append(found.group(1))
    return libraries


def build(target, busybox, modules, programs, guest_folder, settings, files):
    """Writes the initramfs to target. modules are host paths in load order, programs host paths of
    executables, guest_folder the folder of the guest's scripts, settings text for /vm/settings;
    files maps more paths in the guest to their bytes."""
    archive = Archive()
    for folder in ("dev", "proc", "sys", "tmp", "root", "run", PROGRAM_FOLDER, "lib/modules"):
        archive.folder(folder)
    # The kernel opens it for the first process's standard streams before anything is mounted.
    archive.character_device("dev/console", 5, 1)
    archive.copy(busybox, "bin/busybox", 0o755)
    names = []
    for module in modules:
        archive.copy(module, "lib/modules/" + os.path.basename(module), 0o644)
        names.append(os.path.basename(module))
    archive.file("vm/modules", ("\n".join(names) + "\n").encode())
    libraries = set()
    for program in programs:
        archive.copy(program, PROGRAM_FOLDER + "/" + os.path.basename(program), 0o755)
        libraries.update(shared_libraries(program))
    for library in libraries:
        archive.copy(os.path.realpath(library), library, 0o755)
    for script in sorted(os.listdir(guest_folder)):
        archive.copy(os.path.join(guest_folder, script), "vm/" + script, 0o755)
    archive.link("init", "vm/init")
    archive.file("vm/settings", settings.encode())
    for path, data in files.items():
        archive.file(path, data)
    with open(target, "wb") as out:
        out.write(archive.bytes())
