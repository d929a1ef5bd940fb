// Whole set-ups: adopting one (a settings file opened or imported, a device
// change), the mode switch, and the files the document writes.
#include <memory>

#include "edit/advanced_rules.h"
#include "edit/basic_rules.h"
#include "edit/incoming.h"
#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "session/document_session.h"
#include "session/session_steps.h"
#include "synthesis/synthesis.h"

namespace orvane {
namespace {

int Position(const std::vector<DeviceEntry>& devices, const std::string& name)
{
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool DocumentSession::CommitSetupForMode(Outcome& o)
{
    GenerationSettings& s = records_.settings;
    // The names of the device in use: the one open, else none. A stand-in
    // device keeps the names the set-up has.
    const std::vector<DeviceEntry> devices = stand_in_ ? std::vector<DeviceEntry>() : device_.ListDevices();
    const int index = device_.IsOpen() ? Position(devices, device_name_) : -1;
    if (index < 0 && records_.automation_open == 1)
        return false;
    if (stand_in_) {
        // as they are
    } else if (index >= 0) {
        s.devname = devices[static_cast<size_t>(index)].type;
        s.devname_name = devices[static_cast<size_t>(index)].name;
    } else {
        s.devname = kNoDeviceName;
        s.devname_name = kNoDeviceName;
    }
    o.changed |= change::kSetup;
    if (records_.mode == 0) {
        s.channels = 1;
        s.oscillation_type = kNoBurst;
        s.start_trigger = 0;
        s.flag_data_num = 0;
    } else if (s.oscillation_type == kNoBurst) {
        // The start trigger is the dialog's and the burst choice's: storing
        // the set-up keeps it.
        s.oscillation_stop_wave_num = 0;
    }
    // The clock follows the period count of the set-up's own sweeps, not of
    // the buffer last built (a set-up just loaded has not been built yet).
    if (!SolveTiming(s, SweepPeriodCount(s)).ok) {
        o.notice = {Notice::Kind::kErrorBox, LoadText(text::kSetOutputFailed), {}};
        return false;
    }
    if (records_.mode == 0) {
        if (s.channel_list.empty())
            AddChannels(1, -1, s);
        ForceBasicChannelShape(s.channel_list.front());
    } else {
        ResizeChannelList(s, s.channels);
    }
    o.changed |= change::kChannels;
    return true;
}

bool DocumentSession::AdoptLocked(GenerationSettings incoming, int16_t mode, AdoptAs as,
                                  const std::string& loading_path, Outcome& o)
{
    GenerationSettings& s = records_.settings;
    const GenerationSettings before = s;
    o.changed |= change::kAdopted | change::kSetup | change::kChannels | change::kDevice;

    // The device: the incoming one when it is installed, else (but for a
    // client's device change) the current one again, else the first.
    const std::vector<DeviceEntry> devices = stand_in_ ? std::vector<DeviceEntry>() : device_.ListDevices();
    const int current = Position(devices, s.devname_name);
    int opened_at = Position(devices, incoming.devname_name);
    if (as == AdoptAs::kKeepDevice) {
        incoming.devname = s.devname;
        incoming.devname_name = s.devname_name;
        opened_at = current;
    }
    if (opened_at < 0 && !stand_in_) {
        if (as == AdoptAs::kDeviceChange)
            return false;
        incoming.devname = s.devname;
        incoming.devname_name = s.devname_name;
        opened_at = current >= 0 ? current : 0;
    }
    if (stand_in_) {
        // No device to choose: the set-up keeps its names.
        s.devname = incoming.devname;
        s.devname_name = incoming.devname_name;
        OpenAtPosition(0, o);
    } else if (devices.empty() || !OpenAtPosition(opened_at, o)) {
        return false;
    }

    // What arrives is held to the limits the editors keep, so that the board
    // never gets a value the set-up's limits do not allow; a value that is
    // no number at all is refused.
    auto held = [&] {
        session::SettleChoices(s, mode);
        if (session::HoldToLimits(s))
            return true;
        s = before;
        return false;
    };
    if (mode == 0) {
        ForceOneChannel(s);
        ForceOneChannel(incoming);
        TakeSetupFields(incoming, s);
        ApplyLoadedChannels(incoming, s, loading_path, &o.data_failures);
        if (!held())
            return false;
    } else {
        ClampIncomingChannels(incoming, MaxChannels());
        ResizeChannelList(s, incoming.channels);
        TakeAdvancedFields(incoming, s);
        ApplyLoadedChannels(incoming, s, loading_path, &o.data_failures);
        if (!held())
            return false;
        if (!AdoptLoadedTiming(s)) {
            // The timing cannot work on this device: the document keeps its
            // own set-up (and its device), so that nothing half-loaded is
            // shown, built or restored from.
            const GenerationSettings opened_device = s;
            s = before;
            if (current >= 0 && current != opened_at)
                OpenAtPosition(current, o);
            else
                TakeOpenedDeviceFields(opened_device, s);
            SettleShownSetup(o);
            return false;
        }
    }
    SettleShownSetup(o);
    CommitSetupForMode(o);
    Rebuild(o);
    return true;
}

Outcome DocumentSession::Adopt(GenerationSettings incoming, int16_t incoming_mode, AdoptAs as,
                               const std::string& loading_path)
{
    return Transact(
        [&](Outcome& o) { AdoptWithMode(std::move(incoming), incoming_mode, as, loading_path, o); });
}

void DocumentSession::AdoptWithMode(GenerationSettings incoming, int16_t incoming_mode, AdoptAs as,
                                    const std::string& loading_path, Outcome& o)
{
    const int16_t mode_before = records_.mode;
    const GenerationSettings settings_before = records_.settings;
    const std::string device_before = device_name_;
    if (incoming_mode == 0 || incoming_mode == 1) {
        if (incoming_mode != records_.mode)
            o.changed |= change::kMode;
        records_.mode = incoming_mode;
    }
    if (records_.mode == 0)
        o.code = CoerceToBasic(incoming);
    if (AdoptLocked(std::move(incoming), records_.mode, as, loading_path, o))
        return;
    // Refused: the document keeps its set-up, its mode and its device.
    o.code = as == AdoptAs::kDeviceChange ? result::kDeviceOpen : result::kFileType;
    o.accepted = false;
    records_.mode = mode_before;
    records_.settings = settings_before;
    if (!stand_in_ && (!device_.IsOpen() || device_name_ != device_before)) {
        const std::vector<DeviceEntry> devices = device_.ListDevices();
        const int at = Position(devices, device_before);
        // The same device again: its capabilities are those the set-up has.
        GenerationSettings scratch = settings_before;
        if (at >= 0 && device_.OpenByIndex(at, scratch))
            device_name_ = device_before;
    }
    Rebuild(o);
}

Outcome DocumentSession::OpenSettingsFile(const std::string& path, AdoptAs as, std::string* detail,
                                          bool special_files)
{
    return Transact([&](Outcome& o) {
        auto loaded = std::make_unique<GenerationSettings>();
        int16_t mode = records_.mode;
        FileReport report;
        const int32_t read =
            ReadSettingsFile(path, *loaded, mode, &report,
                             special_files ? LineReader::Special::kAllow : LineReader::Special::kRefuse);
        if (read != result::kOk) {
            o.code = read;
            o.accepted = false;
            if (detail)
                *detail = report.failure;
            return;
        }
        if (detail) {
            for (int k : report.long_paths)
                *detail += "CH " + std::to_string(k) +
                           ": the data file path is longer than its line holds; nothing is loaded\n";
        }
        AdoptWithMode(std::move(*loaded), mode, as, path, o);
        if (o.accepted) {
            path_ = path;
            o.changed |= change::kPath;
        }
    });
}

Outcome DocumentSession::SwitchMode(int16_t mode)
{
    return Transact([&](Outcome& o) {
        if (mode != 0 && mode != 1) {
            o.accepted = false;
            return;
        }
        if (mode == records_.mode)
            return;
        // What the panel being left keeps of the set-up, then the shape of
        // the new mode, then the new panel's first showing.
        CommitSetupForMode(o);
        o.notice = {};
        records_.mode = mode;
        if (mode == 0)
            o.accepted = session::EnterBasicShape(records_.settings);
        InitializeLocked(o);
        o.changed |= change::kMode | change::kAdopted;
    });
}

Outcome DocumentSession::SaveSettings(const std::string& path, bool store_first)
{
    return Transact([&](Outcome& o) {
        if (store_first)
            CommitSetupForMode(o);
        FileReport report;
        GenerationSettings written = records_.settings;
        bool named = false;
        o.code = WriteUploadedData(path, written, &report, named);
        if (o.code == result::kOk)
            o.code = WriteSettingsFile(path, written, records_.mode, &report, Special::kAllow);
        if (o.code != result::kOk) {
            o.accepted = false;
            o.notice = {Notice::Kind::kWarningBox, ResultText(result::kFilePath, Language()), report.failure};
            return;
        }
        if (named) {
            records_.settings = std::move(written);
            o.changed |= change::kChannels;
        }
        path_ = path;
        o.changed |= change::kPath;
    });
}

Outcome DocumentSession::SaveData(const std::string& path, bool all_channels, int channel, bool store_first)
{
    return Transact([&](Outcome& o) {
        // A refused store has said so already.
        const bool told = store_first && !CommitSetupForMode(o);
        Rebuild(o);
        if (records_.last_build != 1) {
            // A set-up whose samples cannot be built writes nothing, and says
            // so: without a word the missing file would pass for a saved one.
            o.code = result::kBuildFailed;
            o.accepted = false;
            if (!told)
                o.notice = {Notice::Kind::kWarningBox, LoadText(text::kSetOutputFailed), {}};
            return;
        }
        FileReport report;
        // The user's own choice may be a pipe or a device (written in place).
        o.code = all_channels
                     ? WriteAllChannelsCsv(path, records_.settings, records_.output, &report, Special::kAllow)
                     : WriteChannelCsv(path, records_.settings, records_.output, channel, &report,
                                       Special::kAllow);
        if (o.code == result::kSaveFailed) {
            o.accepted = false;
            o.notice = {Notice::Kind::kErrorBox, LoadText(text::kAllocationError), {}};
        } else if (o.code != result::kOk) {
            o.accepted = false;
            o.notice = {Notice::Kind::kWarningBox, LoadText(text::kSetOutputFailed), report.failure};
        }
    });
}

} // namespace orvane
