// The automation server on a private bus, reached by activation:
// - a method round trip (GetDeviceSetting) beside a bare ping to a trivial
//   service on the same bus (goal: at most 2 times the ping);
// - SetChannelSetting on a 16-channel set-up beside BuildOutput of that
//   set-up in this process (goal: at most ping + 1.5 times BuildOutput);
// - activation to the first answered CreateDocument (goal: under 300 ms);
// - load: 32 clients at once, 1000 mixed calls each, every answer in order,
//   every document gone afterwards, the server's resident memory back within
//   10 MB of where it started;
// - what a document costs (resident memory per document held);
// - 60 rounds of 32 clients at once making, opening and releasing a document:
//   resident memory within 10 MB of where it was after the first round.
#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/settings.h"
#include "synthesis/synthesis.h"
#include "tests/support/private_bus.h"

namespace {

using namespace orvane;

constexpr const char* kService = "org.orvane.Orvane";
constexpr const char* kIOrvane = "org.orvane.Orvane.IOrvane";
constexpr const char* kPingService = "org.orvane.BenchPing";
// The bus every benchmark but the activation one works on.
const orvane::testing::PrivateBus* g_bus = nullptr;

// One client connection with a document of its own.
struct Client {
    sd_bus* bus = nullptr;
    std::string server; // the server's unique name: calls skip the name lookup
    std::string document;

    Client() { sd_bus_open_user(&bus); }
    ~Client()
    {
        if (bus && !document.empty())
            CallVoid("org.orvane.Orvane.Document", "Release");
        sd_bus_flush_close_unref(bus);
    }
    bool Create()
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        const bool ok = bus &&
                        sd_bus_call_method(bus, kService, "/org/orvane/Orvane", "org.orvane.Orvane.Factory",
                                           "CreateDocument", &error, &reply, "") >= 0 &&
                        sd_bus_message_read(reply, "o", &path) >= 0;
        if (ok) {
            document = path;
            server = sd_bus_message_get_sender(reply);
        } else {
            std::fprintf(stderr, "CreateDocument: %s\n", error.message ? error.message : "?");
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return ok;
    }
    bool CallVoid(const char* iface, const char* member)
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r =
            sd_bus_call_method(bus, server.c_str(), document.c_str(), iface, member, &error, nullptr, "");
        sd_bus_error_free(&error);
        return r >= 0;
    }
    // A method whose first output is the result code; `reply` is kept for reading.
    template <typename... In>
    int32_t Call(const char* member, sd_bus_message** reply, const char* types, In... in)
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int32_t result = -1;
        if (sd_bus_call_method(bus, server.c_str(), document.c_str(), kIOrvane, member, &error, reply, types,
                               in...) < 0 ||
            sd_bus_message_read(*reply, "i", &result) < 0) {
            std::fprintf(stderr, "%s: %s\n", member, error.message ? error.message : "no reply");
            result = -1;
        }
        sd_bus_error_free(&error);
        return result;
    }
    template <typename... In> int32_t Call(const char* member, const char* types, In... in)
    {
        sd_bus_message* reply = nullptr;
        const int32_t r = Call(member, &reply, types, in...);
        sd_bus_message_unref(reply);
        return r;
    }
    bool Open()
    {
        if (!Create())
            return false;
        const int32_t r = Call("OpenApplication", "nss", int16_t{1}, "", "");
        if (r != 0)
            std::fprintf(stderr, "OpenApplication: %d\n", r);
        return r == 0;
    }
};

// The trivial service: Ping() -> i, answered on a thread of its own.
class PingService {
  public:
    PingService()
    {
        thread_ = std::thread([this] { Run(); });
        while (!ready_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PingService()
    {
        stop_ = true;
        thread_.join();
    }
    bool Ok() const { return ok_; }

  private:
    static int Ping(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "i", 0); }
    void Run()
    {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Ping", "", "i", &PingService::Ping, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        sd_bus* bus = nullptr;
        ok_ = sd_bus_open_user(&bus) >= 0 &&
              sd_bus_add_object_vtable(bus, nullptr, "/ping", "org.orvane.BenchPing", vtable, nullptr) >= 0 &&
              sd_bus_request_name(bus, kPingService, 0) >= 0;
        ready_ = true;
        while (ok_ && !stop_) {
            const int r = sd_bus_process(bus, nullptr);
            if (r < 0)
                break;
            if (r == 0)
                sd_bus_wait(bus, 50000);
        }
        sd_bus_flush_close_unref(bus);
    }
    std::thread thread_;
    std::atomic<bool> ready_{false}, stop_{false};
    bool ok_ = false;
};

void BM_Ping(benchmark::State& state)
{
    PingService service;
    sd_bus* bus = nullptr;
    if (!service.Ok() || sd_bus_open_user(&bus) < 0) {
        state.SkipWithError("no ping service");
        return;
    }
    for (auto _ : state) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int32_t v = 0;
        if (sd_bus_call_method(bus, kPingService, "/ping", "org.orvane.BenchPing", "Ping", &error, &reply,
                               "") < 0 ||
            sd_bus_message_read(reply, "i", &v) < 0)
            state.SkipWithError("ping failed");
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
    sd_bus_flush_close_unref(bus);
}
BENCHMARK(BM_Ping)->UseRealTime();

void BM_GetDeviceSetting(benchmark::State& state)
{
    Client c;
    if (!c.Open()) {
        state.SkipWithError("OpenApplication failed");
        return;
    }
    for (auto _ : state) {
        sd_bus_message* reply = nullptr;
        if (c.Call("GetDeviceSetting", &reply, "") != 0)
            state.SkipWithError("GetDeviceSetting failed");
        int16_t channels = 0, type = 0, unit = 0, arg1 = 0;
        double frequency = 0;
        sd_bus_message_read(reply, "ndnnn", &channels, &frequency, &type, &unit, &arg1);
        benchmark::DoNotOptimize(frequency);
        sd_bus_message_unref(reply);
    }
}
BENCHMARK(BM_GetDeviceSetting)->UseRealTime();

// The 16-channel set-up of the next two: the default set-up with 16 channels.
GenerationSettings SixteenChannels()
{
    GenerationSettings s;
    ResizeChannelList(s, 16);
    s.channels = 16;
    return s;
}

void BM_SetChannelSetting16(benchmark::State& state)
{
    Client c;
    if (!c.Open() ||
        c.Call("SetDeviceSetting", "ndnnn", int16_t{16}, 1.0, int16_t{0}, int16_t{0}, int16_t{0}) != 0) {
        state.SkipWithError("16-channel set-up refused");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        // A new amplitude each time, so that every call rebuilds the buffer.
        const double amplitude = 1.0 + (k++ % 8);
        if (c.Call("SetChannelSetting", "nddnnddn", int16_t{3}, amplitude, 0.0, int16_t{0}, int16_t{0}, 50.0,
                   0.0, int16_t{0}) != 0)
            state.SkipWithError("SetChannelSetting failed");
    }
}
BENCHMARK(BM_SetChannelSetting16)->UseRealTime();

void BM_BuildOutput16(benchmark::State& state)
{
    auto s = std::make_unique<GenerationSettings>(SixteenChannels());
    auto out = std::make_unique<OutputBuffer>();
    if (!SolveTiming(*s, 1).ok || !BuildOutput(*s, *out)) {
        state.SkipWithError("set-up does not build");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildOutput(*s, *out));
}
BENCHMARK(BM_BuildOutput16)->UseRealTime();

// Each iteration: a fresh bus, then the time from the first CreateDocument
// (which starts the server) to its answer.
void BM_ActivationToFirstDocument(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto bus = std::make_unique<orvane::testing::PrivateBus>();
        bus->Export();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            Client c;
            if (!c.Create())
                state.SkipWithError("CreateDocument failed");
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(took.count());
        }
        state.PauseTiming();
        bus.reset();
        g_bus->Export();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ActivationToFirstDocument)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

long ResidentKb(uint32_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(1 << 10, '\n');
    }
    return -1;
}

uint32_t ServerPid(sd_bus* bus)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    uint32_t pid = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", &error, &reply, "s", kService) >= 0)
        sd_bus_message_read(reply, "u", &pid);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return pid;
}

// Whether the document at `path` is gone: another connection's open document
// refuses with AccessDenied, a closed one is an unknown object.
bool Closed(sd_bus* bus, const std::string& path)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus, kService, path.c_str(), kIOrvane, "GetApplicationStatus", &error,
                                     nullptr, "");
    const bool closed = r < 0 && sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.UnknownObject");
    sd_bus_error_free(&error);
    return closed;
}

// Waits (at most five seconds) until every document of `paths` is gone; the
// number still open.
int WaitClosed(sd_bus* bus, const std::vector<std::string>& paths)
{
    int left = 0;
    for (int i = 0; i < 500; ++i) {
        left = 0;
        for (const std::string& p : paths)
            left += Closed(bus, p) ? 0 : 1;
        if (left == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return left;
}

void BM_Load32x1000(benchmark::State& state)
{
    constexpr int kClients = 32, kCalls = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        Client keeper; // keeps the server running while the load clients come and go
        if (!keeper.Create()) {
            state.SkipWithError("no server");
            return;
        }
        const uint32_t pid = ServerPid(keeper.bus);
        // Warm: one client's work first, so that the start figure includes
        // what any first document allocates once.
        std::vector<std::string> paths(kClients + 1);
        {
            Client warm;
            warm.Open();
            warm.Call("SetChannelSetting", "nddnnddn", int16_t{0}, 2.0, 0.0, int16_t{0}, int16_t{0}, 50.0,
                      0.0, int16_t{0});
            paths[kClients] = warm.document;
        }
        WaitClosed(keeper.bus, {paths[kClients]});
        const long rss_start = ResidentKb(pid);
        std::atomic<int> wrong{0}, failed{0};
        state.ResumeTiming();

        std::vector<std::thread> threads;
        for (int t = 0; t < kClients; ++t)
            threads.emplace_back([&, t] {
                Client c;
                if (!c.Open()) {
                    failed += kCalls;
                    return;
                }
                paths[static_cast<size_t>(t)] = c.document;
                double last = 1.0;
                for (int i = 0; i < kCalls; ++i) {
                    if (i % 2 == 0) {
                        last = 1.0 + ((i / 2 + t) % 9);
                        if (c.Call("SetChannelSetting", "nddnnddn", int16_t{0}, last, 0.0, int16_t{0},
                                   int16_t{0}, 50.0, 0.0, int16_t{0}) != 0)
                            ++failed;
                    } else {
                        // Every answer must show the set-up of the call before it.
                        sd_bus_message* reply = nullptr;
                        if (c.Call("GetChannelSetting", &reply, "n", int16_t{0}) != 0) {
                            ++failed;
                        } else {
                            double amplitude = 0;
                            sd_bus_message_read(reply, "d", &amplitude);
                            if (std::fabs(amplitude - last) > 1e-6)
                                ++wrong;
                        }
                        sd_bus_message_unref(reply);
                    }
                }
            });
        for (auto& th : threads)
            th.join();

        state.PauseTiming();
        paths.pop_back();
        const int left = WaitClosed(keeper.bus, paths);
        const long rss_end = ResidentKb(pid);
        state.counters["calls"] = kClients * kCalls;
        state.counters["failed"] = failed.load();
        state.counters["out_of_order"] = wrong.load();
        state.counters["docs_left"] = left;
        state.counters["rss_start_MB"] = rss_start / 1024.0;
        state.counters["rss_growth_MB"] = (rss_end - rss_start) / 1024.0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load32x1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A document of `bus` (closed with it), opened on the first device when
// `open`; its path, empty on failure.
std::string MakeDocument(sd_bus* bus, bool open)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    std::string made;
    if (sd_bus_call_method(bus, kService, "/org/orvane/Orvane", "org.orvane.Orvane.Factory", "CreateDocument",
                           &error, &reply, "") >= 0 &&
        sd_bus_message_read(reply, "o", &path) >= 0)
        made = path;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (!made.empty() && open) {
        int32_t result = -1;
        if (sd_bus_call_method(bus, kService, made.c_str(), kIOrvane, "OpenApplication", &error, &reply,
                               "nss", int16_t{1}, "", "") < 0 ||
            sd_bus_message_read(reply, "i", &result) < 0 || result != 0)
            made.clear();
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
    return made;
}

// What a document costs the server: resident memory per document held, made
// only and opened on a device, 60 of each (15 per connection).
void BM_DocumentCost(benchmark::State& state)
{
    constexpr int kConnections = 4, kPerConnection = 15;
    for (auto _ : state) {
        Client keeper;
        if (!keeper.Create()) {
            state.SkipWithError("no server");
            return;
        }
        const uint32_t pid = ServerPid(keeper.bus);
        for (const bool open : {false, true}) {
            std::vector<sd_bus*> buses;
            std::vector<std::string> paths;
            const long before = ResidentKb(pid);
            for (int c = 0; c < kConnections; ++c) {
                sd_bus* bus = nullptr;
                sd_bus_open_user(&bus);
                buses.push_back(bus);
                for (int d = 0; d < kPerConnection; ++d)
                    paths.push_back(MakeDocument(bus, open));
            }
            const long held = ResidentKb(pid);
            for (sd_bus* bus : buses)
                sd_bus_flush_close_unref(bus);
            if (std::find(paths.begin(), paths.end(), std::string()) != paths.end()) {
                state.SkipWithError("CreateDocument failed");
                return;
            }
            state.counters[open ? "opened_kB_per_doc" : "made_kB_per_doc"] =
                static_cast<double>(held - before) / (kConnections * kPerConnection);
            WaitClosed(keeper.bus, paths);
        }
    }
}
BENCHMARK(BM_DocumentCost)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Rounds of 32 clients at once, each making a document, opening it and
// releasing it: the server's resident memory after the rounds against after
// the first (goal: within 10 MB, however many rounds).
void BM_OverlappingRounds(benchmark::State& state)
{
    constexpr int kClients = 32, kRounds = 60;
    for (auto _ : state) {
        Client keeper;
        if (!keeper.Create()) {
            state.SkipWithError("no server");
            return;
        }
        const uint32_t pid = ServerPid(keeper.bus);
        std::atomic<int> failed{0};
        long rss_start = 0;
        for (int round = 0; round <= kRounds; ++round) {
            std::vector<std::string> paths(kClients);
            std::vector<std::thread> threads;
            for (int t = 0; t < kClients; ++t)
                threads.emplace_back([&, t] {
                    Client c;
                    if (!c.Open())
                        ++failed;
                    paths[static_cast<size_t>(t)] = c.document;
                });
            for (auto& th : threads)
                th.join();
            failed += WaitClosed(keeper.bus, paths);
            // The first round warms what any first documents allocate once.
            if (round == 0)
                rss_start = ResidentKb(pid);
        }
        const long rss_end = ResidentKb(pid);
        state.counters["documents"] = kClients * kRounds;
        state.counters["failed"] = failed.load();
        state.counters["rss_start_MB"] = rss_start / 1024.0;
        state.counters["rss_end_MB"] = rss_end / 1024.0;
        state.counters["rss_growth_MB"] = (rss_end - rss_start) / 1024.0;
    }
}
BENCHMARK(BM_OverlappingRounds)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvane::testing::PrivateBus bus;
    if (!bus.Ok()) {
        std::fprintf(stderr, "%s\n", bus.Error().c_str());
        return 1;
    }
    bus.Export();
    g_bus = &bus;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
