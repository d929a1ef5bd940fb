#include "files/data_csv.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"
#include "model/result_codes.h"

namespace orvane {
namespace {

constexpr std::string_view kDataCsvIdentification = "Generator Waveform";
constexpr std::string_view kLoggerIdentification = "KORVEL DATA LOGGER";
constexpr size_t kChunk = size_t{1} << 16;
constexpr size_t kMaxValueChars = 48; // "%.3f" of the largest float and its comma

void AppendInt(std::string& out, int64_t v)
{
    char buf[24];
    out.append(buf, static_cast<size_t>(FormatInt(buf, v) - buf));
}

// Writes the rows of either file: the value of `only` or, when it is -1,
// every channel. Rows never reach past the buffer, whatever the counts say.
int WriteCsv(const std::string& path, const Data& s, const GData& output, int only)
{
    if (s.channels < 1 || only >= s.channels)
        return result::kSaveFailed;
    AtomicFile file;
    if (!file.Open(path))
        return result::kFilePath;
    std::string head;
    WriteCsvHeader(head, s, output.wave_count);
    file.Write(head);

    const size_t channels = static_cast<size_t>(s.channels);
    const size_t values = only < 0 ? channels : 1;
    const size_t row_chars = values * kMaxValueChars + 2;
    std::vector<char> chunk(std::max(kChunk, 2 * row_chars));
    char* const begin = chunk.data();
    char* const flush_at = begin + chunk.size() - row_chars;
    char* p = begin;

    const float limit = static_cast<float>(s.data_num) * output.wave_count;
    const size_t rows_held = output.samples.size() / channels;
    const float* samples = output.samples.data();
    for (size_t i = 0; static_cast<float>(i) < limit && i < rows_held; ++i) {
        const float* row = samples + i * channels;
        if (only < 0) {
            for (size_t j = 0; j < channels; ++j) {
                p = FormatFloat3(p, row[j]);
                *p++ = ',';
            }
        } else {
            p = FormatFloat3(p, row[only]);
            *p++ = ',';
        }
        *p++ = '\r';
        *p++ = '\n';
        if (p >= flush_at) {
            file.Write(std::string_view(begin, static_cast<size_t>(p - begin)));
            p = begin;
        }
    }
    file.Write(std::string_view(begin, static_cast<size_t>(p - begin)));
    return file.Commit() ? result::kOk : result::kFilePath;
}

// The value of a field. The first field of a line that does not start with a
// comma begins the line, and no number runs on past a comma: the line itself
// can be parsed.
double FieldValue(const Line& row, int field)
{
    if (field == 0 && !row.text.empty() && row.text[0] != ',')
        return ParseDecimal(row.text);
    return ParseDecimal(FieldOr(row, field));
}

float ParseFloat(const Line& row, int field)
{
    return static_cast<float>(FieldValue(row, field));
}

float ToFloat(double value)
{
    return static_cast<float>(value);
}

// Stores `finish` of the value of field `field` of rows `first` .. n - 1
// into work; answers n, or the row count reached when the file ends first.
// Rows are parsed where they lie in the read buffer; a row whose first field
// is a plain decimal is taken without finding its fields first, every other
// row the general way.
template <class Finish>
int ReadColumn(LineReader& in, int n, int first, int field, const Finish& finish, float* work)
{
    int i = first;
    while (i < n) {
        const std::string_view block = in.WholeLines();
        if (block.empty()) {
            Line row;
            if (!in.Next(row))
                return i;
            work[i++] = finish(FieldValue(row, field));
            continue;
        }
        const bool may_hold_nul = in.may_hold_nul();
        const char* p = block.data();
        const char* const end = p + block.size();
        // The block ends with a line end: no scan below runs past it.
        while (p < end && i < n) {
            double value;
            const char* q = field == 0 ? ScanDecimal(p, value) : nullptr;
            if (q) {
                // The writer's rows end ",\r\n".
                if (q[0] == ',' && q[1] == '\r' && q[2] == '\n')
                    q += 2;
                else
                    while (*q != '\n')
                        ++q;
            } else {
                q = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                value = FieldValue(MakeLine(p, static_cast<size_t>(q - p), true, may_hold_nul), field);
            }
            work[i++] = finish(value);
            p = q + 1;
        }
        in.Skip(static_cast<size_t>(p - block.data()));
    }
    return n;
}

// The data CSV branch, after line 1.
bool ReadDataCsv(LineReader& in, int column, float* work, int& count)
{
    in.NextOrEmpty();
    int n = ParseInt(FieldOr(in.NextOrEmpty(), 2));
    // A negative count would resample nothing and still report success.
    if (n > kImportSamples || n < 0)
        return false;
    in.NextOrEmpty();
    Line row;
    if (!in.Next(row))
        return false;
    // The column counts when another field follows it on the first row; the
    // trailing comma of every written row leaves the line end as that field.
    const int chosen = column >= 0 && column < INT_MAX && HasField(row, column + 1) ? column : 0;
    work[0] = ParseFloat(row, chosen);
    count = ReadColumn(in, n, 1, chosen, ToFloat, work);
    return true;
}

// Each point takes the sample at or before its proportional position.
void Resample(const float* values, int count, PeriodTable& table)
{
    const int held = std::max(count, 1); // value 0 is always read
    const float step = static_cast<float>(count) / static_cast<float>(kTableLength);
    for (int k = 0; k < kTableLength; ++k) {
        const int index = static_cast<int>(static_cast<float>(k) * step);
        if (index > count || index >= held)
            break;
        table[static_cast<size_t>(k)] = values[index];
    }
}

struct CloseOnExit {
    LineReader& reader;
    ~CloseOnExit() { reader.Close(); }
};

} // namespace

void WriteCsvHeader(std::string& out, const Data& s, float wave_count)
{
    // The row count takes the wave count cut to an integer and then to 16 bits.
    const int16_t waves = static_cast<int16_t>(TruncToInt32(wave_count));
    const int32_t rows = static_cast<int32_t>(static_cast<int64_t>(s.data_num) * waves);
    out.append(kDataCsvIdentification);
    out.append("\r\nVersion,Channels,Number\r\n");
    AppendInt(out, kCsvVersion);
    out.push_back(',');
    AppendInt(out, s.channels);
    out.push_back(',');
    AppendInt(out, rows);
    out.append("\r\nData\r\n");
}

int WriteChannelCsv(const std::string& path, const Data& settings, const GData& output, int current_channel)
{
    if (current_channel < 0)
        return result::kSaveFailed;
    return WriteCsv(path, settings, output, current_channel);
}

int WriteAllChannelsCsv(const std::string& path, const Data& settings, const GData& output)
{
    return WriteCsv(path, settings, output, -1);
}

bool ReadLoggerCsv(LineReader& in, int column, float* work, int& count)
{
    CloseOnExit close{in};
    in.NextOrEmpty();
    const Line head = in.NextOrEmpty();
    const int channels = ParseInt(FieldOr(head, 1));
    const int bits = ParseInt(FieldOr(head, 3));
    int n = ParseInt(FieldOr(head, 11));
    if (channels < 1 || channels > kLoggerMaxChannels || (bits != 12 && bits != 16) || n > kImportSamples ||
        n < 0)
        return false;
    in.NextOrEmpty();
    int16_t upper[kLoggerMaxChannels];
    int16_t lower[kLoggerMaxChannels];
    for (int c = 0; c < channels; ++c) {
        const Line line = in.NextOrEmpty();
        upper[c] = static_cast<int16_t>(ParseInt(FieldOr(line, 8)));
        lower[c] = static_cast<int16_t>(ParseInt(FieldOr(line, 9)));
    }
    in.NextOrEmpty();
    Line row;
    if (!in.Next(row))
        return false;
    // A column with no channel line of its own has no U and L: such a row
    // falls back to column 0, as a row without the column does.
    const int chosen = column >= 0 && column < channels && HasField(row, column) ? column : 0;
    const double span = static_cast<double>(upper[chosen] - lower[chosen]);
    const double scale = bits == 16 ? 65536.0 : 4096.0;
    const float base = static_cast<float>(lower[chosen]);
    auto convert = [&](double raw) { return static_cast<float>(raw * span / scale) + base; };
    work[0] = convert(FieldValue(row, chosen));
    count = ReadColumn(in, n, 1, chosen, convert, work);
    return true;
}

bool ReadArbitraryData(const std::string& path, PeriodTable& table, int column)
{
    std::unique_ptr<float[]> work(new (std::nothrow) float[kImportSamples]);
    if (!work)
        return false;
    LineReader in;
    if (!in.Open(path))
        return false;
    Line first;
    if (!in.Next(first))
        first = Line{};
    int count = 0;
    if (first.text.find(kDataCsvIdentification) != std::string_view::npos) {
        const bool ok = ReadDataCsv(in, column, work.get(), count);
        in.Close();
        if (!ok)
            return false;
    } else if (first.text.find(kLoggerIdentification) != std::string_view::npos) {
        if (!ReadLoggerCsv(in, column, work.get(), count))
            return false;
    } else {
        in.Close();
        table.fill(0.0f);
        return false;
    }
    Resample(work.get(), count, table);
    return true;
}

bool LoadArbitraryData(const std::string& path, PeriodTable& table, int column)
{
    if (ReadArbitraryData(path, table, column))
        return true;
    table.fill(0.0f);
    return false;
}

bool ApplyLoadedChannels(const Data& loaded, Data& document, const std::string& settings_path)
{
    bool result = true;
    const size_t n = std::min(loaded.channel_list.size(), document.channel_list.size());
    for (size_t k = 0; k < n; ++k) {
        const ChannelSetting& from = loaded.channel_list[k];
        ChannelSetting& to = document.channel_list[k];
        to.channel = from.channel;
        to.waveform = from.waveform;
        to.amplitude_type = from.amplitude_type;
        to.amplitude = from.amplitude;
        to.amplitude_unit = from.amplitude_unit;
        to.offset = from.offset;
        to.duty = from.duty;
        to.phase = from.phase;
        to.freqrate = from.freqrate;
        to.sweep = from.sweep;
        to.sweep_time = from.sweep_time;
        to.sweep_item1 = from.sweep_item1;
        to.sweep_item2 = from.sweep_item2;
        to.sweep_unit = from.sweep_unit;
        if (from.waveform == kArbitrary) {
            to.data_filepath = from.data_filepath;
            const std::string path(to.path());
            const std::string source = settings_path.empty() ? path : ResolveDataPath(settings_path, path);
            result = LoadArbitraryData(source, to.table, static_cast<int>(k));
        }
    }
    return result;
}

std::string ResolveDataPath(const std::string& settings_path, const std::string& data_path)
{
    if (data_path.empty() || data_path.front() == '/')
        return data_path;
    const size_t slash = settings_path.rfind('/');
    if (slash == std::string::npos)
        return data_path;
    // A set-up and its data usually travel together: the file beside the
    // settings file wins over one of the same name in the working folder.
    std::string beside = settings_path.substr(0, slash + 1) + data_path;
    struct stat st;
    return ::stat(beside.c_str(), &st) == 0 ? beside : data_path;
}

} // namespace orvane
