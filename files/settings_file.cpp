#include "files/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"
#include "files/text_io.h"
#include "model/result_codes.h"

namespace orvane {
namespace {

constexpr std::string_view kIdentification = "Generator Waveform";
constexpr std::string_view kVersion100 = "Ver:1.00";
constexpr int kBaseLines = 19;    // identification to data_num
constexpr int kChannelLines = 16; // the longest section, with data_filepath
constexpr int kMaxLines = kBaseLines + kMaxChannels * kChannelLines;

class Writer {
  public:
    // Room for a set-up of 16 channels at once: the text is not copied again
    // and again as it grows.
    Writer() { out_.reserve(kMaxLines * 40); }
    void Line(std::string_view text)
    {
        out_.append(text);
        out_.append("\r\n");
    }
    void Int(std::string_view key, int64_t value)
    {
        char buf[24];
        Value(key, std::string_view(buf, static_cast<size_t>(FormatInt(buf, value) - buf)));
    }
    void Float(std::string_view key, float value)
    {
        char buf[kMaxFixedChars];
        Value(key, std::string_view(buf, static_cast<size_t>(FormatFixed(buf, value, 6) - buf)));
    }
    // "%s": the text up to its first NUL.
    // A text is cut to what its line can hold: the reader keeps only the first
    // characters of a line, so a longer line would not read back as written.
    // Nor does a value ever hold a line break, which would end its line and
    // shift every line after it; such a text is cut there, and `broken` tells.
    void Text(std::string_view key, std::string_view text)
    {
        text = text.substr(0, text.find('\0'));
        if (const size_t end = text.find_first_of("\r\n"); end != std::string_view::npos) {
            broken_ = true;
            text = text.substr(0, end);
        }
        const size_t room = orvane::Line::kMaxLineChars - key.size() - 1;
        Value(key, text.substr(0, room));
    }
    const std::string& str() const { return out_; }
    bool broken() const { return broken_; }

  private:
    void Value(std::string_view key, std::string_view value)
    {
        out_.append(key);
        out_.push_back(',');
        Line(value);
    }
    std::string out_;
    bool broken_ = false;
};

// The lines of a file, taken one after another; lines past the end of the
// file read as empty. Their texts are kept one after another in one string.
class Lines {
  public:
    void Add(const Line& line)
    {
        lines_.push_back({text_.size(), line.text.size(), line.ended, line.cut});
        text_.append(line.text);
    }
    size_t Count() const { return lines_.size(); }
    Line Take() { return At(next_++); }
    Line At(size_t index) const
    {
        if (index >= lines_.size())
            return Line{};
        const Stored& s = lines_[index];
        return Line{std::string_view(text_).substr(s.begin, s.size), s.ended, s.cut};
    }
    void Skip() { ++next_; }
    void SeekTo(size_t index) { next_ = index; }
    void Reserve(size_t lines, size_t bytes)
    {
        lines_.reserve(lines);
        text_.reserve(bytes);
    }

  private:
    struct Stored {
        size_t begin;
        size_t size;
        bool ended;
        bool cut;
    };
    std::string text_;
    std::vector<Stored> lines_;
    size_t next_ = 0;
};

std::string_view Value(const Line& line)
{
    return FieldOr(line, 1);
}
int32_t IntValue(const Line& line)
{
    return ParseInt(Value(line));
}
int16_t ShortValue(const Line& line)
{
    return static_cast<int16_t>(IntValue(line));
}
float FloatValue(const Line& line)
{
    return static_cast<float>(ParseDouble(Value(line)));
}
// Texts hold no line end; the field never does.
std::string TextValue(const Line& line)
{
    return std::string(Value(line));
}

bool IsVersion100(const Line& line)
{
    const std::string_view head = line.text.substr(0, line.text.find(','));
    return head.size() >= kVersion100.size() && head.substr(head.size() - kVersion100.size()) == kVersion100;
}

// False when the record's data_filepath did not fit its line.
bool ReadChannel(Lines& in, ChannelSetting& c, bool version100)
{
    bool path_fits = true;
    in.Skip(); // section head, never checked
    c.channel = ShortValue(in.Take());
    c.range = static_cast<int16_t>(TruncToInt32(ParseDouble(Value(in.Take()))));
    c.waveform = ShortValue(in.Take());
    c.amplitude_type = ShortValue(in.Take());
    c.amplitude = FloatValue(in.Take());
    c.amplitude_unit = ShortValue(in.Take());
    c.offset = FloatValue(in.Take());
    c.duty = FloatValue(in.Take());
    c.phase = FloatValue(in.Take());
    c.freqrate = IntValue(in.Take());
    c.sweep = ShortValue(in.Take());
    c.sweep_time = ShortValue(in.Take());
    c.sweep_item1 = FloatValue(in.Take());
    c.sweep_item2 = FloatValue(in.Take());
    if (c.waveform == kArbitrary) {
        // A path cut at the end of its line would name some other file:
        // better none at all.
        const Line line = in.Take();
        path_fits = !line.cut;
        c.set_path(path_fits ? Value(line) : std::string_view());
    }
    // Files of version 1.00 kept the constant level in the amplitude field.
    if (version100 && c.waveform == kConstant)
        c.offset = c.amplitude;
    return path_fits;
}

// The file's bytes; `broken` tells whether a text had to be cut at a line break.
std::string Compose(const GenerationSettings& s, int16_t mode, bool& broken)
{
    Writer w;
    w.Line(kIdentification);
    w.Int("Version", kSettingsFileVersion);
    w.Line("[Base]");
    w.Int("mode", mode);
    w.Text("devname", s.devname);
    w.Text("devname_name", s.devname_name);
    w.Int("channels", s.channels);
    w.Int("frequency_type", s.frequency_type);
    w.Float("frequency", s.frequency);
    w.Int("frequency_unit", s.frequency_unit);
    w.Int("oscillation_type", s.oscillation_type);
    w.Int("oscillation_wave_num", s.oscillation_wave_num);
    if (s.oscillation_type == kAutoBurst)
        w.Int("oscillation_stop_wave_num", s.oscillation_stop_wave_num);
    else
        w.Float("oscillation_stop_time", s.oscillation_stop_time);
    w.Int("repeat_times", s.repeat_times);
    w.Int("clock_type", s.clock_type);
    w.Int("start_trigger", s.start_trigger);
    w.Int("stop_trigger", s.stop_trigger);
    w.Int("flag_data_num", s.flag_data_num ? 1 : 0);
    w.Int("data_num", s.data_num);
    // A set-up never has fewer records than channels; should one, the file
    // holds the records there are rather than reading past the list.
    const int sections = std::min<int>(s.channels, static_cast<int>(s.channel_list.size()));
    for (int k = 0; k < sections; ++k) {
        const ChannelSetting& c = s.channel_list[static_cast<size_t>(k)];
        w.Line("[CH " + std::to_string(k) + "]");
        w.Int("channel", c.channel);
        w.Int("range", c.range);
        w.Int("waveform", c.waveform);
        w.Int("amplitude_type", c.amplitude_type);
        w.Float("amplitude", c.amplitude);
        w.Int("amplitude_unit", c.amplitude_unit);
        w.Float("offset", c.offset);
        w.Float("duty", c.duty);
        w.Float("phase", c.phase);
        w.Int("freqrate", c.freqrate);
        w.Int("sweep", c.sweep);
        w.Int("sweep_time", c.sweep_time);
        w.Float("sweep_item1", c.sweep_item1);
        w.Float("sweep_item2", c.sweep_item2);
        if (c.waveform == kArbitrary)
            w.Text("data_filepath", c.path());
    }
    broken = w.broken();
    return w.str();
}

} // namespace

std::string SettingsText(const GenerationSettings& s, int16_t mode)
{
    bool broken = false;
    return Compose(s, mode, broken);
}

int WriteSettingsFile(const std::string& path, const GenerationSettings& s, int16_t mode, FileReport* report,
                      Special special)
{
    // The format has no way to escape a line break, and a cut text would read
    // back as another set-up (a data path naming some other file): such a
    // set-up is not written at all, and the old file stays readable as it was.
    bool broken = false;
    const std::string text = Compose(s, mode, broken);
    if (broken) {
        if (report)
            report->failure = "a device name or data file path holds a line break";
        return result::kFilePath;
    }
    AtomicFile file;
    if (file.Open(path, special)) {
        file.Write(text);
        if (file.Commit())
            return result::kOk;
    }
    if (report)
        report->failure = file.failure();
    return result::kFilePath;
}

namespace {

// False when a value a set-up computes with is not a number: no limit of
// an editor stands for it, so such a file is no set-up of this program.
bool AllFinite(const GenerationSettings& s)
{
    bool finite = std::isfinite(s.frequency) && std::isfinite(s.oscillation_stop_time);
    for (const ChannelSetting& c : s.channel_list)
        finite = finite && std::isfinite(c.amplitude) && std::isfinite(c.offset) && std::isfinite(c.duty) &&
                 std::isfinite(c.phase) && std::isfinite(c.sweep_item1) && std::isfinite(c.sweep_item2);
    return finite;
}

int ReadSettingsInto(LineReader& reader, GenerationSettings& s, int16_t& mode, FileReport* report);

int ReadSettings(LineReader& reader, GenerationSettings& s, int16_t& mode, FileReport* report)
{
    // Read into a copy: a refused file leaves the caller's set-up and mode.
    GenerationSettings read = s;
    int16_t read_mode = mode;
    const int code = ReadSettingsInto(reader, read, read_mode, report);
    if (code != result::kOk)
        return code;
    if (!AllFinite(read)) {
        if (report)
            report->failure = "a value that is not a finite number";
        return result::kFileType;
    }
    s = std::move(read);
    mode = read_mode;
    return result::kOk;
}

int ReadSettingsInto(LineReader& reader, GenerationSettings& s, int16_t& mode, FileReport* report)
{
    auto refuse = [&](int code) {
        if (report)
            report->failure = reader.failed() ? reader.failure() : "not a settings file";
        return code;
    };
    Line first;
    if (!reader.Next(first) || first.text.find(kIdentification) == std::string_view::npos)
        return refuse(result::kFileType);

    // Only the lines a set-up of 16 channels can use are kept: memory stays
    // bounded whatever follows.
    Lines in;
    in.Reserve(kMaxLines, 64 * kMaxLines);
    in.Add(first);
    Line line;
    while (static_cast<int>(in.Count()) < kMaxLines && reader.Next(line))
        in.Add(line);
    reader.Close();
    if (reader.failed())
        return refuse(result::kFileType);

    // The synthesis and every editor index the channel list by `channels`:
    // a count the model cannot hold is not a set-up of this program.
    const int16_t channels = ShortValue(in.At(6));
    if (channels < 1 || channels > kMaxChannels)
        return refuse(result::kFileType);

    in.SeekTo(1);
    const Line version_line = in.Take();
    const int32_t version = IntValue(version_line);
    const bool version100 = IsVersion100(version_line);
    in.Skip(); // [Base]
    mode = ShortValue(in.Take());
    s.devname = TextValue(in.Take());
    s.devname_name = TextValue(in.Take());
    s.channels = ShortValue(in.Take());
    s.frequency_type = ShortValue(in.Take());
    s.frequency = FloatValue(in.Take());
    s.frequency_unit = ShortValue(in.Take());
    s.oscillation_type = ShortValue(in.Take());
    s.oscillation_wave_num = ShortValue(in.Take());
    const Line line13 = in.Take();
    if (s.oscillation_type == kAutoBurst)
        s.oscillation_stop_wave_num = ShortValue(line13);
    else
        s.oscillation_stop_time = FloatValue(line13);
    s.repeat_times = IntValue(in.Take());
    s.clock_type = ShortValue(in.Take());
    s.start_trigger = ShortValue(in.Take());
    s.stop_trigger = ShortValue(in.Take());
    if (version >= kSettingsFileVersion) {
        s.flag_data_num = IntValue(in.Take()) != 0 ? 1 : 0;
        s.data_num = IntValue(in.Take());
    } else {
        s.flag_data_num = 0;
    }

    ResizeChannelList(s, s.channels);
    for (size_t k = 0; k < s.channel_list.size(); ++k)
        if (!ReadChannel(in, s.channel_list[k], version100) && report)
            report->long_paths.push_back(static_cast<int>(k));
    return result::kOk;
}

} // namespace

int ReadSettingsFile(const std::string& path, GenerationSettings& s, int16_t& mode, FileReport* report,
                     LineReader::Special special)
{
    LineReader reader;
    if (!reader.Open(path, special)) {
        if (report)
            report->failure = reader.failure();
        return result::kFilePath;
    }
    return ReadSettings(reader, s, mode, report);
}

int ReadSettingsText(std::string_view text, GenerationSettings& s, int16_t& mode, FileReport* report)
{
    LineReader reader;
    reader.OpenText(text);
    return ReadSettings(reader, s, mode, report);
}

} // namespace orvane
