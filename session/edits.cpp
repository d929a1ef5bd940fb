// The panels' edits: typed or chosen values, clamped and formatted as the
// panels clamp them, stored, and the output rebuilt. The rules differ by the
// document's mode where the Basic and the Advanced panel differ.
#include <cmath>
#include <memory>

#include "device/output_run.h"
#include "edit/advanced_rules.h"
#include "edit/basic_rules.h"
#include "edit/values.h"
#include "files/data_csv.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "session/document_session.h"
#include "session/session_run.h"
#include "session/session_steps.h"
#include "synthesis/synthesis.h"

namespace orvane {

using session::PanelSpan;
using session::SpanForPanel;
using session::ValidChannel;

namespace {

Notice StatusMessage(const std::string& text)
{
    return {Notice::Kind::kStatusMessage, text, {}};
}

// The text is looked up here, when the notice is made, so the outcome carries finished words and
// whoever shows it needs no text id.
Notice ErrorBox(int text_id)
{
    return {Notice::Kind::kErrorBox, LoadText(text_id), {}};
}

Notice WarningBox(int text_id)
{
    return {Notice::Kind::kWarningBox, LoadText(text_id), {}};
}

// The two burst types that stop after a time. An automatic burst stops after a count of waves
// instead, which is why TypeBurstStop stores the two in different fields.
bool IsTrigger(int type)
{
    return type == kTriggerBurstRising || type == kTriggerBurstFalling;
}

} // namespace

// The range check is against the list, not against s.channels. ChooseChannelCount can leave more
// records than the count: with four records and a count of 2, index 3 still gives a record. The
// pointer leads into the list itself, so it must not be kept across a call that adds or removes
// channels. Callers turn null into a refusal.
ChannelSetting* DocumentSession::Channel(int channel)
{
    GenerationSettings& s = records_.settings;
    if (channel < 0 || channel >= static_cast<int>(s.channel_list.size()))
        return nullptr;
    return &s.channel_list[static_cast<size_t>(channel)];
}

// ---------------------------------------------------------------------------
// Device settings

Outcome DocumentSession::ChooseDevice(int index)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        // OpenAtPosition sets its change flags before it tries to open, so a refused choice still
        // reports device, set-up and channels as changed.
        if (!OpenAtPosition(index, o)) {
            o.accepted = false;
            return;
        }
        if (records_.mode == 0) {
            SettleShownSetup(o);
            Rebuild(o);
            return;
        }
        // The channel count the new device offers; the records beyond it go.
        const int highest = ChannelCountEntries(device_.MaxChannels()) - 1;
        // Both numbers are positions counted from 0, and the lower one wins. With four entries and
        // 8 channels set, highest is 3 and previous 7, so the count becomes 4; with 2 channels
        // set, previous is 1 and the count stays 2. The max turns a count of 0 into position 0,
        // hence one channel.
        const int previous = std::max(s.channels - 1, 0);
        s.channels = static_cast<int16_t>((highest < previous ? highest : previous) + 1);
        if (static_cast<int>(s.channel_list.size()) > s.channels)
            ResizeChannelList(s, s.channels);
        // The period count is that of the last build, because the output has not been rebuilt for
        // the new device yet. When the fallback asks for no rebuild the choice is refused, but the
        // flags set just below it still report the channel count already changed above.
        const DeviceFallback fb = ApplyDeviceFallback(s, records_.output.period_count);
        o.changed |= change::kSetup | change::kChannels;
        if (!fb.rebuild) {
            o.accepted = false;
            return;
        }
        // Settling comes before the rebuild, so that the output is built from the values the panel
        // will show.
        SettleShownSetup(o);
        Rebuild(o);
    });
}

// The typed value is clamped in the given type and unit, turned into Hz and then sent down one of
// three routes: running, stopped in Basic, stopped in Advanced. Type and unit serve only the
// format and the conversion here; ChangeFrequencyType and ChangeFrequencyUnit are what store them.
Outcome DocumentSession::TypeFrequency(float typed, int16_t type, int16_t unit)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        // The driver's status first: when it cannot be read nothing changes,
        // and the typed text stays.
        const int32_t status = StatusWord();
        if (status < 0)
            return;
        const FormatCode code = FrequencyFormatCode(type, unit);
        const Clamped shown = ClampFrequency(code, typed);
        const float f = FrequencyHzOf(shown.value, type, unit);
        // Puts the stored frequency back into the field, in the format of the typed one. The
        // stopped routes call it before this method stores anything, so a refusal has nothing to
        // undo.
        auto reject = [&] {
            o.accepted = false;
            o.shown = FormatValue(code, s.frequency);
        };
        // Compared in Hz after clamping, so different texts that come to the same frequency count
        // as no change. The field still gets the tidied text, but the device is not touched and
        // nothing is rebuilt.
        if (f == s.frequency_hz) {
            o.shown = shown.text;
            return;
        }
        if ((status & 1) != 0) {
            // Running: only the clock may change, and it goes to the device at
            // once. The Advanced panel also holds the burst to the memory.
            RunningRefusal why = RunningRefusal::kNone;
            switch (ApplyRunningFrequency(*run_, shown.value, type, unit, records_.mode == 1, &why)) {
            // Returns without reaching the stores at the end of the method, which serve the
            // stopped routes only.
            case RunningFrequency::kApplied:
                o.shown = shown.text;
                o.notice = StatusMessage({});
                o.changed |= change::kSetup;
                Rebuild(o);
                return;
            case RunningFrequency::kRefused:
                // No box over a running output, but not a silent snap-back either.
                reject();
                o.notice = StatusMessage(LoadText(RunningRefusalText(why)));
                return;
            // Leaves the switch alone, not the method: the same clamped value now goes through the
            // rules for a stopped output.
            case RunningFrequency::kNotRunning:
                break; // stopped in between
            }
        }
        const int32_t period = records_.output.period_count;
        if (records_.mode == 0) {
            const BasicFrequency r = CheckBasicFrequency(s, f, period);
            switch (r.verdict) {
            case BasicFrequency::kOverCapacity:
                reject();
                o.notice = ErrorBox(text::kSetOutputFailed);
                return;
            // Refused without a notice, unlike the case above; only the field goes back to the
            // stored value.
            case BasicFrequency::kClockOutside:
                reject();
                return;
            case BasicFrequency::kAccepted:
                break;
            }
            // The check gives the data number and the clock as a pair for this frequency, so they
            // are stored together.
            s.data_num = r.data_num;
            s.sampling_clock = r.clock;
        } else {
            // Always accepted while stopped; an infeasible timing is refused
            // at start.
            const StoppedFrequency r = FrequencyWhileStopped(s, f, period);
            s.sampling_clock = r.clock;
            s.data_num = r.data_num;
        }
        o.shown = shown.text;
        // The same frequency in two forms: frequency_hz is what the next typed value is compared
        // with, and frequency is what the field shows in its type and unit. Storing only one would
        // make that comparison or a later refusal work from an old value.
        s.frequency_hz = f;
        s.frequency = shown.value;
        o.changed |= change::kSetup;
        Rebuild(o);
    });
}

// Converts the stored value, not a typed one. Neither frequency_hz nor the built output is
// touched, since the edit is about how the frequency is expressed.
Outcome DocumentSession::ChangeFrequencyType(int from_type, int to_type, int unit)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        const Clamped r = ConvertFrequencyType(s.frequency, to_type, unit);
        o.shown = r.text;
        s.frequency = r.value;
        s.frequency_type = static_cast<int16_t>(to_type);
        o.changed |= change::kSetup;
        if (records_.mode == 1) {
            // Takes the old unit and type, then the new ones; the unit is passed twice because
            // only the type changes. The old type has to come from the caller, as s.frequency_type
            // already holds the new one. A result other than 1 marks the edit as not accepted,
            // with the converted frequency already stored.
            o.accepted = ConvertFrequencySweeps(s, unit, from_type, unit, to_type) == 1;
            o.changed |= change::kChannels;
        }
    });
}

Outcome DocumentSession::ChangeFrequencyUnit(int from_unit, int to_unit)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        const Clamped r = ConvertFrequencyUnit(s.frequency, s.frequency_type, from_unit, to_unit);
        o.shown = r.text;
        s.frequency = r.value;
        s.frequency_unit = static_cast<int16_t>(to_unit);
        o.changed |= change::kSetup;
        if (records_.mode == 1) {
            // The mirror of the call in ChangeFrequencyType: here the type is passed twice and the
            // units differ.
            o.accepted =
                ConvertFrequencySweeps(s, from_unit, s.frequency_type, to_unit, s.frequency_type) == 1;
            o.changed |= change::kChannels;
        }
    });
}

Outcome DocumentSession::ChooseChannelCount(int channels)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        if (channels < 1 || channels > kMaxChannels) {
            o.accepted = false;
            return;
        }
        s.channels = static_cast<int16_t>(channels);
        // Lowering keeps the records beyond: raising again shows them.
        const int have = static_cast<int>(s.channel_list.size());
        // Only the shortfall is added, going on from the channel number of the last record. With
        // two records ending in channel 1 and a wanted count of 4, two are added after 1. With no
        // record at all, -1 stands in for the last number. If four records were kept from before,
        // raising 2 to 3 adds none.
        if (have < s.channels)
            AddChannels(s.channels - have, have > 0 ? s.channel_list.back().channel : -1, s);
        o.changed |= change::kSetup | change::kChannels;
        Rebuild(o);
    });
}

Outcome DocumentSession::ChooseBurstType(int16_t type)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        // The check relies on the order of the constants: kNoBurst must stay the lowest and
        // kTriggerBurstFalling the highest.
        if (type < kNoBurst || type > kTriggerBurstFalling) {
            o.accepted = false;
            return;
        }
        // Stored before SettleBurst and ApplyBurstType run, since both are handed s and should
        // find the new type in it.
        s.oscillation_type = type;
        // A trigger burst's stop time is cut to the memory as soon as it shows.
        if (IsTrigger(type) && session::SettleBurst(s))
            Rebuild(o);
        // The verdict does not hold back the rebuild: the output is built again whether or not the
        // type was accepted.
        o.accepted = ApplyBurstType(s, type);
        o.changed |= change::kSetup;
        Rebuild(o);
    });
}

Outcome DocumentSession::TypeBurstWaves(float typed)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        if (s.oscillation_type == kNoBurst) {
            o.accepted = false;
            return;
        }
        // CutBurstWaves works out both the wave count and, where needed, a matching stop count. A
        // value that does not fit is cut and stored all the same; accepted only tells the caller
        // that it was cut. The text returned is for the wave field alone.
        const BurstCut r = CutBurstWaves(s, typed);
        o.accepted = r.fits;
        if (r.stop_changed)
            s.oscillation_stop_wave_num = r.stop_wave_num;
        s.oscillation_wave_num = r.wave_num;
        o.shown = FormatValue(kWholeNumber, r.wave_num);
        o.changed |= change::kSetup;
        Rebuild(o);
    });
}

Outcome DocumentSession::TypeBurstStop(float typed)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        if (s.oscillation_type == kNoBurst) {
            o.accepted = false;
            return;
        }
        const BurstCut r = CutBurstStop(s, typed);
        o.accepted = r.fits;
        if (r.wave_changed)
            s.oscillation_wave_num = r.wave_num;
        // One field on the panel, two meanings: an automatic burst stops after a whole number of
        // waves, a trigger burst after a time with four decimals. The other field keeps its value,
        // so r must be read by the same type that chose the format.
        if (s.oscillation_type == kAutoBurst) {
            s.oscillation_stop_wave_num = r.stop_wave_num;
            o.shown = FormatValue(kWholeNumber, r.stop_wave_num);
        } else {
            s.oscillation_stop_time = r.stop_time;
            o.shown = FormatValue(kFourDecimals, r.stop_time);
        }
        o.changed |= change::kSetup;
        Rebuild(o);
    });
}

Outcome DocumentSession::SetDataNumByHand(bool by_hand)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        // Set ahead of the outcome, so that a refused switch reports the set-up as changed too.
        o.changed |= change::kSetup;
        if (by_hand) {
            // Going over to a number set by hand keeps the present one, so there is nothing to
            // rebuild.
            s.flag_data_num = 1;
            return;
        }
        const int32_t n = AutomaticDataNumIfFits(s);
        // Zero means that no automatic number fits. The flag has not been touched at this point,
        // so the number stays one set by hand.
        if (n == 0) {
            o.accepted = false;
            o.notice = WarningBox(text::kSetOutputFailed);
            return;
        }
        // Cleared first because TakeDataNum passes s on to CutDataNum. If the build then fails,
        // the outcome says so but the flag stays cleared.
        s.flag_data_num = 0;
        TakeDataNum(static_cast<float>(n), o);
    });
}

Outcome DocumentSession::TypeDataNum(float typed)
{
    return Transact([&](Outcome& o) { TakeDataNum(typed, o); });
}

// Opens no transaction of its own: SetDataNumByHand and TypeDataNum call it from inside theirs.
// The number is cut, stored with its clock and built.
void DocumentSession::TakeDataNum(float typed, Outcome& o)
{
    GenerationSettings& s = records_.settings;
    const DataNumCut r = CutDataNum(s, typed, records_.output.period_count);
    s.data_num = r.data_num;
    // The clock is kept whole by dropping the fraction, not by rounding: 1999.7 becomes 1999.
    s.sampling_clock = std::trunc(r.clock);
    o.shown = std::to_string(r.data_num);
    o.changed |= change::kSetup;
    Rebuild(o);
    // Read after Rebuild, which sets last_build. A failed build is reported as kBuildFailed, but
    // the new number and clock stay in the set-up.
    o.accepted = records_.last_build == 1;
    o.code = o.accepted ? result::kOk : result::kBuildFailed;
}

// Stored as given, with no clamping and no rebuild: the built samples stay as they are.
Outcome DocumentSession::SetTriggers(int16_t clock_type, int16_t start_trigger, int16_t stop_trigger,
                                     int32_t repeat_times)
{
    return Transact([&](Outcome& o) {
        GenerationSettings& s = records_.settings;
        s.clock_type = clock_type;
        s.start_trigger = start_trigger;
        s.stop_trigger = stop_trigger;
        s.repeat_times = repeat_times;
        o.changed |= change::kSetup;
    });
}

// ---------------------------------------------------------------------------
// Channel settings

Outcome DocumentSession::TypeLevel(int channel, int role, float typed, int shown_unit)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        if (!c) {
            o.accepted = false;
            return;
        }
        // The limits come from the channel's own range, the number format from the unit the panel
        // shows. Note that ClampLevel takes the maximum before the minimum.
        const PanelSpan span = SpanForPanel(c->range);
        const int code = LevelFormatCode(shown_unit);
        const Clamped r = ClampLevel(code, typed, role, span.maximum, span.minimum);
        o.shown = r.text;
        (role == kRoleAmplitude ? c->amplitude : c->offset) = r.value;
        o.changed |= change::kChannels;
        Rebuild(o);
    });
}

Outcome DocumentSession::TypeDuty(int channel, float typed)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        if (!c) {
            o.accepted = false;
            return;
        }
        // Text and value come from one clamping, so the field and the record agree; a duty out of
        // range is pulled in rather than refused.
        const Clamped r = ClampDuty(kTwoDecimals, typed);
        o.shown = r.text;
        c->duty = r.value;
        o.changed |= change::kChannels;
        Rebuild(o);
    });
}

Outcome DocumentSession::TypePhase(int channel, float typed)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        if (!c) {
            o.accepted = false;
            return;
        }
        // Handled as the duty is: clamped to two decimals, stored and built, with no refusal for a
        // value out of range.
        const Clamped r = ClampPhase(kTwoDecimals, typed);
        o.shown = r.text;
        c->phase = r.value;
        o.changed |= change::kChannels;
        Rebuild(o);
    });
}

Outcome DocumentSession::ChangeAmplitudeType(int channel, int from_type, int to_type, int shown_unit,
                                             float amplitude)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        if (!c) {
            o.accepted = false;
            return;
        }
        // Converts the amplitude the caller passes, not the stored one. If nothing changes the
        // outcome stays accepted, with no text and no flags. A switch stores amplitude and type
        // together, because the number means something else under the other type.
        const TypeSwitch t = ConvertAmplitudeType(amplitude, from_type, to_type, shown_unit);
        if (!t.changed)
            return;
        o.shown = t.amplitude.text;
        c->amplitude = t.amplitude.value;
        c->amplitude_type = static_cast<int16_t>(to_type);
        o.changed |= change::kChannels;
    });
}

Outcome DocumentSession::ChangeAmplitudeUnit(int channel, int from_unit, int to_unit, float amplitude,
                                             float offset)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        if (!c) {
            o.accepted = false;
            return;
        }
        GenerationSettings& s = records_.settings;
        const PanelSpan span = SpanForPanel(c->range);
        // Amplitude and offset share one unit, so they are converted and stored as a pair.
        // Converting only one would leave the other read in the wrong unit.
        const UnitSwitch u = ConvertLevelUnit(amplitude, offset, from_unit, to_unit, c->range, span.maximum,
                                              span.minimum, s.resolution);
        if (!u.changed)
            return;
        c->amplitude = u.amplitude.value;
        c->offset = u.offset.value;
        // Sweeps 2 and 3 of a sine hold their range in the level's unit, so the range has to
        // follow the switch. A frequency sweep, 1, is left alone.
        if (c->waveform == kSine && (c->sweep == 2 || c->sweep == 3))
            ConvertLevelSweep(s, channel, from_unit, to_unit, span.maximum, span.minimum);
        c->amplitude_unit = static_cast<int16_t>(to_unit);
        o.changed |= change::kChannels;
    });
}

Outcome DocumentSession::ChooseMagnification(int channel, int freqrate)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        // Ten choices, 0 to 9, both ends included. The test for null comes first so that a bad
        // channel is refused before c is used.
        if (!c || freqrate < 0 || freqrate > 9) {
            o.accepted = false;
            return;
        }
        c->freqrate = freqrate;
        o.changed |= change::kChannels;
        Rebuild(o);
    });
}

void DocumentSession::TakeSweepUnit(ChannelSetting& c)
{
    // A frequency sweep's range is in the unit the set-up's frequency has.
    const GenerationSettings& s = records_.settings;
    if (c.waveform == kSine && c.sweep == 1)
        SetSweepUnit(c, FrequencyUnitTextId(s.frequency_type, s.frequency_unit));
}

Outcome DocumentSession::ChooseSweep(int channel, int sweep, float start_typed, float end_typed)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        if (!c || sweep < 0) {
            o.accepted = false;
            return;
        }
        // The order matters: TakeSweepUnit reads c.sweep, and ClampSweepRange is handed the
        // channel with the new sweep and unit in place. Clamping first would apply the previous
        // sweep's rules.
        c->sweep = static_cast<int16_t>(sweep);
        TakeSweepUnit(*c);
        // Switching the sweep off leaves the stored range as it was and ignores both typed values.
        if (sweep != 0) {
            const PanelSpan span = SpanForPanel(c->range);
            const GenerationSettings& s = records_.settings;
            c->sweep_item1 = ClampSweepRange(s, *c, start_typed, span.maximum, span.minimum).value;
            c->sweep_item2 = ClampSweepRange(s, *c, end_typed, span.maximum, span.minimum).value;
        }
        o.changed |= change::kChannels;
        Rebuild(o);
    });
}

Outcome DocumentSession::TypeSweepTime(int channel, float typed)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        if (!c) {
            o.accepted = false;
            return;
        }
        GenerationSettings& s = records_.settings;
        const Clamped r = ClampCount(kWholeNumber, typed, false);
        const auto wanted = static_cast<int16_t>(r.value);
        // Asked before anything is stored, because the length of a sweep also moves the sampling
        // clock. On acceptance the length and its clock are stored together, which is why both the
        // channel and the set-up are flagged.
        const SweepTimeCheck check = CheckSweepTime(s, channel, wanted);
        if (!check.accepted) {
            // The clock would leave its window: the previous length stays.
            o.accepted = false;
            o.shown = FormatValue(kWholeNumber, c->sweep_time);
            return;
        }
        o.shown = r.text;
        c->sweep_time = wanted;
        s.sampling_clock = check.clock;
        o.changed |= change::kChannels | change::kSetup;
        Rebuild(o);
    });
}

Outcome DocumentSession::TypeSweepRange(int channel, bool start, float typed)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        // Without a sweep there is no kind of range to clamp by, so the value is refused rather
        // than stored.
        if (!c || c->sweep == 0) {
            o.accepted = false;
            return;
        }
        // Refreshed before clamping, so that a frequency range is clamped in the unit the set-up
        // has now, not the one it had when the sweep was chosen.
        TakeSweepUnit(*c);
        const PanelSpan span = SpanForPanel(c->range);
        const Clamped r = ClampSweepRange(records_.settings, *c, typed, span.maximum, span.minimum);
        o.shown = r.text;
        (start ? c->sweep_item1 : c->sweep_item2) = r.value;
        o.changed |= change::kChannels;
        Rebuild(o);
    });
}

Outcome DocumentSession::ChooseWaveform(int channel, int waveform, bool data_taken)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        // The value tells the caller which waveform stands afterwards. It is set before the checks
        // so that a bad channel or waveform gives -1.
        o.value = -1;
        if (!c || waveform < kSine || waveform > kArbitrary) {
            o.accepted = false;
            return;
        }
        if (records_.mode == 0) {
            // Basic mode hands over the whole set-up without the channel index, so the channel is
            // only checked for existence. A negative waveform in the answer means the choice was
            // not taken.
            const BasicWaveform r = SelectBasicWaveform(records_.settings, waveform, data_taken);
            o.value = r.waveform;
            o.accepted = r.waveform >= 0;
            if (r.rebuild) {
                o.changed |= change::kChannels | change::kWaveform;
                Rebuild(o);
            }
            return;
        }
        const int previous = c->waveform;
        // An arbitrary waveform counts only once its data has been taken. Choosing it on a sine
        // channel without data leaves now at sine, so the edit is refused and the value names
        // sine, letting the panel go back.
        const bool taken = waveform != kArbitrary || data_taken;
        const int now = taken ? waveform : previous;
        o.accepted = taken;
        if (now != previous) {
            c->waveform = static_cast<int16_t>(now);
            // A new waveform starts without a sweep; choosing the same one again keeps the sweep.
            c->sweep = 0;
            o.changed |= change::kChannels | change::kWaveform;
        }
        // Arbitrary is rebuilt even when it was already chosen, since LoadArbitraryFile may have
        // put new data in the channel and does not rebuild by itself.
        if (taken && (now != previous || now == kArbitrary))
            Rebuild(o);
        o.value = now;
    });
}

Outcome DocumentSession::LoadArbitraryFile(int channel, const std::string& path)
{
    return Transact([&](Outcome& o) {
        ChannelSetting* c = Channel(channel);
        // Refused until proven otherwise, so each early return below needs to set only its notice.
        o.accepted = false;
        if (!c)
            return;
        if (path.empty() || !UsablePath(path)) {
            o.notice = WarningBox(text::kFailedToOpen);
            return;
        }
        // Read into a table of its own: a failed load leaves the channel with
        // its previous data and file, as it keeps its waveform.
        auto table = std::make_shared<PeriodTable>();
        FileReport report;
        // The length is tested first, so a path that reaches kPathCapacity is never read; the
        // notice's detail is then the report's initial text.
        if (path.size() >= static_cast<size_t>(kPathCapacity) ||
            !LoadArbitraryData(path, *table, 0, &report)) {
            o.notice = WarningBox(text::kFailedToLoad);
            o.notice.detail = report.failure;
            return;
        }
        // Path and table change together, so the channel names the file its data came from.
        // Neither the waveform nor the output changes here: ChooseWaveform with data_taken does
        // that.
        c->set_path(path);
        c->arbitrary = std::move(table);
        o.accepted = true;
        o.changed |= change::kChannels;
    });
}

Outcome DocumentSession::SelectChannel(int channel)
{
    return Transact([&](Outcome& o) {
        // Checked against the list, as in Channel, so a record beyond the channel count can be
        // selected. No change flag is set and nothing is rebuilt.
        if (channel < 0 || channel >= static_cast<int>(records_.settings.channel_list.size())) {
            o.accepted = false;
            return;
        }
        records_.current_channel = channel;
    });
}

} // namespace orvane
