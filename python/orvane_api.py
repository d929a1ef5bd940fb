"""Drive Orvane from Python through liborvane_api.

    import orvane_api
    with orvane_api.Generator("DAC000") as gen:
        gen.set_device_setting(channels=2, frequency=1000.0)
        gen.set_channel_setting(1, amplitude=2.5)
        gen.start()
        print(gen.status().running)

Every call that Orvane refuses raises OrvaneError with the code and its text.
The Basic-mode notice (code 20011) is no error: the setter returns True and a
BasicModeWarning is issued. Orvane admits one connection per machine; calls of a
Generator belong to the thread that opened it. The library is found as
liborvane_api.so.1, or where ORVANE_API_LIBRARY points.
"""

import ctypes
import os
import warnings
from collections import namedtuple

__all__ = [
    "Generator", "OrvaneError", "BasicModeWarning", "error_string",
    "DeviceSetting", "Oscillation", "ChannelSetting", "Sweep", "Status",
    "BASIC_MODE",
]

BASIC_MODE = 20011

DeviceSetting = namedtuple("DeviceSetting", "channels frequency frequency_type frequency_unit")
Oscillation = namedtuple("Oscillation", "type start stop")
ChannelSetting = namedtuple("ChannelSetting", "amplitude offset amplitude_type amplitude_unit duty phase")
Sweep = namedtuple("Sweep", "type times start stop")


class Status(namedtuple("Status", "bits")):
    """The application status: bit 0 output running, bit 1 waiting for the start trigger."""

    @property
    def running(self):
        return bool(self.bits & 1)

    @property
    def waiting_for_trigger(self):
        return bool(self.bits & 2)


class OrvaneError(Exception):
    """A non-zero answer of the library: code and its text."""

    def __init__(self, code, function=None):
        self.code = code
        self.text = error_string(code)
        self.function = function
        where = f"{function}: " if function else ""
        super().__init__(f"{where}{code} {self.text}")


class BasicModeWarning(UserWarning):
    """Orvane is in Basic mode and changed the set-up to fit it."""


_short, _float, _int, _str = ctypes.c_short, ctypes.c_float, ctypes.c_int, ctypes.c_char_p
_P = ctypes.POINTER

# Each function's parameter types, as the C header declares them.
_SIGNATURES = {
    "GenOpenApplication": (_str, _P(_short), _short),
    "GenCloseApplication": (_short, _P(_int)),
    "GenStartOperation": (_short,),
    "GenStopOperation": (_short,),
    "GenGetApplicationStatus": (_short, _P(_int)),
    "GenExportSettingFile": (_short, _str),
    "GenImportSettingFile": (_short, _str),
    "GenSaveDataFile": (_short, _str, _short, _short),
    "GenSetDeviceName": (_short, _str),
    "GenGetDeviceName": (_short, ctypes.c_char_p),
    "GenSetDeviceSetting": (_short, _short, _float, _short, _short),
    "GenGetDeviceSetting": (_short, _P(_short), _P(_float), _P(_short), _P(_short)),
    "GenSetOscillation": (_short, _short, _short, _float),
    "GenGetOscillation": (_short, _P(_short), _P(_short), _P(_float)),
    "GenSetChannelSetting": (_short, _short, _float, _float, _short, _short, _float, _float),
    "GenGetChannelSetting": (_short, _short, _P(_float), _P(_float), _P(_short), _P(_short),
                             _P(_float), _P(_float)),
    "GenSetWaveType": (_short, _short, _short),
    "GenGetWaveType": (_short, _short, _P(_short)),
    "GenSetArbitraryDataFile": (_short, _short, _str),
    "GenGetArbitraryDataFile": (_short, _short, ctypes.c_char_p),
    "GenSetAoSweep": (_short, _short, _short, _short, _float, _float),
    "GenGetAoSweep": (_short, _short, _P(_short), _P(_short), _P(_float), _P(_float)),
    "GenGetErrorString": (_int, ctypes.c_char_p),
}

_library = None


def _lib():
    global _library
    if _library is None:
        lib = ctypes.CDLL(os.environ.get("ORVANE_API_LIBRARY", "liborvane_api.so.1"))
        for name, argtypes in _SIGNATURES.items():
            function = getattr(lib, name)
            function.argtypes = argtypes
            function.restype = _int
        _library = lib
    return _library


def error_string(code):
    """The English or Japanese text of a result code (by the message locale)."""
    buffer = ctypes.create_string_buffer(256)
    _lib().GenGetErrorString(code, buffer)
    return buffer.value.decode("utf-8", "replace")


def _text(value):
    return os.fsencode(value)


class Generator:
    """One connection to Orvane and its device; a context manager.

    Opens on enter (or with open()), closes on exit (or with close()).
    """

    def __init__(self, device="DAC000", open_mode=1):
        self.device = device
        self.open_mode = open_mode
        self._app_id = None

    # -- connection -------------------------------------------------------
    def open(self):
        app_id = _short(-1)
        self._check("GenOpenApplication",
                    _lib().GenOpenApplication(_text(self.device), ctypes.byref(app_id), self.open_mode))
        self._app_id = app_id.value
        return self

    def close(self):
        """Ends the connection; answers True when Orvane could not close cleanly."""
        if self._app_id is None:
            return False
        failed = _int(0)
        code = _lib().GenCloseApplication(self._app_id, ctypes.byref(failed))
        self._app_id = None
        self._check("GenCloseApplication", code)
        return bool(failed.value)

    def __enter__(self):
        return self.open()

    def __exit__(self, exc_type, exc, traceback):
        try:
            self.close()
        except OrvaneError:
            # An error already on its way out says more than a failed close.
            if exc_type is None:
                raise
        return False

    @property
    def is_open(self):
        return self._app_id is not None

    # -- output -----------------------------------------------------------
    def start(self):
        self._call("GenStartOperation")

    def stop(self):
        self._call("GenStopOperation")

    def status(self):
        bits = _int(0)
        self._call("GenGetApplicationStatus", ctypes.byref(bits))
        return Status(bits.value)

    # -- files ------------------------------------------------------------
    def export_settings(self, path):
        self._call("GenExportSettingFile", _text(path))

    def import_settings(self, path):
        """Loads a settings file; True when Basic mode changed it."""
        return self._call("GenImportSettingFile", _text(path))

    def save_data(self, path, channel=None):
        """Writes the samples as CSV: one channel, or all channels when channel is None."""
        if channel is None:
            self._call("GenSaveDataFile", _text(path), 1, 0)
        else:
            self._call("GenSaveDataFile", _text(path), 0, channel)

    # -- device -----------------------------------------------------------
    @property
    def device_name(self):
        buffer = ctypes.create_string_buffer(255)
        self._call("GenGetDeviceName", buffer)
        return buffer.value.decode("utf-8", "replace")

    def set_device_name(self, name):
        self._call("GenSetDeviceName", _text(name))

    def device_setting(self):
        channels, frequency, ftype, unit = _short(), _float(), _short(), _short()
        self._call("GenGetDeviceSetting", ctypes.byref(channels), ctypes.byref(frequency),
                   ctypes.byref(ftype), ctypes.byref(unit))
        return DeviceSetting(channels.value, frequency.value, ftype.value, unit.value)

    def set_device_setting(self, channels, frequency, frequency_type=0, frequency_unit=0):
        """Channel count and frequency (type 0 frequency, 1 period; unit 0 Hz or msec, 1 kHz or sec)."""
        return self._call("GenSetDeviceSetting", channels, frequency, frequency_type, frequency_unit)

    def oscillation(self):
        otype, start, stop = _short(), _short(), _float()
        self._call("GenGetOscillation", ctypes.byref(otype), ctypes.byref(start), ctypes.byref(stop))
        return Oscillation(otype.value, start.value, stop.value)

    def set_oscillation(self, type, start=1, stop=0.0):
        """Burst settings. In Basic mode they do not exist: OrvaneError 20011."""
        self._call("GenSetOscillation", type, start, stop, notice=False)

    # -- channels ---------------------------------------------------------
    def channel_setting(self, channel):
        values = [_float(), _float(), _short(), _short(), _float(), _float()]
        self._call("GenGetChannelSetting", channel, *(ctypes.byref(v) for v in values))
        return ChannelSetting(*(v.value for v in values))

    def set_channel_setting(self, channel, amplitude, offset=0.0, amplitude_type=0, amplitude_unit=0,
                            duty=50.0, phase=0.0):
        """True when Basic mode changed the set-up."""
        return self._call("GenSetChannelSetting", channel, amplitude, offset, amplitude_type,
                          amplitude_unit, duty, phase)

    def wave_type(self, channel):
        value = _short()
        self._call("GenGetWaveType", channel, ctypes.byref(value))
        return value.value

    def set_wave_type(self, channel, wave_type):
        """0 sine, 1 constant, 2 triangle, 3 ramp, 4 square, 5 noise, 6 arbitrary."""
        self._call("GenSetWaveType", channel, wave_type)

    def arbitrary_data_file(self, channel):
        """The channel's data file, or None when it has none."""
        buffer = ctypes.create_string_buffer(255)
        code = _lib().GenGetArbitraryDataFile(self._id(), channel, buffer)
        if code == 20012:
            return None
        self._check("GenGetArbitraryDataFile", code)
        return buffer.value.decode("utf-8", "replace")

    def set_arbitrary_data_file(self, channel, path):
        self._call("GenSetArbitraryDataFile", channel, _text(path))

    def sweep(self, channel):
        stype, times, start, stop = _short(), _short(), _float(), _float()
        self._call("GenGetAoSweep", channel, ctypes.byref(stype), ctypes.byref(times),
                   ctypes.byref(start), ctypes.byref(stop))
        return Sweep(stype.value, times.value, start.value, stop.value)

    def set_sweep(self, channel, type, times=1, start=0.0, stop=0.0):
        """Sweep settings. In Basic mode they do not exist: OrvaneError 20011."""
        self._call("GenSetAoSweep", channel, type, times, start, stop, notice=False)

    # -- plumbing ---------------------------------------------------------
    def _id(self):
        # A closed Generator passes an id no connection has: the library answers 10010.
        return -1 if self._app_id is None else self._app_id

    def _call(self, function, *args, notice=True):
        return self._check(function, getattr(_lib(), function)(self._id(), *args), notice)

    @staticmethod
    def _check(function, code, notice=True):
        if code == 0:
            return False
        if code == BASIC_MODE and notice:
            warnings.warn(error_string(code), BasicModeWarning, stacklevel=4)
            return True
        raise OrvaneError(code, function)
