"""The Python binding against Orvane on the test's private bus."""

import os
import subprocess
import sys
import tempfile
import unittest
import warnings

import orvane_api

EXAMPLES = os.environ["ORVANE_EXAMPLES"]


class GeneratorTest(unittest.TestCase):
    def test_session_with_python_types(self):
        with orvane_api.Generator("DAC000") as gen:
            self.assertTrue(gen.is_open)
            self.assertEqual(gen.device_name, "DAC000")
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", orvane_api.BasicModeWarning)
                gen.set_device_setting(channels=1, frequency=250.0)
            setting = gen.device_setting()
            self.assertIsInstance(setting, orvane_api.DeviceSetting)
            self.assertEqual((setting.channels, setting.frequency), (1, 250.0))
            gen.set_wave_type(0, 2)
            self.assertEqual(gen.wave_type(0), 2)
            channel = gen.channel_setting(0)
            self.assertEqual(len(channel), 6)
            self.assertIsNone(gen.arbitrary_data_file(0))
            self.assertFalse(gen.status().running)
            with tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "out")
                gen.save_data(path)
                self.assertTrue(os.path.exists(path + ".csv"))
        self.assertFalse(gen.is_open)
        with self.assertRaises(orvane_api.OrvaneError) as caught:
            gen.start()
        self.assertEqual(caught.exception.code, 10010)

    def test_refusals_raise_with_code_and_text(self):
        with orvane_api.Generator("DAC000") as gen:
            with self.assertRaises(orvane_api.OrvaneError) as caught:
                gen.set_wave_type(0, 99)
            self.assertEqual(caught.exception.code, 22007)
            self.assertEqual(caught.exception.text, "Waveform type is outside the settable range")
            self.assertIn("22007", str(caught.exception))
        with self.assertRaises(orvane_api.OrvaneError) as caught:
            orvane_api.Generator("").open()
        self.assertEqual(caught.exception.code, 10007)

    def test_basic_mode_notice_is_a_warning_not_an_error(self):
        with orvane_api.Generator("DAC000") as gen:
            with warnings.catch_warnings(record=True) as seen:
                warnings.simplefilter("always")
                gen.import_settings(os.path.join(EXAMPLES, "sine.ini"))
                notice = gen.set_device_setting(channels=2, frequency=100.0)
            if notice:
                self.assertTrue(any(w.category is orvane_api.BasicModeWarning for w in seen))
            # Bursts do not exist in Basic mode: a refusal, raised.
            with self.assertRaises(orvane_api.OrvaneError) as caught:
                gen.set_oscillation(1, 2, 1.0)
            self.assertEqual(caught.exception.code, orvane_api.BASIC_MODE)

    def test_one_connection_per_machine(self):
        with orvane_api.Generator("DAC000"):
            with self.assertRaises(orvane_api.OrvaneError) as caught:
                orvane_api.Generator("DAC000").open()
            self.assertEqual(caught.exception.code, 100)
            other = subprocess.run(
                [sys.executable, "-c",
                 "import orvane_api\n"
                 "try:\n orvane_api.Generator('DAC000').open()\n"
                 "except orvane_api.OrvaneError as e:\n print(e.code)"],
                capture_output=True, text=True, timeout=60)
            self.assertEqual(other.stdout.strip(), "102", other.stderr)

    def test_integers_outside_the_c_types_raise_and_change_nothing(self):
        with orvane_api.Generator("DAC000") as gen, tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out")
            before = (gen.wave_type(0), gen.device_setting(), gen.oscillation(), gen.sweep(0))
            calls = [
                ("channel 65536, cut to 0", lambda: gen.set_wave_type(65536, 2)),
                ("wave type 65538, cut to 2", lambda: gen.set_wave_type(0, 65538)),
                ("channel -32769", lambda: gen.set_wave_type(-32769, 2)),
                ("65537 channels, cut to 1", lambda: gen.set_device_setting(65537, 500.0)),
                ("frequency type 65536", lambda: gen.set_device_setting(1, 500.0, frequency_type=65536)),
                ("burst type 65537", lambda: gen.set_oscillation(65537, 2, 1.0)),
                ("sweep times 65537", lambda: gen.set_sweep(0, 2, 65537, 1.0, 2.0)),
                ("save channel 65536", lambda: gen.save_data(path, channel=65536)),
                ("reading channel 65536", lambda: gen.channel_setting(65536)),
                ("error code 2**32", lambda: orvane_api.error_string(2 ** 32)),
            ]
            for what, call in calls:
                with self.subTest(what):
                    with self.assertRaises(OverflowError):
                        call()
            with self.assertRaises(TypeError):
                gen.set_wave_type(0, 2.5)
            self.assertEqual((gen.wave_type(0), gen.device_setting(), gen.oscillation(), gen.sweep(0)),
                             before)
            self.assertEqual(os.listdir(folder), [])
            # The limits themselves still pass through to Orvane, which judges them.
            with self.assertRaises(orvane_api.OrvaneError) as caught:
                gen.set_wave_type(32767, 2)
            self.assertEqual(caught.exception.code, 22000)

    def test_set_channel_setting_keeps_what_it_is_not_given(self):
        with orvane_api.Generator("DAC000") as gen:
            gen.set_channel_setting(0, 1.0, 0.5, duty=25.0, phase=90.0)
            gen.set_channel_setting(0, 2.0)
            self.assertEqual(gen.channel_setting(0), (2.0, 0.5, 0, 0, 25.0, 90.0))
            gen.set_channel_setting(0, phase=-45.0)
            self.assertEqual(gen.channel_setting(0), (2.0, 0.5, 0, 0, 25.0, -45.0))

    def test_types_read_back_as_enums(self):
        with orvane_api.Generator("DAC000") as gen:
            gen.set_wave_type(0, orvane_api.WaveType.TRIANGLE)
            self.assertIs(gen.wave_type(0), orvane_api.WaveType.TRIANGLE)
            gen.set_wave_type(0, orvane_api.WaveType.SINE)
            gen.set_sweep(0, orvane_api.SweepType.AMPLITUDE, 2, 1.0, 2.0)
            self.assertEqual(gen.sweep(0), (orvane_api.SweepType.AMPLITUDE, 2, 1.0, 2.0))
            self.assertIs(gen.sweep(0).type, orvane_api.SweepType.AMPLITUDE)
            gen.set_oscillation(orvane_api.BurstType.AUTO, 2, 1.0)
            self.assertIs(gen.oscillation().type, orvane_api.BurstType.AUTO)

    def test_texts_follow_lang(self):
        saved = {name: os.environ.pop(name, None) for name in ("LC_ALL", "LC_MESSAGES", "LANG")}
        try:
            os.environ["LANG"] = "ja_JP.UTF-8"
            self.assertEqual(orvane_api.error_string(10010), "無効なAppIDが指定されました")
            os.environ["LANG"] = "C"
            self.assertEqual(orvane_api.error_string(20012),
                             "Data file is not set when waveform type is arbitrary")
        finally:
            for name, value in saved.items():
                os.environ.pop(name, None)
                if value is not None:
                    os.environ[name] = value


if __name__ == "__main__":
    unittest.main()
