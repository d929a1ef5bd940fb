// A document without a window or a bus for the automation methods: the real
// document session on the simulated board, with a window stand-in that only
// notes how it was shown. Driver messages wait in the session's queue until
// Pump hands them on, as an event loop would between two calls.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "automation/methods.h"
#include "device/dacdrv.h"
#include "session/document_session.h"

namespace orvane::testing {

class NoBusHost final : public automation::WindowHost, public SessionObserver {
  public:
    NoBusHost() { session.AddObserver(this); }
    ~NoBusHost() override { session.RemoveObserver(this); }

    void ShowWindow(int16_t open_mode) override { shown = open_mode; }
    void HideWindow() override { shown = -1; }
    void SessionChanged(const SessionUpdate&) override { ++view_updates; }

    // The first showing of a new document's window.
    void InitialUpdate() { session.Initialize(); }
    // Hands on the driver's messages that arrived since the last call.
    void Pump() { session.PumpDriverMessages(); }
    // The document's records as they stand.
    DocumentRecords Doc() const { return session.Records(); }

    DocumentSession session;
    int view_updates = 0;
    int shown = -1; // open mode of the shown window, -1 hidden
};

// The simulated board a case describes, in a configuration file the driver
// reads again when the device list is next queried with no device open.
class BoardFile {
  public:
    explicit BoardFile(const std::filesystem::path& dir) : path_(dir / "board.ini")
    {
        ::setenv("DACDRV_CONFIG", path_.c_str(), 1);
    }
    ~BoardFile() { ::unsetenv("DACDRV_CONFIG"); }
    BoardFile(const BoardFile&) = delete;
    BoardFile& operator=(const BoardFile&) = delete;

    void Describe(const std::string& text)
    {
        std::ofstream(path_) << text;
        char name[kDriverTextCapacity];
        char type[kDriverTextCapacity];
        DacQueryDeviceName(0, name, type);
    }

  private:
    std::filesystem::path path_;
};

} // namespace orvane::testing
