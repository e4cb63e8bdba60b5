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


def cached(package, folder):
    found = sorted(name for name in os.listdir(folder) if name.startswith(package + "_") and name.endswith(".deb"))
    return os.path.join(folder, found[-1]) if found else None


def download(folder):
    """The kernel package's .deb in folder, fetched unless it is there. Older kernels
    fetched before are removed. apt's lists are renewed once when the package they name is no
    longer in the archive."""
    os.makedirs(folder, exist_ok=True)
    for attempt in range(2):
        package = package_name()
        deb = cached(package, folder)
        if deb is None:
            answer = run(["apt-get", "download", package], cwd=folder)
            deb = cached(package, folder)
        if deb is not None:
            for name in os.listdir(folder):
                if name != os.path.basename(deb):
                    os.remove(os.path.join(folder, name))
            return deb
        if attempt == 0:
            run(["apt-get", "update"])
    raise KernelError("apt-get download %s failed: %s" % (package, answer.stderr.strip()))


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
        self.deb = None

    def prepare(self):
        """Fetches and unpacks the kernel where needed; returns the folder with vmlinux and modules/."""
        self.deb = download(os.path.join(self.cache, "downloads"))
        folder = os.path.join(self.cache, "kernel")
        ready = os.path.join(folder, "ready")
        if os.path.exists(ready) and open(ready).read() == os.path.basename(self.deb):
            return folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "modules"))
        self._unpack(folder, lambda path: path.startswith(MODULE_FOLDERS))
        with open(ready, "w") as mark:
            mark.write(os.path.basename(self.deb))
        return folder

    def _unpack(self, folder, wanted_module):
        """One pass over the package's files: the kernel, and the modules for which wanted_module is
        true of their path below lib/modules/VERSION/."""
        tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", self.deb], stdout=subprocess.PIPE)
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
            raise KernelError("dpkg-deb cannot read " + self.deb)
        if not found_kernel:
            raise KernelError(self.deb + " holds no kernel")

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
        self._unpack(folder, lambda path: module_name(path) == name)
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
