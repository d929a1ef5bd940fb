// Shared pieces of the device tests: a host that records what the output run
// tells its frame, and boards described by configuration files of the
// simulated driver.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "device/cdac.h"
#include "device/event_queue.h"
#include "device/output_host.h"
#include "device/output_run.h"
#include "model/texts.h"
#include "synthesis/synthesis.h"

namespace orvane::testing {

class RecordingHost : public OutputHost {
  public:
    ~RecordingHost() override { dac.Close(); }

    DocumentRecords& Records() override { return doc; }
    CDac& Device() override { return dac; }
    // A client's call shows no box: it gets the code.
    void ShowWarning(const std::string& text) override
    {
        if (!quiet)
            warnings.push_back(text);
    }
    void SetStatusText(int text_id) override { statuses.push_back(LoadText(text_id)); }
    void SetRunning(int running) override { running_calls.push_back(running); }
    void RefreshGraph() override { ++refreshes; }
    DacEventWindow EventWindow() override { return queue.Window(); }

    // Hands queued driver messages to the output run until `done` holds.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (auto message = queue.Wait(std::chrono::milliseconds(5)))
                HandleDriverMessage(*this, *message);
        }
        return true;
    }
    std::string LastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    void EnterAutomationRequest() { quiet = true; }

    EventQueue queue; // declared before dac: the device closes before the queue goes
    CDac dac;
    DocumentRecords doc;
    bool quiet = false;
    std::vector<std::string> warnings;
    std::vector<std::string> statuses;
    std::vector<int> running_calls;
    int refreshes = 0;
};

// Writes a board description and makes the driver read it. The driver reads
// its configuration again when the device list is queried from the start
// while no device is open.
class Board {
  public:
    explicit Board(const std::string& text)
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("orvane-device-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        path_ = dir_ / "board.ini";
        std::ofstream(path_) << text;
        ::setenv("DACDRV_CONFIG", path_.c_str(), 1);
        Reload();
    }
    ~Board()
    {
        ::unsetenv("DACDRV_CONFIG");
        ::unsetenv("DACDRV_CAPTURE");
        Reload();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Captures of DacStartAo go to this board's folder.
    std::filesystem::path CaptureDir() const
    {
        ::setenv("DACDRV_CAPTURE", dir_.c_str(), 1);
        return dir_;
    }
    static void Reload()
    {
        char name[kDriverTextCapacity];
        char type[kDriverTextCapacity];
        DacQueryDeviceName(0, name, type);
    }

  private:
    static inline int counter_ = 0;
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

// What the simulated board recorded at DacStartAo.
struct Capture {
    bool ok = false;
    std::map<std::string, std::string> header;
    std::vector<std::vector<double>> frames;

    double Number(const std::string& key) const
    {
        auto it = header.find(key);
        return it == header.end() ? -1.0 : std::stod(it->second);
    }
};

inline Capture ReadCapture(const std::filesystem::path& path)
{
    Capture c;
    std::ifstream in(path);
    if (!in)
        return c;
    std::string line;
    while (std::getline(in, line) && line != "data") {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            c.header[line.substr(0, eq)] = line.substr(eq + 1);
    }
    while (std::getline(in, line)) {
        std::vector<double> frame;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
            frame.push_back(std::stod(field));
        c.frames.push_back(std::move(frame));
    }
    c.ok = true;
    return c;
}

// One quick device: a repeat of the test set-up lasts 10 ms.
inline const char* kQuickBoard = "[DAC000]\ntype = AO-1616-SIM\n";

// 100 Hz, 100 samples per period: 100 µs clock, 10 ms per repeat.
inline void QuickSetup(GenerationSettings& s, int channels = 1, int repeat_times = 2)
{
    ResizeChannelList(s, channels);
    s.channels = static_cast<int16_t>(channels);
    s.frequency = 100.0f;
    s.repeat_times = repeat_times;
    ASSERT_TRUE(SolveTiming(s, 1).ok);
}

} // namespace orvane::testing
