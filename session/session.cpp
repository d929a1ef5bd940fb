// The session's core: its records and device, the views it tells, the output
// run it hosts (programming, start, stop and the driver's messages) and the
// steps the transactions share.
#include <algorithm>

#include "device/output_run.h"
#include "edit/advanced_rules.h"
#include "edit/basic_rules.h"
#include "edit/values.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "session/board_claims.h"
#include "session/document_session.h"
#include "session/session_run.h"
#include "session/session_steps.h"
#include "synthesis/synthesis.h"

namespace orvane {

// The run is given the session while the session is still being built, so its constructor should
// do no more with it than keep the reference.
DocumentSession::DocumentSession(Poster poster)
    : queue_(std::make_unique<EventQueue>()), poster_(std::move(poster)), run_(std::make_unique<Run>(*this)),
      status_text_(text::kStopped)
{
}

DocumentSession::~DocumentSession()
{
    Shutdown();
}

// Stops first, while the device is still open, then gives up the claim while device_name_ still
// names the board. Clearing the name earlier would leave the claim standing. Observers are not
// told: what the stop reports is dropped, unlike in CloseDevice.
void DocumentSession::Shutdown()
{
    std::lock_guard lock(mutex_);
    if (records_.running) {
        Outcome ignored;
        StopLocked(ignored);
    }
    BoardClaims::Release(device_name_, this);
    device_.Close();
    device_name_.clear();
}

void DocumentSession::AddObserver(SessionObserver* observer)
{
    std::lock_guard lock(observers_mutex_);
    // A second registration is ignored, so an observer gets each update once. The session keeps
    // the bare pointer and does not own it.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

// Once this returns, no other thread is inside the observer and none will enter it. The wait lets
// go of observers_mutex_, so Notify can finish its call and strike it off. Do not call it while
// holding a lock that the observer's SessionChanged needs: the two would wait for each other.
void DocumentSession::RemoveObserver(SessionObserver* observer)
{
    std::unique_lock lock(observers_mutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    // A call on this thread is one the observer is inside of itself; a call
    // on another thread must end before the observer may go.
    const auto self = std::this_thread::get_id();
    observers_idle_.wait(lock, [&] {
        return std::none_of(calling_.begin(), calling_.end(),
                            [&](const auto& c) { return c.first == observer && c.second != self; });
    });
}

void DocumentSession::Notify(const SessionUpdate& update)
{
    std::vector<SessionObserver*> observers;
    {
        std::lock_guard lock(observers_mutex_);
        // A copy, so that the calls run without the lock and an observer may add or remove
        // observers from inside its own call.
        observers = observers_;
    }
    const auto self = std::this_thread::get_id();
    for (SessionObserver* o : observers) {
        {
            std::lock_guard lock(observers_mutex_);
            // The copy may be out of date: an observer removed since must not be called. The check
            // and the entry in calling_ share one lock, so RemoveObserver either prevents the call
            // or sees it and waits.
            if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
                continue;
            calling_.emplace_back(o, self);
        }
        o->SessionChanged(update);
        {
            std::lock_guard lock(observers_mutex_);
            // Removes a single entry. If an observer causes another update from inside its call,
            // the same pair stands twice, and each level takes away one.
            calling_.erase(std::find(calling_.begin(), calling_.end(), std::make_pair(o, self)));
        }
        observers_idle_.notify_all();
    }
}

void DocumentSession::SetPoster(Poster poster)
{
    // The poster has a lock of its own, so it can be replaced without waiting for a long edit that
    // holds mutex_.
    std::lock_guard lock(poster_mutex_);
    poster_ = std::move(poster);
}

DocumentRecords DocumentSession::Records(bool with_samples) const
{
    DocumentRecords copy;
    // Set here because CopyRecords leaves the sample fields alone when samples are not asked for.
    copy.output.samples_copied = false;
    CopyRecords(copy, with_samples);
    return copy;
}

// Everything is copied under one lock, so settings and output belong to the same moment. Without
// samples, whatever sample data the target already holds stays in it, which may be older than the
// rest.
void DocumentSession::CopyRecords(DocumentRecords& into, bool with_samples) const
{
    std::lock_guard lock(mutex_);
    into.settings = records_.settings;
    into.output.wave_count = records_.output.wave_count;
    into.output.period_count = records_.output.period_count;
    into.output.built = records_.output.built;
    into.output.tables = records_.output.tables;
    if (with_samples) {
        // The used extent only, into storage that fits it.
        FitSampleStorage(into.output.samples, records_.output.samples.size());
        into.output.samples = records_.output.samples;
        into.output.samples_copied = records_.output.samples_copied;
    }
    into.current_channel = records_.current_channel;
    into.mode = records_.mode;
    into.running = records_.running;
    into.automation_open = records_.automation_open;
    into.run_result = records_.run_result;
    into.last_build = records_.last_build;
}

GenerationSettings DocumentSession::Settings() const
{
    std::lock_guard lock(mutex_);
    return records_.settings;
}

int16_t DocumentSession::Mode() const
{
    std::lock_guard lock(mutex_);
    return records_.mode;
}

bool DocumentSession::Running() const
{
    std::lock_guard lock(mutex_);
    return records_.running != 0;
}

int DocumentSession::StatusTextId() const
{
    std::lock_guard lock(mutex_);
    return status_text_;
}

std::string DocumentSession::Path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

std::string DocumentSession::DeviceName() const
{
    std::lock_guard lock(mutex_);
    return device_.IsOpen() ? device_name_ : std::string();
}

void DocumentSession::SetPath(const std::string& path)
{
    {
        std::lock_guard lock(mutex_);
        path_ = path;
    }
    // Sent after the lock is released, so an observer can read the session from its call.
    Notify({change::kPath, {}, {}});
}

void DocumentSession::UseStandIn(const StandInDevice& device)
{
    std::lock_guard lock(mutex_);
    stand_in_ = device;
}

std::vector<DeviceEntry> DocumentSession::Devices()
{
    std::lock_guard lock(mutex_);
    if (stand_in_)
        return {};
    return device_.ListDevices();
}

int DocumentSession::MaxChannels()
{
    std::lock_guard lock(mutex_);
    return stand_in_ ? stand_in_->max_channels : device_.MaxChannels();
}

int32_t DocumentSession::LastDriverResult() const
{
    std::lock_guard lock(mutex_);
    return device_.last_result;
}

std::string DocumentSession::DriverErrorText() const
{
    std::lock_guard lock(mutex_);
    return device_.ErrorText();
}

int32_t DocumentSession::CloseDevice()
{
    Outcome o;
    {
        std::lock_guard lock(mutex_);
        if (records_.running)
            StopLocked(o);
        BoardClaims::Release(device_name_, this);
        // Noted before closing, because last_result speaks of this close only if a device was
        // open; otherwise the code is 0. It replaces any code the stop left, while the failed
        // calls of both stay in the outcome.
        const bool open = device_.IsOpen();
        device_.Close();
        device_name_.clear();
        o.code = open ? device_.last_result : 0;
        o.changed |= change::kDevice;
    }
    Notify({o.changed, {}, o.failed_calls});
    return o.code;
}

int32_t DocumentSession::DeviceStatus()
{
    std::lock_guard lock(mutex_);
    return StatusWord();
}

int16_t DocumentSession::DeviceHandle() const
{
    std::lock_guard lock(mutex_);
    return device_.device_id;
}

bool DocumentSession::DeviceOpen() const
{
    std::lock_guard lock(mutex_);
    return device_.IsOpen();
}

// Expects mutex_ to be held; DeviceStatus is the entry that takes it. Negative means the status
// could not be read.
int32_t DocumentSession::StatusWord()
{
    if (stand_in_)
        return 0;
    const int32_t word = device_.Status();
    // Another document's output on the same board is not this document's:
    // its status shows none, and its edits are not held up by it.
    if (word > 0 && records_.running == 0 && BoardClaims::HeldByOther(device_name_, this))
        return 0;
    return word;
}

// ---------------------------------------------------------------------------
// Steps the transactions share

void DocumentSession::Rebuild(Outcome& o)
{
    // A failed build is only noted in last_build. The outcome's accepted is left alone, so a
    // caller that must report the failure reads last_build itself, as TakeDataNum does.
    records_.last_build = BuildOutput(records_.settings, records_.output) ? 1 : 0;
    o.changed |= change::kOutput;
}

bool DocumentSession::OpenAtPosition(int index, Outcome& o)
{
    o.changed |= change::kDevice | change::kSetup | change::kChannels;
    if (stand_in_) {
        // What opening would read from a device.
        GenerationSettings& s = records_.settings;
        s.resolution = stand_in_->resolution;
        s.min_sampling_clock = stand_in_->min_clock;
        s.max_samples = MaxSamplesOfMemory(stand_in_->memory);
        if (!s.channel_list.empty())
            s.channel_list.front().range = 0;
        return true;
    }
    const bool opened = device_.OpenByIndex(index, records_.settings);
    // The name follows the open device and is empty after a failure. Board claims are made and
    // released under it, so it must not drift from what is open.
    device_name_ = opened ? records_.settings.devname_name : std::string();
    o.changed |= change::kDevice | change::kSetup | change::kChannels;
    return opened;
}

bool DocumentSession::OpenByNameLocked(const std::string& name)
{
    const bool opened = device_.OpenByName(name, records_.settings) == result::kOk;
    device_name_ = opened ? name : std::string();
    return opened;
}

bool DocumentSession::OpenFirstUsableLocked()
{
    const bool opened = device_.OpenFirstUsable(records_.settings) == result::kOk;
    // The caller gave no name, so it is taken from the settings the opening was handed.
    device_name_ = opened ? records_.settings.devname_name : std::string();
    return opened;
}

// Choices are settled in both modes, the burst in Advanced only. A cut burst is rebuilt at once;
// settled choices alone are not, which is enough because ChooseDevice and InitializeLocked rebuild
// right after.
void DocumentSession::SettleShownSetup(Outcome& o)
{
    if (session::SettleChoices(records_.settings, records_.mode))
        o.changed |= change::kSetup | change::kChannels;
    if (records_.mode == 1 && session::SettleBurst(records_.settings)) {
        o.changed |= change::kSetup;
        Rebuild(o);
    }
}

Outcome DocumentSession::Initialize()
{
    return Transact([&](Outcome& o) {
        InitializeLocked(o);
        o.changed |= change::kAdopted;
    });
}

void DocumentSession::InitializeLocked(Outcome& o)
{
    GenerationSettings& s = records_.settings;
    // Asks the device directly: Devices would take mutex_, which is already held here.
    const std::vector<DeviceEntry> devices = stand_in_ ? std::vector<DeviceEntry>() : device_.ListDevices();
    if (stand_in_)
        OpenAtPosition(0, o);
    if (!devices.empty()) {
        int match = -1;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == s.devname_name) {
                match = static_cast<int>(i);
                break;
            }
        // Looks for the device the settings name and falls back to the first in the list. If the
        // named one is third, match is 2 and position 2 is opened; if it is absent, position 0 is.
        // A named device that is already open is not opened again.
        if (match < 0 || !device_.IsOpen())
            o.accepted = OpenAtPosition(match < 0 ? 0 : match, o);
    }
    // Done before settling and building, so that Basic mode never builds the extra channels of a
    // set-up made in Advanced.
    if (records_.mode == 0) {
        ForceOneChannel(s);
        records_.current_channel = 0;
    }
    SettleShownSetup(o);
    Rebuild(o);
    o.changed |= change::kSetup | change::kChannels;
}

// ---------------------------------------------------------------------------
// Output

int32_t DocumentSession::SetterStatus(int32_t& status)
{
    status = StatusWord();
    // Negative values must be caught before the bit test: -1 has bit 0 set and would pass for a
    // running output. The caller gets 0 in status, so it finds no stray bits there.
    if (status < 0) {
        status = 0;
        return result::kStatusFailed;
    }
    return (status & 1) != 0 ? result::kDeviceBusy : result::kOk;
}

int32_t DocumentSession::AdoptionStatus()
{
    const int32_t status = StatusWord();
    // An unreadable status matters only while this document is running. Otherwise it counts as
    // free, so new records can be taken over without a working device.
    if (status < 0)
        return records_.running == 1 ? result::kStatusFailed : result::kOk;
    return (status & 1) != 0 ? result::kDeviceBusy : result::kOk;
}

bool DocumentSession::StartLocked(Outcome& o)
{
    RunReports reports(*run_, o);
    records_.run_result = result::kOk;
    // Starting a running output counts as success and programs nothing again.
    if (records_.running)
        return true;
    if (stand_in_) {
        o.code = result::kDeviceOpen;
        return false;
    }
    // One document's set-up on a board at a time: the one that plays it
    // keeps it.
    if (!BoardClaims::Claim(device_name_, this)) {
        o.code = result::kDeviceBusy;
        std::string why = LoadText(text::kBoardPlayedElsewhere);
        // Fills the board's name into the text. A text without the mark is used as it stands.
        if (const size_t at = why.find("%1"); at != std::string::npos)
            why.replace(at, 2, device_name_);
        o.notice = {Notice::Kind::kWarningBox, std::move(why), {}};
        return false;
    }
    if (ProgramOutput(*run_) == 1)
        StartOutput(*run_);
    o.changed |= change::kRun;
    // Covers failure in either step, programming or starting. A claim left behind would keep other
    // documents off an idle board.
    if (!records_.running)
        BoardClaims::Release(device_name_, this);
    o.code = records_.run_result;
    return records_.running != 0;
}

void DocumentSession::StopLocked(Outcome& o)
{
    RunReports reports(*run_, o);
    records_.run_result = result::kOk;
    StopOutput(*run_);
    // Released only after StopOutput, so another document cannot claim the board before this one
    // has tried to stop it.
    BoardClaims::Release(device_name_, this);
    o.changed |= change::kRun;
    o.code = records_.run_result;
}

Outcome DocumentSession::Start()
{
    return Transact([&](Outcome& o) { StartLocked(o); });
}

Outcome DocumentSession::Stop()
{
    return Transact([&](Outcome& o) {
        if (records_.running)
            StopLocked(o);
    });
}

Outcome DocumentSession::ToggleOutput()
{
    // The test and the action share one transaction, so the choice rests on the state it acts
    // upon.
    return Transact([&](Outcome& o) {
        if (records_.running)
            StopLocked(o);
        else
            StartLocked(o);
    });
}

bool DocumentSession::HandleDriverMessage(uint32_t message)
{
    Outcome o;
    bool handled = false;
    {
        std::lock_guard lock(mutex_);
        RunReports reports(*run_, o);
        // The qualifier is needed: without it the name would find this method instead of the free
        // function.
        handled = orvane::HandleDriverMessage(*run_, message);
        // A message can end the run without Stop being called, so the claim has to be given up
        // here as well.
        if (handled && !records_.running)
            BoardClaims::Release(device_name_, this);
    }
    // Sent once the lock is gone. The notice flag is added only when there is a notice, and a
    // message that was not handled causes no update.
    if (handled)
        Notify({o.changed | (o.notice.kind != Notice::Kind::kNone ? change::kNotice : 0u), o.notice,
                o.failed_calls});
    return handled;
}

// Waits for the first message only, then takes what else is queued without waiting. Three waiting
// messages give 3 and a timeout gives 0. The count includes messages that HandleDriverMessage did
// not handle.
int DocumentSession::PumpDriverMessages(int timeout_ms)
{
    int handled = 0;
    std::optional<uint32_t> message = queue_->Wait(std::chrono::milliseconds(timeout_ms));
    while (message) {
        HandleDriverMessage(*message);
        ++handled;
        message = queue_->TryPop();
    }
    return handled;
}

} // namespace orvane
