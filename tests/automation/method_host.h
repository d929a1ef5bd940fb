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
#include "edit/basic_rules.h"
#include "edit/incoming.h"
#include "files/data_csv.h"
#include "model/result_codes.h"
#include "synthesis/synthesis.h"

namespace orvane::testing {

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

// The Basic panel: one channel, the set-up fields and the channel records,
// then what its StoreToSettings keeps: the Basic shape with the automatic
// number of data, and the timing.
inline bool NoBusHost::ApplyBasic(Data& incoming)
{
    Data& s = doc.settings;
    ForceOneChannel(s);
    ForceOneChannel(incoming);
    TakeSetupFields(incoming, s);
    ApplyLoadedChannels(incoming, s, path);
    CoerceToBasic(s);
    s.flag_data_num = 0;
    SolveTiming(s, doc.output.period_count);
    BuildOutput(s, doc.output);
    return true;
}

// The Advanced panel: the channel count the device offers, the set-up and the
// channel records, then the timing check; a refused set-up leaves the
// document's own, on the device that is open. Its StoreToSettings keeps no
// stop waves without a burst.
inline bool NoBusHost::ApplyAdvanced(Data& incoming, int current, int opened)
{
    Data& s = doc.settings;
    Data before = s;
    ClampIncomingChannels(incoming, dac.MaxChannels());
    ResizeChannelList(s, incoming.channels);
    TakeAdvancedFields(incoming, s);
    ApplyLoadedChannels(incoming, s, path);
    if (!AdoptLoadedTiming(s)) {
        Data opened_device = std::move(s);
        s = std::move(before);
        if (current >= 0 && current != opened)
            dac.OpenByIndex(current, s);
        else
            TakeOpenedDeviceFields(opened_device, s);
        return false;
    }
    if (s.oscillation_type == kNoBurst)
        s.oscillation_stop_wave_num = 0;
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
