"""What the binding, the C header and the manual page tell a user, against the
interface XML and against what the library does. Needs no bus."""

import enum
import inspect
import os
import pydoc
import re
import unittest

import orvane_api

HEADER = os.environ["ORVANE_API_HEADER"]
MAN_PAGE = os.environ["ORVANE_API_MAN_PAGE"]
INTERFACE = os.environ["ORVANE_INTERFACE_XML"]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def flat(text):
    """Text with its comment marks and line breaks as single spaces."""
    return re.sub(r"\s+", " ", re.sub(r"(^|\n)\s*(/\*|\*/|\*)", " ", text))


def header_comment(function):
    """The comment right above a function's declaration in the header."""
    match = re.search(r"/\*((?:(?!\*/).)*)\*/\s*int " + function + r"\(", read(HEADER), re.S)
    assert match, function
    return flat(match.group(1))


def public_members(cls):
    return [(name, member) for name, member in vars(cls).items()
            if not name.startswith("_") and (inspect.isfunction(member) or isinstance(member, property))]


class DocumentationTest(unittest.TestCase):
    def test_frequency_units_as_the_interface_has_them(self):
        doc = re.search(r'name="SetDeviceSetting">\s*<annotation [^>]*value="([^"]*)"', read(INTERFACE)).group(1)
        units = re.search(r"FrequencyUnit 0 ([^,]+), 1 ([^)]+)\)", doc)
        self.assertIsNotNone(units, doc)
        zero, one = units.groups()
        self.assertEqual((zero, one), ("Hz or sec", "kHz or msec"))
        told = {
            "orvane_api.h": header_comment("GenSetDeviceSetting"),
            "orvane_api(3)": flat(read(MAN_PAGE)),
            "set_device_setting": flat(orvane_api.Generator.set_device_setting.__doc__),
        }
        for where, text in told.items():
            with self.subTest(where):
                self.assertIn(f"0 {zero}, 1 {one}", text)
                self.assertNotIn("0 Hz or msec", text)

    def test_sweep_units_are_told(self):
        told = {
            "orvane_api.h": header_comment("GenSetAoSweep"),
            "orvane_api(3)": flat(read(MAN_PAGE)),
            "set_sweep": flat(orvane_api.Generator.set_sweep.__doc__),
        }
        for where, text in told.items():
            with self.subTest(where):
                for unit in ("Hz, kHz, sec or msec", "V or mA, or LSB", "percent"):
                    self.assertIn(unit, text)

    def test_an_empty_device_name_is_told_as_refused(self):
        # The library refuses an empty name with 10007 (the server's own
        # "first usable device" is not offered through it).
        for where, text in {"orvane_api.h": header_comment("GenOpenApplication"),
                            "orvane_api(3)": flat(read(MAN_PAGE)),
                            "Generator": flat(orvane_api.Generator.__doc__)}.items():
            with self.subTest(where):
                self.assertRegex(text, r"empty name (answers|is refused with OrvaneError) 10007")
                self.assertNotIn("first usable", text)

    def test_every_method_has_its_own_docstring_and_type_hints(self):
        shown = pydoc.render_doc(orvane_api.Generator, renderer=pydoc.plaintext)
        self.assertNotRegex(shown, r"-- [a-z]+ -+", "a source comment shown as documentation")
        for name, member in public_members(orvane_api.Generator):
            function = member.fget if isinstance(member, property) else member
            with self.subTest(name):
                self.assertTrue(function.__doc__, "no docstring")
                signature = inspect.signature(function)
                self.assertIsNot(signature.return_annotation, inspect.Signature.empty, "no return type")
                for parameter in list(signature.parameters.values())[1:]:
                    self.assertIsNot(parameter.annotation, inspect.Parameter.empty, parameter.name)

    def test_enums_of_the_types(self):
        cases = [
            (orvane_api.WaveType, {"SINE": 0, "CONSTANT": 1, "TRIANGLE": 2, "RAMP": 3, "SQUARE": 4,
                                   "NOISE": 5, "ARBITRARY": 6}),
            (orvane_api.BurstType, {"NONE": 0, "AUTO": 1, "TRIGGER_RISING": 2, "TRIGGER_FALLING": 3}),
            (orvane_api.SweepType, {"NONE": 0, "FREQUENCY": 1, "DUTY": 1, "AMPLITUDE": 2, "OFFSET": 3}),
        ]
        for kind, members in cases:
            with self.subTest(kind.__name__):
                self.assertTrue(issubclass(kind, enum.IntEnum))
                self.assertEqual({name: int(kind[name]) for name in members}, members)
                self.assertIn(kind.__name__, orvane_api.__all__)


if __name__ == "__main__":
    unittest.main()
