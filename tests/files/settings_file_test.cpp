/*
 * Checks the set-up file in both directions: the bytes WriteSettingsFile produces, and what
 * ReadSettingsFile makes of current, older, cut, foreign and unreadable input. Sample() and its
 * text form kSampleLines are the common starting point: a test changes a few lines by index, joins
 * them again and sends them through the fixture's Read. Because the reader goes by line position,
 * those indexes carry meaning, and a line added to or taken from kSampleLines moves the ones after
 * it. Results are compared field by field, as text from SettingsText, or as a result code with the
 * reason in FileReport.
 */
#include "files/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/result_codes.h"
#include "tests/files/temp_dir.h"
#include "tests/files/within.h"

namespace orvane {
namespace {

// Puts eol after every line, the last one too, so the joined text ends with a line end just as a
// written file does. Passing "\n" gives the LF form of the same content.
std::string Join(const std::vector<std::string>& lines, const char* eol = "\r\n")
{
    std::string s;
    for (const std::string& l : lines)
        s += l + eol;
    return s;
}

// Two channels, auto burst, the second arbitrary and numbered apart from its
// position.
GenerationSettings Sample()
{
    GenerationSettings s;
    s.devname = "SIM-DA16";
    s.devname_name = "DAC000";
    s.channels = 2;
    s.frequency = 12.5f;
    s.frequency_unit = 1;
    s.oscillation_type = kAutoBurst;
    s.oscillation_wave_num = 3;
    s.oscillation_stop_wave_num = 4;
    s.repeat_times = 5;
    s.clock_type = 1;
    s.stop_trigger = 2;
    s.flag_data_num = 1;
    // Differs from the default of 1000, so a reader that passed over the line would be noticed.
    s.data_num = 400;
    // The list needs its two entries before the references below are taken. Fields not set below
    // keep their defaults, which kSampleLines shows: a.duty as 50.000000, b.amplitude as
    // 10.000000.
    ResizeChannelList(s, 2);
    ChannelSetting& a = s.channel_list[0];
    a.range = 50;
    a.amplitude_type = 1;
    a.amplitude = 2.5f;
    a.offset = -1.25f;
    a.phase = -90.0f;
    a.freqrate = 2;
    a.sweep = 1;
    a.sweep_time = 3;
    a.sweep_item2 = 10.0f;
    ChannelSetting& b = s.channel_list[1];
    // Position 1 but number 7: the section heading follows the position, [CH 1], while the channel
    // line carries the number. A mix-up of the two would show in the byte comparison.
    b.channel = 7;
    b.range = 50;
    // Only an arbitrary waveform gets a data_filepath line, so channel 0 has none and its section
    // is one line shorter.
    b.waveform = kArbitrary;
    // 0.1f has no exact binary form, so this value shows that six decimals are enough to bring
    // back the same float.
    b.duty = 0.1f;
    b.set_path("/data/wave.csv");
    return s;
}

const std::vector<std::string> kSampleLines = {"Generator Waveform",
                                               "Version,102",
                                               "[Base]",
                                               "mode,1",
                                               "devname,SIM-DA16",
                                               "devname_name,DAC000",
                                               "channels,2",
                                               "frequency_type,0",
                                               "frequency,12.500000",
                                               "frequency_unit,1",
                                               "oscillation_type,1",
                                               "oscillation_wave_num,3",
                                               "oscillation_stop_wave_num,4",
                                               "repeat_times,5",
                                               "clock_type,1",
                                               "start_trigger,0",
                                               "stop_trigger,2",
                                               "flag_data_num,1",
                                               "data_num,400",
                                               "[CH 0]",
                                               "channel,0",
                                               "range,50",
                                               "waveform,0",
                                               "amplitude_type,1",
                                               "amplitude,2.500000",
                                               "amplitude_unit,0",
                                               "offset,-1.250000",
                                               "duty,50.000000",
                                               "phase,-90.000000",
                                               "freqrate,2",
                                               "sweep,1",
                                               "sweep_time,3",
                                               "sweep_item1,1.000000",
                                               "sweep_item2,10.000000",
                                               "[CH 1]",
                                               "channel,7",
                                               "range,50",
                                               "waveform,6",
                                               "amplitude_type,0",
                                               "amplitude,10.000000",
                                               "amplitude_unit,0",
                                               "offset,0.000000",
                                               "duty,0.100000",
                                               "phase,0.000000",
                                               "freqrate,0",
                                               "sweep,0",
                                               "sweep_time,1",
                                               "sweep_item1,1.000000",
                                               "sweep_item2,1.000000",
                                               "data_filepath,/data/wave.csv"};

// Checks with EXPECT, not ASSERT, so that one run lists each field that differs. Floats are
// compared with a tolerance of a few units in the last place, because they have been through text
// with six decimals.
void ExpectSameChannel(const ChannelSetting& a, const ChannelSetting& b)
{
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.range, b.range);
    EXPECT_EQ(a.waveform, b.waveform);
    EXPECT_EQ(a.amplitude_type, b.amplitude_type);
    EXPECT_FLOAT_EQ(a.amplitude, b.amplitude);
    EXPECT_EQ(a.amplitude_unit, b.amplitude_unit);
    EXPECT_FLOAT_EQ(a.offset, b.offset);
    EXPECT_FLOAT_EQ(a.duty, b.duty);
    EXPECT_FLOAT_EQ(a.phase, b.phase);
    EXPECT_EQ(a.freqrate, b.freqrate);
    EXPECT_EQ(a.sweep, b.sweep);
    EXPECT_EQ(a.sweep_time, b.sweep_time);
    EXPECT_FLOAT_EQ(a.sweep_item1, b.sweep_item1);
    EXPECT_FLOAT_EQ(a.sweep_item2, b.sweep_item2);
    EXPECT_EQ(a.path(), b.path());
}

// GoogleTest builds a new fixture object for each test, so dir_ is a new folder each time and
// names such as in.ini or long.ini cannot clash between tests.
class SettingsFile : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return dir_.path() + "/" + name; }
    // Reads `content` into fresh defaults.
    int Read(const std::string& content, GenerationSettings& s, int16_t& mode)
    {
        // Replaces in.ini on each call, so one test can read many contents in turn. The settings
        // are passed on as the caller holds them, which lets a test fill in values first and see
        // whether they survive.
        WriteBytes(Path("in.ini"), content);
        return ReadSettingsFile(Path("in.ini"), s, mode);
    }
    TempDir dir_;
};

TEST_F(SettingsFile, WritesTheFormatByteForByte)
{
    ASSERT_EQ(WriteSettingsFile(Path("out.ini"), Sample(), 1), 0);
    EXPECT_EQ(ReadBytes(Path("out.ini")), Join(kSampleLines));
}

TEST_F(SettingsFile, ReadsBackWhatItWrites)
{
    const GenerationSettings want = Sample();
    ASSERT_EQ(WriteSettingsFile(Path("out.ini"), want, 1), 0);
    GenerationSettings got;
    int16_t mode = 0;
    ASSERT_EQ(ReadSettingsFile(Path("out.ini"), got, mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(got.devname, want.devname);
    EXPECT_EQ(got.devname_name, want.devname_name);
    EXPECT_EQ(got.channels, 2);
    EXPECT_FLOAT_EQ(got.frequency, 12.5f);
    EXPECT_EQ(got.frequency_unit, 1);
    EXPECT_EQ(got.oscillation_type, 1);
    EXPECT_EQ(got.oscillation_wave_num, 3);
    EXPECT_EQ(got.oscillation_stop_wave_num, 4);
    EXPECT_EQ(got.repeat_times, 5);
    EXPECT_EQ(got.clock_type, 1);
    EXPECT_EQ(got.stop_trigger, 2);
    EXPECT_EQ(got.flag_data_num, 1);
    EXPECT_EQ(got.data_num, 400);
    ASSERT_EQ(got.channel_list.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        ExpectSameChannel(got.channel_list[k], want.channel_list[k]);
    // LF line ends read the same.
    GenerationSettings lf;
    ASSERT_EQ(Read(Join(kSampleLines, "\n"), lf, mode), 0);
    ExpectSameChannel(lf.channel_list[1], want.channel_list[1]);
}

// Type 1 stores the stop wave count on this line; types 0, 2 and 3 store the stop time there. The
// value that was not written cannot come back, so the reader leaves its default: type 1 gives
// count 6 and time 1.0, the others give count 2 and time 1.5.
TEST_F(SettingsFile, LineThirteenFollowsTheBurstType)
{
    for (int16_t type : {0, 1, 2, 3}) {
        GenerationSettings s;
        s.oscillation_type = type;
        s.oscillation_stop_wave_num = 6;
        s.oscillation_stop_time = 1.5f;
        ASSERT_EQ(WriteSettingsFile(Path("b.ini"), s, 0), 0);
        const std::string bytes = ReadBytes(Path("b.ini"));
        // The text starts with the line end before oscillation_wave_num and ends with the one
        // after the stop value, so finding it also proves that the two lines are neighbours and
        // hold nothing more.
        const std::string want = type == 1
                                     ? "\r\noscillation_wave_num,2\r\noscillation_stop_wave_num,6\r\n"
                                     : "\r\noscillation_wave_num,2\r\noscillation_stop_time,1.500000\r\n";
        EXPECT_NE(bytes.find(want), std::string::npos) << type;
        GenerationSettings back;
        int16_t mode;
        ASSERT_EQ(ReadSettingsFile(Path("b.ini"), back, mode), 0);
        EXPECT_EQ(back.oscillation_stop_wave_num, type == 1 ? 6 : 2) << type;
        EXPECT_FLOAT_EQ(back.oscillation_stop_time, type == 1 ? 1.0f : 1.5f) << type;
    }
}

TEST_F(SettingsFile, ReadsByPositionNotByKey)
{
    std::vector<std::string> lines = kSampleLines;
    // Lines without a comma, the identification and the section headings, stay as they are.
    // "Version,102" turns into "x,102", and the two data count lines are still read.
    for (std::string& l : lines)
        if (l.find(',') != std::string::npos)
            l = "x" + l.substr(l.find(',')); // every key misspelled
    GenerationSettings s;
    int16_t mode;
    ASSERT_EQ(Read(Join(lines), s, mode), 0);
    EXPECT_EQ(s.data_num, 400);
    EXPECT_EQ(s.channel_list[1].path(), "/data/wave.csv");

    // One line missing shifts everything after it: repeat_times takes the clock type.
    lines = kSampleLines;
    lines.erase(lines.begin() + 12);
    GenerationSettings shifted;
    ASSERT_EQ(Read(Join(lines), shifted, mode), 0);
    EXPECT_EQ(shifted.oscillation_stop_wave_num, 5);
    EXPECT_EQ(shifted.repeat_times, 1);
}

// Read by position, a long text under a short key ("devname,") may land in a
// field with a longer key: the written line must still fit what is read back.
TEST_F(SettingsFile, LongTextUnderAShortKeyWritesALineThatReadsBack)
{
    std::vector<std::string> lines = kSampleLines;
    // The reader keeps 510 characters of this line; "devname," takes 8, so 502 letters land in
    // devname_name. Written under the longer key they would need 13 + 502 = 515 characters, more
    // than a line may hold.
    lines[5] = "devname," + std::string(600, 'd'); // the devname_name line
    GenerationSettings s;
    int16_t mode;
    ASSERT_EQ(Read(Join(lines), s, mode), 0);
    ASSERT_EQ(WriteSettingsFile(Path("out.ini"), s, mode), 0);
    const std::string written = ReadBytes(Path("out.ini"));
    // Measures each written line without its CR LF, which is how kMaxLineChars counts.
    for (size_t at = 0, end; (end = written.find("\r\n", at)) != std::string::npos; at = end + 2)
        EXPECT_LE(end - at, Line::kMaxLineChars);
    // The first round may shorten the name; from then on reading and writing must change nothing.
    // "devname_name," has 13 characters, so 510 - 13 = 497 letters remain.
    GenerationSettings back;
    ASSERT_EQ(ReadSettingsFile(Path("out.ini"), back, mode), 0);
    EXPECT_EQ(SettingsText(back, mode), written);
    EXPECT_EQ(back.devname_name, std::string(Line::kMaxLineChars - 13, 'd'));
}

TEST_F(SettingsFile, OlderVersionsLackTheDataCountLines)
{
    std::vector<std::string> lines = kSampleLines;
    lines[1] = "Version,101";
    // Removes indexes 17 and 18; the end iterator stands one past the last line erased. The check
    // of channel 0 shows that the reader does not wait for these lines in version 101, or it would
    // read the section two lines late.
    lines.erase(lines.begin() + 17, lines.begin() + 19);
    GenerationSettings s;
    int16_t mode;
    ASSERT_EQ(Read(Join(lines), s, mode), 0);
    EXPECT_EQ(s.flag_data_num, 0);
    EXPECT_EQ(s.data_num, 1000); // the caller's default
    ExpectSameChannel(s.channel_list[0], Sample().channel_list[0]);
}

TEST_F(SettingsFile, VersionOneMovesTheConstantLevelToTheOffset)
{
    const struct {
        const char* line2;
        bool moved;
    } cases[] = {
        {"Ver:1.00", true}, {"Generator Ver:1.00", true}, {"Version,Ver:1.00", false}, {"Ver:1.01", false}};
    std::vector<std::string> lines = kSampleLines;
    lines.erase(lines.begin() + 17, lines.begin() + 19);
    // Two lines before the sections are gone, so indexes 22 and 24 of kSampleLines are now 20 and
    // 22. In version one the constant channel's amplitude 3.5 becomes its offset; in the other
    // cases the offset keeps the -1.25 of its own line.
    lines[22 - 2] = "waveform,1"; // channel 0 constant
    lines[24 - 2] = "amplitude,3.5";
    for (const auto& c : cases) {
        lines[1] = c.line2;
        GenerationSettings s;
        int16_t mode;
        ASSERT_EQ(Read(Join(lines), s, mode), 0);
        EXPECT_FLOAT_EQ(s.channel_list[0].offset, c.moved ? 3.5f : -1.25f) << c.line2;
        EXPECT_FLOAT_EQ(s.channel_list[1].offset, 0.0f) << c.line2; // not constant
        EXPECT_EQ(s.flag_data_num, 0);
    }
}

TEST_F(SettingsFile, ChannelCountResizesTheListAndBoundsTheSections)
{
    std::vector<std::string> three = kSampleLines;
    three[6] = "channels,3";
    // The copied section still says [CH 0] and number 0 although it stands third. It is accepted
    // as channel_list[2], so the heading plays no part in where a section goes.
    for (int i = 0; i < 15; ++i)
        three.push_back(kSampleLines[19 + i]); // a third section like the first
    int16_t mode;
    GenerationSettings grown;
    ASSERT_EQ(Read(Join(three), grown, mode), 0);
    ASSERT_EQ(grown.channel_list.size(), 3u);
    ExpectSameChannel(grown.channel_list[2], Sample().channel_list[0]);

    // The count in the file also shortens a list: four entries before the read, two after it.
    GenerationSettings four;
    ResizeChannelList(four, 4);
    ASSERT_EQ(Read(Join(kSampleLines), four, mode), 0);
    EXPECT_EQ(four.channel_list.size(), 2u);
}

// A count must be 1 to 16 once it is cut to 16 bits. 40000 becomes 40000 - 65536 = -25536 and is
// refused, and an empty value reads as 0. 16 loads although only two sections follow. A refused
// count changes nothing, not even devname, whose line comes before it.
TEST_F(SettingsFile, RefusesChannelCountsNoSetUpCanHold)
{
    const struct {
        const char* value;
        int result;
    } cases[] = {{"0", 10003},     {"-1", 10003}, {"17", 10003}, {"", 10003},
                 {"40000", 10003}, {"16", 0},     {"65537", 0}}; // stored at 16 bits: 65537 is 1
    for (const auto& c : cases) {
        std::vector<std::string> lines = kSampleLines;
        lines[6] = std::string("channels,") + c.value;
        GenerationSettings s;
        s.devname = "untouched";
        int16_t mode = 9;
        ASSERT_EQ(Read(Join(lines), s, mode), c.result) << c.value;
        if (c.result != 0) {
            EXPECT_EQ(s.devname, "untouched");
            EXPECT_EQ(mode, 9);
            EXPECT_EQ(s.channels, 1);
            EXPECT_EQ(s.channel_list.size(), 1u);
        } else {
            EXPECT_EQ(s.channel_list.size(), static_cast<size_t>(s.channels));
        }
    }
}

TEST_F(SettingsFile, FailuresLeaveTheSettingsAlone)
{
    // The same s and mode go through every failing read of this test, so a change made by any one
    // of them shows up in the checks at the end.
    GenerationSettings s;
    s.devname = "untouched";
    int16_t mode = 9;
    EXPECT_EQ(ReadSettingsFile(Path("missing.ini"), s, mode), result::kFilePath);
    EXPECT_EQ(ReadSettingsFile(dir_.path(), s, mode), result::kFilePath);
    EXPECT_EQ(Read("", s, mode), result::kFileType);
    // Both words are present but on separate lines, which does not identify the file.
    EXPECT_EQ(Read("Generator\r\nWaveform\r\n", s, mode), result::kFileType);
    EXPECT_EQ(s.devname, "untouched");
    EXPECT_EQ(mode, 9);
    EXPECT_EQ(WriteSettingsFile(Path("no/such/folder/x.ini"), s, 0), result::kFilePath);
    EXPECT_EQ(WriteSettingsFile(dir_.path(), s, 0), result::kFilePath);

    // Endless or special input fails at once, with the reason; so does a
    // line without an end in reach anywhere in the file.
    ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
    std::vector<std::string> lines = kSampleLines;
    // Index 20 lies behind the whole base part, so the lines with devname and mode come before the
    // failure. Even then neither value may reach the caller's variables.
    lines[20] += std::string(100000, 'x');
    WriteBytes(Path("long.ini"), Join(lines));
    // The code separates content from access: a line without an end in reach is kFileType, a path
    // that cannot be opened or is no regular file is kFilePath. /dev/zero appears twice to show
    // that the Special argument decides which of the two it gets.
    const struct {
        std::string path;
        LineReader::Special special;
        int code;
        const char* failure;
    } cases[] = {
        {"/dev/zero", LineReader::Special::kAllow, result::kFileType, "a line longer than 65536 bytes"},
        {Path("long.ini"), LineReader::Special::kRefuse, result::kFileType, "a line longer than 65536 bytes"},
        {Path("fifo.ini"), LineReader::Special::kRefuse, result::kFilePath, "not a regular file"},
        {"/dev/zero", LineReader::Special::kRefuse, result::kFilePath, "not a regular file"},
        {Path("missing.ini"), LineReader::Special::kRefuse, result::kFilePath, std::strerror(ENOENT)},
        {Path("long.ini").substr(0, 0), LineReader::Special::kRefuse, result::kFilePath,
         std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        FileReport report;
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so
        // each read runs under Within with twenty seconds rather than being called directly.
        const int code = Within(std::chrono::seconds(20),
                                [&] { return ReadSettingsFile(c.path, s, mode, &report, c.special); });
        EXPECT_EQ(code, c.code) << c.path;
        EXPECT_EQ(report.failure, c.failure) << c.path;
    }
    EXPECT_EQ(s.devname, "untouched");
    EXPECT_EQ(mode, 9);
}

// The text in memory reads as the file of its bytes.
TEST_F(SettingsFile, ReadsTextAsItReadsTheFile)
{
    // The first 300 characters of the LF form stop just behind the key data_num, before its comma,
    // so both readers meet a last line with neither a value nor a line end. The empty text covers
    // the case where both must fail.
    for (const std::string& content :
         {Join(kSampleLines), Join(kSampleLines, "\n").substr(0, 300), std::string()}) {
        GenerationSettings from_file, from_text;
        int16_t file_mode = 0, text_mode = 0;
        // The two codes are compared with each other, not with a fixed value, since one of the
        // contents does not load. Both settings then still hold the defaults and give the same
        // text.
        ASSERT_EQ(Read(content, from_file, file_mode), ReadSettingsText(content, from_text, text_mode));
        EXPECT_EQ(SettingsText(from_file, file_mode), SettingsText(from_text, text_mode));
    }
}

// A file nobody may write was made read-only on purpose: it stays, and the
// reason comes with the code.
TEST_F(SettingsFile, RefusesToReplaceAReadOnlyFile)
{
    WriteBytes(Path("kept.ini"), "old\r\n");
    // Takes the write permission from the owner too. The folder itself stays writable, so a writer
    // that merely swapped in a new file would get past this.
    ASSERT_EQ(::chmod(Path("kept.ini").c_str(), 0444), 0);
    GenerationSettings s;
    FileReport report;
    EXPECT_EQ(WriteSettingsFile(Path("kept.ini"), s, 0, &report), result::kFilePath);
    EXPECT_EQ(report.failure, std::strerror(EACCES));
    EXPECT_EQ(ReadBytes(Path("kept.ini")), "old\r\n");
    // With the permission restored the same call succeeds, so the refusal came from the mode bits
    // and not from the path or the settings.
    ASSERT_EQ(::chmod(Path("kept.ini").c_str(), 0644), 0);
    EXPECT_EQ(WriteSettingsFile(Path("kept.ini"), s, 0, &report), result::kOk);
}

TEST_F(SettingsFile, ToleratesForeignAndTruncatedContent)
{
    int16_t mode;
    // The identification may sit between other text.
    std::vector<std::string> lines = kSampleLines;
    lines[0] = "## Generator Waveform ##";
    GenerationSettings s;
    ASSERT_EQ(Read(Join(lines), s, mode), 0);
    EXPECT_EQ(s.data_num, 400);

    // A file that ends after line 10 loads with the rest empty.
    lines = kSampleLines;
    // Ten lines reach as far as frequency_unit. Lines missing behind them count as empty and
    // overwrite the defaults: the wave number becomes 0 instead of 2, data_num 0 instead of 1000.
    // An older version differs, as its data count lines are not expected at all and data_num keeps
    // its default.
    lines.resize(10);
    GenerationSettings cut;
    ASSERT_EQ(Read(Join(lines), cut, mode), 0);
    EXPECT_FLOAT_EQ(cut.frequency, 12.5f);
    EXPECT_EQ(cut.oscillation_type, 0);
    EXPECT_EQ(cut.oscillation_wave_num, 0);
    EXPECT_FLOAT_EQ(cut.oscillation_stop_time, 0.0f);
    EXPECT_EQ(cut.data_num, 0);
    ASSERT_EQ(cut.channel_list.size(), 2u);
    EXPECT_FLOAT_EQ(cut.channel_list[1].amplitude, 0.0f);
    EXPECT_EQ(cut.channel_list[1].sweep_time, 0);

    // Commas cut texts; consecutive commas are one separator.
    lines = kSampleLines;
    lines[4] = "devname,SIM,DA16";
    lines[6] = "channels,,2";
    // There is no quoting, so a path with a comma does not survive: everything from the comma on
    // is lost.
    lines[49] = "data_filepath,/data/a,b.csv";
    GenerationSettings commas;
    ASSERT_EQ(Read(Join(lines), commas, mode), 0);
    EXPECT_EQ(commas.devname, "SIM");
    EXPECT_EQ(commas.channels, 2);
    EXPECT_EQ(commas.channel_list[1].path(), "/data/a");

    // A data CSV passes the identification test and is read by position: its
    // third row gives the channel count.
    GenerationSettings csv;
    ASSERT_EQ(Read(Join({"Generator Waveform", "Version,Channels,Number", "144,3,3", "Data",
                         "1.000,1.000,1.000,", "2.000,2.000,2.000,", "3.000,2.000,1.000,"}),
                   csv, mode),
              0);
    EXPECT_EQ(csv.channels, 2);
}

// A long line still counts once. A path that does not fit its line is not
// cut to the name of some other file: it is left empty and reported.
TEST_F(SettingsFile, LongLinesCountOnceAndLongPathsAreDropped)
{
    std::vector<std::string> lines = kSampleLines;
    // This line has 15 + 700 = 715 characters, more than the 510 that are kept. The report names
    // the channel by its position in the list, 1, and not by its number, 7.
    lines[49] = "data_filepath,/" + std::string(700, 'p');
    lines.push_back("[CH 2]"); // beyond the sections: ignored
    GenerationSettings s;
    int16_t mode;
    FileReport report;
    WriteBytes(Path("long.ini"), Join(lines));
    ASSERT_EQ(ReadSettingsFile(Path("long.ini"), s, mode, &report), 0);
    EXPECT_EQ(s.channel_list[1].path(), "");
    EXPECT_EQ(report.long_paths, std::vector<int>{1});
    // The longest path a line holds is read whole.
    lines[49] = "data_filepath,/" + std::string(510 - 15, 'p');
    // Starts from an empty report, so that the check below sees only what the second read adds.
    report = FileReport();
    WriteBytes(Path("long.ini"), Join(lines));
    ASSERT_EQ(ReadSettingsFile(Path("long.ini"), s, mode, &report), 0);
    EXPECT_EQ(s.channel_list[1].path(), "/" + std::string(510 - 15, 'p'));
    EXPECT_TRUE(report.long_paths.empty());

    // A name is treated differently from a path: it is cut and kept. "devname," takes 8 of the 510
    // characters, which leaves 502.
    lines[4] = "devname," + std::string(2000, 'd');
    GenerationSettings d;
    ASSERT_EQ(Read(Join(lines), d, mode), 0);
    EXPECT_EQ(d.devname.size(), 510u - 8);
    EXPECT_EQ(d.devname_name, "DAC000"); // the next line is still line 6
}

// An arbitrary channel without its path line (the file ends there) reads
// with an empty path.
TEST_F(SettingsFile, ArbitraryChannelWithoutItsPathLine)
{
    std::vector<std::string> lines = kSampleLines;
    // The path line is the last one. Its absence is no failure: the code is 0 and the waveform
    // stays kArbitrary, so callers cannot take that waveform as proof that a path is set.
    lines.pop_back();
    GenerationSettings s;
    int16_t mode;
    ASSERT_EQ(Read(Join(lines), s, mode), 0);
    EXPECT_EQ(s.channel_list[1].waveform, kArbitrary);
    EXPECT_EQ(s.channel_list[1].path(), "");
}

} // namespace
} // namespace orvane
