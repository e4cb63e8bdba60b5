"""Debian's own kernel for the virtual machine: the package linux-image-amd64 names, fetched with
apt-get download, and from it the uncompressed kernel and the modules a scenario loads. Both are
kept in the cache folder, so that a later run fetches and unpacks nothing."""

import lzma
import os
import shutil
import struct
import subprocess
import tarfile

# Folders of the package whose modules are unpacked at once: where every module of the scenarios
# and nearly all of their dependencies live. A dependency elsewhere is fetched by a second pass.
MODULE_FOLDERS = ("kernel/drivers/usb/", "kernel/fs/configfs/")


class KernelError(Exception):
    pass


def run(command, **options):
    return subprocess.run(command, check=False, capture_output=True, text=True, **options)


def package_name():
    """The versioned kernel package that linux-image-amd64 depends on in the machine's archive."""
    answer = run(["apt-cache", "depends", "linux-image-amd64"])
    for line in answer.stdout.splitlines():
        words = line.split()
        if len(words) == 2 and words[0] == "Depends:":
            return words[1]
    raise KernelError("apt-cache knows no linux-image-amd64: " + (answer.stderr.strip() or "no answer"))


def download(package, folder):
    """The package's .deb in folder, fetched unless it is there; apt's lists are renewed once when
    the version they name is no longer in the archive."""
    os.makedirs(folder, exist_ok=True)
    for attempt in range(2):
        found = [name for name in os.listdir(folder) if name.startswith(package + "_") and name.endswith(".deb")]
        if found:
            return os.path.join(folder, sorted(found)[-1])
        answer = run(["apt-get", "download", package], cwd=folder)
        if answer.returncode != 0 and attempt == 0:
            run(["apt-get", "update"])
        elif answer.returncode != 0:
            raise KernelError("apt-get download %s failed: %s" % (package, answer.stderr.strip()))
    raise KernelError("apt-get download %s left no package in %s" % (package, folder))


def module_name(path):
    return os.path.basename(path)[: -len(".ko")].replace("-", "_")


def modinfo(path):
    """The module's .modinfo section as a dictionary (a key given several times keeps its last)."""
    with open(path, "rb") as module:
        data = module.read()
    section_offset = struct.unpack_from("<Q", data, 0x28)[0]
    entry_size, count, names_index = struct.unpack_from("<HHH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, section_offset + i * entry_size) for i in range(count)]
    names_start = sections[names_index][4]
    for section in sections:
        name_start = names_start + section[0]
        if data[name_start : data.index(b"\0", name_start)] == b".modinfo":
            body = data[section[4] : section[4] + section[5]].decode("ascii", "replace")
            return dict(entry.split("=", 1) for entry in body.split("\0") if "=" in entry)
    return {}


class Kernel:
    def __init__(self, cache):
        self.cache = cache

    def prepare(self):
        """Fetches and unpacks the kernel where needed; returns the folder with vmlinux and modules/."""
        package = package_name()
        folder = os.path.join(self.cache, "kernel", package)
        if os.path.exists(os.path.join(folder, "ready")):
            return folder
        deb = download(package, os.path.join(self.cache, "downloads"))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "modules"))
        self._unpack(deb, folder, lambda path: path.startswith(MODULE_FOLDERS))
        with open(os.path.join(folder, "ready"), "w") as ready:
            ready.write(os.path.basename(deb) + "\n")
        return folder

    def _unpack(self, deb, folder, wanted_module):
        """One pass over the package's files: the kernel, and the modules for which wanted_module is
        true of their path below lib/modules/VERSION/."""
        tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE)
        found_kernel = False
        with tarfile.open(fileobj=tar.stdout, mode="r|") as archive:
            for member in archive:
                path = member.name.lstrip("./")
                if path.startswith("boot/vmlinuz-") and member.isfile():
                    with open(os.path.join(folder, "vmlinux"), "wb") as kernel:
                        kernel.write(vmlinux_of_bytes(archive.extractfile(member).read()))
                    found_kernel = True
                elif path.startswith("lib/modules/") and path.endswith(".ko") and member.isfile():
                    below = path.split("/", 3)[3]
                    if wanted_module(below):
                        with open(os.path.join(folder, "modules", os.path.basename(path)), "wb") as module:
                            shutil.copyfileobj(archive.extractfile(member), module)
        if tar.wait() != 0:
            raise KernelError("dpkg-deb cannot read " + deb)
        if not found_kernel and not os.path.exists(os.path.join(folder, "vmlinux")):
            raise KernelError(deb + " holds no kernel")

    def load_order(self, folder, names):
        """The modules that loading names takes, each after those it depends on; a dependency that
        the first pass did not unpack is fetched from the package."""
        order = []
        visiting = set()

        def visit(name):
            if name in order or name in visiting:
                return
            visiting.add(name)
            path = self._module_path(folder, name)
            for dependency in filter(None, modinfo(path).get("depends", "").split(",")):
                visit(dependency.replace("-", "_"))
            order.append(name)

        for name in names:
            visit(name)
        return [self._module_path(folder, name) for name in order]

    def _module_path(self, folder, name):
        modules = os.path.join(folder, "modules")
        for file in os.listdir(modules):
            if module_name(file) == name:
                return os.path.join(modules, file)
        deb = download(package_name(), os.path.join(self.cache, "downloads"))
        self._unpack(deb, folder, lambda path: module_name(path) == name)
        for file in os.listdir(modules):
            if module_name(file) == name:
                return os.path.join(modules, file)
        raise KernelError("the kernel package has no module " + name)


def vmlinux_of_bytes(data):
    """The kernel ELF inside a bzImage: booted directly (PVH), it spares the guest the unpacking,
    which takes seconds under software emulation."""
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        raise KernelError("the kernel image holds no xz-compressed kernel")
    return lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data[start:])
