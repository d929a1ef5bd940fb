// A document without a window or a bus for the automation methods: its records
// and device object on the simulated board, the requests served by the real
// output run, and the adoption of a set-up (requests 7 and 9) by the panels'
// own rules. Driver messages wait in a queue until Pump hands them on, as an
// event loop would between two calls.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "automation/methods.h"
#include "device/cdac.h"
#include "device/event_queue.h"
#include "device/output_host.h"
#include "device/output_run.h"
#include "edit/advanced_rules.h"
#include "files/data_csv.h"
#include "model/result_codes.h"
#include "synthesis/synthesis.h"

namespace orvane::testing {

// TODO(i14): the panels' TakeSetupFields once it is out of the widgets.
inline void TakeSetupFieldsForTest(const Data& incoming, Data& s)
{
    s.devname = incoming.devname;
    s.devname_name = incoming.devname_name;
    s.flag_data_num = incoming.flag_data_num;
    s.data_num = incoming.data_num;
    s.frequency_type = incoming.frequency_type;
    s.frequency = incoming.frequency;
    s.frequency_unit = incoming.frequency_unit;
    s.frequency_hz = incoming.frequency_hz;
    s.oscillation_type = incoming.oscillation_type;
    s.oscillation_wave_num = incoming.oscillation_wave_num;
    s.oscillation_stop_wave_num = incoming.oscillation_stop_wave_num;
    s.oscillation_stop_time = incoming.oscillation_stop_time;
}

class NoBusHost final : public automation::MethodHost, public OutputHost {
  public:
    ~NoBusHost() override { dac.Close(); }

    DocumentRecords& Records() override { return doc; }
    CDac& Device() override { return dac; }
    void UpdateViews() override { ++view_updates; }
    int32_t RunRequest(Request request) override
    {
        doc.request_code = static_cast<int16_t>(request);
        switch (request) {
        case Request::kStart:
            if (doc.running == 0 && ProgramOutput(*this) == 1)
                StartOutput(*this);
            break;
        case Request::kStop:
            if (doc.running == 1)
                StopOutput(*this);
            break;
        case Request::kAdoptStaged:
            if (!Apply(doc.staged_settings)) {
                doc.request_result = result::kFileType;
                Apply(doc.settings);
            }
            break;
        case Request::kChangeDevice: {
            Data changed = doc.settings;
            changed.devname_name = doc.pending_device_name;
            if (!Apply(std::move(changed))) {
                doc.request_result = result::kDeviceOpen;
                Apply(doc.settings);
            }
            break;
        }
        case Request::kNone:
            break;
        }
        doc.request_code = 0;
        ++view_updates;
        return doc.request_result;
    }
    // The panel's first update, when the window is made and again when the
    // document is opened: the device of the document, opened by its position
    // in the list when it is not open yet, and the output built.
    void InitialUpdate() override
    {
        const int at = Find(dac.ListDevices(), doc.settings.devname_name);
        if (at < 0 || !dac.IsOpen())
            dac.OpenByIndex(at < 0 ? 0 : at, doc.settings);
        BuildOutput(doc.settings, doc.output);
    }
    bool ShowWindow(int16_t open_mode) override
    {
        shown = open_mode;
        return open_mode >= 0 && open_mode <= 2;
    }
    void HideWindow() override { shown = -1; }
    void SetPath(const std::string& p) override { path = p; }

    // Boxes stay closed while a request is handled, as in the desktop program.
    void ShowWarning(const std::string& text) override
    {
        if (!doc.automation_exchange())
            warnings.push_back(text);
    }
    void SetStatusText(const std::string& text) override { status_text = text; }
    void SetRunning(int) override {}
    void RefreshGraph() override {}
    DacEventWindow EventWindow() override { return queue.Window(); }

    // Hands on the driver's messages that arrived since the last call.
    void Pump()
    {
        while (auto message = queue.TryPop())
            HandleDriverMessage(*this, *message);
    }

    EventQueue queue; // declared before dac: the device closes before the queue goes
    CDac dac;
    DocumentRecords doc;
    int view_updates = 0;
    int shown = -1; // open mode of the shown window, -1 hidden
    std::string path;
    std::string status_text;
    std::vector<std::string> warnings;

  private:
    static int Find(const std::vector<DeviceEntry>& devices, const std::string& name)
    {
        int at = -1;
        for (int i = 0; i < static_cast<int>(devices.size()); ++i)
            if (devices[static_cast<size_t>(i)].name == name)
                at = i;
        return at;
    }

    // ApplySettings of the panel of the document's mode.
    bool Apply(Data incoming)
    {
        Data& s = doc.settings;
        const std::vector<DeviceEntry> devices = dac.ListDevices();
        const int current = Find(devices, s.devname_name);
        int wanted = Find(devices, incoming.devname_name);
        if (wanted < 0) {
            if (doc.request_code == static_cast<int16_t>(Request::kChangeDevice) && doc.automation_open == 1)
                return false;
            incoming.devname = s.devname;
            incoming.devname_name = s.devname_name;
            wanted = current >= 0 ? current : 0;
        }
        if (devices.empty() || dac.OpenByIndex(wanted, s) != 1)
            return false;
        return doc.mode == 0 ? ApplyBasic(incoming) : ApplyAdvanced(incoming, current, wanted);
    }

    bool ApplyBasic(Data& incoming);
    bool ApplyAdvanced(Data& incoming, int current, int opened);
};

// The Basic panel: one channel, the set-up fields, the channel records, then
// the Basic shape and the timing as the panel stores them.
inline bool NoBusHost::ApplyBasic(Data& incoming)
{
    Data& s = doc.settings;
    ResizeChannelList(s, 1);
    ResizeChannelList(incoming, 1);
    s.channels = incoming.channels = 1;
    TakeSetupFieldsForTest(incoming, s);
    ApplyLoadedChannels(incoming, s, path);
    CoerceToBasic(s);
    s.flag_data_num = 0;
    SolveTiming(s, doc.output.period_count);
    BuildOutput(s, doc.output);
    return true;
}

// The Advanced panel: the channel count the device offers, the set-up and the
// channel records, then the timing check; a refused set-up leaves the
// document's own, on the device that is open.
inline bool NoBusHost::ApplyAdvanced(Data& incoming, int current, int opened)
{
    Data& s = doc.settings;
    Data before = s;
    const int maximum = ChannelCountEntries(dac.MaxChannels());
    if (incoming.channels > maximum) {
        incoming.channels = static_cast<int16_t>(maximum);
        if (static_cast<int>(incoming.channel_list.size()) > maximum)
            incoming.channel_list.resize(static_cast<size_t>(maximum));
    }
    ResizeChannelList(s, incoming.channels);
    TakeSetupFieldsForTest(incoming, s);
    s.channels = incoming.channels;
    s.clock_type = incoming.clock_type;
    s.repeat_times = incoming.repeat_times;
    s.start_trigger = incoming.start_trigger;
    s.stop_trigger = incoming.stop_trigger;
    ApplyLoadedChannels(incoming, s, path);
    if (!AdoptLoadedTiming(s)) {
        Data opened_device = std::move(s);
        s = std::move(before);
        if (current >= 0 && current != opened) {
            dac.OpenByIndex(current, s);
        } else {
            s.devname = opened_device.devname;
            s.devname_name = opened_device.devname_name;
            s.resolution = opened_device.resolution;
            s.min_sampling_clock = opened_device.min_sampling_clock;
            s.max_samples = opened_device.max_samples;
            s.channel_list.front().range = opened_device.channel_list.front().range;
        }
        return false;
    }
    SolveTiming(s, doc.output.period_count);
    BuildOutput(s, doc.output);
    return true;
}

// The simulated board a case describes, in a configuration file the driver
// reads again when the device list is next queried with no device open.
class BoardFile {
  public:
    explicit BoardFile(const std::filesystem::path& dir) : path_(dir / "board.ini")
    {
        ::setenv("DACDRV_CONFIG", path_.c_str(), 1);
    }
    ~BoardFile() { ::unsetenv("DACDRV_CONFIG"); }
    BoardFile(const BoardFile&) = delete;
    BoardFile& operator=(const BoardFile&) = delete;

    void Describe(const std::string& text)
    {
        std::ofstream(path_) << text;
        char name[kDriverTextCapacity];
        char type[kDriverTextCapacity];
        DacQueryDeviceName(0, name, type);
    }

  private:
    std::filesystem::path path_;
};

} // namespace orvane::testing
