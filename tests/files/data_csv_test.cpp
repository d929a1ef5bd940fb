#include "files/data_csv.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/settings_file.h"
#include "model/result_codes.h"
#include "tests/files/temp_dir.h"
#include "tests/files/within.h"

namespace orvane {
namespace {

// Imported data of one value throughout.
std::shared_ptr<const PeriodTable> Filled(float value)
{
    auto t = std::make_shared<PeriodTable>();
    t->fill(value);
    return t;
}

// Entry `i` of a channel's imported data (0 when it has none).
float Imported(const ChannelSetting& c, int i)
{
    return c.arbitrary ? (*c.arbitrary)[static_cast<size_t>(i)] : 0.0f;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    return s;
}

// Three channels of 4 frames: channel j of frame i holds i + j / 10.
struct ThreeChannels {
    GenerationSettings settings;
    OutputBuffer output;
    ThreeChannels()
    {
        settings.channels = 3;
        ResizeChannelList(settings, 3);
        settings.data_num = 4;
        output.samples.resize(12);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                output.samples[static_cast<size_t>(i * 3 + j)] =
                    static_cast<float>(i) + 0.1f * static_cast<float>(j);
    }
};

// A data CSV of one column holding 0, 1, 2, ... n - 1 (count line says `declared`).
std::string Ramp(int n, int declared)
{
    std::string s =
        "Generator Waveform\r\nVersion,Channels,Number\r\n144,1," + std::to_string(declared) + "\r\nData\r\n";
    for (int i = 0; i < n; ++i)
        s += std::to_string(i) + ".000,\r\n";
    return s;
}

// A data-logger export with `m` channels of U 10 and L -10 (channel 1: U 5, L 0)
// and the given data rows.
std::string Logger(int m, int bits, int n, const std::vector<std::string>& rows)
{
    std::vector<std::string> lines = {"KORVEL DATA LOGGER export", "2024/01/01",
                                      "CH," + std::to_string(m) + ",BITS," + std::to_string(bits) +
                                          ",5,6,7,8,9,10,N," + std::to_string(n),
                                      "header"};
    for (int c = 0; c < m; ++c)
        lines.push_back("ch" + std::to_string(c) + ",2,3,4,5,6,7,V," + (c == 1 ? "5,0" : "10,-10"));
    lines.push_back("Time,CH0,CH1");
    lines.insert(lines.end(), rows.begin(), rows.end());
    return Join(lines);
}

class DataCsv : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
    std::string Put(const std::string& name, const std::string& bytes)
    {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    // A table filled with a marker, to see what a read leaves.
    std::unique_ptr<PeriodTable> Marked()
    {
        auto t = std::make_unique<PeriodTable>();
        t->fill(-7.0f);
        return t;
    }
    TempDir dir_;
};

TEST_F(DataCsv, WritesBothFilesByteForByte)
{
    ThreeChannels t;
    ASSERT_EQ(WriteAllChannelsCsv(Path("all.csv"), t.settings, t.output), 0);
    EXPECT_EQ(ReadBytes(Path("all.csv")),
              Join({"Generator Waveform", "Version,Channels,Number", "144,3,4", "Data", "0.000,0.100,0.200,",
                    "1.000,1.100,1.200,", "2.000,2.100,2.200,", "3.000,3.100,3.200,"}));
    // One column of a three-channel set-up still states three channels.
    ASSERT_EQ(WriteChannelCsv(Path("one.csv"), t.settings, t.output, 2), 0);
    EXPECT_EQ(ReadBytes(Path("one.csv")), Join({"Generator Waveform", "Version,Channels,Number", "144,3,4",
                                                "Data", "0.200,", "1.200,", "2.200,", "3.200,"}));
}

TEST_F(DataCsv, RowCountFollowsTheWaveCount)
{
    const struct {
        int data_num;
        float wave_count;
        const char* count_line; // header: the wave count cut to an integer
        size_t rows;            // written while i < data_num * wave_count
    } cases[] = {{1000, 2.0f, "144,1,2000", 2000},
                 {1000, 2.5f, "144,1,2000", 2500},
                 {10, 0.5f, "144,1,0", 5},
                 // more than the buffer holds: rows stop at its end
                 {200000, 2.0f, "144,1,400000", 262144}};
    for (const auto& c : cases) {
        GenerationSettings s;
        s.data_num = c.data_num;
        OutputBuffer out;
        out.wave_count = c.wave_count;
        ASSERT_EQ(WriteChannelCsv(Path("w.csv"), s, out, 0), 0);
        const std::string bytes = ReadBytes(Path("w.csv"));
        EXPECT_NE(bytes.find("\r\n" + std::string(c.count_line) + "\r\n"), std::string::npos) << c.count_line;
        size_t lines = 0;
        for (char ch : bytes)
            lines += ch == '\n';
        EXPECT_EQ(lines, 4 + c.rows) << c.count_line;
    }
}

// The buffer stores its used extent; rows past it are its zeros, written as
// they were when the whole buffer was stored: also a row the extent ends
// inside of (a channel count the samples were not built for), and rows up
// to the capacity. A copy made without the samples has none.
TEST_F(DataCsv, RowsPastTheStoredSamplesAreTheBuffersZeros)
{
    const struct {
        int16_t channels;
        int data_num;
        float wave_count;
    } cases[] = {{3, 4, 1.0f}, {3, 4, 2.5f}, {2, 5, 2.0f}, {5, 3, 1.0f}, {1, 200000, 2.0f}, {16, 1, 1.0f}};
    for (const auto& c : cases) {
        ThreeChannels t;
        ResizeChannelList(t.settings, c.channels);
        t.settings.channels = c.channels;
        t.settings.data_num = c.data_num;
        t.output.wave_count = c.wave_count;
        OutputBuffer whole = t.output;
        whole.samples.resize(kBufferSamples, 0.0f);
        for (int only : {-1, 0, c.channels - 1}) {
            const std::string a = Path("a.csv"), b = Path("b.csv");
            if (only < 0) {
                ASSERT_EQ(WriteAllChannelsCsv(a, t.settings, t.output), 0);
                ASSERT_EQ(WriteAllChannelsCsv(b, t.settings, whole), 0);
            } else {
                ASSERT_EQ(WriteChannelCsv(a, t.settings, t.output, only), 0);
                ASSERT_EQ(WriteChannelCsv(b, t.settings, whole, only), 0);
            }
            EXPECT_EQ(ReadBytes(a), ReadBytes(b)) << c.channels << " channels, " << only;
        }
    }
    ThreeChannels t;
    t.output.samples.clear();
    t.output.samples_copied = false;
    ASSERT_EQ(WriteAllChannelsCsv(Path("none.csv"), t.settings, t.output), 0);
    EXPECT_EQ(ReadBytes(Path("none.csv")),
              Join({"Generator Waveform", "Version,Channels,Number", "144,3,4", "Data"}));
}

TEST_F(DataCsv, WriteFailures)
{
    ThreeChannels t;
    EXPECT_EQ(WriteAllChannelsCsv(Path("no/folder/x.csv"), t.settings, t.output), result::kFilePath);
    EXPECT_EQ(WriteAllChannelsCsv(dir_.path(), t.settings, t.output), result::kFilePath);
    EXPECT_EQ(WriteChannelCsv(Path("x.csv"), t.settings, t.output, 3), result::kSaveFailed);
    EXPECT_EQ(WriteChannelCsv(Path("x.csv"), t.settings, t.output, -1), result::kSaveFailed);
    t.settings.channels = 0;
    EXPECT_EQ(WriteAllChannelsCsv(Path("x.csv"), t.settings, t.output), result::kSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(Path("x.csv")));
}

TEST_F(DataCsv, ReadsTheChosenColumnOfItsOwnFile)
{
    ThreeChannels t;
    ASSERT_EQ(WriteAllChannelsCsv(Path("all.csv"), t.settings, t.output), 0);
    const struct {
        int column;
        float first, last;
    } cases[] = {{0, 0.0f, 3.0f}, {2, 0.2f, 3.2f}, {1, 0.1f, 3.1f}, {5, 0.0f, 3.0f}, {-1, 0.0f, 3.0f}};
    for (const auto& c : cases) {
        auto table = Marked();
        ASSERT_TRUE(ReadArbitraryData(Path("all.csv"), *table, c.column)) << c.column;
        // Four samples stretched over the table: 25000 points each.
        EXPECT_FLOAT_EQ((*table)[0], c.first) << c.column;
        EXPECT_FLOAT_EQ((*table)[24999], c.first) << c.column;
        EXPECT_FLOAT_EQ((*table)[99999], c.last) << c.column;
    }
    // A missing field of a later row counts as 0; a file ending early keeps what was read.
    auto table = Marked();
    ASSERT_TRUE(ReadArbitraryData(
        Put("short.csv", Join({"Generator Waveform", "x", "144,2,4", "Data", "1.5,2.5,", "3.5,"})), *table,
        1));
    EXPECT_FLOAT_EQ((*table)[0], 2.5f);
    EXPECT_FLOAT_EQ((*table)[99999], 0.0f);
}

// A large import is parsed in place across many refills of the read buffer,
// and of a file longer than the table only the rows the table takes are
// converted; every point must hold what a plain line-by-line read and
// resampling give. 100000 rows map one to one onto the table; a file with
// fewer rows than declared moves the points the table takes.
TEST_F(DataCsv, LargeImportsReadAsLineByLine)
{
    using namespace std::string_literals;
    const std::string forms[] = {"%,",   " %,",    ",,%,x,", "%e1,",      "-%",
                                 "abc,", ",",      "",       "%\r",       "%\0,9,"s,
                                 "+%,",  "0x1p3,", "%.5.5,", "%%%%%%%%,", std::string(600, '0') + "%,"};
    const struct {
        int rows, declared;
    } cases[] = {{100000, 100000}, {262144, 262144}, {150001, 262144}};
    for (const auto& c : cases) {
        std::string body;
        for (int i = 1; i < c.rows; ++i) {
            std::string row = forms[static_cast<size_t>(i) % std::size(forms)];
            const std::string value = std::to_string((i + c.rows) % 1000) + "." + std::to_string(i % 7);
            for (size_t at; (at = row.find('%')) != std::string::npos;)
                row.replace(at, 1, value);
            body += row + (i % 3 ? "\r\n" : "\n");
        }
        body.pop_back(); // the last line ends without a line end
        const std::string path =
            Put("large.csv",
                "Generator Waveform\nx\n144,1," + std::to_string(c.declared) + "\nData\n1.5,2.5,\n" + body);
        for (int column : {0, 1}) {
            auto table = Marked();
            ASSERT_TRUE(ReadArbitraryData(path, *table, column));

            LineReader in;
            ASSERT_TRUE(in.Open(path));
            for (int skip = 0; skip < 4; ++skip)
                in.NextOrEmpty();
            std::vector<float> values;
            for (Line line; values.size() < static_cast<size_t>(c.declared) && in.Next(line);)
                values.push_back(static_cast<float>(ParseDouble(FieldOr(line, column))));
            ASSERT_EQ(values.size(), static_cast<size_t>(c.rows));
            const float step = static_cast<float>(values.size()) / static_cast<float>(kTableLength);
            for (int k = 0; k < kTableLength; ++k) {
                const auto index = static_cast<size_t>(static_cast<float>(k) * step);
                const float want = values[index];
                ASSERT_EQ(std::memcmp(&want, &(*table)[static_cast<size_t>(k)], sizeof want), 0)
                    << c.rows << " rows, column " << column << ", point " << k << ": row " << index;
            }
        }
    }
}

TEST_F(DataCsv, ResamplesToTheTable)
{
    const struct {
        int n, declared;
        int point;   // a table point
        float value; // the sample it takes
    } cases[] = {{50000, 50000, 1, 0.0f},
                 {50000, 50000, 3, 1.0f},
                 {50000, 50000, 99999, 49999.0f},
                 {200000, 200000, 1, 2.0f},
                 {200000, 200000, 99999, 199998.0f},
                 {100000, 100000, 777, 777.0f},
                 {1, 1, 99999, 0.0f},
                 {3, 0, 99999, 0.0f},
                 {10, 262144, 99999, 9.0f}}; // ends early: success with the samples read
    for (const auto& c : cases) {
        const std::string path = Put("ramp.csv", Ramp(c.n, c.declared));
        auto table = Marked();
        ASSERT_TRUE(ReadArbitraryData(path, *table, 0)) << c.n;
        EXPECT_FLOAT_EQ((*table)[static_cast<size_t>(c.point)], c.value) << c.n << " @" << c.point;
    }
    // Every point of a stretched column, against the rule point by point.
    for (int n : {2, 3, 7, 999, 1000, 3001, 33333, 49999, 50000, 65536, 77777, 99999}) {
        auto table = Marked();
        ASSERT_TRUE(ReadArbitraryText(Ramp(n, n), *table, 0)) << n;
        const float step = static_cast<float>(n) / static_cast<float>(kTableLength);
        for (int k = 0; k < kTableLength; ++k) {
            const float want = static_cast<float>(static_cast<int>(static_cast<float>(k) * step));
            ASSERT_EQ((*table)[static_cast<size_t>(k)], want) << n << " rows, point " << k;
        }
    }
}

TEST_F(DataCsv, RefusedImports)
{
    const struct {
        const char* name;
        std::string bytes;
        bool zeroed; // a file of neither kind clears the table itself
    } cases[] = {
        {"count above the import buffer", Ramp(3, 300000), false},
        {"negative count", Ramp(3, -1), false},
        {"no data row", Join({"Generator Waveform", "x", "144,1,3", "Data"}), false},
        {"neither kind", "time,value\r\n0,1\r\n", true},
        {"empty file", "", true},
        {"logger with no channels", Logger(0, 16, 1, {"0"}), false},
        {"logger with 257 channels", Logger(257, 16, 1, {"0"}), false},
        {"logger with 14 bits", Logger(2, 14, 1, {"0"}), false},
        {"logger with too many samples", Logger(2, 16, 262145, {"0"}), false},
        {"logger with a negative count", Logger(2, 16, -1, {"0"}), false},
        {"logger without data row", Logger(2, 16, 1, {}), false},
        // Values that are not numbers, or too large for a float, are no data.
        {"a row of nan", Ramp(3, 4) + "nan,\r\n", false},
        {"a first row of inf", Join({"Generator Waveform", "x", "144,1,3", "Data", "inf,", "1,"}), false},
        {"a row beyond a double", Join({"Generator Waveform", "x", "144,1,2", "Data", "1,", "1e309,"}),
         false},
        {"a row beyond a float", Join({"Generator Waveform", "x", "144,1,2", "Data", "1,", "-1e39,"}), false},
        {"a logger row of nan", Logger(2, 16, 2, {"1,2", "nan,2"}), false},
        {"a row without an end in reach", Ramp(3, 4) + std::string(70000, '1'), false},
    };
    for (const auto& c : cases) {
        const std::string path = Put("bad.csv", c.bytes);
        auto table = Marked();
        EXPECT_FALSE(ReadArbitraryData(path, *table, 0)) << c.name;
        EXPECT_FLOAT_EQ((*table)[12345], c.zeroed ? 0.0f : -7.0f) << c.name;
        auto loaded = Marked();
        EXPECT_FALSE(LoadArbitraryData(path, *loaded, 0)) << c.name;
        EXPECT_FLOAT_EQ((*loaded)[12345], 0.0f) << c.name;
    }
    auto table = Marked();
    EXPECT_FALSE(LoadArbitraryData(Path("missing.csv"), *table, 0));
    EXPECT_FLOAT_EQ((*table)[0], 0.0f);
}

// Data files are named inside settings files: a FIFO or a device there is
// refused at once, not waited on or read forever.
TEST_F(DataCsv, RefusesSpecialFilesWithoutBlocking)
{
    ASSERT_EQ(::mkfifo(Path("fifo.csv").c_str(), 0600), 0);
    for (const std::string& path : {Path("fifo.csv"), std::string("/dev/zero")}) {
        FileReport report;
        auto table = Marked();
        EXPECT_FALSE(
            Within(std::chrono::seconds(20), [&] { return LoadArbitraryData(path, *table, 0, &report); }));
        EXPECT_EQ(report.failure, "not a regular file");
        EXPECT_FLOAT_EQ((*table)[0], 0.0f);
    }
}

// Text in memory imports as the file of its bytes.
TEST_F(DataCsv, ReadsTextAsItReadsTheFile)
{
    for (const std::string& bytes :
         {Ramp(50000, 50000), Ramp(200000, 200000), Ramp(1500, 3000),
          Logger(2, 16, 3, {"0,65535", "32768,0", "65535,1"}), std::string("neither")}) {
        for (int column : {0, 1}) {
            auto from_file = Marked();
            auto from_text = Marked();
            const bool ok = ReadArbitraryData(Put("same.csv", bytes), *from_file, column);
            EXPECT_EQ(ReadArbitraryText(bytes, *from_text, column), ok);
            EXPECT_EQ(std::memcmp(from_file->data(), from_text->data(), sizeof(PeriodTable)), 0);
        }
    }
}

TEST_F(DataCsv, ConvertsLoggerReadings)
{
    const struct {
        int column, bits;
        std::vector<std::string> rows;
        float first, last;
    } cases[] = {
        // channel 0 spans -10..10 over 16 bits
        {0, 16, {"32768,0", "0,0"}, 0.0f, -10.0f},
        {0, 16, {"65536,0"}, 10.0f, 10.0f},
        // channel 1 spans 0..5: its own U and L
        {1, 16, {"0,32768", "0,65536"}, 2.5f, 5.0f},
        {1, 12, {"0,2048"}, 2.5f, 2.5f},
        // a column beyond the row's fields: channel 0's column and span
        {4, 16, {"32768,0", "0,0"}, 0.0f, -10.0f},
        // a row wider than the logger's channel lines: the column has no U and
        // L of its own, so channel 0's column and span are used
        {3, 16, {"32768,1,2,65536", "0,1,2,65536"}, 0.0f, -10.0f},
    };
    for (const auto& c : cases) {
        const std::string path = Put("log.csv", Logger(2, c.bits, static_cast<int>(c.rows.size()), c.rows));
        auto table = Marked();
        ASSERT_TRUE(ReadArbitraryData(path, *table, c.column)) << c.column << " " << c.rows[0];
        EXPECT_FLOAT_EQ((*table)[0], c.first) << c.column << " " << c.rows[0];
        EXPECT_FLOAT_EQ((*table)[99999], c.last) << c.column << " " << c.rows[0];
    }
}

TEST_F(DataCsv, ApplyLoadedChannelsCopiesAllButTheRangeAndReloads)
{
    ThreeChannels t;
    ASSERT_EQ(WriteAllChannelsCsv(Path("wave.csv"), t.settings, t.output), 0);

    GenerationSettings loaded;
    ResizeChannelList(loaded, 3);
    for (ChannelSetting& c : loaded.channel_list) {
        c.range = 50;
        c.amplitude = 3.0f;
        c.phase = 45.0f;
        c.sweep_unit = 3;
    }
    loaded.channel_list[1].waveform = kArbitrary;
    loaded.channel_list[1].set_path("wave.csv"); // relative: found beside the settings file
    GenerationSettings document;
    ResizeChannelList(document, 3);
    document.channel_list[1].arbitrary = Filled(-7.0f);

    const std::string settings_path = Path("setup.ini");
    EXPECT_TRUE(ApplyLoadedChannels(loaded, document, settings_path));
    for (const ChannelSetting& c : document.channel_list) {
        EXPECT_EQ(c.range, 0);
        EXPECT_FLOAT_EQ(c.amplitude, 3.0f);
        EXPECT_FLOAT_EQ(c.phase, 45.0f);
        EXPECT_EQ(c.sweep_unit, 3);
    }
    EXPECT_EQ(document.channel_list[1].path(), "wave.csv");
    // Its position is the column: the second value of each row.
    EXPECT_FLOAT_EQ(Imported(document.channel_list[1], 0), 0.1f);
    EXPECT_FLOAT_EQ(Imported(document.channel_list[1], 99999), 3.1f);
    EXPECT_FALSE(document.channel_list[0].arbitrary); // not arbitrary: untouched

    // The last load decides the result; a failed one leaves a zero table.
    loaded.channel_list[2].waveform = kArbitrary;
    loaded.channel_list[2].set_path("missing.csv");
    document.channel_list[2].arbitrary = Filled(-7.0f);
    EXPECT_FALSE(ApplyLoadedChannels(loaded, document, settings_path));
    EXPECT_FLOAT_EQ(Imported(document.channel_list[2], 5), 0.0f);
    loaded.channel_list[1].set_path("missing.csv");
    loaded.channel_list[2].set_path(Path("wave.csv"));
    EXPECT_TRUE(ApplyLoadedChannels(loaded, document, settings_path));
    EXPECT_FLOAT_EQ(Imported(document.channel_list[2], 0), 0.2f);
}

TEST_F(DataCsv, RelativeDataPathsPreferTheSettingsFolder)
{
    Put("data.csv", "x");
    EXPECT_EQ(ResolveDataPath(Path("setup.ini"), "data.csv"), Path("data.csv"));
    EXPECT_EQ(ResolveDataPath(Path("setup.ini"), "other.csv"), "other.csv");
    EXPECT_EQ(ResolveDataPath(Path("setup.ini"), "/abs/data.csv"), "/abs/data.csv");
    EXPECT_EQ(ResolveDataPath("setup.ini", "data.csv"), "data.csv");
}

// A failure while the new content is written (here the file size limit,
// as a full disk would) leaves the old file whole and no temporary behind.
// Standard output, or any open descriptor, takes the file as it comes.
TEST_F(DataCsv, WritesToADescriptor)
{
    ThreeChannels t;
    for (int channel : {-1, 1}) {
        const std::string path = Path(channel < 0 ? "all.csv" : "one.csv");
        ASSERT_EQ(channel < 0 ? WriteAllChannelsCsv(path, t.settings, t.output)
                              : WriteChannelCsv(path, t.settings, t.output, channel),
                  0);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(WriteCsvTo(::fileno(f), t.settings, t.output, channel), 0);
        std::string got(static_cast<size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
        std::fclose(f);
        EXPECT_EQ(got, ReadBytes(path));
    }
    EXPECT_EQ(WriteCsvTo(-1, t.settings, t.output, 0), result::kFilePath);
}

TEST_F(DataCsv, FailedWritesKeepTheOldFile)
{
    const std::string csv = Put("keep.csv", "old data\r\n");
    const std::string ini = Put("keep.ini", "old settings\r\n");
    ::chmod(csv.c_str(), 0640);
    GenerationSettings s;
    s.data_num = 100000;
    OutputBuffer out;

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FileReport csv_report, ini_report;
    const int csv_result = WriteChannelCsv(csv, s, out, 0, &csv_report);
    const int ini_result = WriteSettingsFile(ini, s, 0, &ini_report);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    // The code stays; the system's reason comes with it.
    EXPECT_EQ(csv_result, result::kFilePath);
    EXPECT_EQ(ini_result, result::kFilePath);
    EXPECT_EQ(csv_report.failure, std::strerror(EFBIG));
    EXPECT_EQ(ini_report.failure, std::strerror(EFBIG));
    EXPECT_EQ(ReadBytes(csv), "old data\r\n");
    EXPECT_EQ(ReadBytes(ini), "old settings\r\n");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);

    // A successful replace keeps the file's permissions and a link stays a link.
    ASSERT_EQ(WriteChannelCsv(csv, s, out, 0), 0);
    struct stat st;
    ASSERT_EQ(::stat(csv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::symlink(ini.c_str(), Path("link.ini").c_str()), 0);
    ASSERT_EQ(WriteSettingsFile(Path("link.ini"), s, 0), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
    EXPECT_EQ(ReadBytes(ini).substr(0, 18), "Generator Waveform");
}

} // namespace
} // namespace orvane
