// The methods: the session's transactions for the setters, its records for
// the getters (which work while the output runs and after CloseApplication).
#include "automation/methods.h"

#include "model/result_codes.h"
#include "session/document_session.h"

namespace orvane::automation {
namespace {

// Both limits are needed, because the channel count and the list are separate: with channels 4 and
// 2 records, channel 3 is refused. A negative number is refused too, which makes the getters'
// later cast to size_t valid.
bool Valid(const GenerationSettings& s, int channel)
{
    return channel >= 0 && channel < s.channels && channel < static_cast<int>(s.channel_list.size());
}

} // namespace

// The session decides and the window follows its result. Any code but kOk hides the window,
// including one that an earlier successful open had shown. Without a window host only the code is
// returned.
int32_t Methods::OpenApplication(int16_t open_mode, const std::string& device_name)
{
    const int32_t code = session_.OpenApplication(open_mode, device_name);
    if (window_) {
        if (code == result::kOk)
            window_->ShowWindow(open_mode);
        else
            window_->HideWindow();
    }
    return code;
}

int32_t Methods::CloseApplication()
{
    const int32_t code = session_.CloseApplication();
    // A refused close leaves the window as it was, so the user still sees a document that is open.
    if (code == result::kOk && window_)
        window_->HideWindow();
    return code;
}

int32_t Methods::StartOperation()
{
    // The window takes no part in starting or stopping; the session's code goes back unchanged.
    return session_.StartOperation();
}

int32_t Methods::StopOperation()
{
    return session_.StopOperation();
}

int32_t Methods::GetApplicationStatus(int32_t& status)
{
    return session_.GetApplicationStatus(status);
}

int32_t Methods::ExportSettingFile(const std::string& file_path)
{
    return session_.ExportSettingFile(file_path);
}

int32_t Methods::ImportSettingFile(const std::string& file_path)
{
    return session_.ImportSettingFile(file_path);
}

int32_t Methods::SaveDataFile(const std::string& file_path, int16_t param1, int16_t param2)
{
    return session_.SaveDataFile(file_path, param1, param2);
}

int32_t Methods::SetDeviceName(const std::string& device_name)
{
    return session_.SetDeviceName(device_name);
}

int32_t Methods::GetDeviceName(std::string& device_name)
{
    // Cleared before the read, so the caller gets an empty name, not its old text, when the
    // document has not been opened.
    device_name.clear();
    return session_.Read([&](const DocumentRecords& r) {
        if (!r.automation_open)
            return result::kNotOpened;
        // Copied inside the callback, so the caller keeps nothing that refers to the session's
        // records.
        device_name = r.settings.devname_name;
        return result::kOk;
    });
}

int32_t Methods::SetDeviceSetting(int16_t ao_channels, float frequency, int16_t frequency_type,
                                  int16_t frequency_unit)
{
    return session_.SetDeviceSetting(ao_channels, frequency, frequency_type, frequency_unit);
}

int32_t Methods::GetDeviceSetting(int16_t& ao_channels, float& frequency, int16_t& frequency_type,
                                  int16_t& frequency_unit)
{
    // The outputs are zeroed first because the callback may leave early, and a caller that copies
    // them regardless of the code must find defined values.
    ao_channels = frequency_type = frequency_unit = 0;
    frequency = 0.0f;
    return session_.Read([&](const DocumentRecords& r) {
        if (!r.automation_open)
            return result::kNotOpened;
        // The four fields are taken in one Read, so that frequency, type and unit are handed over
        // together; the number means nothing without the other two.
        ao_channels = r.settings.channels;
        frequency = r.settings.frequency;
        frequency_type = r.settings.frequency_type;
        frequency_unit = r.settings.frequency_unit;
        return result::kOk;
    });
}

int32_t Methods::SetOscilation(int16_t type, int16_t start, float stop)
{
    return session_.SetOscillation(type, start, stop);
}

int32_t Methods::GetOscilation(int16_t& type, int16_t& start, float& stop)
{
    type = start = 0;
    stop = 0.0f;
    return session_.Read([&](const DocumentRecords& r) {
        if (!r.automation_open)
            return result::kNotOpened;
        const GenerationSettings& s = r.settings;
        // Type and start are filled before the stop value is tried. When BurstStopOf returns false
        // the answer is kOscillationType, yet the caller still receives the type that caused it.
        type = s.oscillation_type;
        start = s.oscillation_wave_num;
        return BurstStopOf(s, stop) ? result::kOk : result::kOscillationType;
    });
}

int32_t Methods::SetChannelSetting(int16_t channel, float amplitude, float offset, int16_t amplitude_type,
                                   int16_t amplitude_unit, float duty, float phase)
{
    return session_.SetChannelSetting(channel, amplitude, offset, amplitude_type, amplitude_unit, duty,
                                      phase);
}

int32_t Methods::GetChannelSetting(int16_t channel, float& amplitude, float& offset, int16_t& amplitude_type,
                                   int16_t& amplitude_unit, float& duty, float& phase)
{
    amplitude = offset = duty = phase = 0.0f;
    amplitude_type = amplitude_unit = 0;
    return session_.Read([&](const DocumentRecords& r) {
        // The opened test comes before the channel test, so a bad channel on an unopened document
        // answers kNotOpened, not kChannelNumber.
        if (!r.automation_open)
            return result::kNotOpened;
        if (!Valid(r.settings, channel))
            return result::kChannelNumber;
        // The reference points into the session's records and is used within this callback only.
        // Valid has already ruled out a negative or too large index.
        const ChannelSetting& c = r.settings.channel_list[static_cast<size_t>(channel)];
        amplitude = c.amplitude;
        offset = c.offset;
        amplitude_type = c.amplitude_type;
        amplitude_unit = c.amplitude_unit;
        duty = c.duty;
        phase = c.phase;
        return result::kOk;
    });
}

int32_t Methods::SetWaveType(int16_t channel, int16_t wave_type)
{
    return session_.SetWaveType(channel, wave_type);
}

int32_t Methods::GetWaveType(int16_t channel, int16_t& wave_type)
{
    wave_type = 0;
    return session_.Read([&](const DocumentRecords& r) {
        if (!r.automation_open)
            return result::kNotOpened;
        // Without this test a channel beyond the list would index past its end; wave_type stays 0
        // when it fails.
        if (!Valid(r.settings, channel))
            return result::kChannelNumber;
        wave_type = r.settings.channel_list[static_cast<size_t>(channel)].waveform;
        return result::kOk;
    });
}

int32_t Methods::SetArbitraryDataFile(int16_t channel, const std::string& file_path)
{
    return session_.SetArbitraryDataFile(channel, file_path);
}

int32_t Methods::GetArbitraryDataFile(int16_t channel, std::string& file_path)
{
    file_path.clear();
    return session_.Read([&](const DocumentRecords& r) {
        if (!r.automation_open)
            return result::kNotOpened;
        if (!Valid(r.settings, channel))
            return result::kChannelNumber;
        // A view, not a copy: it refers to text in the channel's record, so it must be copied into
        // file_path before the callback ends.
        const std::string_view path = r.settings.channel_list[static_cast<size_t>(channel)].path();
        // A channel without a file is told apart by its own code, so an empty file_path does not
        // come back together with kOk.
        if (path.empty())
            return result::kNoDataFile;
        file_path = path;
        return result::kOk;
    });
}

int32_t Methods::SetAoSweep(int16_t channel, int16_t sweep_type, int16_t sweep_times, float sweep_start,
                            float sweep_stop)
{
    // The sweep values go on unchecked from here, so any refusal of a channel, type or range comes
    // back as the session's code.
    return session_.SetAoSweep(channel, sweep_type, sweep_times, sweep_start, sweep_stop);
}

int32_t Methods::GetAoSweep(int16_t channel, int16_t& sweep_type, int16_t& sweep_times, float& sweep_start,
                            float& sweep_stop)
{
    sweep_type = sweep_times = 0;
    sweep_start = sweep_stop = 0.0f;
    return session_.Read([&](const DocumentRecords& r) {
        if (!r.automation_open)
            return result::kNotOpened;
        if (!Valid(r.settings, channel))
            return result::kChannelNumber;
        const ChannelSetting& c = r.settings.channel_list[static_cast<size_t>(channel)];
        // The record's names differ from the method's: sweep_item1 is handed out as the start and
        // sweep_item2 as the stop, so swapping them would reverse the sweep a client reads.
        sweep_type = c.sweep;
        sweep_times = c.sweep_time;
        sweep_start = c.sweep_item1;
        sweep_stop = c.sweep_item2;
        return result::kOk;
    });
}

} // namespace orvane::automation
