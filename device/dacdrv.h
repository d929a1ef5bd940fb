/* Analog output driver interface. Every function answers 0 on success, else an
 * error code. Handles, channels, ranges and codes are 16-bit. */
#ifndef ORVANE_DACDRV_H
#define ORVANE_DACDRV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define DACDRV_API __attribute__((visibility("default")))
#else
#define DACDRV_API
#endif

/* Messages the driver posts to the registered window. */
#define DAC_MSG_RUNNING 0x1020
#define DAC_MSG_REPEAT_END 0x1022
#define DAC_MSG_CLOCK_ERROR 0x1025
#define DAC_MSG_STOP_TRIGGER 0x1026

/* Device information items of DacGetDeviceInfo. */
#define DAC_INFO_MEMORY 20001
#define DAC_INFO_MIN_CLOCK 20011
#define DAC_INFO_MAX_REPEAT 20014

/* The "window" messages are posted to: the driver calls post(context, message)
 * from any thread and calls nothing else of the program. */
typedef struct DacEventWindow {
    void (*post)(void* context, uint32_t message);
    void* context;
} DacEventWindow;

DACDRV_API int32_t DacQueryDeviceName(int16_t index, char* device_name, char* device_type);
DACDRV_API int32_t DacInit(const char* device_name, int16_t* id);
DACDRV_API int32_t DacExit(int16_t id);
DACDRV_API int32_t DacResetDevice(int16_t id);
DACDRV_API int32_t DacResetProcess(int16_t id);
DACDRV_API int32_t DacGetAoResolution(int16_t id, int16_t* bits);
DACDRV_API int32_t DacGetAoRange(int16_t id, int16_t channel, int16_t* range);
DACDRV_API int32_t DacGetAoMaxChannels(int16_t id, int16_t* count);
DACDRV_API int32_t DacGetDeviceInfo(const char* device_type, int16_t item, int32_t* value1, void* value2,
                                    int32_t reserved);
DACDRV_API int32_t DacSetAoChannels(int16_t id, int16_t channels);
DACDRV_API int32_t DacSetAoTransferMode(int16_t id, int16_t mode);
DACDRV_API int32_t DacSetAoMemoryType(int16_t id, int16_t type);
DACDRV_API int32_t DacSetAoRangeAll(int16_t id, int16_t range);
DACDRV_API int32_t DacSetAoClockType(int16_t id, int16_t type);
DACDRV_API int32_t DacSetAoStartTrigger(int16_t id, int16_t trigger);
DACDRV_API int32_t DacSetAoStopTrigger(int16_t id, int16_t trigger);
DACDRV_API int32_t DacResetAoMemory(int16_t id);
DACDRV_API int32_t DacSetAoSamplingDataEx(int16_t id, int32_t frames, const float* samples);
DACDRV_API int32_t DacSetAoSamplingClock(int16_t id, float clock_us);
DACDRV_API int32_t DacSetAoRepeatTimes(int16_t id, int32_t times);
DACDRV_API int32_t DacSetAoEvent(int16_t id, const DacEventWindow* window, int32_t mask);
DACDRV_API int32_t DacEnableAo(int16_t id, int16_t channel);
DACDRV_API int32_t DacDisableAo(int16_t id, int16_t channel);
DACDRV_API int32_t DacResetAoStatus(int16_t id);
DACDRV_API int32_t DacStartAo(int16_t id);
DACDRV_API int32_t DacStopAo(int16_t id);
DACDRV_API int32_t DacGetAoStatus(int16_t id, int32_t* status);
DACDRV_API int32_t DacGetErrorString(int32_t code, char* text);

#ifdef __cplusplus
}
#endif

#endif
