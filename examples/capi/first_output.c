/* Opens the first device, sets up two channels, starts the output, reads the
 * status and stops. Build:
 *     cc first_output.c -o first_output $(pkg-config --cflags --libs orvane_api)
 * Run: ./first_output [DEVICE]   (default DAC000) */
#include <stdio.h>
#include <unistd.h>

#include <orvane_api.h>

static int report(const char* what, int code)
{
    char text[GEN_ERROR_BUFFER_SIZE];
    if (code != GEN_OK) {
        GenGetErrorString(code, text);
        fprintf(stderr, "%s: %d %s\n", what, code, text);
    }
    return code;
}

int main(int argc, char** argv)
{
    char default_device[] = "DAC000";
    char* device = argc > 1 ? argv[1] : default_device;
    short app = -1;
    int status = 0, close_failed = 0, code;

    if (report("GenOpenApplication", GenOpenApplication(device, &app, 1)) != GEN_OK)
        return 1;

    /* Two channels at 1 kHz: a sine of 2 V on channel 0, a square of 1 V with 25 % duty on 1. */
    code = report("GenSetDeviceSetting", GenSetDeviceSetting(app, 2, 1000.0f, 0, 0));
    if (code == GEN_OK || code == GEN_BASIC_MODE) {
        report("GenSetWaveType", GenSetWaveType(app, 0, 0));
        report("GenSetChannelSetting", GenSetChannelSetting(app, 0, 2.0f, 0.0f, 0, 0, 50.0f, 0.0f));
        report("GenSetWaveType", GenSetWaveType(app, 1, 4));
        report("GenSetChannelSetting", GenSetChannelSetting(app, 1, 1.0f, 0.0f, 0, 0, 25.0f, 90.0f));
    }

    if (report("GenStartOperation", GenStartOperation(app)) == GEN_OK) {
        sleep(1);
        if (report("GenGetApplicationStatus", GenGetApplicationStatus(app, &status)) == GEN_OK) {
            printf("status %d: %s\n", status, (status & 1) ? "running" : "stopped");
        }
        report("GenStopOperation", GenStopOperation(app));
    }

    report("GenCloseApplication", GenCloseApplication(app, &close_failed));
    return close_failed;
}
