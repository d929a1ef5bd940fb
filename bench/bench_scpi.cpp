// The network transports, each figure beside its yardstick from the same run,
// all over loopback:
// - a query round trip (FREQ?) over the raw socket beside a bare TCP echo of
//   the same bytes (goal: at most 1.5 times the echo); VXI-11's round trip
//   (device_write and device_read) for comparison;
// - upload of a 100000-point float32 block (400 kB) as a definite-length
//   block, end to end until *OPC? answers, beside the same bytes sent to a
//   bare TCP sink that acknowledges them (goal: at least 200 MB/s of block);
// - load: 32 clients at once on two boards, 1000 mixed commands each, every
//   answer in order, no session lost, resident memory within 10 MB of where
//   it started.
// The instruments are the real ones: the SCPI layer over each simulated
// board's document session, as `orvane --scpi` serves them.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/server.h"
#include "scpi/instruments.h"
#include "scpi/session_backend.h"
#include "tests/net/test_client.h"
#include "tests/net/vxi11_client.h"

namespace {

using orvane::testing::TestClient;

constexpr const char* kQuery = "FREQ?\n";
constexpr size_t kPoints = 100000;

// One server of the transports for the whole run.
struct Instrument {
    std::unique_ptr<orvane::scpi::Instruments> instruments;
    std::unique_ptr<orvane::net::Server> server;

    Instrument()
    {
        instruments = orvane::scpi::MakeInstruments(orvane::scpi::MakeSessionBackends(), {});
        orvane::net::Config config;
        config.listen.port = 0;
        config.register_rpcbind = false;
        server = std::make_unique<orvane::net::Server>(config, *instruments);
        std::string error;
        if (!server->Start(error))
            std::fprintf(stderr, "bench_scpi: %s\n", error.c_str());
    }
    uint16_t RawPort(size_t board = 0) { return server->Raw().Port(board); }
};
Instrument* g_instrument = nullptr;

// A bare TCP peer on loopback: echoes what it gets, or, as a sink, answers
// one byte for every `ack_every` bytes taken.
class BarePeer {
  public:
    explicit BarePeer(size_t ack_every = 0) : ack_every_(ack_every)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~BarePeer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    uint16_t Port() const { return port_; }

  private:
    void Serve()
    {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<char> buffer(65536);
        size_t taken = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            if (ack_every_ == 0) {
                ::send(fd, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL);
                continue;
            }
            taken += static_cast<size_t>(n);
            for (; taken >= ack_every_; taken -= ack_every_)
                ::send(fd, "1\n", 2, MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    const size_t ack_every_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

TestClient Connected(uint16_t port)
{
    TestClient client(port);
    int one = 1;
    ::setsockopt(client.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return client;
}

void BM_TcpEcho(benchmark::State& state)
{
    BarePeer echo;
    TestClient client = Connected(echo.Port());
    for (auto _ : state) {
        if (!client.Send(kQuery) || client.Line() != "FREQ?")
            state.SkipWithError("the echo did not answer");
    }
}
BENCHMARK(BM_TcpEcho)->UseRealTime();

void BM_RawQuery(benchmark::State& state)
{
    TestClient client = Connected(g_instrument->RawPort());
    for (auto _ : state) {
        if (!client.Send(kQuery) || client.Line().empty())
            state.SkipWithError("the query was not answered");
    }
}
BENCHMARK(BM_RawQuery)->UseRealTime();

void BM_Vxi11Query(benchmark::State& state)
{
    orvane::testing::Vxi11Client client(g_instrument->server->Vxi11().CorePort());
    const int32_t lid = client.CreateLink("inst0").lid;
    for (auto _ : state) {
        if (client.Query(lid, kQuery).empty())
            state.SkipWithError("the query was not answered");
    }
    client.OnLink(orvane::net::vxi11::kDestroyLink, lid);
}
BENCHMARK(BM_Vxi11Query)->UseRealTime();

std::string Block()
{
    std::string bytes(kPoints * sizeof(float), '\0');
    for (size_t i = 0; i < kPoints; ++i) {
        const float v = static_cast<float>((i % 1000) / 100.0 - 5.0);
        std::memcpy(&bytes[i * sizeof v], &v, sizeof v); // little-endian on this machine
    }
    return bytes;
}

void BM_TcpSink400k(benchmark::State& state)
{
    const std::string block = Block();
    BarePeer sink(block.size());
    TestClient client = Connected(sink.Port());
    for (auto _ : state) {
        if (!client.Send(block) || client.Line() != "1")
            state.SkipWithError("the sink did not acknowledge");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_TcpSink400k)->UseRealTime();

void BM_RawUploadBlock100k(benchmark::State& state)
{
    const std::string block = Block();
    // Channel 1 plays the points: each upload is checked, kept and built
    // into the output before *OPC? answers.
    const std::string message = "DATA:ARB #6" + std::to_string(block.size()) + block + "\n*OPC?\n";
    TestClient client = Connected(g_instrument->RawPort());
    if (!client.Send(message) || client.Line() != "1" || !client.Send("FUNC ARB\nSYST:ERR?\n") ||
        client.Line() != "0,\"No error\"") {
        state.SkipWithError("the block was refused");
        return;
    }
    for (auto _ : state) {
        if (!client.Send(message) || client.Line() != "1")
            state.SkipWithError("the upload was not answered");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_RawUploadBlock100k)->UseRealTime();

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> value)
            return value;
        status.ignore(4096, '\n');
    }
    return 0;
}

void BM_Load32x1000(benchmark::State& state)
{
    constexpr int kClients = 32;
    constexpr int kCommands = 1000;
    for (auto _ : state) {
        const long rss_start = ResidentKb();
        std::atomic<int> failed{0}, wrong{0}, lost{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                const size_t board = static_cast<size_t>(c % 2);
                TestClient client = Connected(g_instrument->RawPort(board));
                if (!client.Valid()) {
                    ++lost;
                    return;
                }
                // Every answer must be this connection's own, in order: the
                // board's identity, its own error queue (empty, as every
                // setting is taken), a frequency set by any client of the board.
                if (!client.Send("*IDN?\n")) {
                    ++lost;
                    return;
                }
                const std::string idn = client.Line();
                if (idn.find(",DAC00" + std::to_string(board) + ",") == std::string::npos)
                    ++wrong;
                for (int i = 0; i < kCommands; ++i) {
                    std::string command, expected;
                    switch (i % 4) {
                    case 0:
                        command = "FREQ " + std::to_string(100 + (i % 9000)) + "\n";
                        break;
                    case 1:
                        command = "FREQ?\n";
                        break;
                    case 2:
                        command = "*IDN?\n";
                        expected = idn;
                        break;
                    default:
                        command = "SYST:ERR?\n";
                        expected = "0,\"No error\"";
                    }
                    if (!client.Send(command)) {
                        ++lost;
                        return;
                    }
                    if (i % 4 == 0)
                        continue;
                    const std::string answer = client.Line();
                    if (answer == "<closed>" || answer == "<timeout>") {
                        ++lost;
                        return;
                    }
                    if (!expected.empty() && answer != expected)
                        ++wrong;
                    else if (expected.empty() && answer.empty())
                        ++failed;
                }
            });
        }
        for (std::thread& t : clients)
            t.join();
        const long rss_end = ResidentKb();
        state.counters["commands"] = kClients * kCommands;
        state.counters["failed"] = failed.load();
        state.counters["out_of_order"] = wrong.load();
        state.counters["sessions_lost"] = lost.load();
        state.counters["rss_start_MB"] = rss_start / 1024.0;
        state.counters["rss_growth_MB"] = (rss_end - rss_start) / 1024.0;
        if (failed || wrong || lost)
            state.SkipWithError("answers missing, wrong or out of order");
    }
}
BENCHMARK(BM_Load32x1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps each benchmark's times and rates.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            times_[name].push_back(run.GetAdjustedRealTime());
            if (auto rate = run.counters.find("bytes_per_second"); rate != run.counters.end())
                rates_[name].push_back(rate->second);
            for (const auto& [counter, value] : run.counters)
                last_[name + "." + counter] = value;
        }
    }
    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double Time(const std::string& name) { return Median(times_[name]); }
    double Rate(const std::string& name) { return Median(rates_[name]); }
    double Counter(const std::string& name, const std::string& counter)
    {
        return last_[name + "." + counter];
    }
    bool Ran(const std::string& name) { return !times_[name].empty(); }

  private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::vector<double>> rates_;
    std::map<std::string, double> last_;
};

} // namespace

int main(int argc, char** argv)
{
    // On a shared machine one run of each says little: by default several,
    // taken in turns, compared by their medians. Flags given on the command
    // line win.
    std::vector<char*> args = {argv[0], const_cast<char*>("--benchmark_repetitions=7"),
                               const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Instrument instrument;
    g_instrument = &instrument;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool met = true;
    if (reporter.Ran("BM_RawQuery") && reporter.Ran("BM_TcpEcho")) {
        const double ratio = reporter.Time("BM_RawQuery") / reporter.Time("BM_TcpEcho");
        std::printf("FREQ? over the raw socket / bare TCP echo: %.2f (goal at most 1.5)\n", ratio);
        met = met && ratio <= 1.5;
    }
    if (reporter.Ran("BM_RawUploadBlock100k")) {
        const double upload = reporter.Rate("BM_RawUploadBlock100k") / 1e6;
        std::printf(
            "100000-point block upload: %.0f MB/s of block data, bare TCP sink %.0f MB/s (goal at least "
            "200 MB/s)\n",
            upload, reporter.Rate("BM_TcpSink400k") / 1e6);
        met = met && upload >= 200;
    }
    if (reporter.Ran("BM_Load32x1000")) {
        const double growth = reporter.Counter("BM_Load32x1000", "rss_growth_MB");
        std::printf("32 clients x 1000 commands: RSS %+.1f MB (goal within 10 MB)\n", growth);
        met = met && growth <= 10;
    }
    return met ? 0 : 1;
}
