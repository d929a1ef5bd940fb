#include "tests/scpi/fake_backend.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model/texts.h"

namespace orvane::scpi::test {

namespace {

// A value as its formatted text parsed back, as the panels keep values.
float Round(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::strtof(buf, nullptr);
}

// Inside lo..hi allowing for the next decimal's rounding (0.09995 Hz is 0.1).
bool Within(double v, double lo, double hi, int decimals)
{
    const double slack = std::pow(10.0, -(decimals + 3));
    return v >= lo - slack && v <= hi + slack;
}

double Hz(float frequency, int16_t type, int16_t unit)
{
    const double v = frequency * (unit == 1 ? (type == 0 ? 1000.0 : 0.001) : 1.0);
    return type == 0 ? v : 1.0 / v;
}

} // namespace

FakeBackend::FakeBackend(std::string name, std::vector<std::string> boards)
    : name_(std::move(name)), boards_(std::move(boards))
{
    Defaults();
}

void FakeBackend::Defaults()
{
    running_ = false;
    mode_ = 1;
    channels_ = 1;
    frequency_ = 1.0f;
    frequency_type_ = frequency_unit_ = 0;
    burst_type_ = 0;
    burst_waves_ = 2;
    burst_stop_waves_ = 2;
    burst_stop_time_ = 1.0f;
    triggers_ = Triggers{};
    channel_list_.assign(16, Channel{});
    for (Channel& c : channel_list_)
        c.levels.amplitude = 10.0f;
}

bool FakeBackend::Coerce()
{
    Channel& c = channel_list_[0];
    const bool changed = channels_ != 1 || burst_type_ != 0 || triggers_.start_trigger != 0 ||
                         c.magnification != 1 || c.levels.duty != 50.0f || c.levels.phase != 0.0f ||
                         c.sweep.type != 0 || c.sweep.times != 1;
    channels_ = 1;
    burst_type_ = 0;
    triggers_.start_trigger = 0;
    c.magnification = 1;
    c.levels.duty = 50.0f;
    c.levels.phase = 0.0f;
    c.sweep.type = 0;
    c.sweep.times = 1;
    return changed;
}

int32_t FakeBackend::Start(std::string&)
{
    std::lock_guard lock(mutex_);
    running_ = true;
    return 0;
}

int32_t FakeBackend::Stop()
{
    std::lock_guard lock(mutex_);
    running_ = false;
    return 0;
}

int32_t FakeBackend::Status(int32_t& status)
{
    std::lock_guard lock(mutex_);
    status = running_ ? (triggers_.start_trigger != 0 ? 3 : 1) : 0;
    return 0;
}

int32_t FakeBackend::SetDeviceSetting(int16_t channels, float frequency, int16_t type, int16_t unit)
{
    std::lock_guard lock(mutex_);
    if (running_ && (channels != channels_ || burst_type_ >= 2))
        return 10006;
    if (!running_ && (channels < 1 || channels > 16))
        return 20002;
    if (type != 0 && type != 1)
        return 20004;
    if (unit != 0 && unit != 1)
        return 20005;
    const bool one_decimal = (type == 0) == (unit == 0);
    const int d = one_decimal ? 1 : 4;
    const double lo = one_decimal ? 0.1 : 0.0001, hi = one_decimal ? 10000.0 : 10.0;
    if (!Within(frequency, lo, hi, d))
        return 20003;
    frequency_ = Round(std::fmin(std::fmax(frequency, lo), hi), d);
    frequency_type_ = type;
    frequency_unit_ = unit;
    if (!running_)
        channels_ = channels;
    return mode_ == 0 && Coerce() ? 27000 : 0;
}

int32_t FakeBackend::GetDeviceSetting(int16_t& channels, float& frequency, int16_t& type, int16_t& unit)
{
    std::lock_guard lock(mutex_);
    channels = channels_;
    frequency = frequency_;
    type = frequency_type_;
    unit = frequency_unit_;
    return 0;
}

int32_t FakeBackend::SetBurst(int16_t type, int16_t waves, float stop)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    if (mode_ == 0)
        return 27000;
    if (type < 0 || type > 3)
        return 20006;
    const bool triggered = type >= 2;
    const double stop_waves =
        triggered ? stop * Hz(frequency_, frequency_type_, frequency_unit_) : std::trunc(stop);
    if (type != 0 && (waves < 1 || waves > 100))
        return 20007;
    if (type == 1 && !Within(stop, 0, 100, 0))
        return 20008;
    if (triggered && !Within(stop, 0.0001, 10, 4))
        return 20008;
    if (waves >= 16)
        return 20007;
    if (stop_waves >= 16)
        return 20008;
    if (waves + stop_waves > 16)
        return 20009;
    burst_type_ = type;
    burst_waves_ = waves;
    triggers_.start_trigger = type == 2 ? 1 : type == 3 ? 2 : 0;
    if (triggered)
        burst_stop_time_ = stop;
    else
        burst_stop_waves_ = static_cast<int16_t>(stop_waves);
    return 0;
}

int32_t FakeBackend::GetBurst(int16_t& type, int16_t& waves, float& stop)
{
    std::lock_guard lock(mutex_);
    type = burst_type_;
    waves = burst_waves_;
    stop = burst_type_ >= 2 ? burst_stop_time_ : burst_stop_waves_;
    return 0;
}

int32_t FakeBackend::SetLevels(int16_t channel, const ChannelLevels& lv)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    if (!ChannelOk(channel))
        return 22000;
    if (lv.amplitude_unit != 0 && lv.amplitude_unit != 1)
        return 22004;
    if (lv.amplitude_type != 0 && lv.amplitude_type != 1)
        return 22003;
    const bool lsb = lv.amplitude_unit == 1;
    const int d = lsb ? 0 : 3;
    if (lv.amplitude < 0 || lv.amplitude > (lsb ? 65535 : 20))
        return 22001;
    if (lv.offset < (lsb ? 0 : -10) || lv.offset > (lsb ? 65535 : 10))
        return 22002;
    if (lv.duty < 0 || lv.duty > 100)
        return 22005;
    if (lv.phase < -360 || lv.phase > 360)
        return 22006;
    ChannelLevels& kept = channel_list_[channel].levels;
    kept = lv;
    kept.amplitude = Round(lv.amplitude, d);
    kept.offset = Round(lv.offset, d);
    kept.duty = Round(lv.duty, 2);
    kept.phase = Round(lv.phase, 2);
    return mode_ == 0 && Coerce() ? 27000 : 0;
}

int32_t FakeBackend::GetLevels(int16_t channel, ChannelLevels& levels)
{
    std::lock_guard lock(mutex_);
    if (!ChannelOk(channel))
        return 22000;
    levels = channel_list_[channel].levels;
    return 0;
}

int32_t FakeBackend::SetWaveform(int16_t channel, int16_t waveform)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    if (waveform < 0 || waveform > 6)
        return 22007;
    if (!ChannelOk(channel))
        return 22000;
    Channel& c = channel_list_[channel];
    if (c.waveform != waveform)
        c.sweep.type = 0;
    c.waveform = waveform;
    return 0;
}

int32_t FakeBackend::GetWaveform(int16_t channel, int16_t& waveform)
{
    std::lock_guard lock(mutex_);
    if (!ChannelOk(channel))
        return 22000;
    waveform = channel_list_[channel].waveform;
    return 0;
}

int32_t FakeBackend::SetSweep(int16_t channel, const ChannelSweep& sweep)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    if (mode_ == 0)
        return 27000;
    if (!ChannelOk(channel))
        return 22000;
    const int16_t w = channel_list_[channel].waveform;
    const int16_t most = w == 0 ? 3 : w == 4 ? 1 : 0;
    if (sweep.type < 0 || sweep.type > most)
        return 22008;
    if (sweep.times < 1 || sweep.times > 10)
        return 22009;
    if (w == 4 && sweep.type == 1) {
        if (sweep.start < 0 || sweep.start > 100)
            return 22010;
        if (sweep.stop < 0 || sweep.stop > 100)
            return 22011;
    }
    channel_list_[channel].sweep = sweep;
    return 0;
}

int32_t FakeBackend::GetSweep(int16_t channel, ChannelSweep& sweep)
{
    std::lock_guard lock(mutex_);
    if (!ChannelOk(channel))
        return 22000;
    sweep = channel_list_[channel].sweep;
    return 0;
}

int32_t FakeBackend::SetMagnification(int16_t channel, int magnification)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    if (!ChannelOk(channel))
        return 22000;
    channel_list_[channel].magnification = magnification;
    return 0;
}

int32_t FakeBackend::GetMagnification(int16_t channel, int& magnification)
{
    std::lock_guard lock(mutex_);
    if (!ChannelOk(channel))
        return 22000;
    magnification = channel_list_[channel].magnification;
    return 0;
}

int32_t FakeBackend::SetTriggers(const Triggers& triggers)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    triggers_ = triggers;
    return 0;
}

int32_t FakeBackend::GetTriggers(Triggers& triggers)
{
    std::lock_guard lock(mutex_);
    triggers = triggers_;
    return 0;
}

int32_t FakeBackend::SetMode(int16_t mode)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    mode_ = mode == 0 ? 0 : 1;
    return mode_ == 0 && Coerce() ? 27000 : 0;
}

int16_t FakeBackend::Mode()
{
    std::lock_guard lock(mutex_);
    return mode_;
}

int32_t FakeBackend::SetArbitraryPoints(int16_t channel, const std::vector<float>& points)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    if (!ChannelOk(channel))
        return 22000;
    if (points.size() < 2 || points.size() > 262144)
        return 10002;
    for (float v : points)
        if (!std::isfinite(v) || v < -10.0f || v > 10.0f)
            return 10002;
    channel_list_[channel].points = points;
    return 0;
}

int32_t FakeBackend::GetArbitraryPath(int16_t channel, std::string& path)
{
    std::lock_guard lock(mutex_);
    if (!ChannelOk(channel))
        return 22000;
    if (channel_list_[channel].points.empty())
        return 20012;
    path = "uploaded";
    return 0;
}

int32_t FakeBackend::Reset()
{
    std::lock_guard lock(mutex_);
    Defaults();
    return 0;
}

int32_t FakeBackend::LoadSettings(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return 10006;
    std::ifstream in(path);
    if (!in)
        return 10002;
    std::string first;
    float frequency = 0.0f;
    if (!std::getline(in, first) || first != "Generator Waveform" || !(in >> frequency))
        return 10003;
    frequency_ = frequency;
    frequency_type_ = frequency_unit_ = 0;
    return 0;
}

int32_t FakeBackend::SaveSettings(const std::string& path)
{
    std::lock_guard lock(mutex_);
    std::ofstream out(path, std::ios::trunc);
    out << "Generator Waveform\n" << frequency_ << "\n";
    return out ? 0 : 10002;
}

int32_t FakeBackend::SaveData(const std::string& path, bool all_channels, int16_t channel)
{
    std::lock_guard lock(mutex_);
    if (!all_channels && !ChannelOk(channel))
        return 22000;
    std::ofstream out(path, std::ios::trunc);
    out << "data\n";
    return out ? 0 : 10005;
}

std::string FakeBackend::ResultText(int32_t code)
{
    return orvane::ResultText(code);
}

std::vector<float> FakeBackend::Points(int16_t channel)
{
    std::lock_guard lock(mutex_);
    return channel_list_.at(static_cast<size_t>(channel)).points;
}

} // namespace orvane::scpi::test
