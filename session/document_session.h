// The document session: one document's records, its device object and its
// output run, and one transaction per change a user or a client can make.
// Every front end (the panels, the automation methods, orvane-cli, SCPI)
// changes a document only through these; the windows are views that turn
// typed text into values, call a transaction and show what it changed.
//
// A transaction checks in the described order, then commits or changes
// nothing (except where a rule says a partial change stays), and answers its
// result code and what changed. Observers are told after the state is
// consistent, outside the session's lock, on the thread that ran the
// transaction; the order in which they are told cannot change a result.
//
// Threads: a session is changed by one thread at a time (its lock); any
// thread may run a transaction. The driver's messages arrive on the driver's
// thread and go to the session's poster, whose owner hands each one back to
// HandleDriverMessage on a thread of its choosing (the window's event loop,
// or PumpDriverMessages for owners without one).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/cdac.h"
#include "device/event_queue.h"
#include "files/data_csv.h"
#include "model/document.h"

namespace orvane {

// What a transaction changed, for the views (bits of SessionUpdate::changed).
namespace change {
inline constexpr uint32_t kSetup = 1u << 0;       // device-level fields of the set-up
inline constexpr uint32_t kChannels = 1u << 1;    // channel records
inline constexpr uint32_t kOutput = 1u << 2;      // the output buffer (the graph)
inline constexpr uint32_t kRun = 1u << 3;         // running, the status text
inline constexpr uint32_t kMode = 1u << 4;        // Basic or Advanced
inline constexpr uint32_t kDevice = 1u << 5;      // the open device and its capabilities
inline constexpr uint32_t kPath = 1u << 6;        // the settings file path (the title)
inline constexpr uint32_t kWaveform = 1u << 7;    // a channel's waveform (its controls relabel)
inline constexpr uint32_t kAdopted = 1u << 8;     // a whole set-up arrived: views show it afresh
inline constexpr uint32_t kNotice = 1u << 9;      // a notice for the user outside a transaction
inline constexpr uint32_t kStatusText = 1u << 10; // the run told its status text (Running, ...)
inline constexpr uint32_t kAll = (1u << 11) - 1;
} // namespace change

// What the user is to be told about a transaction; clients get the code only.
struct Notice {
    enum class Kind {
        kNone,
        kErrorBox,      // caption "Error", error icon; `text` may be empty
        kWarningBox,    // the application's title as caption, warning icon
        kStatusMessage, // a passing message in the status bar
    };
    Kind kind = Kind::kNone;
    std::string text;
    std::string detail; // the system's reason, where there is one
};

// What stands in for a device when none is opened (orvane-cli's drawing and
// data commands): the capabilities a device would report.
struct StandInDevice {
    int16_t resolution = 16;         // bits
    int32_t memory = kBufferSamples; // samples of the output memory
    float min_clock = 10.0f;         // shortest sampling clock, microseconds
    int max_channels = kMaxChannels; // channels the device offers
};

// An arbitrary channel's data that could not be read while a set-up was adopted.
using DataFailure = DataLoadFailure;

struct Outcome {
    int32_t code = 0;                       // the system's result code: 0 done
    uint32_t changed = 0;                   // change:: bits
    bool accepted = true;                   // a typed or chosen value was taken (the panels' last status)
    std::string shown;                      // the text the edited box shows afterwards; empty: as typed
    int value = 0;                          // ChooseWaveform: the waveform the channel has afterwards
    std::vector<DataFailure> data_failures; // adoptions: arbitrary data that could not be read
    Notice notice;                          // what the user is to be told
    // Driver calls around the run that failed and were only recorded
    // (function name, code): a host without a window reports them.
    std::vector<std::pair<std::string, int32_t>> failed_calls;
};

struct SessionUpdate {
    uint32_t changed = 0;
    Notice notice; // with change::kNotice
    // Driver calls around the run that failed during a driver message's stop.
    std::vector<std::pair<std::string, int32_t>> failed_calls;
};

class SessionObserver {
  public:
    virtual ~SessionObserver() = default;
    virtual void SessionChanged(const SessionUpdate& update) = 0;
};

// Which kind of front end makes an adoption: the panels' rules differ from
// the clients' only in what a device change may do.
enum class AdoptAs {
    kOpen,         // a settings file opened by the user, or loaded by orvane-cli
    kImport,       // ImportSettingFile
    kDeviceChange, // SetDeviceName: the named device must be installed
    kKeepDevice,   // the set-up comes to the device already open (orvane-cli play)
};

class DocumentSession {
  public:
    // `poster` receives each driver message on the driver's thread and must
    // only enqueue it; without one the session keeps its own queue, which
    // PumpDriverMessages empties.
    using Poster = std::function<void(uint32_t message)>;
    explicit DocumentSession(Poster poster = nullptr);
    // Stops a running output and closes the device.
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    void AddObserver(SessionObserver* observer);
    // Once it returns, `observer` is not called again and no other thread is
    // still inside a call to it: it may be destroyed.
    void RemoveObserver(SessionObserver* observer);

    // Reading. `Read` runs `f` with the records under the session's lock;
    // Records() is a copy, with the output buffer's samples only when asked.
    template <class F> auto Read(F&& f) const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return f(static_cast<const DocumentRecords&>(records_));
    }
    DocumentRecords Records(bool with_samples = false) const;
    // Records() into `into`, whose sample storage is reused (unless far
    // larger than the samples); its samples are left as they are unless
    // `with_samples`.
    void CopyRecords(DocumentRecords& into, bool with_samples) const;
    // Replaces the poster (a window that takes over a client's document).
    void SetPoster(Poster poster);
    GenerationSettings Settings() const;
    int16_t Mode() const;
    bool Running() const;
    // Text id of the run state the status bar shows (Running, Waiting for
    // start trigger, Stopped).
    int StatusTextId() const;
    // The settings file path the document was last loaded from or saved to.
    std::string Path() const;
    // The open device's name ("DAC000"); empty while none is open.
    std::string DeviceName() const;

    // Opens no driver device: `device` stands in for one (before anything else).
    void UseStandIn(const StandInDevice& device);

    // The driver.
    std::vector<DeviceEntry> Devices();
    // The open device's last driver result and its text.
    int32_t LastDriverResult() const;
    std::string DriverErrorText() const;
    // Stops a running output and closes the device; answers DacExit's code
    // (0 when no device was open).
    int32_t CloseDevice();
    int MaxChannels();
    // DacGetAoStatus of the open device; -1 when the query fails.
    int32_t DeviceStatus();
    bool DeviceOpen() const;
    // The driver's handle of the open device, -1 while none is open.
    int16_t DeviceHandle() const;

    // ----- Views' life -----------------------------------------------------
    // What a settings panel does when it is first shown in the document's
    // mode: the document's device is opened (by its position in the list)
    // when it is not open yet, Basic mode keeps one channel, and the output
    // is built.
    Outcome Initialize();
    // The document window went: the output is stopped and the device closed.
    void Shutdown();

    // ----- Edits of the panels (typed values: clamped as the panels clamp) --
    Outcome ChooseDevice(int index);
    Outcome TypeFrequency(float typed, int16_t type, int16_t unit);
    Outcome ChangeFrequencyType(int from_type, int to_type, int unit);
    Outcome ChangeFrequencyUnit(int from_unit, int to_unit);
    Outcome ChooseChannelCount(int channels);
    Outcome ChooseBurstType(int16_t type);
    Outcome TypeBurstWaves(float typed);
    Outcome TypeBurstStop(float typed);
    Outcome SetDataNumByHand(bool by_hand);
    Outcome TypeDataNum(float typed);
    // Amplitude (role 0) or offset (role 1) of `channel`, in the unit
    // `shown_unit` the panel shows.
    Outcome TypeLevel(int channel, int role, float typed, int shown_unit);
    Outcome TypeDuty(int channel, float typed);
    Outcome TypePhase(int channel, float typed);
    // `amplitude` is the value the amplitude box holds.
    Outcome ChangeAmplitudeType(int channel, int from_type, int to_type, int shown_unit, float amplitude);
    Outcome ChangeAmplitudeUnit(int channel, int from_unit, int to_unit, float amplitude, float offset);
    Outcome ChooseMagnification(int channel, int freqrate);
    Outcome ChooseSweep(int channel, int sweep, float start_typed, float end_typed);
    Outcome TypeSweepTime(int channel, float typed);
    Outcome TypeSweepRange(int channel, bool start, float typed);
    // A waveform button. An arbitrary waveform needs its data first
    // (LoadArbitraryFile); `data_taken` tells whether a file was just loaded.
    Outcome ChooseWaveform(int channel, int waveform, bool data_taken);
    // Reads a data CSV into `channel`'s arbitrary data (column 0, as the
    // panels read it); a failed load leaves the channel as it was.
    Outcome LoadArbitraryFile(int channel, const std::string& path);
    Outcome SelectChannel(int channel);
    // The device settings dialog's four fields.
    Outcome SetTriggers(int16_t clock_type, int16_t start_trigger, int16_t stop_trigger,
                        int32_t repeat_times);
    // View ▸ Mode.
    Outcome SwitchMode(int16_t mode);
    // OUTPUT, Start, Stop.
    Outcome ToggleOutput();
    Outcome Start();
    Outcome Stop();

    // ----- Files --------------------------------------------------------------
    // Reads a settings file and adopts it with its mode (the Open command,
    // orvane-cli, ImportSettingFile). 10002, 10003 from the reader; 10003 when
    // the set-up is refused (the document keeps its own). `detail` (when
    // given) gets the reader's reason, or the channels whose data path did
    // not fit its line.
    Outcome OpenSettingsFile(const std::string& path, AdoptAs as, std::string* detail = nullptr,
                             bool special_files = false);
    // Adopts `incoming` (read from a file whose mode is `incoming_mode`; -1:
    // keep the document's mode). `loading_path` is where relative data paths
    // are looked for. 0 or 27000 (Basic coercion) when adopted.
    Outcome Adopt(GenerationSettings incoming, int16_t incoming_mode, AdoptAs as,
                  const std::string& loading_path = {});
    // Writes the settings file; the document takes `path` as its path on
    // success. `store_first`: the set-up is first held to the shape of its
    // mode, as the panel being edited keeps it (Save As).
    Outcome SaveSettings(const std::string& path, bool store_first);
    // Builds the output from the settings and writes the data CSV: every
    // channel, or only `channel`.
    Outcome SaveData(const std::string& path, bool all_channels, int channel, bool store_first);
    void SetPath(const std::string& path);

    // ----- The automation methods' changes (checked: codes, no clamping) ----
    int32_t OpenApplication(int16_t open_mode, const std::string& device_name);
    int32_t CloseApplication();
    bool AutomationOpen() const;
    // `why` (when given) gets the refusal in words when there is more to say
    // than the code's text: another document plays the board.
    int32_t StartOperation(std::string* why = nullptr);
    int32_t StopOperation();
    int32_t GetApplicationStatus(int32_t& status);
    int32_t SetDeviceName(const std::string& device_name);
    int32_t SetDeviceSetting(int16_t ao_channels, float frequency, int16_t frequency_type,
                             int16_t frequency_unit);
    int32_t SetOscillation(int16_t type, int16_t start, float stop);
    int32_t SetChannelSetting(int16_t channel, float amplitude, float offset, int16_t amplitude_type,
                              int16_t amplitude_unit, float duty, float phase);
    int32_t SetWaveType(int16_t channel, int16_t wave_type);
    int32_t SetArbitraryDataFile(int16_t channel, const std::string& file_path);
    int32_t SetAoSweep(int16_t channel, int16_t sweep_type, int16_t sweep_times, float sweep_start,
                       float sweep_stop);
    int32_t ExportSettingFile(const std::string& file_path);
    int32_t ImportSettingFile(const std::string& file_path);
    int32_t SaveDataFile(const std::string& file_path, int16_t param1, int16_t param2);
    // Beyond the interface (the network instrument's), checked as the
    // methods are: the device status first (10001, 10006 while running),
    // then the arguments. They work without OpenApplication too.
    // Frequency magnification 1..10: 22000 bad channel, 20009 outside 1..10
    // or not built, 27000 (refused) for more than 1 in Basic mode.
    int32_t SetMagnification(int16_t channel, int magnification);
    // The device settings dialog's four fields: 20009 for a value outside
    // its choices; in Basic mode the start stays the software one (27000
    // when that changed what was asked).
    int32_t SetTriggerFields(int16_t clock_type, int16_t start_trigger, int16_t stop_trigger,
                             int32_t repeat_times);
    // A channel's arbitrary data as one period of points, checked as a data
    // file's are (2..262144 points, finite, within the channel's range):
    // 22000 bad channel, 10002 unusable points, 20009 not built (nothing
    // changed). The channel keeps the points until its data come from a file
    // again; saving a settings file writes them beside it (SaveSettings,
    // ExportSettingFile). The waveform is not changed.
    int32_t SetArbitraryPoints(int16_t channel, const std::vector<float>& points);
    // The points `channel` holds as uploaded; empty when its data came from
    // a file or it has none.
    std::vector<float> UploadedPoints(int channel) const;
    // Basic (0) or Advanced (1), as View ▸ Mode switches: 10000 for another
    // mode; 27000 when entering Basic mode discarded anything.
    int32_t SetModeChecked(int16_t mode);
    // Stops the output and gives the document the default set-up on its
    // device, in Advanced mode, without a file path or uploaded data. 0 or
    // the stop's code (the set-up is reset either way: the device is opened
    // afresh, which ends its output).
    int32_t ResetToDefault();

    // ----- The output run's events --------------------------------------------
    // One driver message (0x1020, 0x1022, 0x1025, 0x1026); false for others.
    bool HandleDriverMessage(uint32_t message);
    // Hands on the messages the session's own queue holds (no poster given);
    // waits at most `timeout_ms` for the first. Answers how many.
    int PumpDriverMessages(int timeout_ms = 0);

  private:
    class Run;
    friend struct RunReports;

    // Runs `f` under the lock, then tells the observers what it changed.
    template <class F> Outcome Transact(F&& f)
    {
        Outcome o;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            f(o);
        }
        if (o.changed != 0)
            Notify({o.changed, {}, o.failed_calls});
        return o;
    }
    // A client's change: its code, and what the panels hold to their rules.
    int32_t Checked(const std::function<int32_t(Outcome&)>& change);
    void Notify(const SessionUpdate& update);

    // Steps under the lock.
    void Rebuild(Outcome& o);
    int32_t BuildOrRestore(const GenerationSettings& before, Outcome& o);
    ChannelSetting* Channel(int channel);
    void TakeDataNum(float typed, Outcome& o);
    void TakeSweepUnit(ChannelSetting& c);
    bool OpenAtPosition(int index, Outcome& o);
    bool OpenByNameLocked(const std::string& name);
    bool OpenFirstUsableLocked();
    void InitializeLocked(Outcome& o);
    bool CommitSetupForMode(Outcome& o);
    bool AdoptLocked(GenerationSettings incoming, int16_t mode, AdoptAs as, const std::string& loading_path,
                     Outcome& o);
    void AdoptWithMode(GenerationSettings incoming, int16_t incoming_mode, AdoptAs as,
                       const std::string& loading_path, Outcome& o);
    void SettleShownSetup(Outcome& o);
    int32_t StatusWord();
    int32_t SetterStatus(int32_t& status);
    int32_t AdoptionStatus();
    bool StartLocked(Outcome& o);
    void StopLocked(Outcome& o);

    mutable std::recursive_mutex mutex_;
    DocumentRecords records_;
    std::unique_ptr<EventQueue> queue_; // declared before the device: it closes first
    Poster poster_;
    std::mutex poster_mutex_;
    CDac device_;
    std::string device_name_; // the open device's name
    std::optional<StandInDevice> stand_in_;
    std::unique_ptr<Run> run_;
    std::string path_;
    int status_text_;
    // Channels whose arbitrary data came as points, not from a file: the
    // points, and the table made of them. A channel holds its upload while
    // its `arbitrary` is that table; any other data replaces the table.
    struct Upload {
        std::weak_ptr<const PeriodTable> table;
        std::shared_ptr<const std::vector<float>> points;
    };
    std::array<Upload, kMaxChannels> uploaded_{};
    const std::vector<float>* UploadOf(int channel) const;
    // Writes the uploaded points of `settings`' arbitrary channels beside the
    // settings file `settings_path` and names them in `settings` (`named`
    // tells whether there were any): 0, or 10002 when a data file cannot be
    // written or named.
    int32_t WriteUploadedData(const std::string& settings_path, GenerationSettings& settings,
                              FileReport* report, bool& named);
    std::vector<SessionObserver*> observers_;
    // The observers being called now, with the thread calling each.
    std::vector<std::pair<SessionObserver*, std::thread::id>> calling_;
    std::mutex observers_mutex_;
    std::condition_variable observers_idle_;
};

} // namespace orvane
