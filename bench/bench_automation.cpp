// The automation server on a private bus, reached by activation; each figure
// beside its yardstick from the same run (medians unless told otherwise):
// - a method round trip (GetDeviceSetting) beside the bare bus round trips:
//   a ping service on the same bus and the server's own Peer.Ping (goal: at
//   most 1.5 times the bare round trip);
// - SetChannelSetting on a 16-channel set-up beside BuildOutput of that
//   set-up in this process (goal: at most ping + 1.2 times BuildOutput);
// - activation to the first answered CreateDocument (goal: under 300 ms);
// - load: 32 clients at once, 1000 mixed calls each, every answer in order,
//   every document gone afterwards, the server's resident memory back within
//   10 MB of where it started; its wall time against the 7.6 to 8.9 s before
//   the document session (goal: at least twice as fast);
// - latency under load (32 x 1000 and 64 x 2000, clients arriving together):
//   a getter's p50 and p99 beside the bare echo service's (goal under
//   64 x 2000: the getter's p99 at most twice the echo's);
// - what a document costs (resident memory per document held);
// - 60 rounds of 32 clients at once making, opening and releasing a document:
//   resident memory within 10 MB of where it was after the first round.
// The goal lines are printed after the benchmarks; exit code 1 when one is
// not met.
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

// Latency samples in seconds; percentile `p` (0..1) in milliseconds.
double PercentileMs(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at] * 1e3;
}

using Clock = std::chrono::steady_clock;

// Seconds one call of `call` takes; negative when it failed.
template <typename F> double Timed(F&& call)
{
    const auto start = Clock::now();
    const bool ok = call();
    const std::chrono::duration<double> took = Clock::now() - start;
    return ok ? took.count() : -1.0;
}

bool Ping(sd_bus* bus)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int32_t v = 0;
    const bool ok = sd_bus_call_method(bus, kPingService, "/ping", "org.orvane.BenchPing", "Ping", &error,
                                       &reply, "") >= 0 &&
                    sd_bus_message_read(reply, "i", &v) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return ok;
}

// org.freedesktop.DBus.Peer.Ping of the server itself: the bus round trip to
// its process, answered by its bus library without reaching a method.
bool PeerPing(sd_bus* bus, const std::string& server)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus, server.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", &error,
                                     nullptr, "");
    sd_bus_error_free(&error);
    return r >= 0;
}

bool GetDeviceSetting(Client& c)
{
    sd_bus_message* reply = nullptr;
    bool ok = c.Call("GetDeviceSetting", &reply, "") == 0;
    int16_t channels = 0, type = 0, unit = 0, arg1 = 0;
    double frequency = 0;
    ok = ok && sd_bus_message_read(reply, "ndnnn", &channels, &frequency, &type, &unit, &arg1) >= 0;
    sd_bus_message_unref(reply);
    return ok;
}

// What every goal line of the run says, printed after the benchmarks.
std::vector<std::string> g_goals;
bool g_goals_met = true;

void Goal(const std::string& what, double value, double at_most)
{
    const bool met = value <= at_most;
    g_goals_met = g_goals_met && met;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %.3g (goal at most %.3g): %s", what.c_str(), value, at_most,
                  met ? "met" : "NOT met");
    g_goals.push_back(line);
}

// A method round trip beside the bare bus round trips, taken in turns so that
// all three see the same machine: the ping service on this bus (answered on a
// thread of its own here), the server's own Peer.Ping, and GetDeviceSetting.
// Goal: the method at most 1.5 times the bare round trip. Medians.
void BM_GetterVsPing(benchmark::State& state)
{
    constexpr int kRounds = 3000;
    PingService service;
    Client c;
    if (!service.Ok() || !c.Open()) {
        state.SkipWithError("no ping service or no document");
        return;
    }
    for (auto _ : state) {
        std::vector<double> ping, peer, getter;
        bool failed = false;
        for (int i = 0; i < kRounds && !failed; ++i) {
            ping.push_back(Timed([&] { return Ping(c.bus); }));
            peer.push_back(Timed([&] { return PeerPing(c.bus, c.server); }));
            getter.push_back(Timed([&] { return GetDeviceSetting(c); }));
            failed = ping.back() < 0 || peer.back() < 0 || getter.back() < 0;
        }
        if (failed) {
            state.SkipWithError("a call failed");
            return;
        }
        const double ping_ms = PercentileMs(ping, 0.5), peer_ms = PercentileMs(peer, 0.5),
                     getter_ms = PercentileMs(getter, 0.5);
        state.counters["ping_us"] = ping_ms * 1e3;
        state.counters["peer_ping_us"] = peer_ms * 1e3;
        state.counters["getter_us"] = getter_ms * 1e3;
        state.counters["getter_per_ping"] = getter_ms / ping_ms;
        state.counters["getter_per_peer_ping"] = getter_ms / peer_ms;
        Goal("GetDeviceSetting / ping service round trip", getter_ms / ping_ms, 1.5);
        Goal("GetDeviceSetting / the server's Peer.Ping", getter_ms / peer_ms, 1.5);
    }
}
BENCHMARK(BM_GetterVsPing)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The 16-channel set-up of the next one: the default set-up with 16 channels.
GenerationSettings SixteenChannels()
{
    GenerationSettings s;
    ResizeChannelList(s, 16);
    s.channels = 16;
    return s;
}

// SetChannelSetting on a 16-channel set-up beside BuildOutput of that set-up in
// this process and the bare ping, in turns. Goal: at most ping + 1.2 times
// BuildOutput. Medians.
void BM_SetChannel16VsBuild(benchmark::State& state)
{
    constexpr int kRounds = 400;
    PingService service;
    Client c;
    if (!service.Ok() || !c.Open() ||
        c.Call("SetDeviceSetting", "ndnnn", int16_t{16}, 1.0, int16_t{0}, int16_t{0}, int16_t{0}) != 0) {
        state.SkipWithError("16-channel set-up refused");
        return;
    }
    auto s = std::make_unique<GenerationSettings>(SixteenChannels());
    auto out = std::make_unique<OutputBuffer>();
    if (!SolveTiming(*s, 1).ok || !BuildOutput(*s, *out)) {
        state.SkipWithError("set-up does not build");
        return;
    }
    for (auto _ : state) {
        std::vector<double> ping, set, build;
        bool failed = false;
        for (int k = 0; k < kRounds && !failed; ++k) {
            // A new amplitude each time, so that every call rebuilds the buffer;
            // the same amplitudes in this process.
            const double amplitude = 1.0 + (k % 8);
            s->channel_list[3].amplitude = static_cast<float>(amplitude);
            ping.push_back(Timed([&] { return Ping(c.bus); }));
            set.push_back(Timed([&] {
                return c.Call("SetChannelSetting", "nddnnddn", int16_t{3}, amplitude, 0.0, int16_t{0},
                              int16_t{0}, 50.0, 0.0, int16_t{0}) == 0;
            }));
            build.push_back(Timed([&] { return BuildOutput(*s, *out); }));
            failed = ping.back() < 0 || set.back() < 0 || build.back() < 0;
        }
        if (failed) {
            state.SkipWithError("a call failed");
            return;
        }
        const double ping_ms = PercentileMs(ping, 0.5), set_ms = PercentileMs(set, 0.5),
                     build_ms = PercentileMs(build, 0.5), goal_ms = ping_ms + 1.2 * build_ms;
        state.counters["ping_ms"] = ping_ms;
        state.counters["set_ms"] = set_ms;
        state.counters["build_ms"] = build_ms;
        state.counters["goal_ms"] = goal_ms;
        state.counters["set_per_goal"] = set_ms / goal_ms;
        Goal("SetChannelSetting (16 channels) / (ping + 1.2 x BuildOutput)", set_ms / goal_ms, 1.0);
    }
}
BENCHMARK(BM_SetChannel16VsBuild)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each iteration: a fresh bus, then the time from the first CreateDocument
// (which starts the server) to its answer.
void BM_ActivationToFirstDocument(benchmark::State& state)
{
    std::vector<double> times;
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
            times.push_back(took.count());
        }
        state.PauseTiming();
        bus.reset();
        g_bus->Export();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = PercentileMs(times, 0.5);
    Goal("activation to the first document, ms", PercentileMs(times, 0.5), 300);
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

// The server's resident memory once it has settled: the windows of
// documents are made and closed on the user-interface thread after the calls
// that made and released them were answered, and the heap is trimmed a moment
// after the last went. Steady for half a second; at most five seconds.
long SettledKb(uint32_t pid)
{
    long last = ResidentKb(pid);
    for (int still = 0, i = 0; still < 5 && i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long now = ResidentKb(pid);
        still = std::abs(now - last) < 256 ? still + 1 : 0;
        last = now;
    }
    return last;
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

// What a load run did.
struct LoadFigures {
    double wall_s = 0;
    int failed = 0;       // calls that failed or were not made before the deadline
    int out_of_order = 0; // getter answers that did not show the call before them
    int docs_left = 0;    // load documents still open a moment after their clients left
};

// `clients` connections arriving together, each making and opening a document
// and then making `calls` calls: SetChannelSetting and GetChannelSetting in
// turns, every answer checked against the set-up of the call before it.
// `running` holds from the moment they are let go until the last is done.
// Bounded: no call starts after two minutes.
LoadFigures RunLoad(sd_bus* keeper, int clients, int calls, std::atomic<bool>* running = nullptr)
{
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    std::vector<std::string> paths(static_cast<size_t>(clients));
    std::atomic<int> wrong{0}, failed{0}, arrived{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            Client c; // connected before the start, so that all arrive together
            ++arrived;
            while (!go.load())
                std::this_thread::yield();
            if (!c.Open()) {
                failed += calls;
                return;
            }
            paths[static_cast<size_t>(t)] = c.document;
            double last = 1.0;
            for (int i = 0; i < calls; ++i) {
                if (Clock::now() > deadline) {
                    failed += calls - i;
                    return;
                }
                if (i % 2 == 0) {
                    last = 1.0 + ((i / 2 + t) % 9);
                    if (c.Call("SetChannelSetting", "nddnnddn", int16_t{0}, last, 0.0, int16_t{0}, int16_t{0},
                               50.0, 0.0, int16_t{0}) != 0)
                        ++failed;
                } else {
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
    while (arrived.load() < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = Clock::now();
    if (running)
        running->store(true);
    go = true;
    for (auto& th : threads)
        th.join();
    if (running)
        running->store(false);
    LoadFigures f;
    f.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
    f.failed = failed.load();
    f.out_of_order = wrong.load();
    f.docs_left = WaitClosed(keeper, paths);
    return f;
}

// The load run: 32 clients at once, 1000 mixed calls each. Its wall time
// against the 7.6 to 8.9 s measured before the document session (goal: at
// least twice as fast); the server's resident memory back within 10 MB.
void BM_Load32x1000(benchmark::State& state)
{
    constexpr int kClients = 32, kCalls = 1000;
    constexpr double kBeforeSession = 7.6; // s, the faster end of the old figures
    for (auto _ : state) {
        state.PauseTiming();
        Client keeper; // keeps the server running while the load clients come and go
        if (!keeper.Create()) {
            state.SkipWithError("no server");
            return;
        }
        const uint32_t pid = ServerPid(keeper.bus);
        // Warm: the same clients with a few calls each first, so that the
        // start figure includes what the first documents and threads at once
        // allocate for good.
        RunLoad(keeper.bus, kClients, 10);
        const long rss_start = SettledKb(pid);
        state.ResumeTiming();
        const LoadFigures f = RunLoad(keeper.bus, kClients, kCalls);
        state.PauseTiming();
        const long rss_end = SettledKb(pid);
        state.counters["calls"] = kClients * kCalls;
        state.counters["wall_s"] = f.wall_s;
        state.counters["speedup"] = kBeforeSession / f.wall_s;
        state.counters["failed"] = f.failed;
        state.counters["out_of_order"] = f.out_of_order;
        state.counters["docs_left"] = f.docs_left;
        state.counters["rss_start_MB"] = rss_start / 1024.0;
        state.counters["rss_growth_MB"] = (rss_end - rss_start) / 1024.0;
        Goal("32 x 1000 load: wall time, s (7.6 to 8.9 before the session)", f.wall_s, kBeforeSession / 2);
        Goal("32 x 1000 load: resident memory growth, MB", (rss_end - rss_start) / 1024.0, 10);
        if (f.failed || f.out_of_order || f.docs_left)
            state.SkipWithError("calls failed, answers out of order or documents left");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load32x1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Latency under load: while `clients` x `calls` of the load run go on, a probe
// client with a document of its own asks GetDeviceSetting, and another
// connection pings the bare echo service on this bus (answered on a thread of
// its own), each about once a millisecond. Their p50 and p99 side by side;
// goal under 64 x 2000: the getter's p99 at most twice the echo's.
void BM_LoadLatency(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0)), calls = static_cast<int>(state.range(1));
    for (auto _ : state) {
        PingService service;
        Client keeper, probe;
        sd_bus* echo = nullptr;
        if (!service.Ok() || !keeper.Create() || !probe.Open() || sd_bus_open_user(&echo) < 0) {
            state.SkipWithError("no server, probe document or ping service");
            sd_bus_flush_close_unref(echo);
            return;
        }
        std::atomic<bool> running{false}, stop{false};
        std::atomic<int> probe_failed{0};
        std::vector<double> getter, echoed;
        auto sample = [&](std::vector<double>& into, auto&& call) {
            while (!stop.load()) {
                if (running.load()) {
                    const double took = Timed(call);
                    if (took < 0)
                        ++probe_failed;
                    else if (running.load())
                        into.push_back(took);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        std::thread getter_probe([&] { sample(getter, [&] { return GetDeviceSetting(probe); }); });
        std::thread echo_probe([&] { sample(echoed, [&] { return Ping(echo); }); });
        const LoadFigures f = RunLoad(keeper.bus, clients, calls, &running);
        stop = true;
        getter_probe.join();
        echo_probe.join();
        sd_bus_flush_close_unref(echo);

        const double g50 = PercentileMs(getter, 0.5), g99 = PercentileMs(getter, 0.99),
                     e50 = PercentileMs(echoed, 0.5), e99 = PercentileMs(echoed, 0.99);
        state.counters["getter_p50_ms"] = g50;
        state.counters["getter_p99_ms"] = g99;
        state.counters["echo_p50_ms"] = e50;
        state.counters["echo_p99_ms"] = e99;
        state.counters["ratio_p99"] = e99 > 0 ? g99 / e99 : 0;
        state.counters["getter_samples"] = static_cast<double>(getter.size());
        state.counters["echo_samples"] = static_cast<double>(echoed.size());
        state.counters["wall_s"] = f.wall_s;
        state.counters["failed"] = f.failed + probe_failed.load();
        state.counters["out_of_order"] = f.out_of_order;
        state.counters["docs_left"] = f.docs_left;
        if (clients == 64)
            Goal("64 x 2000 load: getter p99 / echo p99", e99 > 0 ? g99 / e99 : 0, 2.0);
        if (f.failed || probe_failed.load() || f.out_of_order || f.docs_left || getter.empty() ||
            echoed.empty())
            state.SkipWithError("calls failed, answers out of order, documents left or no samples");
    }
}
BENCHMARK(BM_LoadLatency)
    ->Args({32, 1000})
    ->Args({64, 2000})
    ->ArgNames({"clients", "calls"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
            const long before = SettledKb(pid);
            for (int c = 0; c < kConnections; ++c) {
                sd_bus* bus = nullptr;
                sd_bus_open_user(&bus);
                buses.push_back(bus);
                for (int d = 0; d < kPerConnection; ++d)
                    paths.push_back(MakeDocument(bus, open));
            }
            // With their windows made.
            const long held = SettledKb(pid);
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
                rss_start = SettledKb(pid);
        }
        const long rss_end = SettledKb(pid);
        state.counters["documents"] = kClients * kRounds;
        state.counters["failed"] = failed.load();
        state.counters["rss_start_MB"] = rss_start / 1024.0;
        state.counters["rss_end_MB"] = rss_end / 1024.0;
        state.counters["rss_growth_MB"] = (rss_end - rss_start) / 1024.0;
        Goal("60 rounds of 32 documents: resident memory growth, MB", (rss_end - rss_start) / 1024.0, 10);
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
    for (const std::string& line : g_goals)
        std::printf("%s\n", line.c_str());
    return g_goals_met ? 0 : 1;
}
