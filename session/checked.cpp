// The clients' changes: every check in the order the automation interface
// documents, with its result code; values outside their limits are refused,
// not clamped (a value within the tolerance of a limit counts as the limit).
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "device/output_run.h"
#include "edit/advanced_rules.h"
#include "edit/basic_rules.h"
#include "edit/values.h"
#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/result_codes.h"
#include "session/board_claims.h"
#include "session/document_session.h"
#include "session/session_run.h"
#include "session/session_steps.h"
#include "synthesis/synthesis.h"

namespace orvane {

using session::ValidChannel;
using session::WithExtension;
using session::Within;
using session::WithinDecimals;

// Runs a setter as one transaction and turns its return value into the outcome's code. The
// settling step needs both kOk and a set-up or channel flag, so a setter must raise its flag in
// o.changed before it returns, and one that answers kBasicNotice is not settled here even though
// it may have changed the set-up.
int32_t DocumentSession::Checked(const std::function<int32_t(Outcome&)>& change)
{
    return Transact([&](Outcome& o) {
               o.code = change(o);
               // The Advanced panel holds what it shows to its rules once a client
               // changed the set-up (a trigger burst's stop time, a damaged choice).
               if (o.code == result::kOk && (o.changed & (change::kSetup | change::kChannels)) != 0)
                   SettleShownSetup(o);
           })
        .code;
}

// The caller takes `before` first, writes the new values into records_.settings and then calls
// this. A caller that wants part of its change to survive a refusal edits `before` to hold that
// part, as SetWaveType does with the sweep and SetChannelSetting with the Basic coercion.
int32_t DocumentSession::BuildOrRestore(const GenerationSettings& before, Outcome& o)
{
    Rebuild(o);
    if (records_.last_build == 1)
        return result::kOk;
    // What a refused change leaves behind is put back by one copy of the
    // set-up taken before it, whatever it touched.
    records_.settings = before;
    // The buffer keeps showing the set-up the document holds.
    Rebuild(o);
    return result::kBuildFailed;
}

// Opens the named device, or the first usable one when the name is empty. Mode 0 is raised to 1
// before the open is tried, and that stays when the open fails. The accepted open modes are 0 to
// 2.
int32_t DocumentSession::OpenApplication(int16_t open_mode, const std::string& device_name)
{
    return Transact([&](Outcome& o) {
               o.changed |= change::kDevice | change::kMode | change::kAdopted | change::kAll;
               if (records_.mode == 0)
                   records_.mode = 1;
               const bool opened =
                   device_name.empty() ? OpenFirstUsableLocked() : OpenByNameLocked(device_name);
               if (!opened) {
                   device_.Close();
                   device_name_.clear();
                   o.code = result::kDeviceOpen;
                   return;
               }
               // The device is opened before the mode is looked at, as clients have
               // always seen it: a bad mode costs an open and a close.
               if (open_mode < 0 || open_mode > 2) {
                   device_.Close();
                   device_name_.clear();
                   o.code = result::kBadOpenMode;
                   return;
               }
               // Reached only with a device open and a valid mode. The two refusals above close
               // the device but do not touch this flag, so a document opened earlier still counts
               // as opened after a failed second attempt.
               records_.automation_open = 1;
               InitializeLocked(o);
               o.code = result::kOk;
           })
        .code;
}

int32_t DocumentSession::CloseApplication()
{
    return Transact([&](Outcome& o) {
               if (!records_.automation_open) {
                   o.code = result::kNotOpened;
                   return;
               }
               // A running output is not stopped first, and the driver's answer is
               // not reported; automation_open stays 1 so that the getters keep
               // answering. The board is no longer this document's to play.
               BoardClaims::Release(device_name_, this);
               device_.Close();
               // The name goes last because it is the key under which the claim was released
               // above; cleared earlier, Release would look up an empty name and the board would
               // stay claimed by this document.
               device_name_.clear();
               o.changed |= change::kDevice;
           })
        .code;
}

bool DocumentSession::AutomationOpen() const
{
    std::lock_guard lock(mutex_);
    return records_.automation_open != 0;
}

// `why` is written only when the answer is kDeviceBusy, from the notice left in the outcome; with
// any other code the caller's string keeps what it held.
int32_t DocumentSession::StartOperation(std::string* why)
{
    const Outcome o = Transact([&](Outcome& o) {
        if (!records_.automation_open) {
            o.code = result::kNotOpened;
            return;
        }
        StartLocked(o);
    });
    if (why && o.code == result::kDeviceBusy)
        *why = o.notice.text;
    return o.code;
}

int32_t DocumentSession::StopOperation()
{
    return Transact([&](Outcome& o) {
               if (!records_.automation_open) {
                   o.code = result::kNotOpened;
                   return;
               }
               // Stopping with nothing running is not an error: the step is skipped and the
               // outcome's code stays as it was.
               if (records_.running)
                   StopLocked(o);
           })
        .code;
}

int32_t DocumentSession::GetApplicationStatus(int32_t& status)
{
    std::lock_guard lock(mutex_);
    // Set before the first return, so that a caller who ignores the result code reads 0 and not an
    // old value.
    status = 0;
    if (!records_.automation_open)
        return result::kNotOpened;
    const int32_t word = StatusWord();
    if (word < 0)
        return result::kStatusFailed;
    // Only the two lowest bits go to the client: a word of 5 is reported as 1, and 7 as 3.
    // Negative words were turned into kStatusFailed above, so they are never masked into something
    // that looks like a status.
    status = word & 3;
    return result::kOk;
}

// Changes the device by adopting a copy of the present set-up that differs in the device name
// alone, so the new device goes through the same limits, timing and build steps as a loaded file.
int32_t DocumentSession::SetDeviceName(const std::string& device_name)
{
    return Transact([&](Outcome& o) {
               if (!records_.automation_open) {
                   o.code = result::kNotOpened;
                   return;
               }
               if (const int32_t code = AdoptionStatus(); code != result::kOk) {
                   o.code = code;
                   return;
               }
               GenerationSettings changed = records_.settings;
               changed.devname_name = device_name;
               // Mode -1 is neither 0 nor 1, so AdoptWithMode keeps the current mode.
               // kDeviceChange makes a name that is not installed a refusal, where the other ways
               // of adopting fall back to the current or first device. The empty path says that no
               // file is being loaded.
               AdoptWithMode(std::move(changed), -1, AdoptAs::kDeviceChange, {}, o);
               // In Basic mode AdoptWithMode stores the answer of CoerceToBasic in the code. A
               // client that only changed the device gets plain success instead of that notice.
               if (o.code == result::kBasicNotice)
                   o.code = result::kOk;
           })
        .code;
}

int32_t DocumentSession::SetDeviceSetting(int16_t ao_channels, float frequency, int16_t frequency_type,
                                          int16_t frequency_unit)
{
    return Checked([&](Outcome& o) -> int32_t {
        if (!records_.automation_open)
            return result::kNotOpened;
        GenerationSettings& s = records_.settings;
        int32_t status = 0;
        // Only a failed status read ends the call here. The other setters return whatever
        // SetterStatus refuses, but this one goes on because a running output may still accept a
        // new clock; bit 0 of the status decides that below.
        if (SetterStatus(status) == result::kStatusFailed)
            return result::kStatusFailed;
        const bool running = (status & 1) != 0;
        // While the output runs the channel count must be the one in use, and the set-up must be
        // one whose frequency can change on the fly. Anything else is answered as busy before the
        // remaining arguments are looked at.
        if (running && (ao_channels != s.channels || FrequencyLockedWhileRunning(s)))
            return result::kDeviceBusy;

        // The model holds at most 16 channels whatever the device reports.
        if (!running && (ao_channels < 1 || ao_channels > ChannelCountEntries(device_.MaxChannels())))
            return result::kChannels;
        if (frequency_type != 0 && frequency_type != 1)
            return result::kFrequencyType;
        if (frequency_unit != 0 && frequency_unit != 1)
            return result::kFrequencyUnit;

        const FormatCode code = FrequencyFormatCode(frequency_type, frequency_unit);
        const Clamped clamped = ClampFrequency(code, frequency);
        // A value just outside the limits is taken as the limit (0.09995 Hz is 0.1 Hz).
        if (!clamped.inside && !WithinDecimals(frequency, clamped.value, FormatDecimals(code)))
            return result::kFrequency;
        // From here on the clamped value is used, not the client's, so a frequency accepted by the
        // tolerance is stored as the limit itself.
        const float h = clamped.value;

        if (running) {
            // Only the clock may change, and it goes to the device at once;
            // the driver refusing it leaves the document as it was, so that
            // it keeps agreeing with the board.
            switch (ApplyRunningFrequency(*run_, h, frequency_type, frequency_unit, false)) {
            case RunningFrequency::kApplied:
                o.changed |= change::kSetup;
                return result::kOk;
            case RunningFrequency::kRefused:
                return result::kFrequency;
            case RunningFrequency::kNotRunning:
                // Falling through to the stopped path is sound although the channel range test was
                // skipped: the count was required to equal the stored one, so no untested count
                // gets in.
                break; // stopped in between: changed as a stopped one
            }
        }

        // Must run while the set-up still holds the old type and unit, since they are passed from
        // it as the source of the conversion. After the assignments below, source and target would
        // be the same and the sweep limits would stay in the old unit.
        if (frequency_type != s.frequency_type || frequency_unit != s.frequency_unit)
            ConvertFrequencySweeps(s, s.frequency_unit, s.frequency_type, frequency_unit, frequency_type);
        // The sweep conversion and the Basic coercion stay; a refusal puts
        // back the fields this call stored and what the solver rewrote.
        const GenerationSettings before = s;
        // Puts back single fields because a copy of the whole set-up would also undo the coercion
        // and drop channel records added for a raised count. When going from 2 to 4 channels is
        // refused, `channels` is 2 again while the added records stay in the list. A field that
        // this call or the solver newly writes has to be added here too.
        auto restore = [&] {
            s.channels = before.channels;
            s.frequency = before.frequency;
            s.frequency_hz = before.frequency_hz;
            s.frequency_type = before.frequency_type;
            s.frequency_unit = before.frequency_unit;
            s.data_num = before.data_num;
            s.sampling_clock = before.sampling_clock;
        };
        s.channels = ao_channels;
        s.frequency = h;
        s.frequency_type = frequency_type;
        s.frequency_unit = frequency_unit;
        int32_t answer = result::kOk;
        // Runs after the new fields are stored, so that Basic mode has the last word on them. Its
        // answer is kept aside and reaches the client only when the timing and the build both
        // succeed; otherwise kBuildFailed replaces it.
        if (records_.mode == 0)
            answer = CoerceToBasic(s);
        o.changed |= change::kSetup | change::kChannels;

        // Records for a raised count come first: the solver refuses a count
        // the list cannot hold. Records beyond `channels` are kept anyway.
        const int have = static_cast<int>(s.channel_list.size());
        if (have < s.channels)
            AddChannels(s.channels - have, have > 0 ? s.channel_list.back().channel : -1, s);
        // The two refusals differ in what they must undo. Here the buffer has not been rebuilt
        // yet, so restoring the fields is enough; after a failed Rebuild the buffer has to be
        // built again from the restored fields as well.
        if (!SolveTiming(s, records_.output.period_count).ok) {
            restore();
            return result::kBuildFailed;
        }
        Rebuild(o);
        if (records_.last_build != 1) {
            restore();
            Rebuild(o);
            return result::kBuildFailed;
        }
        return answer;
    });
}

// Sets the burst. The stop value has two meanings: for the trigger bursts it is a time in seconds,
// otherwise a number of waves. Both are brought to waves first, so that the same block limits
// apply to either.
int32_t DocumentSession::SetOscillation(int16_t type, int16_t start, float stop)
{
    return Checked([&](Outcome& o) -> int32_t {
        if (!records_.automation_open)
            return result::kNotOpened;
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        GenerationSettings& s = records_.settings;
        // No burst exists in Basic mode.
        if (records_.mode == 0)
            return result::kBasicNotice;
        if (type < kNoBurst || type > kTriggerBurstFalling)
            return result::kOscillationType;

        const bool trigger = type == kTriggerBurstRising || type == kTriggerBurstFalling;
        // A stop of 0.5 at 10 Hz is 5 waves for a trigger burst, and the fraction is kept; for the
        // other types a stop of 3.7 counts as 3. The product is taken in double to keep precision.
        const double stop_waves = trigger ? static_cast<double>(stop) * s.frequency_hz : std::trunc(stop);
        // Without a burst the start and stop are not held to the editors' limits, but the block
        // limits further down still apply, because both values are stored.
        if (type != kNoBurst) {
            const Clamped waves = ClampCount(kWholeNumber, start, false);
            if (!waves.inside && !Within(start, waves.value, 0.001))
                return result::kOscillationWaves;
        }
        if (type == kAutoBurst) {
            const Clamped c = ClampCount(kWholeNumber, stop, true);
            if (!c.inside && !Within(stop, c.value, 0.001))
                return result::kOscillationStop;
        } else if (trigger) {
            const Clamped c = ClampFrequency(kFourDecimals, stop);
            if (!c.inside && !Within(stop, c.value, 1e-7))
                return result::kOscillationStop;
        }
        if (start >= kBurstBlocks)
            return result::kOscillationWaves;
        // Also refuses a stop that is not a number.
        if (!(stop_waves < kBurstBlocks))
            return result::kOscillationStop;
        // Each part fits by itself here, so the sum is refused as a build failure and not as a
        // fault of one argument. The limit itself is allowed: a start of kBurstBlocks - 1 passes
        // with 1 stop wave and fails with 2.
        if (start + stop_waves > kBurstBlocks)
            return result::kBuildFailed;

        GenerationSettings before = s;
        // The start trigger is derived from the type, so a client's earlier choice is replaced.
        // Only the stop field that the type uses is written; the other keeps its value. The floor
        // of -32768 matters for kNoBurst, which lets a stop far below zero through: converting
        // such a number to int16_t without it would be undefined.
        s.oscillation_type = type;
        s.oscillation_wave_num = start;
        s.start_trigger = StartTriggerForBurst(type);
        if (trigger)
            s.oscillation_stop_time = stop;
        else
            s.oscillation_stop_wave_num = static_cast<int16_t>(std::max(stop_waves, -32768.0));
        o.changed |= change::kSetup;
        return BuildOrRestore(before, o);
    });
}

int32_t DocumentSession::SetChannelSetting(int16_t channel, float amplitude, float offset,
                                           int16_t amplitude_type, int16_t amplitude_unit, float duty,
                                           float phase)
{
    return Checked([&](Outcome& o) -> int32_t {
        if (!records_.automation_open)
            return result::kNotOpened;
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        GenerationSettings& s = records_.settings;
        if (!ValidChannel(s, channel))
            return result::kChannelNumber;
        ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
        if (amplitude_unit != 0 && amplitude_unit != 1)
            return result::kAmplitudeUnit;
        if (amplitude_type != 0 && amplitude_type != 1)
            return result::kAmplitudeType;
        // The channel's output range sets the limits for amplitude and offset. With an unknown
        // range there is nothing to check them against, so the call is refused before any value is
        // looked at.
        const RangeSpan span = LookupRange(c.range);
        if (!span.known)
            return result::kAmplitude;
        const FormatCode code = LevelFormatCode(amplitude_unit);
        const auto max = static_cast<float>(span.maximum);
        const auto min = static_cast<float>(span.minimum);
        // Levels, duty and phase get no tolerance here, unlike the frequency: a value that the
        // clamp reports as outside is refused. What is stored is still the clamp's result, not the
        // raw argument.
        const Clamped a = ClampLevel(code, amplitude, kRoleAmplitude, max, min);
        if (!a.inside)
            return result::kAmplitude;
        const Clamped off = ClampLevel(code, offset, kRoleOffset, max, min);
        if (!off.inside)
            return result::kOffset;
        const Clamped d = ClampDuty(kTwoDecimals, duty);
        if (!d.inside)
            return result::kDuty;
        const Clamped p = ClampPhase(kTwoDecimals, phase);
        if (!p.inside)
            return result::kPhase;

        // The sweep conversion and the Basic coercion stay when the build
        // refuses the levels.
        if (amplitude_type != c.amplitude_type || amplitude_unit != c.amplitude_unit)
            ConvertLevelSweep(s, channel, c.amplitude_unit, amplitude_unit, span.maximum, span.minimum);
        // Taken after the sweep conversion and before the new levels, since it supplies the six
        // fields that a refused build puts back.
        const ChannelSetting levels = c;
        c.amplitude = a.value;
        c.offset = off.value;
        c.amplitude_type = amplitude_type;
        c.amplitude_unit = amplitude_unit;
        c.duty = d.value;
        c.phase = p.value;
        int32_t answer = result::kOk;
        if (records_.mode == 0)
            answer = CoerceToBasic(s);
        // This copy is taken after the coercion, and then only this channel's level fields are set
        // back to the old ones. BuildOrRestore therefore undoes the levels while the converted
        // sweep and the rest of the coercion stay. Taking it before CoerceToBasic would undo the
        // coercion too.
        GenerationSettings before = s;
        ChannelSetting& restored = before.channel_list[static_cast<size_t>(channel)];
        restored.amplitude = levels.amplitude;
        restored.offset = levels.offset;
        restored.amplitude_type = levels.amplitude_type;
        restored.amplitude_unit = levels.amplitude_unit;
        restored.duty = levels.duty;
        restored.phase = levels.phase;
        o.changed |= change::kChannels;
        if (BuildOrRestore(before, o) != result::kOk)
            return result::kBuildFailed;
        // In Basic mode this can be a code other than kOk although the levels were stored and
        // built, so a caller cannot read every other code as a refusal.
        return answer;
    });
}

int32_t DocumentSession::SetWaveType(int16_t channel, int16_t wave_type)
{
    return Checked([&](Outcome& o) -> int32_t {
        if (!records_.automation_open)
            return result::kNotOpened;
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        GenerationSettings& s = records_.settings;
        if (wave_type < kSine || wave_type > kArbitrary)
            return result::kWaveType;
        if (!ValidChannel(s, channel))
            return result::kChannelNumber;
        ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
        GenerationSettings before = s;
        // Only a real change of waveform ends the sweep, because the sweep types allowed depend on
        // the waveform: type 3 is valid for a sine but not for a square. Setting the same waveform
        // again keeps the sweep.
        if (wave_type != c.waveform) {
            c.waveform = wave_type;
            c.sweep = 0;
            o.changed |= change::kWaveform;
        }
        // The sweep stays off when the build refuses the waveform.
        before.channel_list[static_cast<size_t>(channel)].sweep = c.sweep;
        // The file may have changed since it was set: read it again (a
        // failure leaves the data as the reader leaves a table).
        if (c.waveform == kArbitrary && !c.path().empty()) {
            // Reads into a copy because the table is shared by pointer with other copies of the
            // set-up, `before` among them; reading in place would alter those as well. Being a new
            // object, the table also no longer matches a remembered upload, so UploadOf stops
            // returning points for this channel.
            auto table =
                c.arbitrary ? std::make_shared<PeriodTable>(*c.arbitrary) : std::make_shared<PeriodTable>();
            ReadArbitraryData(std::string(c.path()), *table, channel);
            c.arbitrary = std::move(table);
            // The table just read goes into the restore copy too, so a refused build takes back
            // the waveform but not the fresh data.
            before.channel_list[static_cast<size_t>(channel)].arbitrary = c.arbitrary;
        }
        o.changed |= change::kChannels;
        return BuildOrRestore(before, o);
    });
}

int32_t DocumentSession::SetArbitraryDataFile(int16_t channel, const std::string& file_path)
{
    return Checked([&](Outcome& o) -> int32_t {
        if (!records_.automation_open)
            return result::kNotOpened;
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        GenerationSettings& s = records_.settings;
        if (!ValidChannel(s, channel))
            return result::kChannelNumber;
        ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
        const std::string path = WithExtension(file_path, ".csv");
        // A path the record cannot hold is refused before anything changes.
        if (!UsablePath(path) || !c.set_path(path))
            return result::kFilePath;
        // The path is already in the channel record at this point, so each failure below has to
        // clear it again; otherwise the channel would name a file that could not be read.
        o.changed |= change::kChannels;
        auto table =
            c.arbitrary ? std::make_shared<PeriodTable>(*c.arbitrary) : std::make_shared<PeriodTable>();
        // An arbitrary channel takes the new table even when the read fails, and then loses its
        // path. With another waveform the table is only scratch: the channel keeps its old data,
        // and SetWaveType reads the file again when the waveform becomes arbitrary.
        if (c.waveform == kArbitrary) {
            const bool read = ReadArbitraryData(path, *table, channel);
            c.arbitrary = std::move(table);
            if (!read) {
                c.set_path({});
                return result::kFilePath;
            }
            Rebuild(o);
            // No copy of the set-up was taken, so a failed build is reported while the new path
            // and data stay in the channel.
            return records_.last_build == 1 ? result::kOk : result::kBuildFailed;
        }
        // Another waveform: only test the file; it is used once the waveform is 6.
        if (!ReadArbitraryData(path, *table, channel)) {
            c.set_path({});
            return result::kFilePath;
        }
        return result::kOk;
    });
}

int32_t DocumentSession::SetAoSweep(int16_t channel, int16_t sweep_type, int16_t sweep_times,
                                    float sweep_start, float sweep_stop)
{
    return Checked([&](Outcome& o) -> int32_t {
        if (!records_.automation_open)
            return result::kNotOpened;
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        GenerationSettings& s = records_.settings;
        // No sweep exists in Basic mode.
        if (records_.mode == 0)
            return result::kBasicNotice;
        if (!ValidChannel(s, channel))
            return result::kChannelNumber;
        ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
        // The meaning of a sweep type depends on the waveform: for a sine 1 sweeps the frequency,
        // 2 the amplitude and 3 the offset; for a square 1 sweeps the duty. Other waveforms accept
        // only 0, which is no sweep.
        const int16_t highest = c.waveform == kSine ? 3 : c.waveform == kSquare ? 1 : 0;
        if (sweep_type < 0 || sweep_type > highest)
            return result::kSweepType;
        if (sweep_times < 1 || sweep_times > 10)
            return result::kSweepTimes;
        const RangeSpan span = LookupRange(c.range);
        if (!span.known)
            return result::kAmplitude;
        const auto max = static_cast<float>(span.maximum);
        const auto min = static_cast<float>(span.minimum);

        // Each branch fills the nearest allowed start and stop and the number of decimals to
        // compare with. The shared test below then catches a value beyond its limit and one with
        // too many decimals alike, since both differ from the clamped value.
        Clamped start;
        Clamped stop;
        int decimals = 0;
        if (sweep_type == 1 && c.waveform == kSine) {
            if (s.frequency_type != 0 && s.frequency_type != 1)
                return result::kFrequencyType;
            if (s.frequency_unit != 0 && s.frequency_unit != 1)
                return result::kFrequencyUnit;
            const FormatCode code = FrequencyFormatCode(s.frequency_type, s.frequency_unit);
            start = ClampFrequency(code, sweep_start);
            stop = ClampFrequency(code, sweep_stop);
            decimals = FormatDecimals(code);
        } else if (sweep_type == 2 || sweep_type == 3) {
            const FormatCode code = LevelFormatCode(c.amplitude_unit);
            if (code == kNoFormat)
                return result::kAmplitudeUnit;
            const int role = sweep_type == 2 ? kRoleAmplitude : kRoleOffset;
            start = ClampLevel(code, sweep_start, role, max, min);
            stop = ClampLevel(code, sweep_stop, role, max, min);
            decimals = FormatDecimals(code);
        } else if (sweep_type == 1) {
            // The duty is tested against its limits at once, so here the later comparison has only
            // the decimals left to judge.
            start = ClampDuty(kTwoDecimals, sweep_start);
            if (!start.inside)
                return result::kSweepStart;
            stop = ClampDuty(kTwoDecimals, sweep_stop);
            if (!stop.inside)
                return result::kSweepStop;
            decimals = 2;
        } else {
            // Without a sweep there are no limits to apply, so each value is compared with its own
            // rounding to five decimals.
            start.value = ParseNumber(FormatFixed(sweep_start, 5));
            stop.value = ParseNumber(FormatFixed(sweep_stop, 5));
        }
        // More decimals than the unit shows, or a value outside its limits.
        if (!WithinDecimals(sweep_start, start.value, decimals))
            return result::kSweepStart;
        if (!WithinDecimals(sweep_stop, stop.value, decimals))
            return result::kSweepStop;
        const bool duty_sweep = sweep_type == 1 && c.waveform == kSquare;

        // The copy must precede the four assignments: it is what both refusals below return to.
        GenerationSettings before = s;
        c.sweep = sweep_type;
        c.sweep_time = sweep_times;
        // A duty sweep stores the values as clamped, the other sweeps the client's own numbers,
        // which were only shown to agree with the clamped ones.
        c.sweep_item1 = duty_sweep ? start.value : sweep_start;
        c.sweep_item2 = duty_sweep ? stop.value : sweep_stop;
        o.changed |= change::kChannels;

        // SweepPeriodCount reads the sweep fields just stored, so the clock can be worked out only
        // after they are in place. The data count is not solved again here: when the longer period
        // run needs a clock outside the window, the repeat count is refused. Nothing has been
        // built yet, so the copy is enough to undo the change.
        const float clock = SamplingClock(SweepPeriodCount(s), s.data_num, s.frequency_hz);
        if (!ClockInWindow(s, clock)) {
            s = before;
            return result::kSweepTimes;
        }
        if (BuildOrRestore(before, o) != result::kOk)
            return result::kBuildFailed;
        // Stored only after the build has succeeded; a refusal leaves the clock that came back
        // with the copy.
        s.sampling_clock = clock;
        return result::kOk;
    });
}

int32_t DocumentSession::ExportSettingFile(const std::string& file_path)
{
    return Transact([&](Outcome& o) {
               if (!records_.automation_open) {
                   o.code = result::kNotOpened;
                   return;
               }
               if (file_path.empty() || !UsablePath(file_path)) {
                   o.code = result::kFilePath;
                   return;
               }
               const std::string path = WithExtension(file_path, ".ini");
               // Works on a copy because writing the uploaded data puts new file names into the
               // channels. The document takes them over only when the data files and the settings
               // file were all written; after a failure it still holds its old paths, though data
               // files already written stay on disk.
               GenerationSettings written = records_.settings;
               bool named = false;
               // The data files come first, since the settings file has to contain the paths that
               // this step assigns.
               o.code = WriteUploadedData(path, written, nullptr, named);
               if (o.code == result::kOk)
                   o.code = WriteSettingsFile(path, written, records_.mode);
               // The document keeps the path as the client gave it, extension or not.
               if (o.code == result::kOk) {
                   if (named) {
                       // The copy shares the tables by pointer, so uploads still match their
                       // channels after the move and a later export writes them again.
                       records_.settings = std::move(written);
                       o.changed |= change::kChannels;
                   }
                   path_ = file_path;
                   o.changed |= change::kPath;
               }
           })
        .code;
}

int32_t DocumentSession::ImportSettingFile(const std::string& file_path)
{
    return Transact([&](Outcome& o) {
               if (!records_.automation_open) {
                   o.code = result::kNotOpened;
                   return;
               }
               if (const int32_t code = AdoptionStatus(); code != result::kOk) {
                   o.code = code;
                   return;
               }
               if (file_path.empty() || !UsablePath(file_path)) {
                   o.code = result::kFilePath;
                   return;
               }
               const std::string path = WithExtension(file_path, ".ini");
               GenerationSettings loaded;
               // Starts as the current mode, which is therefore what gets adopted if the reader
               // leaves it alone.
               int16_t file_mode = records_.mode;
               const int32_t read = ReadSettingsFile(path, loaded, file_mode);
               if (read != result::kOk) {
                   o.code = read;
                   return;
               }
               // The path is taken once the file has been read, before its set-up is adopted, and
               // AdoptWithMode does not put it back; OpenSettingsFile sets it only after
               // acceptance.
               path_ = path;
               o.changed |= change::kPath;
               AdoptWithMode(std::move(loaded), file_mode, AdoptAs::kImport, path, o);
           })
        .code;
}

int32_t DocumentSession::SaveDataFile(const std::string& file_path, int16_t param1, int16_t param2)
{
    return Transact([&](Outcome& o) {
               if (!records_.automation_open) {
                   o.code = result::kNotOpened;
                   return;
               }
               // No empty-path test: an empty path writes ".csv" in the working folder.
               if (!UsablePath(file_path)) {
                   o.code = result::kFilePath;
                   return;
               }
               const std::string path = WithExtension(file_path, ".csv");
               // The buffer is built anew so that the file shows the set-up as it is now. A set-up
               // that cannot be built writes no file.
               Rebuild(o);
               if (records_.last_build != 1) {
                   o.code = result::kBuildFailed;
                   return;
               }
               const GenerationSettings& s = records_.settings;
               // param1 chooses the form: 0 writes the single channel given in param2, 1 writes
               // all channels and ignores param2.
               if (param1 == 0) {
                   if (!ValidChannel(s, param2)) {
                       o.code = result::kChannelNumber;
                       return;
                   }
                   o.code = WriteChannelCsv(path, s, records_.output, param2);
                   return;
               }
               o.code = WriteAllChannelsCsv(path, s, records_.output);
               // Any other Param1 still writes every channel, and says it was not understood.
               if (param1 != 1 && o.code == result::kOk)
                   o.code = result::kFileType;
           })
        .code;
}

int32_t DocumentSession::SetMagnification(int16_t channel, int magnification)
{
    return Checked([&](Outcome& o) -> int32_t {
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        GenerationSettings& s = records_.settings;
        if (!ValidChannel(s, channel))
            return result::kChannelNumber;
        if (magnification < 1 || magnification > 10)
            return result::kBuildFailed;
        // Basic mode has no magnification.
        if (records_.mode == 0 && magnification != 1)
            return result::kBasicNotice;
        GenerationSettings before = s;
        // The record counts from zero: a magnification of 1 is stored as 0, and 10 as 9.
        s.channel_list[static_cast<size_t>(channel)].freqrate = magnification - 1;
        o.changed |= change::kChannels;
        return BuildOrRestore(before, o);
    });
}

int32_t DocumentSession::SetTriggerFields(int16_t clock_type, int16_t start_trigger, int16_t stop_trigger,
                                          int32_t repeat_times)
{
    return Checked([&](Outcome& o) -> int32_t {
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        // All four values are tested before the first is stored, so a refused call changes nothing
        // and needs no copy to restore.
        if (clock_type < 0 || clock_type > 1 || start_trigger < 0 || start_trigger > 2 || stop_trigger < 0 ||
            stop_trigger > 2 || repeat_times < 0)
            return result::kBuildFailed;
        GenerationSettings& s = records_.settings;
        s.clock_type = clock_type;
        s.start_trigger = start_trigger;
        s.stop_trigger = stop_trigger;
        s.repeat_times = repeat_times;
        // No build follows, as these fields are stored without going through BuildOrRestore. In
        // Basic mode the coercion then overrides what Basic does not allow, and its answer becomes
        // the result.
        o.changed |= change::kSetup;
        // Basic mode starts by software only.
        return records_.mode == 0 ? CoerceToBasic(s) : result::kOk;
    });
}

int32_t DocumentSession::SetModeChecked(int16_t mode)
{
    return Transact([&](Outcome& o) {
               int32_t status = 0;
               if (const int32_t code = SetterStatus(status); code != result::kOk) {
                   o.code = code;
                   return;
               }
               if (mode != 0 && mode != 1) {
                   o.code = result::kBadOpenMode;
                   return;
               }
               if (mode == records_.mode)
                   return;
               // Has to be asked first: the steps below reshape the set-up, and afterwards what
               // the switch discards could no longer be seen.
               const bool changes = mode == 0 && BasicSwitchDiscards(records_.settings);
               // Uses the mode being left, so it must come before the mode is assigned. Its result
               // is ignored and its notice cleared, so a set-up that cannot be stored does not
               // stop the switch.
               CommitSetupForMode(o);
               o.notice = {};
               records_.mode = mode;
               if (mode == 0)
                   session::EnterBasicShape(records_.settings);
               InitializeLocked(o);
               o.changed |= change::kMode | change::kAdopted;
               // kBasicNotice here means that the switch was made and parts of the set-up were
               // dropped, not that it was refused.
               o.code = changes ? result::kBasicNotice : result::kOk;
           })
        .code;
}

int32_t DocumentSession::SetArbitraryPoints(int16_t channel, const std::vector<float>& points)
{
    return Checked([&](Outcome& o) -> int32_t {
        int32_t status = 0;
        if (const int32_t code = SetterStatus(status); code != result::kOk)
            return code;
        GenerationSettings& s = records_.settings;
        if (!ValidChannel(s, channel))
            return result::kChannelNumber;
        ChannelSetting& c = s.channel_list[static_cast<size_t>(channel)];
        // A new table each time, never the channel's own, because UploadOf recognises an upload by
        // the identity of its table.
        auto table = std::make_shared<PeriodTable>();
        if (!ResamplePoints(points, *table))
            return result::kFilePath;
        // The points are held to the channel's output range, ends included; an unknown range sets
        // no limit. This happens before the channel is touched, so one point outside refuses the
        // whole upload without a trace.
        const RangeSpan span = LookupRange(c.range);
        for (float v : points)
            if (span.known && (v < span.minimum || v > span.maximum))
                return result::kFilePath;
        GenerationSettings before = s;
        c.arbitrary = table;
        c.set_path({});
        o.changed |= change::kChannels;
        // Only an arbitrary waveform plays the table, so another waveform takes the data without a
        // build and cannot be refused at this step.
        if (c.waveform == kArbitrary && BuildOrRestore(before, o) != result::kOk)
            return result::kBuildFailed;
        // Remembered only after acceptance. After a refusal the channel has its former table back,
        // and the former entry still matches it, so an earlier upload is not lost.
        uploaded_[static_cast<size_t>(channel)] = {table, std::make_shared<const std::vector<float>>(points)};
        return result::kOk;
    });
}

// Returns the points as uploaded, not the resampled table, and only while the channel still
// carries the table made from them. Any step that gives the channel another table ends the match
// without having to clear the entry. The pointer leads into uploaded_, so it must not outlive the
// caller's hold on the document.
const std::vector<float>* DocumentSession::UploadOf(int channel) const
{
    const GenerationSettings& s = records_.settings;
    if (channel < 0 || channel >= kMaxChannels || channel >= static_cast<int>(s.channel_list.size()))
        return nullptr;
    const Upload& u = uploaded_[static_cast<size_t>(channel)];
    const std::shared_ptr<const PeriodTable> table = u.table.lock();
    // The table is held weakly, so it may be gone. The null test is needed by itself: a channel
    // without data also has a null table, and two nulls would compare equal.
    if (!table || table != s.channel_list[static_cast<size_t>(channel)].arbitrary)
        return nullptr;
    return u.points.get();
}

std::vector<float> DocumentSession::UploadedPoints(int channel) const
{
    // The points are copied while the lock is held, since the pointer could dangle after a later
    // upload or reset.
    std::lock_guard lock(mutex_);
    const std::vector<float>* points = UploadOf(channel);
    return points ? *points : std::vector<float>();
}

// Writes each uploaded table that has to be kept to its own file beside the settings file and
// enters the path in `settings`. The first failure ends the work; files already written remain,
// and `named` may be true by then, so callers look at it only after kOk.
int32_t DocumentSession::WriteUploadedData(const std::string& settings_path, GenerationSettings& settings,
                                           FileReport* report, bool& named)
{
    named = false;
    // NAME.ini -> NAME-ch1.csv ... for channel 0 ..., numbered as the
    // instrument's SOURce<n>.
    std::string base = settings_path;
    // "a.ini" gives "a-ch1.csv". A name of just ".ini" is not longer than four characters and
    // stays whole, giving ".ini-ch1.csv"; the comparison is case-sensitive, so "A.INI" gives
    // "A.INI-ch1.csv".
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".ini") == 0)
        base.resize(base.size() - 4);
    // The list may hold more records than channels in use, because a lowered count keeps them;
    // those get no file.
    const int sections = std::min<int>(settings.channels, static_cast<int>(settings.channel_list.size()));
    for (int k = 0; k < sections; ++k) {
        ChannelSetting& c = settings.channel_list[static_cast<size_t>(k)];
        const std::vector<float>* points = UploadOf(k);
        // The settings file names the data of arbitrary channels only.
        if (!points || c.waveform != kArbitrary)
            continue;
        const std::string path = base + "-ch" + std::to_string(k + 1) + ".csv";
        // A name the user did not give is never a link or a special file
        // that would take the data somewhere else.
        struct stat st {};
        // lstat looks at the name itself, so a link is refused even when it leads to a regular
        // file. A name that does not exist yet passes, and an existing regular file is accepted.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (report)
                report->failure = path + ": not a regular file";
            return result::kFilePath;
        }
        if (!c.set_path(path))
            return result::kFilePath;
        const int32_t code = WritePointsCsv(path, *points, report);
        if (code != result::kOk)
            return result::kFilePath;
        named = true;
    }
    return result::kOk;
}

// Stops the output, replaces the set-up with the default one in mode 1, and opens the same board
// again. automation_open is left alone, so a client's session goes on.
int32_t DocumentSession::ResetToDefault()
{
    return Transact([&](Outcome& o) {
               if (records_.running)
                   StopLocked(o);
               // The result of the stop is kept because the steps below share the outcome and may
               // overwrite its code; it is put back at the end as the answer of the whole call.
               const int32_t stopped = o.code;
               const std::string board = device_name_;
               records_.settings = GenerationSettings();
               records_.mode = 1;
               records_.current_channel = 0;
               // The points must go along with the set-up, or the entries would keep them in
               // memory for channels that no longer exist.
               uploaded_.fill({});
               path_.clear();
               o.changed |= change::kAll;
               // The default set-up on this board, with the capabilities it reports.
               const std::vector<DeviceEntry> devices = device_.ListDevices();
               for (size_t i = 0; i < devices.size(); ++i)
                   if (devices[i].name == board) {
                       // The fresh set-up knows nothing of the board, so the device is opened
                       // again to fill that in before the build. A board no longer in the list is
                       // not replaced by another one.
                       OpenAtPosition(static_cast<int>(i), o);
                       break;
                   }
               Rebuild(o);
               o.code = stopped;
           })
        .code;
}

} // namespace orvane
