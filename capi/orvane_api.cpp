// The 23 exports: each wraps one method of an Orvane document over the session
// bus, or looks up a text. One connection per user, held through a lock file.
#include "capi/orvane_api.h"

#include <pthread.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "capi/internal.h"

using orvane::capi::CopyCut;
using orvane::capi::LockFile;
using orvane::capi::MapServerCode;

namespace {

constexpr const char* kService = "org.orvane.Orvane";
constexpr const char* kFactoryPath = "/org/orvane/Orvane";
constexpr const char* kFactory = "org.orvane.Orvane.Factory";
constexpr const char* kIOrvane = "org.orvane.Orvane.IOrvane";
constexpr const char* kDocument = "org.orvane.Orvane.Document";

// Held while this process has a connection open. Taking an flock is one step,
// so no second lock has to guard the check-and-take.
constexpr const char* kConnectionLockName = "orvane_api-connection.lock";

constexpr short kAppId = 0;
constexpr int16_t kArg1 = 0;

struct State {
    LockFile connection_lock;
    // The open connection: the bus, the server that holds the document (its unique
    // name, so calls never start a second Orvane after the first one died) and the
    // document; bus is null without a connection.
    sd_bus* bus = nullptr;
    std::string server;
    std::string document;
    pthread_t thread{};
    short app_id = -1;
    // In a fork child: the parent's bus object, kept (never used, never freed)
    // so that nothing of it is touched again.
    sd_bus* parent_bus = nullptr;
};

// Created at load, freed at unload: no static destructor races the unload step.
State* state = nullptr;
// One export at a time in a process: an sd-bus connection is not thread-safe.
pthread_mutex_t state_mutex = PTHREAD_MUTEX_INITIALIZER;

class StateGuard {
  public:
    StateGuard() { pthread_mutex_lock(&state_mutex); }
    ~StateGuard() { pthread_mutex_unlock(&state_mutex); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
};

struct Reply {
    sd_bus_message* message = nullptr;
    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { sd_bus_message_unref(message); }
};

// Calls member of interface on the document; false when the call failed (no
// server, refused arguments, a bus error). Types as in the interface XML; the
// 16-bit values travel promoted to int through the variadic call.
template <typename... In>
bool Call(State& s, const char* interface, const char* member, Reply& reply, const char* types, In... in)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_call_method(s.bus, s.server.c_str(), s.document.c_str(), interface, member, &error,
                               &reply.message, types, in...);
    sd_bus_error_free(&error);
    // Messages nobody asked for (signals addressed to this connection) must not pile up.
    while (r >= 0 && sd_bus_process(s.bus, nullptr) > 0) {
    }
    return r >= 0;
}

template <typename... In> bool Send(State& s, const char* member, Reply& reply, const char* types, In... in)
{
    return Call(s, kIOrvane, member, reply, types, in...);
}

// Reads the answer of an IOrvane method: Result first, then the outputs after it.
// False when the reply has other types.
template <typename... Out> bool Read(Reply& reply, const char* types, int32_t& result, Out*... out)
{
    return sd_bus_message_read(reply.message, types, &result, out...) >= 0;
}

// A method with no outputs: the mapped server code, or 101 when the call failed.
template <typename... In> int Invoke(State& s, const char* member, const char* types, In... in)
{
    Reply reply;
    int32_t result = 0;
    if (!Send(s, member, reply, types, in...) || !Read(reply, "i", result)) {
        return GEN_GET_OBJECT_FAILED;
    }
    return MapServerCode(result);
}

void EndConnection(State& s)
{
    Reply reply;
    Call(s, kDocument, "Release", reply, "");
    sd_bus_flush_close_unref(s.bus);
    s.bus = nullptr;
    s.server.clear();
    s.document.clear();
    s.connection_lock.Close();
}

// The checks every wrapper makes before touching the bus: the connection and its
// id, the required pointers, the opening thread.
int CheckCall(short app_id, bool pointers_given)
{
    if (!state || !state->bus || app_id != state->app_id)
        return GEN_INVALID_APPID;
    if (!pointers_given)
        return GEN_INVALID_BUFFER;
    if (!pthread_equal(state->thread, pthread_self()))
        return GEN_GET_OBJECT_FAILED;
    return GEN_OK;
}

// The path a path-taking method sends: relative paths become absolute ones,
// since Orvane runs in a directory of its own. A control character (a line
// break can split what is logged or written) makes the path unusable.
int PathArgument(const char* path, std::string& absolute)
{
    if (orvane::capi::HasControlCharacter(path) || !orvane::capi::AbsolutePath(path, absolute))
        return GEN_FILE_PATH_INVALID;
    return GEN_OK;
}

// A method whose first argument is a file path.
template <typename... In>
int InvokeWithPath(short app_id, const char* member, const char* types, const char* path, In... in)
{
    StateGuard guard;
    if (int code = CheckCall(app_id, path != nullptr))
        return code;
    std::string absolute;
    if (int code = PathArgument(path, absolute))
        return code;
    return Invoke(*state, member, types, absolute.c_str(), in...);
}

// A method that answers a text: the caller's 255-byte buffer gets it cut to fit,
// or an empty text after a failure.
template <typename... In>
int InvokeText(short app_id, const char* member, char* buffer, const char* out_types, const char* types,
               In... in)
{
    StateGuard guard;
    if (int code = CheckCall(app_id, buffer != nullptr))
        return code;
    buffer[0] = '\0';
    Reply reply;
    int32_t result = 0;
    const char* text = "";
    int16_t arg1 = 0; // read when out_types names it, dropped
    if (!Send(*state, member, reply, types, in...) || !Read(reply, out_types, result, &text, &arg1)) {
        return GEN_GET_OBJECT_FAILED;
    }
    CopyCut(text, buffer, GEN_NAME_BUFFER_SIZE);
    return MapServerCode(result);
}

// fork(): the connection stays the parent's. The child drops its copies of the
// lock and bus descriptors (a shared flock would otherwise live on until the
// child exits, and the parent's document until the child lets go of the
// socket) and has no connection. The state is taken for the fork, so the child
// never sees it half changed.
void BeforeFork()
{
    pthread_mutex_lock(&state_mutex);
}

void AfterForkInParent()
{
    pthread_mutex_unlock(&state_mutex);
}

void AfterForkInChild()
{
    if (state && state->bus) {
        // Only the descriptor is closed: sd-bus refuses to act on the parent's
        // bus object in a child, and freeing it would close that number again.
        int fd = sd_bus_get_fd(state->bus);
        if (fd >= 0)
            ::close(fd);
        state->parent_bus = state->bus;
        state->bus = nullptr;
        state->app_id = -1;
    }
    if (state)
        state->connection_lock.Close();
    pthread_mutex_unlock(&state_mutex);
}

__attribute__((constructor)) void LoadLibrary()
{
    state = new State;
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
}

__attribute__((destructor)) void UnloadLibrary()
{
    StateGuard guard;
    if (state->bus) {
        Reply reply;
        Call(*state, kIOrvane, "CloseApplication", reply, "n", kArg1);
        EndConnection(*state);
    }
    delete state;
    state = nullptr;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GenOpenApplication(char* DeviceName, short* AppId, short OpenMode)
{
    StateGuard guard;
    // The folder is looked up at each open, so it follows XDG_RUNTIME_DIR and
    // TMPDIR as they are then.
    const int folder = state ? orvane::capi::OpenLockDirectory() : -1;
    if (folder < 0)
        return GEN_RESOURCE_FAILED;
    struct FolderGuard {
        int fd;
        ~FolderGuard() { ::close(fd); }
    } folder_guard{folder};
    State& s = *state;
    if (!DeviceName)
        return GEN_INVALID_BUFFER;
    if (DeviceName[0] == '\0')
        return GEN_DEVICE_NAME_INVALID;
    if (!AppId)
        return GEN_INVALID_BUFFER;
    if (s.bus)
        return GEN_CREATE_OBJECT_FAILED;
    s.app_id = kAppId;

    if (!s.connection_lock.Open(folder, kConnectionLockName))
        return GEN_RESOURCE_FAILED;
    // Never waits: whoever holds the lock, this answers at once.
    if (!s.connection_lock.TryLock()) {
        s.connection_lock.Close();
        return GEN_IN_USE;
    }

    // Bind: a new document of the running Orvane, which the bus starts when needed.
    sd_bus* bus = nullptr;
    bool bound = false;
    if (sd_bus_open_user(&bus) >= 0) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        const char* sender = nullptr;
        if (sd_bus_call_method(bus, kService, kFactoryPath, kFactory, "CreateDocument", &error, &reply, "") >=
                0 &&
            sd_bus_message_read(reply, "o", &path) >= 0 &&
            (sender = sd_bus_message_get_sender(reply)) != nullptr) {
            s.document = path;
            s.server = sender;
            bound = true;
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
    if (!bound) {
        sd_bus_flush_close_unref(bus);
        s.connection_lock.Close();
        return GEN_CREATE_OBJECT_FAILED;
    }
    s.bus = bus;
    s.thread = pthread_self();

    int code = Invoke(s, "OpenApplication", "nss", static_cast<int16_t>(OpenMode),
                      static_cast<const char*>(DeviceName), "");
    if (code != GEN_OK) {
        EndConnection(s);
        return code;
    }
    *AppId = s.app_id;
    return GEN_OK;
}

__attribute__((visibility("default"))) int GenCloseApplication(short AppId, int* CloseFailed)
{
    StateGuard guard;
    if (!CloseFailed)
        return GEN_INVALID_BUFFER;
    *CloseFailed = 0;
    if (int code = CheckCall(AppId, true))
        return code;
    State& s = *state;
    int code = Invoke(s, "CloseApplication", "n", kArg1);
    if (code == GEN_GET_OBJECT_FAILED) {
        // Orvane is gone: the connection still ends, and that is a success.
        *CloseFailed = 1;
        code = GEN_OK;
    } else if (code != GEN_OK) {
        *CloseFailed = 1;
    }
    EndConnection(s);
    return code;
}

__attribute__((visibility("default"))) int GenStartOperation(short AppId)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, true))
        return code;
    return Invoke(*state, "StartOperation", "n", kArg1);
}

__attribute__((visibility("default"))) int GenStopOperation(short AppId)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, true))
        return code;
    return Invoke(*state, "StopOperation", "n", kArg1);
}

__attribute__((visibility("default"))) int GenGetApplicationStatus(short AppId, int* Status)
{
    StateGuard guard;
    if (!Status)
        return GEN_INVALID_BUFFER;
    if (int code = CheckCall(AppId, true))
        return code;
    Reply reply;
    int32_t result = 0;
    int32_t status = 0;
    if (!Send(*state, "GetApplicationStatus", reply, "") || !Read(reply, "ii", result, &status)) {
        return GEN_GET_OBJECT_FAILED;
    }
    *Status = status;
    return MapServerCode(result);
}

__attribute__((visibility("default"))) int GenExportSettingFile(short AppId, char* FilePath)
{
    return InvokeWithPath(AppId, "ExportSettingFile", "si", FilePath, int32_t{0});
}

__attribute__((visibility("default"))) int GenImportSettingFile(short AppId, char* FilePath)
{
    return InvokeWithPath(AppId, "ImportSettingFile", "si", FilePath, int32_t{0});
}

__attribute__((visibility("default"))) int GenSaveDataFile(short AppId, char* FilePath, short Param1,
                                                           short Param2)
{
    return InvokeWithPath(AppId, "SaveDataFile", "snn", FilePath, int16_t{Param1}, int16_t{Param2});
}

__attribute__((visibility("default"))) int GenSetDeviceName(short AppId, char* DeviceName)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, DeviceName != nullptr))
        return code;
    return Invoke(*state, "SetDeviceName", "s", static_cast<const char*>(DeviceName));
}

__attribute__((visibility("default"))) int GenGetDeviceName(short AppId, char* DeviceName)
{
    return InvokeText(AppId, "GetDeviceName", DeviceName, "is", "");
}

__attribute__((visibility("default"))) int GenSetDeviceSetting(short AppId, short AoChannels, float Frequency,
                                                               short FrequencyType, short FrequencyUnit)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, true))
        return code;
    return Invoke(*state, "SetDeviceSetting", "ndnnn", int16_t{AoChannels}, static_cast<double>(Frequency),
                  int16_t{FrequencyType}, int16_t{FrequencyUnit}, kArg1);
}

__attribute__((visibility("default"))) int GenGetDeviceSetting(short AppId, short* AoChannels,
                                                               float* Frequency, short* FrequencyType,
                                                               short* FrequencyUnit)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, AoChannels && Frequency && FrequencyType && FrequencyUnit)) {
        return code;
    }
    Reply reply;
    int32_t result = 0;
    int16_t channels = 0, type = 0, unit = 0, arg1 = 0;
    double frequency = 0;
    if (!Send(*state, "GetDeviceSetting", reply, "") ||
        !Read(reply, "indnnn", result, &channels, &frequency, &type, &unit, &arg1)) {
        return GEN_GET_OBJECT_FAILED;
    }
    *AoChannels = channels;
    *Frequency = static_cast<float>(frequency);
    *FrequencyType = type;
    *FrequencyUnit = unit;
    return MapServerCode(result);
}

__attribute__((visibility("default"))) int GenSetOscillation(short AppId, short OscilationType,
                                                             short OscilationStart, float OscilationStop)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, true))
        return code;
    return Invoke(*state, "SetOscilation", "nndn", int16_t{OscilationType}, int16_t{OscilationStart},
                  static_cast<double>(OscilationStop), kArg1);
}

__attribute__((visibility("default"))) int GenGetOscillation(short AppId, short* OscilationType,
                                                             short* OscilationStart, float* OscilationStop)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, OscilationType && OscilationStart && OscilationStop)) {
        return code;
    }
    Reply reply;
    int32_t result = 0;
    int16_t type = 0, start = 0, arg1 = 0;
    double stop = 0;
    if (!Send(*state, "GetOscilation", reply, "") ||
        !Read(reply, "inndn", result, &type, &start, &stop, &arg1)) {
        return GEN_GET_OBJECT_FAILED;
    }
    *OscilationType = type;
    *OscilationStart = start;
    *OscilationStop = static_cast<float>(stop);
    return MapServerCode(result);
}

__attribute__((visibility("default"))) int GenSetChannelSetting(short AppId, short AoChannel, float Amplitude,
                                                                float Offset, short AmplitudeType,
                                                                short AmplitudeUnit, float Duty, float Phase)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, true))
        return code;
    return Invoke(*state, "SetChannelSetting", "nddnnddn", int16_t{AoChannel}, static_cast<double>(Amplitude),
                  static_cast<double>(Offset), int16_t{AmplitudeType}, int16_t{AmplitudeUnit},
                  static_cast<double>(Duty), static_cast<double>(Phase), kArg1);
}

__attribute__((visibility("default"))) int GenGetChannelSetting(short AppId, short AoChannel,
                                                                float* Amplitude, float* Offset,
                                                                short* AmplitudeType, short* AmplitudeUnit,
                                                                float* Duty, float* Phase)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, Amplitude && Offset && AmplitudeType && AmplitudeUnit && Duty && Phase)) {
        return code;
    }
    Reply reply;
    int32_t result = 0;
    double amplitude = 0, offset = 0, duty = 0, phase = 0;
    int16_t type = 0, unit = 0, arg1 = 0;
    if (!Send(*state, "GetChannelSetting", reply, "n", int16_t{AoChannel}) ||
        !Read(reply, "iddnnddn", result, &amplitude, &offset, &type, &unit, &duty, &phase, &arg1)) {
        return GEN_GET_OBJECT_FAILED;
    }
    *Amplitude = static_cast<float>(amplitude);
    *Offset = static_cast<float>(offset);
    *AmplitudeType = type;
    *AmplitudeUnit = unit;
    *Duty = static_cast<float>(duty);
    *Phase = static_cast<float>(phase);
    return MapServerCode(result);
}

__attribute__((visibility("default"))) int GenSetWaveType(short AppId, short AoChannel, short WaveType)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, true))
        return code;
    return Invoke(*state, "SetWaveType", "nnn", int16_t{AoChannel}, int16_t{WaveType}, kArg1);
}

__attribute__((visibility("default"))) int GenGetWaveType(short AppId, short AoChannel, short* WaveType)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, WaveType != nullptr))
        return code;
    Reply reply;
    int32_t result = 0;
    int16_t wave_type = 0, arg1 = 0;
    if (!Send(*state, "GetWaveType", reply, "n", int16_t{AoChannel}) ||
        !Read(reply, "inn", result, &wave_type, &arg1)) {
        return GEN_GET_OBJECT_FAILED;
    }
    *WaveType = wave_type;
    return MapServerCode(result);
}

__attribute__((visibility("default"))) int GenSetArbitraryDataFile(short AppId, short AoChannel,
                                                                   char* FilePath)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, FilePath != nullptr))
        return code;
    std::string absolute;
    if (int code = PathArgument(FilePath, absolute))
        return code;
    return Invoke(*state, "SetArbitraryDataFile", "nsn", int16_t{AoChannel}, absolute.c_str(), kArg1);
}

__attribute__((visibility("default"))) int GenGetArbitraryDataFile(short AppId, short AoChannel,
                                                                   char* FilePath)
{
    return InvokeText(AppId, "GetArbitraryDataFile", FilePath, "isn", "n", int16_t{AoChannel});
}

__attribute__((visibility("default"))) int GenSetAoSweep(short AppId, short AoChannel, short SweepType,
                                                         short SweepTimes, float SweepStart, float SweepStop)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, true))
        return code;
    return Invoke(*state, "SetAoSweep", "nnnddn", int16_t{AoChannel}, int16_t{SweepType}, int16_t{SweepTimes},
                  static_cast<double>(SweepStart), static_cast<double>(SweepStop), kArg1);
}

__attribute__((visibility("default"))) int GenGetAoSweep(short AppId, short AoChannel, short* SweepType,
                                                         short* SweepTimes, float* SweepStart,
                                                         float* SweepStop)
{
    StateGuard guard;
    if (int code = CheckCall(AppId, SweepType && SweepTimes && SweepStart && SweepStop)) {
        return code;
    }
    Reply reply;
    int32_t result = 0;
    int16_t type = 0, times = 0, arg1 = 0;
    double start = 0, stop = 0;
    if (!Send(*state, "GetAoSweep", reply, "n", int16_t{AoChannel}) ||
        !Read(reply, "innddn", result, &type, &times, &start, &stop, &arg1)) {
        return GEN_GET_OBJECT_FAILED;
    }
    *SweepType = type;
    *SweepTimes = times;
    *SweepStart = static_cast<float>(start);
    *SweepStop = static_cast<float>(stop);
    return MapServerCode(result);
}

__attribute__((visibility("default"))) int GenGetErrorString(int ErrorCode, char* ErrorString)
{
    if (!ErrorString)
        return GEN_INVALID_BUFFER;
    CopyCut(orvane::capi::ErrorText(ErrorCode, orvane::capi::JapaneseMessages()), ErrorString,
            GEN_ERROR_BUFFER_SIZE);
    return GEN_OK;
}

} // extern "C"
