// A GenGetDeviceSetting round trip through orvane_api beside the same method
// called straight over sd-bus, both against one Orvane on a private bus. The
// library should add little to the bus round trip (goal: at most 1.2 times).
#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "capi/orvane_api.h"
#include "tests/support/private_bus.h"

namespace {

// The raw client: its own connection and document, the calls a client of the
// interface makes without the library.
struct RawClient {
    sd_bus* connection = nullptr;
    std::string server;
    std::string document;

    bool Open()
    {
        if (sd_bus_open_user(&connection) < 0)
            return false;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        bool ok =
            sd_bus_call_method(connection, "org.orvane.Orvane", "/org/orvane/Orvane",
                               "org.orvane.Orvane.Factory", "CreateDocument", &error, &reply, "") >= 0 &&
            sd_bus_message_read(reply, "o", &path) >= 0;
        if (ok) {
            document = path;
            server = sd_bus_message_get_sender(reply);
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        int32_t result = -1;
        return ok && Call("OpenApplication", "nss", &result, int16_t{1}, "DAC001", "") && result == 0;
    }
    template <typename... In> bool Call(const char* member, const char* types, int32_t* result, In... in)
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        bool ok =
            sd_bus_call_method(connection, server.c_str(), document.c_str(), "org.orvane.Orvane.IOrvane",
                               member, &error, &reply, types, in...) >= 0 &&
            sd_bus_message_read(reply, "i", result) >= 0;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return ok;
    }
    ~RawClient() { sd_bus_flush_close_unref(connection); }
};

void BM_SdBusGetDeviceSetting(benchmark::State& state)
{
    RawClient client;
    if (!client.Open()) {
        state.SkipWithError("no Orvane on the private bus");
        return;
    }
    for (auto _ : state) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int32_t result = 0;
        int16_t channels = 0, type = 0, unit = 0, arg1 = 0;
        double frequency = 0;
        if (sd_bus_call_method(client.connection, client.server.c_str(), client.document.c_str(),
                               "org.orvane.Orvane.IOrvane", "GetDeviceSetting", &error, &reply, "") < 0 ||
            sd_bus_message_read(reply, "indnnn", &result, &channels, &frequency, &type, &unit, &arg1) < 0) {
            state.SkipWithError("GetDeviceSetting failed");
        }
        benchmark::DoNotOptimize(frequency);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
}
BENCHMARK(BM_SdBusGetDeviceSetting)->UseRealTime();

void BM_GenGetDeviceSetting(benchmark::State& state)
{
    char device[] = "DAC000";
    short app = -1;
    if (GenOpenApplication(device, &app, 1) != GEN_OK) {
        state.SkipWithError("GenOpenApplication failed");
        return;
    }
    for (auto _ : state) {
        short channels = 0, type = 0, unit = 0;
        float frequency = 0;
        if (GenGetDeviceSetting(app, &channels, &frequency, &type, &unit) != GEN_OK) {
            state.SkipWithError("GenGetDeviceSetting failed");
        }
        benchmark::DoNotOptimize(frequency);
    }
    int failed = 0;
    GenCloseApplication(app, &failed);
}
BENCHMARK(BM_GenGetDeviceSetting)->UseRealTime();

// Prints the runs as usual and keeps each benchmark's times for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
    }
    // The median time of a benchmark, 0 when it did not run.
    double Median(const std::string& name)
    {
        std::vector<double>& t = times_[name];
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }

  private:
    std::map<std::string, std::vector<double>> times_;
};

} // namespace

int main(int argc, char** argv)
{
    // On a shared machine one run of each says little: by default several, taken
    // in turns, compared by their medians. Flags given on the command line win.
    std::vector<char*> args = {argv[0], const_cast<char*>("--benchmark_repetitions=7"),
                               const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    orvane::testing::PrivateBus private_bus;
    if (!private_bus.Ok()) {
        std::fprintf(stderr, "%s\n", private_bus.Error().c_str());
        return 1;
    }
    private_bus.Export();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double library = reporter.Median("BM_GenGetDeviceSetting");
    const double direct = reporter.Median("BM_SdBusGetDeviceSetting");
    if (library > 0 && direct > 0) {
        const double ratio = library / direct;
        std::printf("GenGetDeviceSetting / GetDeviceSetting over sd-bus: %.2f (goal at most 1.2)\n", ratio);
        return ratio <= 1.2 ? 0 : 1;
    }
    return 0;
}
