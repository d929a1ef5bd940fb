// The Backend of a board's document: every call is the document session's
// checked transaction of the automation method it names, with that method's
// codes, and every getter reads the records as the methods' getters do. The
// instrument's document is opened as a client's (OpenApplication) when the
// backend is made, and lives as long as whoever holds the session.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scpi/backend.h"
#include "session/document_session.h"

namespace orvane::scpi {

class SessionBackend final : public Backend {
  public:
    // Who hands the driver's messages (output begins, repeat count done, ...)
    // to the session: a thread of the backend's own (headless), or the
    // session's owner, whose poster stays (a window's event loop).
    enum class Messages { kOwnThread, kByOwner };

    // Opens `board` in `session` as a client's document (OpenApplication(1,
    // board)) and gives it the default set-up on the board, as *RST does.
    // OpenResult() tells whether the board could be opened.
    SessionBackend(std::shared_ptr<DocumentSession> session, std::string board,
                   Messages messages = Messages::kOwnThread);
    ~SessionBackend() override;
    SessionBackend(const SessionBackend&) = delete;
    SessionBackend& operator=(const SessionBackend&) = delete;

    int32_t OpenResult() const { return open_result_; }
    DocumentSession& Session() { return *session_; }

    std::string BoardName() override { return board_; }
    std::string BoardType() override { return type_; }
    std::vector<std::string> Boards() override;
    int MaxChannels() override;
    int MaxSamples() override;

    int32_t Start(std::string& why) override;
    int32_t Stop() override;
    int32_t Status(int32_t& status) override;
    int32_t SetDeviceSetting(int16_t channels, float frequency, int16_t frequency_type,
                             int16_t frequency_unit) override;
    int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& frequency_type,
                             int16_t& frequency_unit) override;
    int32_t SetBurst(int16_t type, int16_t waves, float stop) override;
    int32_t GetBurst(int16_t& type, int16_t& waves, float& stop) override;
    int32_t SetLevels(int16_t channel, const ChannelLevels& levels) override;
    int32_t GetLevels(int16_t channel, ChannelLevels& levels) override;
    int32_t SetWaveform(int16_t channel, int16_t waveform) override;
    int32_t GetWaveform(int16_t channel, int16_t& waveform) override;
    int32_t SetSweep(int16_t channel, const ChannelSweep& sweep) override;
    int32_t GetSweep(int16_t channel, ChannelSweep& sweep) override;
    int32_t SetMagnification(int16_t channel, int magnification) override;
    int32_t GetMagnification(int16_t channel, int& magnification) override;
    int32_t SetTriggers(const Triggers& triggers) override;
    int32_t GetTriggers(Triggers& triggers) override;
    int32_t SetMode(int16_t mode) override;
    int16_t Mode() override;
    int32_t SetArbitraryPoints(int16_t channel, const std::vector<float>& points) override;
    int32_t GetArbitraryPath(int16_t channel, std::string& path) override;
    int32_t Reset() override;
    int32_t LoadSettings(const std::string& path) override;
    int32_t SaveSettings(const std::string& path) override;
    int32_t SaveData(const std::string& path, bool all_channels, int16_t channel) override;
    std::string ResultText(int32_t code) override;

  private:
    // Reads the records as the methods' getters do: 50 before
    // OpenApplication, 22000 for a channel outside the set-up, else what `f`
    // answers.
    template <class F> int32_t ReadSetup(F&& f);
    template <class F> int32_t ReadChannel(int channel, F&& f);
    void ServeMessages();

    std::shared_ptr<DocumentSession> session_;
    std::string board_;
    std::string type_;
    int32_t open_result_ = 0;

    // The own thread's queue of driver messages.
    bool own_thread_ = false;
    std::mutex messages_mutex_;
    std::condition_variable messages_ready_;
    std::deque<uint32_t> messages_;
    bool stopping_ = false;
    std::thread thread_;
};

// One backend per board of the driver's device list, in list order, each on
// a new document of its own with its own message thread. Boards that cannot
// be opened get a backend too (their calls answer the session's codes).
std::vector<std::shared_ptr<Backend>> MakeSessionBackends();

} // namespace orvane::scpi
