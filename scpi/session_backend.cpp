/*
 * Carries out the command layer's instrument calls on a document session. Setters pass their
 * values to the session and return its code; most getters go through ReadSetup or ReadChannel,
 * which check that the document is open and the channel exists before copying values out of the
 * records. With a thread of its own, the backend also queues the driver's messages in the poster
 * and handles them one by one in ServeMessages, the queue and stop flag being shared under
 * messages_mutex_. The constructor sets up that path before it opens the board, and the destructor
 * takes it down in a fixed order.
 */
#include "scpi/session_backend.h"

#include <algorithm>

#include "model/result_codes.h"
#include "model/texts.h"

namespace orvane::scpi {

SessionBackend::SessionBackend(std::shared_ptr<DocumentSession> session, std::string board, Messages messages)
    : session_(std::move(session)), board_(std::move(board)), own_thread_(messages == Messages::kOwnThread)
{
    // The poster and the thread are in place before OpenApplication below, so messages posted
    // while the board opens are not missed. With Messages::kByOwner neither is set up and the
    // session keeps the poster it has.
    if (own_thread_) {
        // The poster runs on the driver's thread and only enqueues.
        session_->SetPoster([this](uint32_t message) {
            {
                std::lock_guard lock(messages_mutex_);
                messages_.push_back(message);
            }
            // Notifies after the mutex is released, so the woken thread does not run straight into
            // a held lock.
            messages_ready_.notify_one();
        });
        thread_ = std::thread(&SessionBackend::ServeMessages, this);
    }
    // A name missing from the device list leaves type_ empty; opening is tried all the same.
    for (const DeviceEntry& d : session_->Devices())
        if (d.name == board_) {
            type_ = d.type;
            break;
        }
    // A failure does not throw: the code is kept for OpenResult() and the object stays usable,
    // without the default set-up.
    open_result_ = session_->OpenApplication(1, board_);
    // Opening by name takes the board's range only; the default set-up
    // reads every capability the board reports.
    if (open_result_ == result::kOk)
        session_->ResetToDefault();
}

SessionBackend::~SessionBackend()
{
    if (!own_thread_)
        return;
    // The session is shared and may outlive this object, while the poster captures `this`, so the
    // poster goes first. Only then is the thread told to stop and joined, which has to happen
    // before the queue, mutex and condition variable it uses are destroyed.
    session_->SetPoster(nullptr);
    {
        std::lock_guard lock(messages_mutex_);
        // Set under the mutex so that the thread cannot test the flag, miss the change and then
        // sleep through the notification.
        stopping_ = true;
    }
    messages_ready_.notify_one();
    thread_.join();
}

void SessionBackend::ServeMessages()
{
    std::unique_lock lock(messages_mutex_);
    for (;;) {
        messages_ready_.wait(lock, [this] { return stopping_ || !messages_.empty(); });
        // Stopping comes before the queue: messages still waiting at destruction are dropped.
        if (stopping_)
            return;
        const uint32_t message = messages_.front();
        messages_.pop_front();
        // The mutex is released while a message is handled. Held, it would block the driver's
        // thread in the poster for that long, and a message posted from within the handling would
        // deadlock on this same thread.
        lock.unlock();
        session_->HandleDriverMessage(message);
        lock.lock();
    }
}

// `f` runs inside the session's Read and gets a reference into its records, so it should copy
// values out and not keep the reference. When the document is not open `f` is not called, and the
// getters built on this leave their outputs untouched.
template <class F> int32_t SessionBackend::ReadSetup(F&& f)
{
    return session_->Read([&](const DocumentRecords& r) -> int32_t {
        if (!r.automation_open)
            return result::kNotOpened;
        return f(r.settings);
    });
}

template <class F> int32_t SessionBackend::ReadChannel(int channel, F&& f)
{
    return ReadSetup([&](const GenerationSettings& s) -> int32_t {
        // Channels count from 0, so a set-up of 2 accepts 0 and 1. The list's length is tested as
        // well as the channel count, because the index below is unchecked and nothing here ties
        // the two together.
        if (channel < 0 || channel >= s.channels || channel >= static_cast<int>(s.channel_list.size()))
            return result::kChannelNumber;
        return f(s.channel_list[static_cast<size_t>(channel)]);
    });
}

std::vector<std::string> SessionBackend::Boards()
{
    std::vector<std::string> names;
    for (const DeviceEntry& d : session_->Devices())
        names.push_back(d.name);
    return names;
}

// Holds the session's answer to the range 0 to kMaxChannels; a negative answer becomes 0.
int SessionBackend::MaxChannels()
{
    const int most = session_->MaxChannels();
    return most > 0 ? std::min(most, kMaxChannels) : 0;
}

int SessionBackend::MaxSamples()
{
    // Reads the records directly, not through ReadSetup, so it returns a number even when the
    // document is not open.
    return session_->Read([](const DocumentRecords& r) { return static_cast<int>(r.settings.max_samples); });
}

int32_t SessionBackend::Start(std::string& why)
{
    // Cleared first so that a text from an earlier failure is not taken for this call's reason.
    why.clear();
    return session_->StartOperation(&why);
}

int32_t SessionBackend::Stop()
{
    return session_->StopOperation();
}

int32_t SessionBackend::Status(int32_t& status)
{
    return session_->GetApplicationStatus(status);
}

int32_t SessionBackend::SetDeviceSetting(int16_t channels, float frequency, int16_t frequency_type,
                                         int16_t frequency_unit)
{
    return session_->SetDeviceSetting(channels, frequency, frequency_type, frequency_unit);
}

int32_t SessionBackend::GetDeviceSetting(int16_t& channels, float& frequency, int16_t& frequency_type,
                                         int16_t& frequency_unit)
{
    return ReadSetup([&](const GenerationSettings& s) {
        channels = s.channels;
        frequency = s.frequency;
        frequency_type = s.frequency_type;
        frequency_unit = s.frequency_unit;
        return result::kOk;
    });
}

int32_t SessionBackend::SetBurst(int16_t type, int16_t waves, float stop)
{
    return session_->SetOscillation(type, waves, stop);
}

int32_t SessionBackend::GetBurst(int16_t& type, int16_t& waves, float& stop)
{
    return ReadSetup([&](const GenerationSettings& s) {
        type = s.oscillation_type;
        waves = s.oscillation_wave_num;
        // `type` and `waves` are already written when the stop value cannot be given, so on
        // kOscillationType those two hold the stored values.
        return BurstStopOf(s, stop) ? result::kOk : result::kOscillationType;
    });
}

int32_t SessionBackend::SetLevels(int16_t channel, const ChannelLevels& lv)
{
    return session_->SetChannelSetting(channel, lv.amplitude, lv.offset, lv.amplitude_type, lv.amplitude_unit,
                                       lv.duty, lv.phase);
}

int32_t SessionBackend::GetLevels(int16_t channel, ChannelLevels& lv)
{
    // Copies all the levels within one read, so they belong to the same state of the channel.
    return ReadChannel(channel, [&](const ChannelSetting& c) {
        lv.amplitude = c.amplitude;
        lv.offset = c.offset;
        lv.amplitude_type = c.amplitude_type;
        lv.amplitude_unit = c.amplitude_unit;
        lv.duty = c.duty;
        lv.phase = c.phase;
        return result::kOk;
    });
}

int32_t SessionBackend::SetWaveform(int16_t channel, int16_t waveform)
{
    return session_->SetWaveType(channel, waveform);
}

int32_t SessionBackend::GetWaveform(int16_t channel, int16_t& waveform)
{
    return ReadChannel(channel, [&](const ChannelSetting& c) {
        waveform = c.waveform;
        return result::kOk;
    });
}

int32_t SessionBackend::SetSweep(int16_t channel, const ChannelSweep& sweep)
{
    return session_->SetAoSweep(channel, sweep.type, sweep.times, sweep.start, sweep.stop);
}

int32_t SessionBackend::GetSweep(int16_t channel, ChannelSweep& sweep)
{
    return ReadChannel(channel, [&](const ChannelSetting& c) {
        // The record keeps the sweep's two ends as sweep_item1 and sweep_item2, which are start
        // and stop here.
        sweep.type = c.sweep;
        sweep.times = c.sweep_time;
        sweep.start = c.sweep_item1;
        sweep.stop = c.sweep_item2;
        return result::kOk;
    });
}

int32_t SessionBackend::SetMagnification(int16_t channel, int magnification)
{
    return session_->SetMagnification(channel, magnification);
}

int32_t SessionBackend::GetMagnification(int16_t channel, int& magnification)
{
    return ReadChannel(channel, [&](const ChannelSetting& c) {
        // The record holds one less than the magnification: a stored 0 reads as 1 and a stored 9
        // as 10. SetMagnification passes its value on without this shift.
        magnification = c.freqrate + 1;
        return result::kOk;
    });
}

int32_t SessionBackend::SetTriggers(const Triggers& t)
{
    // The four fields go in a single call, so a caller that wants to change one reads the others
    // with GetTriggers first.
    return session_->SetTriggerFields(t.clock_type, t.start_trigger, t.stop_trigger, t.repeat_times);
}

int32_t SessionBackend::GetTriggers(Triggers& t)
{
    return ReadSetup([&](const GenerationSettings& s) {
        t.clock_type = s.clock_type;
        t.start_trigger = s.start_trigger;
        t.stop_trigger = s.stop_trigger;
        t.repeat_times = s.repeat_times;
        return result::kOk;
    });
}

int32_t SessionBackend::SetMode(int16_t mode)
{
    return session_->SetModeChecked(mode);
}

int16_t SessionBackend::Mode()
{
    return session_->Mode();
}

int32_t SessionBackend::SetArbitraryPoints(int16_t channel, const std::vector<float>& points)
{
    return session_->SetArbitraryPoints(channel, points);
}

int32_t SessionBackend::GetArbitraryPath(int16_t channel, std::string& path)
{
    return ReadChannel(channel, [&](const ChannelSetting& c) {
        // A channel with no file is reported as an error rather than as an empty path, and `path`
        // keeps its old content.
        if (c.path().empty())
            return result::kNoDataFile;
        path = c.path();
        return result::kOk;
    });
}

int32_t SessionBackend::Reset()
{
    return session_->ResetToDefault();
}

int32_t SessionBackend::LoadSettings(const std::string& path)
{
    return session_->ImportSettingFile(path);
}

int32_t SessionBackend::SaveSettings(const std::string& path)
{
    return session_->ExportSettingFile(path);
}

int32_t SessionBackend::SaveData(const std::string& path, bool all_channels, int16_t channel)
{
    return session_->SaveDataFile(path, all_channels ? 1 : 0, channel);
}

std::string SessionBackend::ResultText(int32_t code)
{
    // The namespace is needed: inside this class the plain name finds the member, which takes one
    // argument, and hides the free function.
    return orvane::ResultText(code, Language());
}

std::vector<std::shared_ptr<Backend>> MakeSessionBackends()
{
    // This session serves to list the devices and goes away on return; each backend gets another
    // one, so the boards share no document.
    DocumentSession lister;
    const std::vector<DeviceEntry> devices = lister.Devices();
    std::vector<std::shared_ptr<Backend>> backends;
    backends.reserve(devices.size());
    // The message mode is left at its default, so every backend here starts a thread. A board that
    // fails to open is still added, which keeps a backend's index equal to its device's place in
    // the list.
    for (const DeviceEntry& d : devices)
        backends.push_back(std::make_shared<SessionBackend>(std::make_shared<DocumentSession>(), d.name));
    return backends;
}

} // namespace orvane::scpi
