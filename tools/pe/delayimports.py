#!/usr/bin/env python3
"""Delay-load imports of our Windows executables: record them in the PE header, and check them.

    delayimports.py set-directory EXE MAP   fill the header's delay-import directory
    delayimports.py check EXE...            fail unless every delay-loaded call can load its DLL

MinGW's delay-import libraries (dlltool --output-delaylib) give each DLL a descriptor
("__DELAY_IMPORT_DESCRIPTOR_<lib>", 32 bytes, in .text$2), a run of address slots, and per
function a stub that the slot points at until the first call: the stub loads its own slot's
address and jumps to the DLL's trampoline, which hands the descriptor to __delayLoadHelper2.
That helper loads the DLL (under the System32-only search policy the program sets first),
looks the function up and writes it into the slot.

The linker does not record the descriptors in the header, so `set-directory` reads them
from the link map and writes the directory, ending on the empty descriptor that every
program links in after them (its symbol is TERMINATOR). Windows tools then list the delay
imports, and `check` can walk them in the file alone:

- the directory is present and its descriptor list ends with an empty descriptor;
- every descriptor names a DLL, a handle slot in writable memory and equal-length name
  and address tables;
- every address slot that code calls through points at executable code of the stub kind
  above, which loads that very slot and reaches a trampoline that passes this very
  descriptor (--gc-sections leaves the slots of functions nobody calls empty);
- every trampoline in the code passes a descriptor of the directory.

A slot holding 0 (the first call would jump to address 0), a stub without its descriptor
or a directory that lost a descriptor fails the check. Standard library only.
"""

import collections
import re
import struct
import sys

BASE_RELOCATION_ENTRY = 5
DELAY_IMPORT_ENTRY = 13
DESCRIPTOR_SIZE = 32
TERMINATOR = "lumivane_delay_import_end"
SCN_EXECUTE = 0x20000000
SCN_WRITE = 0x80000000


class CheckError(Exception):
    pass


# size: what the image spans in memory or in the file, whichever is more.
Section = collections.namedtuple("Section", "name rva size raw_offset raw_size flags virtual_size")


class Image:
    """The parts of a PE file the delay imports live in."""

    def __init__(self, data):
        self.data = bytearray(data)
        if self.data[:2] != b"MZ":
            raise CheckError("not a PE file (no MZ header)")
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise CheckError("not a PE file (no PE signature)")
        sections, optional_size = struct.unpack_from("<2xH12xH", self.data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        if magic == 0x10B:
            self.wide = False
            self.image_base = struct.unpack_from("<I", self.data, optional + 28)[0]
            directories = optional + 96
        elif magic == 0x20B:
            self.wide = True
            self.image_base = struct.unpack_from("<Q", self.data, optional + 24)[0]
            directories = optional + 112
        else:
            raise CheckError("unknown optional header magic 0x%x" % magic)
        count = struct.unpack_from("<I", self.data, directories - 4)[0]
        if count <= DELAY_IMPORT_ENTRY:
            raise CheckError("the header has no delay-import directory entry")
        self.directory_offset = directories + 8 * DELAY_IMPORT_ENTRY
        self.relocations_directory = struct.unpack_from("<II", self.data, directories + 8 * BASE_RELOCATION_ENTRY)
        self._relocated = None
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw_offset, flags = struct.unpack_from(
                "<8sIIII12xI", self.data, table + 40 * i)
            self.sections.append(Section(name.rstrip(b"\0").decode("latin-1"), rva, max(vsize, raw_size),
                                         raw_offset, raw_size, flags, vsize))

    @property
    def pointer_size(self):
        return 8 if self.wide else 4

    def section_of(self, rva):
        for section in self.sections:
            if section.rva <= rva < section.rva + section.size:
                return section
        return None

    def offset(self, rva, length=1):
        section = self.section_of(rva)
        if section is None:
            raise CheckError("address 0x%x lies in no section" % (self.image_base + rva))
        if rva - section.rva + length > section.raw_size:
            raise CheckError("address 0x%x has no bytes in the file" % (self.image_base + rva))
        return section.raw_offset + rva - section.rva

    def read(self, rva, length):
        at = self.offset(rva, length)
        return bytes(self.data[at:at + length])

    def u32(self, rva):
        return struct.unpack("<I", self.read(rva, 4))[0]

    def pointer(self, rva):
        return struct.unpack("<Q" if self.wide else "<I", self.read(rva, self.pointer_size))[0]

    def c_string(self, rva, limit=256):
        at = self.offset(rva)
        end = self.data.find(b"\0", at, at + limit)
        if end < 0:
            raise CheckError("no text at 0x%x" % (self.image_base + rva))
        return self.data[at:end].decode("latin-1")

    def flags_of(self, rva):
        section = self.section_of(rva)
        return section.flags if section else 0

    def directory(self):
        return struct.unpack_from("<II", self.data, self.directory_offset)

    def set_directory(self, rva, size):
        struct.pack_into("<II", self.data, self.directory_offset, rva, size)

    def code_sections(self):
        return [s for s in self.sections if s.flags & SCN_EXECUTE]

    def relocated_values(self):
        """The addresses that the base relocations name, read where they stand in code."""
        if self._relocated is None:
            self._relocated = set()
            start, size = self.relocations_directory
            at = start
            while size and at < start + size:
                page, block = struct.unpack("<II", self.read(at, 8))
                if block < 8:
                    break
                for i in range((block - 8) // 2):
                    entry = struct.unpack("<H", self.read(at + 8 + 2 * i, 2))[0]
                    kind, where = entry >> 12, page + (entry & 0xFFF)
                    if kind == 3 and self.flags_of(where) & SCN_EXECUTE:
                        self._relocated.add(self.u32(where))
                at += block
        return self._relocated

    def code_refers_to(self, rva):
        """Whether any instruction can reach the address: through an absolute address, which
        carries a base relocation (i386), or one relative to the next instruction (x86_64)."""
        if not self.wide:
            return self.image_base + rva in self.relocated_values()
        for section in self.code_sections():
            start = section.rva
            code = memoryview(self.data)[section.raw_offset:section.raw_offset + min(section.size, section.raw_size)]
            for shift in range(4):
                usable = (len(code) - shift) // 4 * 4
                words = code[shift:shift + usable].cast("i")
                wanted = rva - start - shift - 4
                for i, word in enumerate(words):
                    if word + 4 * i == wanted:
                        return True
        return False


def map_symbols(map_text, pattern):
    """Addresses of the symbols in a GNU ld map whose names match pattern."""
    found = {}
    for match in re.finditer(r"^\s+0x([0-9a-f]+)\s+(\S+)\s*$", map_text, re.M):
        if re.search(pattern, match.group(2)):
            found[match.group(2)] = int(match.group(1), 16)
    return found


def set_directory(exe_path, map_path):
    with open(exe_path, "rb") as f:
        image = Image(f.read())
    with open(map_path, encoding="latin-1") as f:
        map_text = f.read()
    descriptors = sorted(set(map_symbols(map_text, r"_DELAY_IMPORT_DESCRIPTOR_").values()))
    terminators = list(map_symbols(map_text, "^_?" + TERMINATOR + "$").values())
    if not descriptors:
        image.set_directory(0, 0)
    else:
        if len(terminators) != 1:
            raise CheckError("%s: the empty delay-import descriptor is not linked in" % exe_path)
        expected = list(range(descriptors[0], terminators[0], DESCRIPTOR_SIZE))
        if descriptors != expected:
            raise CheckError("%s: the delay-import descriptors are not one run ending on the empty one"
                             % exe_path)
        start = descriptors[0] - image.image_base
        image.set_directory(start, terminators[0] + DESCRIPTOR_SIZE - descriptors[0])
    with open(exe_path, "wb") as f:
        f.write(image.data)


def stub_slot_and_trampoline(image, stub):
    """(slot VA, trampoline RVA) of the stub at RVA stub, or None when it is no such stub."""
    code = image.read(stub, 12)
    if not image.wide and code[0] == 0xB8 and code[5] == 0xE9:
        slot = struct.unpack_from("<I", code, 1)[0]
        return slot, stub + 10 + struct.unpack_from("<i", code, 6)[0]
    if image.wide and code[:3] == b"\x48\x8d\x05" and code[7] == 0xE9:
        slot = image.image_base + stub + 7 + struct.unpack_from("<i", code, 3)[0]
        return slot, stub + 12 + struct.unpack_from("<i", code, 8)[0]
    return None


# A DLL's trampoline saves the argument registers and passes its descriptor's address to
# the helper, then jumps to what the helper returns: "push %ecx; push %edx; push %eax;
# push $descriptor; call helper; pop %edx; pop %ecx; jmp *%eax" on i386, and on x86_64
# "sub $0x48,%rsp", four register saves, "mov %rax,%rdx; lea descriptor(%rip),%rcx; call".
TRAMPOLINE_32 = re.compile(rb"\x51\x52\x50\x68(....)\xe8....\x5a\x59\xff\xe0", re.S)
TRAMPOLINE_64 = re.compile(
    rb"\x48\x83\xec\x48\x48\x89\x4c\x24\x40\x48\x89\x54\x24\x38\x4c\x89\x44\x24\x30"
    rb"\x4c\x89\x4c\x24\x28\x48\x89\xc2\x48\x8d\x0d(....)\xe8", re.S)


def trampoline_descriptors(image, start, length):
    """(RVA, descriptor VA) of each trampoline that starts between start and start + length."""
    code = image.read(start, length)
    found = []
    for match in (TRAMPOLINE_64 if image.wide else TRAMPOLINE_32).finditer(code):
        if image.wide:
            descriptor = image.image_base + start + match.end(1) + struct.unpack("<i", match.group(1))[0]
        else:
            descriptor = struct.unpack("<I", match.group(1))[0]
        found.append((start + match.start(), descriptor))
    return found


def check_descriptor(image, rva, problems):
    attributes, name, handle, iat, int_, _, _, _ = struct.unpack("<8I", image.read(rva, DESCRIPTOR_SIZE))
    label = "descriptor at 0x%x" % (image.image_base + rva)
    if attributes != 1:
        problems.append("%s: attributes %d, not 1 (addresses relative to the image)" % (label, attributes))
        return
    dll = image.c_string(name)
    label = "%s (%s)" % (dll, label)
    if not dll.lower().endswith(".dll"):
        problems.append("%s: names no DLL" % label)
    if not image.flags_of(handle) & SCN_WRITE:
        problems.append("%s: its module handle is not in writable memory" % label)
    index = 0
    while True:
        entry = image.pointer(int_ + index * image.pointer_size)
        slot_rva = iat + index * image.pointer_size
        target = image.pointer(slot_rva)
        if entry == 0:
            if target != 0:
                problems.append("%s: more address slots than names" % label)
            return
        ordinal_flag = 1 << (image.pointer_size * 8 - 1)
        function = "#%d" % (entry & 0xFFFF) if entry & ordinal_flag else image.c_string(entry + 2)
        where = "%s!%s (slot 0x%x)" % (dll, function, image.image_base + slot_rva)
        index += 1
        if target == 0:
            # The linker keeps every slot but collects the stubs of functions whose callers it
            # collected: such a slot is empty and harmless, for nothing calls through it.
            if image.code_refers_to(slot_rva):
                problems.append("%s: the slot holds 0, so the first call jumps to address 0" % where)
            continue
        stub = target - image.image_base
        if not image.flags_of(stub) & SCN_EXECUTE:
            problems.append("%s: the slot points at 0x%x, which is no code" % (where, target))
            continue
        found = stub_slot_and_trampoline(image, stub)
        if found is None or found[0] != image.image_base + slot_rva:
            problems.append("%s: the slot points at code that is no loading stub of this slot" % where)
            continue
        passed = trampoline_descriptors(image, found[1], 40 if image.wide else 20)
        if [(at, d) for at, d in passed] != [(found[1], image.image_base + rva)]:
            problems.append("%s: its stub does not reach this DLL's descriptor" % where)


def check(exe_path):
    """Problems of one executable's delay imports; empty when they are sound."""
    with open(exe_path, "rb") as f:
        image = Image(f.read())
    start, size = image.directory()
    if size == 0:
        return ["no delay-import directory in the header"]
    if size % DESCRIPTOR_SIZE:
        return ["the delay-import directory's size %d is no whole number of descriptors" % size]
    problems = []
    records = [start + i * DESCRIPTOR_SIZE for i in range(size // DESCRIPTOR_SIZE)]
    if image.read(records[-1], DESCRIPTOR_SIZE) != bytes(DESCRIPTOR_SIZE):
        problems.append("the delay-import directory does not end with an empty descriptor")
    listed = set()
    for rva in records[:-1]:
        if image.read(rva, DESCRIPTOR_SIZE) == bytes(DESCRIPTOR_SIZE):
            problems.append("an empty descriptor inside the delay-import directory")
            continue
        listed.add(image.image_base + rva)
        check_descriptor(image, rva, problems)
    for section in image.code_sections():
        for position, descriptor in trampoline_descriptors(image, section.rva, min(section.size, section.raw_size)):
            if descriptor not in listed:
                problems.append("the trampoline at 0x%x passes descriptor 0x%x, which the directory lacks"
                                % (image.image_base + position, descriptor))
    return problems


def main(argv):
    if len(argv) == 4 and argv[1] == "set-directory":
        try:
            set_directory(argv[2], argv[3])
        except CheckError as error:
            print("delayimports: %s" % error, file=sys.stderr)
            return 1
        return 0
    if len(argv) >= 3 and argv[1] == "check":
        status = 0
        for path in argv[2:]:
            try:
                problems = check(path)
            except CheckError as error:
                problems = [str(error)]
            for problem in problems:
                print("%s: %s" % (path, problem), file=sys.stderr)
            status = status or (1 if problems else 0)
        return status
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
