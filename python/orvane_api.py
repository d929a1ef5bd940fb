"""Drive Orvane from Python through liborvane_api.

    import orvane_api
    with orvane_api.Generator("DAC000") as gen:
        gen.set_device_setting(channels=2, frequency=1000.0)
        gen.set_channel_setting(1, amplitude=2.5)
        gen.set_wave_type(1, orvane_api.WaveType.SQUARE)
        gen.start()
        print(gen.status().running)

Every call that Orvane refuses raises OrvaneError with the code and its text.
The Basic-mode notice (code 20011) is no error: the setter returns True and a
BasicModeWarning is issued. An integer argument that does not fit the C type
of its parameter (16 bits for channels, types and counts) raises
OverflowError before anything is sent. Orvane admits one connection per user;
calls of a Generator belong to the thread that opened it. The library is
found as liborvane_api.so.1, or where ORVANE_API_LIBRARY points; see
orvane_api(3) for the functions behind the methods.
"""

import ctypes
import enum
import operator
import os
import warnings
from typing import NamedTuple, Optional, Union

__all__ = [
    "Generator", "OrvaneError", "BasicModeWarning", "error_string",
    "WaveType", "BurstType", "SweepType",
    "DeviceSetting", "Oscillation", "ChannelSetting", "Sweep", "Status",
    "BASIC_MODE",
]

BASIC_MODE = 20011
_NO_DATA_FILE = 20012

Path = Union[str, bytes, os.PathLike]


class WaveType(enum.IntEnum):
    """The waveform of a channel."""

    SINE = 0
    CONSTANT = 1
    TRIANGLE = 2
    RAMP = 3
    SQUARE = 4
    NOISE = 5
    ARBITRARY = 6


class BurstType(enum.IntEnum):
    """The burst ("oscillation") of the set-up.

    AUTO: start waves, then stop waves; TRIGGER_RISING and TRIGGER_FALLING
    start on that edge of the start trigger: start waves, then a stop time in
    seconds.
    """

    NONE = 0
    AUTO = 1
    TRIGGER_RISING = 2
    TRIGGER_FALLING = 3


class SweepType(enum.IntEnum):
    """What a channel's sweep changes.

    FREQUENCY, AMPLITUDE and OFFSET exist on a sine, DUTY on a square; DUTY
    has the value of FREQUENCY (1), so a duty sweep reads back as FREQUENCY.
    """

    NONE = 0
    FREQUENCY = 1
    DUTY = 1
    AMPLITUDE = 2
    OFFSET = 3


class DeviceSetting(NamedTuple):
    """Channel count and frequency as Orvane holds them (units as in Generator.set_device_setting)."""

    channels: int
    frequency: float
    frequency_type: int
    frequency_unit: int


class Oscillation(NamedTuple):
    """The burst: its type, start waves, and stop waves (auto) or seconds (trigger bursts)."""

    type: Union[BurstType, int]
    start: int
    stop: float


class ChannelSetting(NamedTuple):
    """One channel's levels (units as in Generator.set_channel_setting)."""

    amplitude: float
    offset: float
    amplitude_type: int
    amplitude_unit: int
    duty: float
    phase: float


class Sweep(NamedTuple):
    """One channel's sweep: what it changes, over how many waveforms, from start to stop."""

    type: Union[SweepType, int]
    times: int
    start: float
    stop: float


class Status(NamedTuple):
    """The application status: bit 0 output running, bit 1 waiting for the start trigger."""

    bits: int

    @property
    def running(self) -> bool:
        """True while the output runs."""
        return bool(self.bits & 1)

    @property
    def waiting_for_trigger(self) -> bool:
        """True while the device waits for the start trigger."""
        return bool(self.bits & 2)


class OrvaneError(Exception):
    """A non-zero answer of the library: code, its text, and the C function that gave it."""

    def __init__(self, code: int, function: Optional[str] = None):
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

# ctypes cuts an integer to its C type without a word (65536 becomes 0): the
# limits of the integer types, checked before a call.
_LIMITS = {
    _short: (-(1 << 15), (1 << 15) - 1, "16-bit"),
    _int: (-(1 << 31), (1 << 31) - 1, "32-bit"),
}

_library = None


def _lib() -> ctypes.CDLL:
    global _library
    if _library is None:
        lib = ctypes.CDLL(os.environ.get("ORVANE_API_LIBRARY", "liborvane_api.so.1"))
        for name, argtypes in _SIGNATURES.items():
            function = getattr(lib, name)
            function.argtypes = argtypes
            function.restype = _int
        _library = lib
    return _library


def _invoke(function: str, *args) -> int:
    """Calls a C function after checking its integer arguments; answers its code."""
    checked = []
    for position, (value, ctype) in enumerate(zip(args, _SIGNATURES[function]), 1):
        if ctype in _LIMITS:
            try:
                value = operator.index(value)
            except TypeError:
                raise TypeError(f"{function}: argument {position} must be an integer, "
                                f"not {type(value).__name__}") from None
            low, high, kind = _LIMITS[ctype]
            if not low <= value <= high:
                raise OverflowError(f"{function}: argument {position} ({value}) does not fit "
                                    f"a {kind} integer ({low} to {high})")
        checked.append(value)
    return getattr(_lib(), function)(*checked)


def error_string(code: int) -> str:
    """The English or Japanese text of a result code.

    Japanese when the message locale (LC_ALL, else LC_MESSAGES, else LANG)
    starts with "ja".
    """
    buffer = ctypes.create_string_buffer(256)
    _invoke("GenGetErrorString", code, buffer)
    return buffer.value.decode("utf-8", "replace")


def _text(value: Path) -> bytes:
    return os.fsencode(value)


def _enum(kind, value: int):
    try:
        return kind(value)
    except ValueError:
        return value


class Generator:
    """One connection to Orvane and its device; a context manager.

    Opens on enter (or with open()), closes on exit (or with close()). The
    device must be named: an empty name is refused with OrvaneError 10007.
    open_mode: 0 minimized, 1 normal, 2 maximized window.
    """

    def __init__(self, device: str = "DAC000", open_mode: int = 1):
        self.device = device
        self.open_mode = open_mode
        self._app_id: Optional[int] = None

    def open(self) -> "Generator":
        """Opens the connection and the device, and shows Orvane's window for it."""
        app_id = _short(-1)
        self._check("GenOpenApplication",
                    _invoke("GenOpenApplication", _text(self.device), ctypes.byref(app_id), self.open_mode))
        self._app_id = app_id.value
        return self

    def close(self) -> bool:
        """Ends the connection; answers True when Orvane could not close cleanly."""
        if self._app_id is None:
            return False
        failed = _int(0)
        code = _invoke("GenCloseApplication", self._app_id, ctypes.byref(failed))
        self._app_id = None
        self._check("GenCloseApplication", code)
        return bool(failed.value)

    def __enter__(self) -> "Generator":
        return self.open()

    def __exit__(self, exc_type, exc, traceback) -> bool:
        try:
            self.close()
        except OrvaneError:
            # An error already on its way out says more than a failed close.
            if exc_type is None:
                raise
        return False

    @property
    def is_open(self) -> bool:
        """True between open() and close()."""
        return self._app_id is not None

    def start(self) -> None:
        """Programs the device with the set-up and starts the output."""
        self._call("GenStartOperation")

    def stop(self) -> None:
        """Stops the output."""
        self._call("GenStopOperation")

    def status(self) -> Status:
        """The application status (running, waiting for the start trigger)."""
        bits = _int(0)
        self._call("GenGetApplicationStatus", ctypes.byref(bits))
        return Status(bits.value)

    def export_settings(self, path: Path) -> None:
        """Saves the set-up as a settings file (".ini" appended unless present)."""
        self._call("GenExportSettingFile", _text(path))

    def import_settings(self, path: Path) -> bool:
        """Loads a settings file; True when Basic mode changed it."""
        return self._call("GenImportSettingFile", _text(path))

    def save_data(self, path: Path, channel: Optional[int] = None) -> None:
        """Writes the samples as CSV (".csv" appended unless present).

        One channel, or all of them when channel is None.
        """
        if channel is None:
            self._call("GenSaveDataFile", _text(path), 1, 0)
        else:
            self._call("GenSaveDataFile", _text(path), 0, channel)

    @property
    def device_name(self) -> str:
        """The name of the device in use."""
        buffer = ctypes.create_string_buffer(255)
        self._call("GenGetDeviceName", buffer)
        return buffer.value.decode("utf-8", "replace")

    def set_device_name(self, name: str) -> None:
        """Changes to the device of that name."""
        self._call("GenSetDeviceName", _text(name))

    def device_setting(self) -> DeviceSetting:
        """Channel count, frequency, frequency type and unit."""
        channels, frequency, ftype, unit = _short(), _float(), _short(), _short()
        self._call("GenGetDeviceSetting", ctypes.byref(channels), ctypes.byref(frequency),
                   ctypes.byref(ftype), ctypes.byref(unit))
        return DeviceSetting(channels.value, frequency.value, ftype.value, unit.value)

    def set_device_setting(self, channels: int, frequency: float, frequency_type: int = 0,
                           frequency_unit: int = 0) -> bool:
        """Sets the channel count and the frequency; True when Basic mode changed the set-up.

        frequency_type: 0 a frequency, 1 a period. frequency_unit, by the type:
        0 Hz or sec, 1 kHz or msec. So set_device_setting(1, 2.0,
        frequency_type=1, frequency_unit=0) is a period of 2 s, i.e. 0.5 Hz.
        Every unit spans 0.1 Hz to 10 kHz.
        """
        return self._call("GenSetDeviceSetting", channels, frequency, frequency_type, frequency_unit)

    def oscillation(self) -> Oscillation:
        """The burst settings."""
        otype, start, stop = _short(), _short(), _float()
        self._call("GenGetOscillation", ctypes.byref(otype), ctypes.byref(start), ctypes.byref(stop))
        return Oscillation(_enum(BurstType, otype.value), start.value, stop.value)

    def set_oscillation(self, type: int, start: int = 1, stop: float = 0.0) -> None:
        """Sets the burst: a BurstType, the start waves, and the stop.

        stop is a count of waves for NONE and AUTO, seconds for the trigger
        bursts. Bursts do not exist in Basic mode: there the call raises OrvaneError 20011.
        """
        self._call("GenSetOscillation", type, start, stop, notice=False)

    def channel_setting(self, channel: int) -> ChannelSetting:
        """One channel's amplitude, offset, amplitude type and unit, duty and phase."""
        values = [_float(), _float(), _short(), _short(), _float(), _float()]
        self._call("GenGetChannelSetting", channel, *(ctypes.byref(v) for v in values))
        return ChannelSetting(*(v.value for v in values))

    def set_channel_setting(self, channel: int, amplitude: Optional[float] = None,
                            offset: Optional[float] = None, amplitude_type: Optional[int] = None,
                            amplitude_unit: Optional[int] = None, duty: Optional[float] = None,
                            phase: Optional[float] = None) -> bool:
        """Changes the values given of one channel and keeps the others.

        Answers True when Basic mode changed the set-up. amplitude and offset in V or
        mA (amplitude_unit 0) or LSB (1); the amplitude as amplitude (amplitude_type
        0) or peak to peak (1); duty in percent (the symmetry of a triangle); phase in
        degrees. The values are read, the given ones replaced and all written back: a
        new type or unit does not convert the amplitude and offset kept.
        """
        current = self.channel_setting(channel)
        given = {"amplitude": amplitude, "offset": offset, "amplitude_type": amplitude_type,
                 "amplitude_unit": amplitude_unit, "duty": duty, "phase": phase}
        values = current._replace(**{name: value for name, value in given.items() if value is not None})
        return self._call("GenSetChannelSetting", channel, *values)

    def wave_type(self, channel: int) -> Union[WaveType, int]:
        """One channel's waveform."""
        value = _short()
        self._call("GenGetWaveType", channel, ctypes.byref(value))
        return _enum(WaveType, value.value)

    def set_wave_type(self, channel: int, wave_type: int) -> None:
        """Sets one channel's waveform, a WaveType (its sweep ends)."""
        self._call("GenSetWaveType", channel, wave_type)

    def arbitrary_data_file(self, channel: int) -> Optional[str]:
        """The channel's arbitrary data file, or None when it has none."""
        buffer = ctypes.create_string_buffer(255)
        code = _invoke("GenGetArbitraryDataFile", self._id(), channel, buffer)
        if code == _NO_DATA_FILE:
            return None
        self._check("GenGetArbitraryDataFile", code)
        return buffer.value.decode("utf-8", "replace")

    def set_arbitrary_data_file(self, channel: int, path: Path) -> None:
        """Sets the channel's arbitrary data CSV (".csv" appended unless present).

        The data is played once the channel's waveform is WaveType.ARBITRARY.
        """
        self._call("GenSetArbitraryDataFile", channel, _text(path))

    def sweep(self, channel: int) -> Sweep:
        """One channel's sweep."""
        stype, times, start, stop = _short(), _short(), _float(), _float()
        self._call("GenGetAoSweep", channel, ctypes.byref(stype), ctypes.byref(times),
                   ctypes.byref(start), ctypes.byref(stop))
        return Sweep(_enum(SweepType, stype.value), times.value, start.value, stop.value)

    def set_sweep(self, channel: int, type: int, times: int = 1, start: float = 0.0,
                  stop: float = 0.0) -> None:
        """Sets one channel's sweep: a SweepType over times waveforms (1 to 10), start to stop.

        start and stop are in the unit of what is swept: a FREQUENCY sweep in
        the set-up's frequency type and unit (Hz, kHz, sec or msec, as
        set_device_setting has them), an AMPLITUDE or OFFSET sweep in the
        channel's amplitude unit (V or mA, or LSB), a DUTY sweep in percent.
        Sweeps do not exist in Basic mode: there the call raises OrvaneError 20011.
        """
        self._call("GenSetAoSweep", channel, type, times, start, stop, notice=False)

    def _id(self) -> int:
        # A closed Generator passes an id no connection has: the library answers 10010.
        return -1 if self._app_id is None else self._app_id

    def _call(self, function: str, *args, notice: bool = True) -> bool:
        return self._check(function, _invoke(function, self._id(), *args), notice)

    @staticmethod
    def _check(function: str, code: int, notice: bool = True) -> bool:
        if code == 0:
            return False
        if code == BASIC_MODE and notice:
            warnings.warn(error_string(code), BasicModeWarning, stacklevel=4)
            return True
        raise OrvaneError(code, function)
