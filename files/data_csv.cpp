#include "files/data_csv.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"
#include "model/result_codes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where a file goes: a path, or a descriptor when the path is empty.
struct Target {
    const std::string& path;
    int fd;
    Special special = Special::kRefuse;
};

// Writes the rows of either file: the value of `only` or, when it is -1,
// every channel. Rows never reach past the buffer, whatever the counts say.
int WriteCsv(const Target& to, const GenerationSettings& s, const OutputBuffer& output, int only,
             FileReport* report)
{
    if (s.channels < 1 || only < -1 || only >= s.channels)
        return result::kSaveFailed;
    AtomicFile file;
    auto failed = [&] {
        if (report)
            report->failure = file.failure();
        return result::kFilePath;
    };
    if (!(to.path.empty() && to.fd >= 0 ? file.OpenDescriptor(to.fd) : file.Open(to.path, to.special)))
        return failed();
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
    const size_t rows_held = output.Length() / channels;
    // Rows past the stored extent are the buffer's zeros.
    const size_t rows_stored = output.samples.size() / channels;
    const float* samples = output.samples.data();
    std::vector<float> past(channels);
    for (size_t i = 0; static_cast<float>(i) < limit && i < rows_held; ++i) {
        const float* row = samples + i * channels;
        if (i >= rows_stored) {
            for (size_t j = 0; j < channels; ++j)
                past[j] = output.Sample(i * channels + j);
            row = past.data();
        }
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
    return file.Commit() ? result::kOk : failed();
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

// The row table point k takes when `step` rows fall on each point.
int SampleRow(int k, float step)
{
    return static_cast<int>(static_cast<float>(k) * step);
}

// Where ReadColumn puts the rows it converts, in rising row order: every
// row into its own slot or, for a file longer than the table, only the rows
// Resample takes from it, each into the slot of its table point (a row that
// two points take is converted twice).
class RowPicks {
  public:
    RowPicks(int n, bool sparse)
        : step_(static_cast<float>(n) / static_cast<float>(kTableLength)), sparse_(sparse && n > kTableLength)
    {
    }
    bool sparse() const { return sparse_; }
    int row() const { return row_; }
    int slot() const { return slot_; }
    // Row 0 is slot 0 either way.
    void Start(int row)
    {
        row_ = row;
        slot_ = row;
        if (sparse_)
            row_ = SampleRow(slot_, step_);
    }
    void Next()
    {
        ++slot_;
        if (!sparse_)
            row_ = slot_;
        else
            row_ = slot_ < kTableLength ? SampleRow(slot_, step_) : INT_MAX;
    }

  private:
    float step_;
    bool sparse_;
    int row_ = 0;
    int slot_ = 0;
};

// The number of bits set, without a POPCNT instruction to rely on.
inline int Ones(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Bit b tells whether p[b] is a line end.
inline uint64_t LineEnds64(const char* p)
{
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        mask |=
            static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline))))
            << (16 * k);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int b = 0; b < 64; ++b)
        mask |= static_cast<uint64_t>(p[b] == '\n') << b;
    return mask;
#endif
}

// Stores `finish` of the value of field `field` of rows `first` .. n - 1
// into the slots of work `picks` gives them (the rows from `first` on);
// answers n, or the row count reached when the file ends first. Rows are
// parsed where they lie in the read buffer, their line ends found 64 bytes
// at a time; a row whose first field is a plain decimal is taken without
// finding its fields, every other row the general way.
template <class Finish>
int ReadColumn(LineReader& in, int n, int first, int field, RowPicks& taken, const Finish& finish,
               float* work)
{
    // Line starts of one stretch of the block, as offsets into it; a stretch
    // of kStretch bytes holds at most kStretch lines, and up to 8 more
    // entries are written past the last.
    constexpr size_t kStretch = 1024;
    uint32_t starts[kStretch + 16];
    // A copy the stores into work cannot alias, kept in registers.
    RowPicks picks = taken;
    picks.Start(first);
    int i = first;
    while (i < n) {
        const std::string_view block = in.WholeLines();
        if (block.empty()) {
            Line row;
            if (!in.Next(row)) {
                taken = picks;
                return i;
            }
            if (picks.row() == i) {
                const float value = finish(FieldValue(row, field));
                for (; picks.row() == i; picks.Next())
                    work[picks.slot()] = value;
            }
            ++i;
            continue;
        }
        const bool may_hold_nul = in.may_hold_nul();
        const char* const base = block.data();
        size_t line = 0; // start of row i
        for (size_t at = 0; at < block.size() && i < n;) {
            // Line ends of the stretch; the bytes past the block are not looked at.
            const size_t stop = std::min(block.size(), at + kStretch);
            size_t lines = 0;
            starts[0] = static_cast<uint32_t>(line);
            for (; at < stop; at += 64) {
                uint64_t ends = LineEnds64(base + at);
                if (stop - at < 64)
                    ends &= (uint64_t{1} << (stop - at)) - 1;
                // Eight at once keeps the loop free of a branch per line.
                const size_t count = static_cast<size_t>(Ones(ends));
                uint32_t* out = starts + lines + 1;
                for (int k = 0; k < 8; ++k) {
                    out[k] = static_cast<uint32_t>(at) + static_cast<uint32_t>(std::countr_zero(ends)) + 1;
                    ends &= ends - 1;
                }
                for (size_t k = 8; k < count; ++k) {
                    out[k] = static_cast<uint32_t>(at) + static_cast<uint32_t>(std::countr_zero(ends)) + 1;
                    ends &= ends - 1;
                }
                lines += count;
            }
            at = stop;
            // Rows i .. i + lines - 1 are whole: row i + j runs from starts[j]
            // to the line end before starts[j + 1].
            lines = std::min(lines, static_cast<size_t>(n - i));
            const int past = i + static_cast<int>(lines);
            for (; picks.row() < past; picks.Next()) {
                const size_t j = static_cast<size_t>(picks.row() - i);
                const char* const row = base + starts[j];
                double value;
                if (field != 0 || !ScanDecimal(row, value)) {
                    const size_t size = starts[j + 1] - 1 - starts[j];
                    value = FieldValue(MakeLine(row, size, true, may_hold_nul), field);
                }
                work[picks.slot()] = finish(value);
            }
            line = starts[lines];
            i = past;
        }
        in.Skip(line);
    }
    taken = picks;
    return n;
}

// The data CSV branch, after line 1; `declared` is the row count line 3
// gives. With `sparse`, a file longer than the table has only the rows
// converted that Resample takes when the file holds all declared rows: work
// then holds the first `points` table points (else `points` is -1).
bool ReadDataCsv(LineReader& in, int column, bool sparse, float* work, int& count, int& declared, int& points)
{
    in.NextOrEmpty();
    int n = ParseInt(FieldOr(in.NextOrEmpty(), 2));
    // A negative count would resample nothing and still report success.
    if (n > kImportSamples || n < 0)
        return false;
    declared = n;
    in.NextOrEmpty();
    Line row;
    if (!in.Next(row))
        return false;
    // The column counts when another field follows it on the first row; the
    // trailing comma of every written row leaves the line end as that field.
    const int chosen = column >= 0 && column < INT_MAX && HasField(row, column + 1) ? column : 0;
    work[0] = ParseFloat(row, chosen);
    RowPicks picks(n, sparse);
    count = ReadColumn(in, n, 1, chosen, picks, ToFloat, work);
    points = picks.sparse() ? picks.slot() : -1;
    return true;
}

// std::fill with the bulk copied by memcpy, which the C library vectorises.
void FillRun(float* begin, float* end, float value)
{
    const size_t n = static_cast<size_t>(end - begin);
    size_t done = std::min<size_t>(n, 16);
    for (size_t i = 0; i < done; ++i)
        begin[i] = value;
    while (done < n) {
        const size_t m = std::min(done, n - done);
        std::memcpy(begin + done, begin, m * sizeof(float));
        done += m;
    }
}

// Each point takes the sample at or before its proportional position.
void Resample(const float* values, int count, PeriodTable& table)
{
    const int held = std::max(count, 1); // value 0 is always read
    const float step = static_cast<float>(count) / static_cast<float>(kTableLength);
    if (count < kTableLength) {
        // A short column stretches: SampleRow grows with the point, so each
        // sample covers a run of points, which is filled whole. The run of
        // sample i ends at the first point whose row reaches i + 1.
        for (int i = 0, k = 0; i < held && k < kTableLength; ++i) {
            int end = kTableLength;
            if (step > 0.0f) {
                const double guess = std::ceil(static_cast<double>(i + 1) / static_cast<double>(step));
                end = static_cast<int>(
                    std::clamp(guess, static_cast<double>(k), static_cast<double>(kTableLength)));
                while (end > k && SampleRow(end - 1, step) >= i + 1)
                    --end;
                while (end < kTableLength && SampleRow(end, step) < i + 1)
                    ++end;
            }
            FillRun(table.data() + k, table.data() + end, values[i]);
            k = end;
        }
        return;
    }
    for (int k = 0; k < kTableLength; ++k) {
        const int index = SampleRow(k, step);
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

void WriteCsvHeader(std::string& out, const GenerationSettings& s, float wave_count)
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

int WriteChannelCsv(const std::string& path, const GenerationSettings& settings, const OutputBuffer& output,
                    int current_channel, FileReport* report, Special special)
{
    if (current_channel < 0)
        return result::kSaveFailed;
    return WriteCsv(Target{path, -1, special}, settings, output, current_channel, report);
}

int WriteAllChannelsCsv(const std::string& path, const GenerationSettings& settings,
                        const OutputBuffer& output, FileReport* report, Special special)
{
    return WriteCsv(Target{path, -1, special}, settings, output, -1, report);
}

int WriteCsvTo(int fd, const GenerationSettings& settings, const OutputBuffer& output, int current_channel,
               FileReport* report)
{
    static const std::string kNoPath;
    return WriteCsv(Target{kNoPath, fd}, settings, output, current_channel, report);
}

int WritePointsCsv(const std::string& path, const std::vector<float>& points, FileReport* report)
{
    if (points.empty())
        return result::kSaveFailed;
    AtomicFile file;
    if (!file.Open(path)) {
        if (report)
            report->failure = file.failure();
        return result::kFilePath;
    }
    std::string out;
    out.append(kDataCsvIdentification);
    out.append("\r\nVersion,Channels,Number\r\n");
    AppendInt(out, kCsvVersion);
    out.append(",1,");
    AppendInt(out, static_cast<int64_t>(points.size()));
    out.append("\r\nData\r\n");
    char buf[32];
    for (float v : points) {
        // The shortest text that reads back as the same float.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
        out.append(",\r\n");
        if (out.size() >= kChunk) {
            file.Write(out);
            out.clear();
        }
    }
    file.Write(out);
    if (!file.Commit()) {
        if (report)
            report->failure = file.failure();
        return result::kFilePath;
    }
    return result::kOk;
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
    RowPicks every(n, false);
    count = ReadColumn(in, n, 1, chosen, every, convert, work);
    return !in.failed();
}

namespace {

// What an import reads from: a file, opened again for a second pass, or text.
struct Source {
    const std::string* path = nullptr;
    std::string_view text;
    bool Open(LineReader& in) const
    {
        if (path)
            return in.Open(*path);
        in.OpenText(text);
        return true;
    }
};

// A sample that is not a number, or too large for a float, is no output data.
bool AllFinite(const float* values, int count)
{
    uint32_t bad = 0;
    for (int i = 0; i < count; ++i)
        bad |= (std::bit_cast<uint32_t>(values[i]) & 0x7F800000u) == 0x7F800000u;
    return bad == 0;
}

bool ReadArbitrary(const Source& source, PeriodTable& table, int column, FileReport* report)
{
    auto fail = [&](const LineReader& in, const char* reason) {
        if (report)
            report->failure = in.failed() ? in.failure() : reason;
        return false;
    };
    // One work buffer per thread, kept: 1 MiB, which a fresh allocation per
    // import would map and fault in each time.
    thread_local std::unique_ptr<float[]> work;
    if (!work)
        work.reset(new (std::nothrow) float[kImportSamples]);
    LineReader in;
    if (!work)
        return fail(in, "not enough memory");
    if (!source.Open(in))
        return fail(in, "");
    Line first;
    if (!in.Next(first))
        first = Line{};
    int count = 0;
    int points = -1;
    constexpr const char* kBadHeader = "a count outside the limits, or no data row";
    if (first.text.find(kDataCsvIdentification) != std::string_view::npos) {
        int declared = 0;
        bool ok = ReadDataCsv(in, column, true, work.get(), count, declared, points) && !in.failed();
        if (ok && points >= 0 && count < declared) {
            // Fewer rows than declared move the points Resample takes: read
            // again, every row this time.
            ok = source.Open(in) && in.Next(first) &&
                 first.text.find(kDataCsvIdentification) != std::string_view::npos &&
                 ReadDataCsv(in, column, false, work.get(), count, declared, points) && !in.failed();
        }
        if (!ok)
            return fail(in, kBadHeader);
        in.Close();
    } else if (first.text.find(kLoggerIdentification) != std::string_view::npos) {
        if (!ReadLoggerCsv(in, column, work.get(), count))
            return fail(in, kBadHeader);
    } else {
        if (in.failed())
            return fail(in, "");
        table.fill(0.0f);
        return fail(in, "neither a data CSV nor a data logger CSV");
    }
    // Only the values the table takes were converted.
    if (!AllFinite(work.get(), points >= 0 ? points : std::max(count, 1)))
        return fail(in, "a value that is not a finite number");
    if (points >= 0)
        std::copy_n(work.get(), points, table.begin());
    else
        Resample(work.get(), count, table);
    return true;
}

} // namespace

bool ReadArbitraryData(const std::string& path, PeriodTable& table, int column, FileReport* report)
{
    Source source;
    source.path = &path;
    return ReadArbitrary(source, table, column, report);
}

bool ReadArbitraryText(std::string_view text, PeriodTable& table, int column, FileReport* report)
{
    Source source;
    source.text = text;
    return ReadArbitrary(source, table, column, report);
}

bool ResamplePoints(const std::vector<float>& points, PeriodTable& table)
{
    if (points.size() < 2 || points.size() > static_cast<size_t>(kImportSamples))
        return false;
    if (!AllFinite(points.data(), static_cast<int>(points.size())))
        return false;
    Resample(points.data(), static_cast<int>(points.size()), table);
    return true;
}

bool LoadArbitraryData(const std::string& path, PeriodTable& table, int column, FileReport* report)
{
    if (ReadArbitraryData(path, table, column, report))
        return true;
    table.fill(0.0f);
    return false;
}

bool ApplyLoadedChannels(const GenerationSettings& loaded, GenerationSettings& document,
                         const std::string& settings_path, std::vector<DataLoadFailure>* failures)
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
            auto table = std::make_shared<PeriodTable>();
            FileReport report;
            result = LoadArbitraryData(source, *table, static_cast<int>(k), &report);
            to.arbitrary = std::move(table);
            if (!result && failures)
                failures->push_back({static_cast<int>(k), source, report.failure});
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
