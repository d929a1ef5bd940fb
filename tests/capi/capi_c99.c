/* The C API from plain C99: checks that need no connection, and with the
 * argument "server" a session against Orvane on the test's private bus. */
#include <stdio.h>
#include <string.h>

#include "orvane_api.h"

/* Raised by the helpers and by the mismatch branches instead of stopping there, so a run goes on
   past a wrong answer; main turns it into the exit code. */
static int failures = 0;

static void expect_code(const char* what, int got, int want)
{
    if (got != want) {
        fprintf(stderr, "%s: answered %d, expected %d\n", what, got, want);
        ++failures;
    }
}

static void expect_text(int code, const char* want)
{
    char text[GEN_ERROR_BUFFER_SIZE];
    expect_code("GenGetErrorString", GenGetErrorString(code, text), GEN_OK);
    if (strcmp(text, want) != 0) {
        fprintf(stderr, "text of %d: \"%s\", expected \"%s\"\n", code, text, want);
        ++failures;
    }
}

/* Every export but open and the texts refuses to work without a connection. */
static void without_connection(void)
{
    short s = 0;
    int i = 0;
    float f = 0;
    /* A writable array. Its five characters put the terminator at path + 5, which serves as the
       empty name further down. */
    char path[] = "x.ini";
    char buffer[GEN_NAME_BUFFER_SIZE];
    /* 21 entries are filled, one fewer than the size; going past 22 calls needs a larger array. */
    struct {
        const char* what;
        int got;
    } calls[22];
    int n = 0, k;
/* #expr keeps the call's source text for the failure message. The comma operator fixes the order,
   so both members go into calls[n] before n moves on, and the macro stays a single expression. */
#define CALL(expr) calls[n].what = #expr, calls[n].got = (expr), ++n
    CALL(GenCloseApplication(0, &i));
    CALL(GenStartOperation(0));
    CALL(GenStopOperation(0));
    CALL(GenGetApplicationStatus(0, &i));
    CALL(GenExportSettingFile(0, path));
    CALL(GenImportSettingFile(0, path));
    CALL(GenSaveDataFile(0, path, 1, 0));
    CALL(GenSetDeviceName(0, path));
    CALL(GenGetDeviceName(0, buffer));
    CALL(GenSetDeviceSetting(0, 1, 1000.0f, 0, 0));
    CALL(GenGetDeviceSetting(0, &s, &f, &s, &s));
    CALL(GenSetOscillation(0, 0, 1, 0.0f));
    CALL(GenGetOscillation(0, &s, &s, &f));
    CALL(GenSetChannelSetting(0, 0, 1.0f, 0.0f, 0, 0, 50.0f, 0.0f));
    CALL(GenGetChannelSetting(0, 0, &f, &f, &s, &s, &f, &f));
    CALL(GenSetWaveType(0, 0, 0));
    CALL(GenGetWaveType(0, 0, &s));
    CALL(GenSetArbitraryDataFile(0, 0, path));
    CALL(GenGetArbitraryDataFile(0, 0, buffer));
    CALL(GenSetAoSweep(0, 0, 0, 1, 0.0f, 1.0f));
    CALL(GenGetAoSweep(0, 0, &s, &s, &f, &f));
#undef CALL
    /* No open has succeeded in this process yet, so even AppId 0, the one session() gets later,
       has to be refused. */
    for (k = 0; k < n; ++k)
        expect_code(calls[k].what, calls[k].got, GEN_INVALID_APPID);

    expect_code("open with a null name", GenOpenApplication(NULL, &s, 1), GEN_INVALID_BUFFER);
    expect_code("open with an empty name", GenOpenApplication(path + 5, &s, 1), GEN_DEVICE_NAME_INVALID);
    expect_code("open with a null AppId", GenOpenApplication(path, NULL, 1), GEN_INVALID_BUFFER);
    /* AppId 0 is just as invalid here as in the calls above, yet the answer is GEN_INVALID_BUFFER:
       the null output is checked ahead of the AppId. */
    expect_code("close with a null flag", GenCloseApplication(0, NULL), GEN_INVALID_BUFFER);
    expect_code("status with a null output", GenGetApplicationStatus(0, NULL), GEN_INVALID_BUFFER);
    expect_code("text into a null buffer", GenGetErrorString(0, NULL), GEN_INVALID_BUFFER);
    expect_text(102, "Cannot use Orvane because other application is using");
    expect_text(20012, "Data file is not set when waveform type is arbitrary");
    expect_text(24005, "Reserved error code which isn't being used at present");
}

/* Open, a set-up of two channels read back, output started and stopped, close. */
static void session(void)
{
    char device[] = "DAC000";
    char name[GEN_NAME_BUFFER_SIZE];
    /* app, type, unit and wave start at -1, which the checks below do not accept, so an output
       left unwritten shows up. */
    short app = -1, channels = 0, type = -1, unit = -1, wave = -1;
    float frequency = 0, amplitude = 0, offset = 0, duty = 0, phase = 0;
    int status = -1, failed = -1, code, i;

    expect_code("GenOpenApplication", GenOpenApplication(device, &app, 1), GEN_OK);
    expect_code("AppId", app, 0);
    expect_code("GenGetDeviceName", GenGetDeviceName(app, name), GEN_OK);
    if (strcmp(name, "DAC000") != 0) {
        fprintf(stderr, "device name \"%s\"\n", name);
        ++failures;
    }
    /* GEN_BASIC_MODE is let through as well as GEN_OK; whether the values arrived is decided by
       reading them back. */
    code = GenSetDeviceSetting(app, 2, 1000.0f, 0, 0);
    if (code != GEN_OK && code != GEN_BASIC_MODE)
        expect_code("GenSetDeviceSetting", code, GEN_OK);
    expect_code("GenGetDeviceSetting", GenGetDeviceSetting(app, &channels, &frequency, &type, &unit), GEN_OK);
    /* Exact comparison works because 1000 has an exact float form. The channel count is printed
       but not compared. */
    if (frequency != 1000.0f || type != 0 || unit != 0) {
        fprintf(stderr, "device setting %d %g %d %d\n", channels, (double)frequency, type, unit);
        ++failures;
    }
    expect_code("GenSetWaveType", GenSetWaveType(app, 0, 4), GEN_OK);
    expect_code("GenGetWaveType", GenGetWaveType(app, 0, &wave), GEN_OK);
    expect_code("wave type", wave, 4);
    code = GenSetChannelSetting(app, 0, 1.5f, 0.25f, 0, 0, 50.0f, 90.0f);
    if (code != GEN_OK && code != GEN_BASIC_MODE)
        expect_code("GenSetChannelSetting", code, GEN_OK);
    expect_code("GenGetChannelSetting",
                GenGetChannelSetting(app, 0, &amplitude, &offset, &type, &unit, &duty, &phase), GEN_OK);
    if (amplitude != 1.5f || offset != 0.25f || phase != 90.0f) {
        fprintf(stderr, "channel setting %g %g %g\n", (double)amplitude, (double)offset, (double)phase);
        ++failures;
    }
    expect_code("GenSetWaveType out of range", GenSetWaveType(app, 0, 99), GEN_WAVE_TYPE_RANGE);
    expect_code("GenStartOperation", GenStartOperation(app), GEN_OK);
    /* Asks for the status up to 100 times and stops early once bit 0 is set or a call fails. Other
       bits do not matter: a status of 3 gives 3 & 1 = 1. */
    for (i = 0; i < 100 && GenGetApplicationStatus(app, &status) == GEN_OK && !(status & 1); ++i) {
    }
    expect_code("running bit", status & 1, 1);
    expect_code("GenStopOperation", GenStopOperation(app), GEN_OK);
    expect_code("GenCloseApplication", GenCloseApplication(app, &failed), GEN_OK);
    expect_code("CloseFailed", failed, 0);
    expect_code("after close", GenStartOperation(app), GEN_INVALID_APPID);
}

int main(int argc, char** argv)
{
    /* Runs first because it needs AppId 0 unopened, and session() opens under that id. */
    without_connection();
    if (argc > 1 && strcmp(argv[1], "server") == 0)
        session();
    if (failures)
        fprintf(stderr, "%d failures\n", failures);
    /* Any number of failures becomes 1; returned as it is, a count of 256 would reach the shell as
       0. */
    return failures ? 1 : 0;
}
