/*
 * Feeds text to links and reads back what they answer, over instruments made on demand. Errors
 * calls NextError, which goes through Talk and takes everything waiting. Read earlier answers
 * first, or they end up in front of the error.
 */
#include "tests/scpi/scpi_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace orvane::scpi::test {

Instruments& ScpiTest::Set()
{
    // BackendOf throws until this has filled backends_.
    if (!instruments_) {
        backends_ = GetParam().make();
        instruments_ = MakeInstruments(backends_, config);
    }
    return *instruments_;
}

std::unique_ptr<Link> ScpiTest::Open(size_t index, std::string_view peer)
{
    return Set().Open(index, peer);
}

TempDir::TempDir()
{
    char pattern[] = "/tmp/orvane-scpi-XXXXXX";
    // On failure path_ stays empty, and the destructor then removes nothing.
    if (const char* made = mkdtemp(pattern))
        path_ = made;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

ScpiFolderTest::ScpiFolderTest()
{
    std::filesystem::create_directory(files / "sub");
    config.files_folder = files.path();
}

std::string Talk(Link& link, std::string_view text)
{
    EXPECT_TRUE(link.Feed(text, false)) << "dropped on: " << text.substr(0, 80);
    return link.Take(SIZE_MAX);
}

std::vector<int> Errors(Link& link)
{
    std::vector<int> numbers;
    // Bounds the loop should the queue never report 0.
    for (int guard = 0; guard < 100; ++guard) {
        const std::string e = NextError(link);
        // atoi stops at the comma: -113,"Undefined header;FOO" gives -113.
        const int number = std::atoi(e.c_str());
        if (number == 0)
            break;
        numbers.push_back(number);
    }
    return numbers;
}

std::string NextError(Link& link)
{
    std::string e = Talk(link, "SYST:ERR?\n");
    if (!e.empty() && e.back() == '\n')
        e.pop_back();
    return e;
}

std::string FloatBlock(const std::vector<float>& points, bool big_endian)
{
    std::string data(points.size() * 4, '\0');
    for (size_t i = 0; i < points.size(); ++i) {
        uint32_t u;
        std::memcpy(&u, &points[i], 4);
        for (int b = 0; b < 4; ++b) {
            // 1.0f is 0x3F800000: big-endian starts with shift 24 and byte 3F, little-endian with
            // shift 0 and byte 00.
            const int shift = big_endian ? 8 * (3 - b) : 8 * b;
            data[i * 4 + static_cast<size_t>(b)] = static_cast<char>((u >> shift) & 0xFF);
        }
    }
    const std::string length = std::to_string(data.size());
    // Two points make 8 bytes and the header #18; six make 24 and #224.
    return "#" + std::to_string(length.size()) + length + data;
}

} // namespace orvane::scpi::test
