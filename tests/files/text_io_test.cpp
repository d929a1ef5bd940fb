/*
 * Checks the text layer below the file readers and writers: number formatting and parsing, the
 * split of a line into fields, and LineReader. The number tests compare with the C library, printf
 * or strtod, on chosen edge cases and on many generated values from fixed seeds, so a failure
 * repeats on the next run. The LineReader tests write a file, collect its lines with ReadAll or a
 * loop of their own and compare text and line-end flag. Other ways in, OpenText and WholeLines,
 * must give the same lines as Next does on the file.
 */
#include "files/text_io.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/files/temp_dir.h"
#include "tests/files/within.h"

namespace orvane {
namespace {

// The reference result. The widest finite float needs 44 characters: a sign, 39 digits, the point
// and three decimals, so the buffer has ample room.
std::string Printf3(float v)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
}

// Builds the string from what FormatFloat3 returns and not by looking for a terminating zero, so a
// wrong end shows up as missing or extra characters.
std::string Fast3(float v)
{
    char buf[400];
    return std::string(buf, FormatFloat3(buf, v));
}

TEST(FormatFloat3, MatchesPrintfOnTiesAndSpecialValues)
{
    // 0.0625 and 0.1875 lie exactly between two results, and printf goes to the even last digit:
    // 0.062 and 0.188. -1e-4f must keep its sign and print as -0.000. The largest values have far
    // more digits than a 64-bit integer can hold.
    const float cases[] = {0.0f,
                           -0.0f,
                           0.0625f,
                           0.1875f,
                           -0.0625f,
                           0.0005f,
                           0.0015f,
                           1.0005f,
                           -1e-4f,
                           9.9995f,
                           10.0f,
                           -10.0f,
                           0.3125f,
                           123456.789f,
                           1e-45f,
                           3.4028235e38f,
                           -3.4028235e38f,
                           9.007199e15f,
                           1.8014399e16f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::nanf(""),
                           -std::nanf("")};
    for (float v : cases)
        EXPECT_EQ(Fast3(v), Printf3(v)) << v;
    // Every multiple of 1/4096 in [-40, 40] is exact, many of them ties.
    for (int k = -40 * 4096; k <= 40 * 4096; ++k) {
        // The division is exact because k stays far below 2^24. Ties fall on odd multiples of
        // 1/16: k = 256 gives 0.0625, which is 62.5 thousandths.
        const float v = static_cast<float>(k) / 4096.0f;
        ASSERT_EQ(Fast3(v), Printf3(v)) << k;
    }
}

TEST(FormatFloat3, MatchesPrintfOnRandomFloats)
{
    std::mt19937 rng(12345);
    for (int i = 0; i < 200000; ++i) {
        // Random bits, not random values, reach every exponent as well as denormals, infinities
        // and NaNs. memcpy reinterprets them without breaking the aliasing rules.
        uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        ASSERT_EQ(Fast3(v), Printf3(v)) << bits;
        // And values of the size the buffer really holds.
        const float w = std::uniform_real_distribution<float>(-25.0f, 25.0f)(rng);
        ASSERT_EQ(Fast3(w), Printf3(w)) << w;
    }
}

// Both parsers must agree with strtod on prefixes, blanks, bad input, hexadecimal, overflow and
// underflow. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it tests the rounding of
// a long integer.
TEST(ParseDouble, MatchesStrtod)
{
    const char* cases[] = {"",
                           "abc",
                           "-",
                           "+",
                           ".",
                           "-.",
                           "1",
                           "-1",
                           "+2.5",
                           "  \t-3.25x",
                           "0.000",
                           "-0.0",
                           "1.5,2",
                           "12.",
                           ".5",
                           "1e3",
                           "1E-3",
                           "1e",
                           "1e+",
                           "0x10",
                           "0x1.8p1",
                           "0x",
                           "inf",
                           "-Infinity",
                           "nan",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "123456789012345678901234",
                           "0.1234567890123456789",
                           "9007199254740993",
                           "00000000000000000000001.5",
                           "1.00000000000000000000000000001",
                           "3.4028235e38",
                           "\n",
                           "\r5",
                           "1.2.3",
                           "--1",
                           "+-1"};
    for (const char* c : cases) {
        const double want = std::strtod(c, nullptr);
        for (const double got : {ParseDouble(c), ParseDecimal(c)}) {
            // NaN is tested by kind, since its bits may differ. Everything else is compared bit by
            // bit, because == would let -0.0 pass for 0.0.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << c;
            else
                EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << c << ": " << got << " vs " << want;
        }
    }
    std::mt19937 rng(7);
    char buf[64];
    for (int i = 0; i < 100000; ++i) {
        // One to twenty digits: twenty can exceed 64 bits, so both short and overlong numbers
        // occur. A point equal to digits is never reached in the loop and gives a plain integer.
        const int digits = static_cast<int>(rng() % 20) + 1;
        const int point = static_cast<int>(rng() % (digits + 1));
        int n = 0;
        if (rng() & 1)
            buf[n++] = '-';
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                buf[n++] = '.';
            buf[n++] = static_cast<char>('0' + rng() % 10);
        }
        buf[n] = '\0';
        const double want = std::strtod(buf, nullptr);
        const double got = ParseDouble(buf);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << buf;
        const double decimal = ParseDecimal(buf);
        ASSERT_EQ(std::memcmp(&want, &decimal, sizeof want), 0) << buf;
    }
}

// The in-place parser of the import gives ParseDecimal's double for every row
// it takes, and leaves to ParseDecimal only what the plain path cannot take.
TEST(ScanDecimal, AgreesWithParseDecimal)
{
    using namespace std::string_literals;
    // What may follow a number in a row. The s suffix keeps the one-character string that holds a
    // zero byte; as a plain literal it would be empty.
    const std::string tails[] = {",",  ",\r", "",   " ",   ",5", "e5", "E-2",
                                 "x1", "X",   ".5", "\0"s, "-1", "i",  "n"};
    const std::string heads[] = {"", "-", "+", " ", "--", "0", "-0", "000"};
    std::mt19937 rng(11);
    // Counts the accepted rows. Rejected rows are skipped without a check, so a scanner that
    // refused everything would pass if this number were not tested at the end.
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text = heads[rng() % std::size(heads)];
        const int digits = static_cast<int>(rng() % 19);
        // Ranges from -1 to digits. The loop places a point in front of digit 0 to digits - 1; the
        // value digits is left for the line after the loop, which makes forms such as "5." and,
        // with no digits, a lone point.
        const int point = static_cast<int>(rng() % (digits + 2)) - 1; // -1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + rng() % 10);
        }
        if (point == digits)
            text += '.';
        text += tails[rng() % std::size(tails)];
        const std::string row = text + "\r\n";
        double got = -12345.0;
        // A null result means the scanner leaves the row to ParseDecimal. The row always ends in
        // CR LF, so there is a character behind the number to stop at.
        const char* end = ScanDecimal(row.data(), got);
        if (!end)
            continue;
        ++taken;
        const double want = ParseDecimal(text);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << text << ": " << got << " vs " << want;
        // The end is the first character past the number.
        const size_t length = static_cast<size_t>(end - row.data());
        // Reading only the bytes up to the reported end must give the same value, and the next
        // character must not be a digit. Together these catch an end that is too early or too
        // late.
        ASSERT_EQ(std::strtod(row.substr(0, length).c_str(), nullptr), want) << text;
        ASSERT_TRUE(length == row.size() || !std::isdigit(static_cast<unsigned char>(row[length]))) << text;
    }
    EXPECT_GT(taken, 40000); // the plain forms do take the fast path
    // Every form the data CSV writer makes, and the limits of the plain path.
    const struct {
        const char* row;
        bool taken;
    } cases[] = {{"-10.000,\r\n", true},
                 {"0.000,\r\n", true},
                 {"-0.000,\r\n", true},
                 {"262144.125,\r\n", true},
                 {"123456789012.345\n", true},
                 {"1234567890123.456\n", false},
                 {"0000000000000001\n", false},
                 {"1.5e3,\n", false},
                 {"0x10\n", false},
                 {" 1.5\n", false},
                 {"+1.5\n", false},
                 {".5\n", false},
                 {"-.5\n", false},
                 {"-\n", false},
                 {"\n", false},
                 {",1.5\n", false},
                 {"5.\n", true},
                 {"1.5.5\n", true}};
    for (const auto& c : cases) {
        const std::string row = c.row;
        double got = 0.0;
        const char* end = ScanDecimal(row.data(), got);
        EXPECT_EQ(end != nullptr, c.taken) << c.row;
        if (end) {
            // ParseDecimal gets the row without its newline; a comma or CR still in it ends the
            // number there.
            const double want = ParseDecimal(row.substr(0, row.find('\n')));
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << c.row;
        }
    }
}

// Like atoi, it skips leading blanks, takes one sign and stops at the first other character, so "-
// 1" gives 0. Where atoi has no defined result, beyond 32 bits, it stops at the nearest limit.
TEST(ParseInt, BehavesLikeAtoiAndSaturates)
{
    const struct {
        const char* text;
        int32_t want;
    } cases[] = {{"", 0},
                 {"x", 0},
                 {"12", 12},
                 {"  -7", -7},
                 {"+3z", 3},
                 {"4.9", 4},
                 {"\t\n8", 8},
                 {"- 1", 0},
                 {"2147483647", INT32_MAX},
                 {"2147483648", INT32_MAX},
                 {"-99999999999999999999", INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseInt(c.text), c.want) << c.text;
    EXPECT_EQ(TruncToInt32(-2.9), -2);
    // TruncToInt32 does not saturate like ParseInt: NaN and values out of range give INT32_MIN,
    // even the positive 1e12.
    EXPECT_EQ(TruncToInt32(std::nan("")), INT32_MIN);
    EXPECT_EQ(TruncToInt32(1e12), INT32_MIN);
}

TEST(Fields, CountRunsBetweenCommasAndTheLineEnd)
{
    const struct {
        const char* text;
        bool ended;
        int index;
        bool present;
        const char* field;
    } cases[] = {
        {"key,value", true, 1, true, "value"},
        {"key,,value", true, 1, true, "value"}, // consecutive commas are one separator
        {",value", true, 0, true, "value"},     // so is a leading one
        {",value", true, 1, false, ""},
        {"key,", true, 1, true, ""},   // the line end after a trailing comma
        {"key,", false, 1, false, ""}, // ... but only when there is one
        {"1.0,2.0,3.0,", true, 3, true, ""},
        {"1.0,2.0,3.0,", true, 4, false, ""},
        {"1.0,2.0,3.0", true, 3, false, ""},
        {"", true, 0, true, ""},
        {"", false, 0, false, ""},
        {"a,b", true, -1, false, ""},
    };
    for (const auto& c : cases) {
        const Line line{c.text, c.ended};
        std::string_view f;
        EXPECT_EQ(FieldAt(line, c.index, f), c.present) << c.text << " #" << c.index;
        // The content of f is checked only when the field exists; for an absent field the return
        // value is all that counts.
        if (c.present) {
            EXPECT_EQ(f, c.field) << c.text << " #" << c.index;
        }
    }
}

// Reads a file to the point where Next stops and copies each text, so the result outlives the
// reader. The flag beside each text says whether the line's end was seen.
std::vector<std::pair<std::string, bool>> ReadAll(const std::string& path)
{
    LineReader r;
    EXPECT_TRUE(r.Open(path));
    std::vector<std::pair<std::string, bool>> lines;
    Line l;
    while (r.Next(l))
        lines.emplace_back(std::string(l.text), l.ended);
    return lines;
}

TEST(LineReader, SplitsLinesAsTheTextReadersDo)
{
    TempDir dir;
    const std::string path = dir.path() + "/lines.txt";
    // 60000 bytes are within the limit for one line but far above what is kept. The y near the
    // start shows that the front of the line survives.
    std::string long_line(60000, 'x');
    long_line[3] = 'y';
    using namespace std::string_literals;
    // A CR inside a line is ordinary text; only one right before the LF belongs to the line end.
    // The zero byte ends the text of its line and hides the line end, so that line is "nul" with
    // ended false, and the next one starts behind the LF as usual.
    const std::string content = "crlf\r\nlf\n\nlone\rcr\r\n"s + long_line + "\nnul\0after\nlast"s;
    std::ofstream(path, std::ios::binary) << content;
    const auto lines = ReadAll(path);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("crlf"), true));
    EXPECT_EQ(lines[1], std::make_pair(std::string("lf"), true));
    EXPECT_EQ(lines[2], std::make_pair(std::string(""), true));
    EXPECT_EQ(lines[3], std::make_pair(std::string("lone\rcr"), true));
    // A long line is one line, cut to 510 characters.
    EXPECT_EQ(lines[4].first, long_line.substr(0, Line::kMaxLineChars));
    EXPECT_EQ(lines[5], std::make_pair(std::string("nul"), false));
    EXPECT_EQ(lines[6], std::make_pair(std::string("last"), false));

    // Text in memory reads as the file of its bytes, and says which lines were cut.
    LineReader r;
    r.OpenText(content);
    Line l;
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(r.Next(l)) << i;
        EXPECT_EQ(std::make_pair(std::string(l.text), l.ended), lines[i]) << i;
        // Only the overlong line is marked as cut. The one shortened by a zero byte is not.
        EXPECT_EQ(l.cut, i == 4) << i;
    }
    EXPECT_FALSE(r.Next(l));
    EXPECT_FALSE(r.failed());
}

// A line must end within the buffer: endless input (a device, a huge file
// without line ends) fails at once instead of being read to its end.
TEST(LineReader, FailsOnLinesWithoutAnEndInReach)
{
    TempDir dir;
    const std::string sparse = dir.path() + "/sparse.bin";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate makes a sparse file, so the 64 GiB take almost no disk space, yet reading them
        // all would take far longer than the test allows.
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0); // 64 GiB of zeros, no line end
        ::close(fd);
    }
    // With its line end this line has one byte more than kMaxLineBytes. "first" must be delivered
    // before the failure, and "next" must not appear after it.
    const std::string text = "first\n" + std::string(LineReader::kMaxLineBytes, 'x') + "\nnext\n";
    WriteBytes(dir.path() + "/long.txt", text);
    struct Case {
        std::string path;
        LineReader::Special special;
    };
    for (const Case& c :
         {Case{sparse, LineReader::Special::kRefuse}, Case{"/dev/zero", LineReader::Special::kAllow},
          Case{dir.path() + "/long.txt", LineReader::Special::kRefuse}}) {
        const std::vector<std::string> lines = Within(std::chrono::seconds(20), [&] {
            LineReader r;
            std::vector<std::string> got;
            EXPECT_TRUE(r.Open(c.path, c.special)) << c.path;
            for (Line l; r.Next(l);)
                got.emplace_back(l.text);
            EXPECT_TRUE(r.failed()) << c.path;
            EXPECT_NE(r.failure().find("longer than"), std::string::npos) << r.failure();
            return got;
        });
        EXPECT_EQ(lines, c.path == sparse || c.path == "/dev/zero" ? std::vector<std::string>{}
                                                                   : std::vector<std::string>{"first"});
    }
    // One byte less is a line, cut to what the readers keep.
    LineReader r;
    // The limit includes the line end: kMaxLineBytes - 1 characters and one LF are exactly
    // kMaxLineBytes bytes and still pass.
    const std::string longest = std::string(LineReader::kMaxLineBytes - 1, 'y') + "\n";
    r.OpenText(longest);
    Line l;
    ASSERT_TRUE(r.Next(l));
    EXPECT_TRUE(l.cut);
    EXPECT_FALSE(r.Next(l));
    EXPECT_FALSE(r.failed());
}

// Files named inside other files must be regular: a FIFO is refused without
// waiting for a writer, a device is refused; both may be read when allowed.
TEST(LineReader, RefusesSpecialFilesUnlessAllowed)
{
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        const std::string failure = Within(std::chrono::seconds(20), [&] {
            LineReader r;
            EXPECT_FALSE(r.Open(path)) << path;
            return r.failure();
        });
        EXPECT_EQ(failure, "not a regular file") << path;
    }
    LineReader r;
    // Once allowed, /dev/null reads as an empty file: the first Next finds no line, and that is an
    // end, not a failure.
    ASSERT_TRUE(r.Open("/dev/null", LineReader::Special::kAllow));
    Line l;
    EXPECT_FALSE(r.Next(l));
    EXPECT_FALSE(r.failed());
}

TEST(LineReader, KeepsLinesWholeAcrossItsBuffer)
{
    TempDir dir;
    const std::string path = dir.path() + "/many.txt";
    std::string content;
    // About 322,000 bytes with mixed line ends, so the lines and even their CR LF pairs can fall
    // on different sides of a refill. Each line holds its own number, so a lost, doubled or torn
    // line shows at once.
    for (int i = 0; i < 50000; ++i)
        content += std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    std::ofstream(path, std::ios::binary) << content;
    const auto lines = ReadAll(path);
    ASSERT_EQ(lines.size(), 50000u);
    for (int i = 0; i < 50000; ++i)
        ASSERT_EQ(lines[static_cast<size_t>(i)].first, std::to_string(i));
}

// Lines taken in place from WholeLines, a part of them at a time, are the
// very lines Next gives.
TEST(LineReader, WholeLinesGiveTheSameLines)
{
    TempDir dir;
    using namespace std::string_literals;
    std::string content;
    // Mixes rows that end in a comma, rows with a second field and bare LF rows. The test for 7
    // comes first, so 35 gets ",\r\n".
    for (int i = 0; i < 30000; ++i)
        content += std::to_string(i) + (i % 7 == 0 ? ",\r\n" : i % 5 == 0 ? "\n" : ",x\r\n");
    content += std::string(70000, 'L') + "\r\n\r\nshort\n"s + "nul\0cut\r\n"s + "tail";
    // The numbered lines have more than 100000 bytes in digits alone, so the shortened content is
    // cut among them and the added LF completes its last line. The other two cover a file with a
    // single unended line and an empty one.
    for (const std::string& c : {content, content.substr(0, 100000) + "\n", "no line end"s, ""s}) {
        const std::string path = dir.path() + "/batch.txt";
        std::ofstream(path, std::ios::binary) << c;
        const auto want = ReadAll(path);
        for (size_t batch : {1u, 3u, 256u}) {
            LineReader r;
            ASSERT_TRUE(r.Open(path));
            std::vector<std::pair<std::string, bool>> got;
            for (;;) {
                // An empty block means that no complete line can be taken in place. Next then
                // gives the remaining line or ends the loop, so the two ways of reading alternate
                // on one reader without losing their position.
                const std::string_view block = r.WholeLines();
                if (block.empty()) {
                    Line line;
                    if (!r.Next(line))
                        break;
                    got.emplace_back(std::string(line.text), line.ended);
                    continue;
                }
                ASSERT_EQ(block.back(), '\n');
                size_t used = 0;
                for (size_t k = 0; k < batch && used < block.size(); ++k) {
                    const size_t end = block.find('\n', used);
                    // The length runs up to the LF without it; a CR before it is still included
                    // and is left to MakeLine. The reader also says whether a zero byte may occur,
                    // which MakeLine needs to know to shorten the text.
                    const Line line = MakeLine(block.data() + used, end - used, true, r.may_hold_nul());
                    got.emplace_back(std::string(line.text), line.ended);
                    used = end + 1;
                }
                // Skips only the lines used, up to and including their last LF. The rest of the
                // block must come again from the next WholeLines: with a batch of 1 that happens
                // after every line.
                r.Skip(used);
            }
            ASSERT_EQ(got, want) << batch << " of " << c.size();
        }
    }
}

TEST(LineReader, RefusesMissingFilesAndFolders)
{
    TempDir dir;
    LineReader r;
    EXPECT_FALSE(r.Open(dir.path()));
    EXPECT_EQ(r.failure(), std::strerror(EISDIR));
    // A folder is refused even when special files are allowed. One reader serves all three calls,
    // so a failed Open must leave it usable and failure() must tell of the latest attempt.
    EXPECT_FALSE(r.Open(dir.path(), LineReader::Special::kAllow));
    EXPECT_FALSE(r.Open(dir.path() + "/missing"));
    EXPECT_EQ(r.failure(), std::strerror(ENOENT));
}

} // namespace
} // namespace orvane
