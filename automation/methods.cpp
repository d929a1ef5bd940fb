// The session methods (open, close, start, stop, status, device name) and the
// getters. The set-up editors are in methods_setters.cpp, the file methods in
// methods_files.cpp.
#include "automation/methods.h"

#include "automation/method_steps.h"
#include "device/cdac.h"
#include "model/result_codes.h"

namespace orvane::automation {

using namespace steps;

namespace {

// What a failed open leaves: no device, the window hidden.
void CloseDocument(MethodHost& host)
{
    host.Device().Close();
    host.HideWindow();
}

int32_t Ask(MethodHost& host, Request request)
{
    host.Records().request_result = result::kOk;
    return host.RunRequest(request);
}

} // namespace

int32_t Methods::OpenApplication(int16_t open_mode, const std::string& device_name)
{
    DocumentRecords& doc = host_.Records();
    if (doc.mode == 0)
        doc.mode = 1;
    const int opened = device_name.empty() ? host_.Device().OpenFirstUsable(doc.settings)
                                           : host_.Device().OpenByName(device_name, doc.settings);
    if (opened != result::kOk) {
        CloseDocument(host_);
        return result::kDeviceOpen;
    }
    // The device is opened before the mode is looked at, as clients have
    // always seen it: a bad mode costs an open and a close.
    if (open_mode < 0 || open_mode > 2) {
        CloseDocument(host_);
        return result::kBadOpenMode;
    }
    host_.ShowWindow(open_mode);
    doc.automation_open = 1;
    host_.InitialUpdate();
    return result::kOk;
}

int32_t Methods::CloseApplication()
{
    if (!Opened(host_))
        return result::kNotOpened;
    // A running output is not stopped first, and the driver's answer is not
    // reported; automation_open stays 1 so that the getters keep answering.
    CloseDocument(host_);
    return result::kOk;
}

int32_t Methods::StartOperation()
{
    if (!Opened(host_))
        return result::kNotOpened;
    return Ask(host_, Request::kStart);
}

int32_t Methods::StopOperation()
{
    if (!Opened(host_))
        return result::kNotOpened;
    return Ask(host_, Request::kStop);
}

int32_t Methods::GetApplicationStatus(int32_t& status)
{
    status = 0;
    if (!Opened(host_))
        return result::kNotOpened;
    const int32_t word = host_.Device().Status();
    if (word < 0)
        return result::kStatusFailed;
    status = word & 3;
    return result::kOk;
}

int32_t Methods::SetDeviceName(const std::string& device_name)
{
    if (!Opened(host_))
        return result::kNotOpened;
    if (const int32_t code = AdoptionStatus(host_); code != result::kOk)
        return code;
    host_.Records().pending_device_name = device_name;
    return Ask(host_, Request::kChangeDevice);
}

int32_t Methods::GetDeviceName(std::string& device_name)
{
    device_name.clear();
    if (!Opened(host_))
        return result::kNotOpened;
    device_name = host_.Records().settings.devname_name;
    return result::kOk;
}

int32_t Methods::GetDeviceSetting(int16_t& ao_channels, float& frequency, int16_t& frequency_type,
                                  int16_t& frequency_unit)
{
    ao_channels = 0;
    frequency = 0.0f;
    frequency_type = 0;
    frequency_unit = 0;
    if (!Opened(host_))
        return result::kNotOpened;
    const Data& s = host_.Records().settings;
    ao_channels = s.channels;
    frequency = s.frequency;
    frequency_type = s.frequency_type;
    frequency_unit = s.frequency_unit;
    return result::kOk;
}

int32_t Methods::GetOscilation(int16_t& type, int16_t& start, float& stop)
{
    type = 0;
    start = 0;
    stop = 0.0f;
    if (!Opened(host_))
        return result::kNotOpened;
    const Data& s = host_.Records().settings;
    type = s.oscillation_type;
    start = s.oscillation_wave_num;
    switch (s.oscillation_type) {
    case kNoBurst:
    case kAutoBurst:
        stop = static_cast<float>(s.oscillation_stop_wave_num);
        return result::kOk;
    case kTriggerBurstRising:
    case kTriggerBurstFalling:
        stop = s.oscillation_stop_time;
        return result::kOk;
    default:
        return result::kOscillationType;
    }
}

int32_t Methods::GetChannelSetting(int16_t channel, float& amplitude, float& offset, int16_t& amplitude_type,
                                   int16_t& amplitude_unit, float& duty, float& phase)
{
    amplitude = offset = duty = phase = 0.0f;
    amplitude_type = amplitude_unit = 0;
    if (!Opened(host_))
        return result::kNotOpened;
    const Data& s = host_.Records().settings;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    const ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
    amplitude = c.amplitude;
    offset = c.offset;
    amplitude_type = c.amplitude_type;
    amplitude_unit = c.amplitude_unit;
    duty = c.duty;
    phase = c.phase;
    return result::kOk;
}

int32_t Methods::GetWaveType(int16_t channel, int16_t& wave_type)
{
    wave_type = 0;
    if (!Opened(host_))
        return result::kNotOpened;
    const Data& s = host_.Records().settings;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    wave_type = s.channel_list[static_cast<size_t>(channel)].waveform;
    return result::kOk;
}

int32_t Methods::GetArbitraryDataFile(int16_t channel, std::string& file_path)
{
    file_path.clear();
    if (!Opened(host_))
        return result::kNotOpened;
    const Data& s = host_.Records().settings;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    const std::string_view path = s.channel_list[static_cast<size_t>(channel)].path();
    if (path.empty())
        return result::kNoDataFile;
    file_path = path;
    return result::kOk;
}

int32_t Methods::GetAoSweep(int16_t channel, int16_t& sweep_type, int16_t& sweep_times, float& sweep_start,
                            float& sweep_stop)
{
    sweep_type = sweep_times = 0;
    sweep_start = sweep_stop = 0.0f;
    if (!Opened(host_))
        return result::kNotOpened;
    const Data& s = host_.Records().settings;
    if (!ValidChannel(s, channel))
        return result::kChannelNumber;
    const ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
    sweep_type = c.sweep;
    sweep_times = c.sweep_time;
    sweep_start = c.sweep_item1;
    sweep_stop = c.sweep_item2;
    return result::kOk;
}

} // namespace orvane::automation
