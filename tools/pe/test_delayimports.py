#!/usr/bin/env python3
"""The delay-import check passes sound executables and fails each way one can break.

    test_delayimports.py EXE [SOUND...] [--dropped-stubs LINKED]

EXE: a built executable with many delay imports; SOUND: more that must pass the check.
The broken executables are copies of EXE with one fault written into them: the faults a
linker or a lost build step would leave behind. LINKED, where given, is a program that the
32-bit linker made from a delay-import library as dlltool writes it: the check must find
its slots empty.
"""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delayimports  # noqa: E402

EXE = None
SOUND = []
DROPPED_STUBS = None


def descriptors(image):
    start, size = image.directory()
    return [start + i * delayimports.DESCRIPTOR_SIZE for i in range(size // delayimports.DESCRIPTOR_SIZE - 1)]


def first_slot(image, descriptor):
    return struct.unpack("<8I", image.read(descriptor, 32))[3]


def called_slot(image):
    """A slot that code calls through, followed by another filled slot of the same DLL."""
    for descriptor in descriptors(image):
        slot = first_slot(image, descriptor)
        while image.pointer(slot) and image.pointer(slot + image.pointer_size):
            if image.code_refers_to(slot):
                return slot
            slot += image.pointer_size
    raise AssertionError("no called slot with a filled neighbour")


class DelayImportCheckTest(unittest.TestCase):
    def setUp(self):
        with open(EXE, "rb") as f:
            self.image = delayimports.Image(f.read())
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def problems_after(self, change):
        change(self.image)
        path = os.path.join(self.folder.name, "broken.exe")
        with open(path, "wb") as f:
            f.write(self.image.data)
        return delayimports.check(path)

    def write_pointer(self, image, rva, value):
        struct.pack_into("<Q" if image.wide else "<I", image.data, image.offset(rva, image.pointer_size), value)

    def test_the_built_executables_are_sound(self):
        for path in [EXE] + SOUND:
            with self.subTest(path):
                self.assertEqual(delayimports.check(path), [])
        self.assertGreater(len(descriptors(self.image)), 3, "the installer delay-loads many DLLs")

    @unittest.skipUnless("--dropped-stubs" in sys.argv, "only the 32-bit linker drops stubs")
    def test_stubs_the_linker_dropped_leave_empty_slots(self):
        problems = delayimports.check(DROPPED_STUBS)
        self.assertTrue(problems)
        self.assertTrue(all("the slot holds 0" in p for p in problems), problems)

    def test_faults(self):
        image = self.image
        last = descriptors(image)[-1]

        def zero_slot(image):
            self.write_pointer(image, called_slot(image), 0)

        def swap_slots(image):
            # Each slot points at the stub of the other: a call would bind the wrong slot.
            slot = called_slot(image)
            a, b = image.pointer(slot), image.pointer(slot + image.pointer_size)
            self.write_pointer(image, slot, b)
            self.write_pointer(image, slot + image.pointer_size, a)

        def slot_into_data(image):
            handle = struct.unpack("<8I", image.read(last, 32))[2]
            self.write_pointer(image, called_slot(image), image.image_base + handle)

        def drop_last_descriptor(image):
            start, size = image.directory()
            image.set_directory(start, size - delayimports.DESCRIPTOR_SIZE)

        cases = [
            ("a slot that holds 0", zero_slot, "the slot holds 0"),
            ("slots pointing at each other's stubs", swap_slots, "no loading stub of this slot"),
            ("a slot pointing at data", slot_into_data, "which is no code"),
            ("no directory", lambda image: image.set_directory(0, 0), "no delay-import directory"),
            ("a directory without its last descriptor", drop_last_descriptor, "the directory lacks"),
        ]
        for label, change, expected in cases:
            with self.subTest(label):
                with open(EXE, "rb") as f:
                    self.image = delayimports.Image(f.read())
                problems = self.problems_after(change)
                self.assertTrue(any(expected in p for p in problems), "%s: %s" % (label, problems))

    def test_a_file_that_is_no_executable_is_refused(self):
        path = os.path.join(self.folder.name, "text.exe")
        with open(path, "wb") as f:
            f.write(b"plain text, no program")
        self.assertNotEqual(delayimports.main(["delayimports.py", "check", path]), 0)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--dropped-stubs" in arguments:
        at = arguments.index("--dropped-stubs")
        DROPPED_STUBS = arguments[at + 1]
        del arguments[at:at + 2]
    EXE, SOUND = arguments[0], arguments[1:]
    unittest.main(argv=sys.argv[:1])
