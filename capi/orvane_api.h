/* orvane_api: drive Orvane from a plain C program (see orvane_api(3)).
 *
 * One connection at a time per user: GenOpenApplication first, then the other
 * functions with the AppId it returned, GenCloseApplication last, all on the
 * thread that opened the connection. Orvane is started on the session bus when
 * it is not running. Every function answers 0 or one of the result codes
 * below; GenGetErrorString gives the English or Japanese text of any code
 * (Japanese when the message locale, LC_ALL, LC_MESSAGES or LANG, starts with
 * "ja"). Texts are UTF-8.
 *
 * The open connection holds a lock file, orvane_api-connection.lock, in
 * $XDG_RUNTIME_DIR when that is a private folder (the user's own, no access for
 * others). Without one it lives in the folder orvane_api-UID (UID the user's
 * number) of $TMPDIR, or of /tmp: the library makes that folder with mode 0700
 * and uses it only when it is a real folder (no link) of the user's own with
 * no access for others; otherwise GenOpenApplication answers 1. The lock is
 * never waited for: while another process holds it, GenOpenApplication
 * answers 102 at once. A child made with fork() has no connection and holds
 * no lock: the parent's connection stays the parent's, and in the child every
 * function answers as without a connection. Programs started with exec
 * inherit nothing of it.
 *
 * Paths (GenExportSettingFile, GenImportSettingFile, GenSaveDataFile,
 * GenSetArbitraryDataFile): a relative path is taken from the caller's
 * working directory; a path holding a control character (a byte below 0x20,
 * or 0x7F: CR, LF, tab, escape ...) is refused with GEN_FILE_PATH_INVALID
 * before anything reaches Orvane.
 *
 * Codes every function connected to Orvane may answer besides its own:
 * GEN_INVALID_APPID (wrong AppId or no connection), GEN_GET_OBJECT_FAILED
 * (Orvane could not be reached, or the call came from another thread than the
 * one that opened the connection), GEN_NOT_OPENED.
 *
 * Build: cc prog.c $(pkg-config --cflags --libs orvane_api)
 */
#ifndef ORVANE_API_H
#define ORVANE_API_H

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
enum {
    GEN_OK = 0,                          /* Normal completed */
    GEN_RESOURCE_FAILED = 1,             /* the lock folder or file could not be made or is unsafe */
    GEN_MEMORY_FAILED = 3,               /* memory allocation failed in Orvane */
    GEN_REGISTRY_FAILED = 4,             /* settings store access failed in Orvane */
    GEN_NOT_OPENED = 50,                 /* OpenApplication has not succeeded */
    GEN_CREATE_OBJECT_FAILED = 100,      /* already open in this process, or Orvane not reachable */
    GEN_GET_OBJECT_FAILED = 101,         /* a call to Orvane failed, or came from another thread */
    GEN_IN_USE = 102,                    /* another process holds the connection */
    GEN_CONTROL_FAILED = 103,            /* has a text; no function answers it */
    GEN_RESERVED = 9999,                 /* the text of every code without its own */
    GEN_SCREEN_SIZE_FAILED = 10000,      /* OpenMode not 0, 1 or 2 */
    GEN_STATUS_FAILED = 10001,           /* the device status could not be read */
    GEN_FILE_PATH_INVALID = 10002,       /* empty path, a control character, or the file cannot be
                                            created or read */
    GEN_FILE_TYPE_INVALID = 10003,       /* not a settings file, refused, or bad Param1 */
    GEN_SAVE_FAILED = 10005,             /* the data file could not be written */
    GEN_DEVICE_RUNNING = 10006,          /* refused while the output runs */
    GEN_DEVICE_NAME_INVALID = 10007,     /* empty device name, or the device cannot be opened */
    GEN_START_FAILED = 10008,            /* the output could not be started */
    GEN_STOP_FAILED = 10009,             /* the output could not be stopped */
    GEN_INVALID_APPID = 10010,           /* AppId does not match, or no connection is open */
    GEN_INVALID_BUFFER = 10100,          /* a required pointer is null */
    GEN_NO_ANALOG_OUTPUT = 20001,        /* has a text; no function answers it */
    GEN_CHANNELS_RANGE = 20002,          /* number of channels */
    GEN_FREQUENCY_RANGE = 20003,         /* frequency, or the sampling clock it needs */
    GEN_FREQUENCY_TYPE_RANGE = 20004,    /* frequency type */
    GEN_FREQUENCY_UNIT_RANGE = 20005,    /* frequency unit */
    GEN_OSCILLATION_TYPE_RANGE = 20006,  /* oscillation type */
    GEN_OSCILLATION_START_RANGE = 20007, /* number of oscillation waves */
    GEN_OSCILLATION_STOP_RANGE = 20008,  /* stop waves or stop time */
    GEN_DATA_RANGE = 20009,              /* the set-up cannot be turned into output data */
    GEN_NO_DEVICES = 20010,              /* has a text; no function answers it */
    GEN_BASIC_MODE = 20011,              /* notice: Basic mode changed the set-up (refusal for the
                                            oscillation and sweep setters) */
    GEN_NO_DATA_FILE = 20012,            /* the channel has no arbitrary data file */
    GEN_CHANNEL_RANGE = 22000,           /* channel number */
    GEN_AMPLITUDE_RANGE = 22001,         /* amplitude */
    GEN_OFFSET_RANGE = 22002,            /* offset */
    GEN_AMPLITUDE_TYPE_RANGE = 22003,    /* amplitude type */
    GEN_AMPLITUDE_UNIT_RANGE = 22004,    /* amplitude unit */
    GEN_DUTY_RANGE = 22005,              /* duty ratio or symmetry */
    GEN_PHASE_RANGE = 22006,             /* phase */
    GEN_WAVE_TYPE_RANGE = 22007,         /* waveform type */
    GEN_SWEEP_TYPE_RANGE = 22008,        /* sweep type */
    GEN_SWEEP_TIMES_RANGE = 22009,       /* sweep length or sweep clock */
    GEN_SWEEP_START_RANGE = 22010,       /* value before the sweep */
    GEN_SWEEP_STOP_RANGE = 22011,        /* value after the sweep */
    GEN_DEVICE_CONDITION = 24001,        /* the output could not be programmed */
    GEN_RELAY_ERROR = 24002,             /* an output channel could not be switched */
    GEN_DEVICE_NAME_UNAVAILABLE = 24005  /* the device name could not be returned */
};

/* Buffer sizes: names and paths are returned in at most 255 bytes with the
 * terminator, error texts in at most 256. */
enum { GEN_NAME_BUFFER_SIZE = 255, GEN_ERROR_BUFFER_SIZE = 256 };

/* Opens the connection and the device DeviceName and shows the window: OpenMode 0 minimized,
 * 1 normal, 2 maximized. *AppId receives 0. The device must be named: an empty name answers 10007
 * at once, without starting Orvane. Codes: 0, 1 (no safe lock folder), 100 (already open in this
 * process, or Orvane not reachable), 101, 102 (another process holds the connection), 10000,
 * 10007 (empty name, or the device cannot be opened), 10100 (null pointer). */
int GenOpenApplication(char* DeviceName, short* AppId, short OpenMode);
/* Releases the device and ends the connection, also when Orvane is gone (then *CloseFailed is 1
 * and the answer 0). Codes: 0, 10010, 10100 (CloseFailed null: nothing done). */
int GenCloseApplication(short AppId, int* CloseFailed);
/* Programs the device and starts the output. Codes: 0, 10006 (another document plays the board), 10008,
 * 20002, 20009, 24001, 24002. */
int GenStartOperation(short AppId);
/* Stops the output. Codes: 0, 10009, 24002. */
int GenStopOperation(short AppId);
/* Status bit 0: output running; bit 1: waiting for the start trigger. Codes: 0, 10001, 10100. */
int GenGetApplicationStatus(short AppId, int* Status);
/* Saves the set-up as a settings file (".ini" appended unless present; paths as described
 * above). Codes: 0, 10002, 10100. */
int GenExportSettingFile(short AppId, char* FilePath);
/* Loads a settings file (path as above). Codes: 0, 20011, 10001, 10002, 10003, 10006, 10100. */
int GenImportSettingFile(short AppId, char* FilePath);
/* Saves the samples as CSV (path as above): Param1 0 the channel Param2, 1 all channels.
 * Codes: 0, 10002, 10003, 10005, 10100, 20009, 22000. */
int GenSaveDataFile(short AppId, char* FilePath, short Param1, short Param2);
/* Changes to the device DeviceName. Codes: 0, 10001, 10006, 10007, 10100. */
int GenSetDeviceName(short AppId, char* DeviceName);
/* Copies the device name into DeviceName (255 bytes; a longer name is cut at a character
 * boundary; empty after a failure). Codes: 0, 10100, 24005. */
int GenGetDeviceName(short AppId, char* DeviceName);
/* Channel count and frequency (FrequencyType 0 frequency, 1 period; FrequencyUnit 0 Hz or sec,
 * 1 kHz or msec, by FrequencyType: type 1 with unit 0 and 2.0 is a period of 2 s, i.e. 0.5 Hz).
 * Every unit spans 0.1 Hz to 10 kHz. Codes: 0, 20011, 10001, 10006, 20002, 20003, 20004, 20005,
 * 20009. */
int GenSetDeviceSetting(short AppId, short AoChannels, float Frequency, short FrequencyType,
                        short FrequencyUnit);
/* Reads channel count, frequency, frequency type and unit. Codes: 0, 10100. */
int GenGetDeviceSetting(short AppId, short* AoChannels, float* Frequency, short* FrequencyType,
                        short* FrequencyUnit);
/* Burst: type 0 none, 1 wave count, 2 and 3 trigger bursts; start waves; stop waves or seconds.
 * Codes: 0, 20011 (refused in Basic mode), 10001, 10006, 20006, 20007, 20008, 20009. */
int GenSetOscillation(short AppId, short OscilationType, short OscilationStart, float OscilationStop);
/* Reads the burst settings. Codes: 0, 10100, 20006. */
int GenGetOscillation(short AppId, short* OscilationType, short* OscilationStart, float* OscilationStop);
/* Amplitude, offset, amplitude type (0 amplitude, 1 Vp-p) and unit (0 V or mA, 1 LSB), duty (%)
 * and phase (degrees) of one channel. Codes: 0, 20011, 10001, 10006, 20009, 22000 to 22006. */
int GenSetChannelSetting(short AppId, short AoChannel, float Amplitude, float Offset, short AmplitudeType,
                         short AmplitudeUnit, float Duty, float Phase);
/* Reads one channel's settings. Codes: 0, 10100, 22000. */
int GenGetChannelSetting(short AppId, short AoChannel, float* Amplitude, float* Offset, short* AmplitudeType,
                         short* AmplitudeUnit, float* Duty, float* Phase);
/* Waveform: 0 sine, 1 constant, 2 triangle, 3 ramp, 4 square, 5 noise, 6 arbitrary.
 * Codes: 0, 10001, 10006, 20009, 22000, 22007. */
int GenSetWaveType(short AppId, short AoChannel, short WaveType);
/* Reads one channel's waveform. Codes: 0, 10100, 22000. */
int GenGetWaveType(short AppId, short AoChannel, short* WaveType);
/* Arbitrary data CSV of one channel (".csv" appended unless present; paths as described above).
 * Codes: 0, 10001, 10002, 10006, 10100, 20009, 22000. */
int GenSetArbitraryDataFile(short AppId, short AoChannel, char* FilePath);
/* Copies one channel's arbitrary data file into FilePath (255 bytes; cut at a character
 * boundary; empty after a failure). Codes: 0, 10100, 20012 (no file), 22000. */
int GenGetArbitraryDataFile(short AppId, short AoChannel, char* FilePath);
/* Sweep: type 0 none; on a sine 1 frequency, 2 amplitude, 3 offset; on a square 1 duty; over 1 to
 * 10 waveforms; start and stop values in the unit of what is swept: a frequency sweep in the
 * document's frequency type and unit (Hz, kHz, sec or msec, as GenSetDeviceSetting has them), an
 * amplitude or offset sweep in the channel's amplitude unit (V or mA, or LSB), a duty sweep in
 * percent. Codes: 0, 20011 (refused in Basic mode), 10001, 10006, 20004, 20005, 20009, 22000,
 * 22001, 22004, 22008 to 22011. */
int GenSetAoSweep(short AppId, short AoChannel, short SweepType, short SweepTimes, float SweepStart,
                  float SweepStop);
/* Reads one channel's sweep. Codes: 0, 10100, 22000. */
int GenGetAoSweep(short AppId, short AoChannel, short* SweepType, short* SweepTimes, float* SweepStart,
                  float* SweepStop);
/* Writes the text of ErrorCode (the 9999 text for codes without one) into ErrorString (256
 * bytes), with or without a connection. Codes: 0, 10100. */
int GenGetErrorString(int ErrorCode, char* ErrorString);

#ifdef __cplusplus
}
#endif

#endif
