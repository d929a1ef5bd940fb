// orvane_api against the real Orvane, started by activation on a private bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "capi/orvane_api.h"
#include "tests/support/private_bus.h"
#ifdef ORVANE_HAVE_METHOD_CASES
#include "tests/automation/method_cases.h"
#endif

namespace fs = std::filesystem;

namespace {

// Runs the library's C functions inside the test process, against a server reached over a private
// bus with a simulated board. The fixture prepares a folder, a board file and the bus once for the
// whole suite; before each test it rewrites the board file, and afterwards it closes the
// connection, because that connection belongs to the process and would carry over into the next
// test. BusQuery asks the bus daemon for the server's process, Peer holds the library in a second
// process, and LibraryClient replays the shared method cases through the same functions. The
// device name is a writable array because the functions take char*.
char kDevice[] = "DAC000";

// Asks the bus daemon about the server: whether it runs, and its process id.
struct BusQuery {
    sd_bus* bus = nullptr;
    // sd_bus_open_user follows DBUS_SESSION_BUS_ADDRESS when it is set, so a query reaches the bus
    // the environment names at that moment.
    BusQuery() { sd_bus_open_user(&bus); }
    ~BusQuery() { sd_bus_flush_close_unref(bus); }
    // Answers 0 when nobody owns the server's name, since the call then fails and pid keeps its
    // start value. The daemon answers this request itself, so asking does not start the server.
    pid_t ServerPid()
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        uint32_t pid = 0;
        if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetConnectionUnixProcessID", &error, &reply, "s", "org.orvane.Orvane") >= 0) {
            sd_bus_message_read(reply, "u", &pid);
        }
        // On a failed call reply is still null, which sd_bus_message_unref accepts.
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return static_cast<pid_t>(pid);
    }
};

// Waits (bounded, only against a hang) until done() holds.
template <typename F> bool WaitFor(F done)
{
    // 200 rounds of 50 ms give about 10 s, plus the time done() itself takes.
    for (int i = 0; i < 200; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One more look after the last sleep, so a condition met during it still counts.
    return done();
}

// The library in another process (capi_peer), driven line by line.
class Peer {
  public:
    Peer()
    {
        // Close-on-exec keeps the parent's pipe ends out of the program started below. dup2 clears
        // the flag on its copies, so descriptors 0 and 1 survive the exec.
        int to_child[2], from_child[2];
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            execl(ORVANE_CAPI_PEER, ORVANE_CAPI_PEER, ORVANE_CAPI_LIBRARY, static_cast<char*>(nullptr));
            // Reached when execl fails. _exit leaves without running the exit handlers or flushing
            // the buffers copied from the test process.
            _exit(127);
        }
        // The parent must drop the child's ends: while it held the write end of from_child, Ask
        // would wait forever on a dead peer instead of seeing end of file.
        close(to_child[0]);
        close(from_child[1]);
        in_ = fdopen(to_child[1], "w");
        out_ = fdopen(from_child[0], "r");
    }
    ~Peer()
    {
        if (in_)
            std::fclose(in_);
        if (out_)
            std::fclose(out_);
        // Kill and Quit set pid_ to -1 once the process is reaped. Without this check kill(-1)
        // would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Blocks until the peer has answered one line; there is no time limit. A peer that ended gives
    // "(no answer)". Commands without an answer, such as quit, must not go through here.
    std::string Ask(const std::string& command)
    {
        std::fprintf(in_, "%s\n", command.c_str());
        std::fflush(in_);
        char line[64] = "";
        if (!std::fgets(line, sizeof line, out_))
            return "(no answer)";
        // strcspn gives the full length when there is no newline, so the write then merely
        // replaces the terminator.
        line[std::strcspn(line, "\n")] = '\0';
        return line;
    }
    void Kill()
    {
        // SIGKILL leaves the library no chance to clean up, so whatever it held is released by the
        // kernel alone. Waiting makes sure that has happened before the test goes on.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Ends the peer as a program ends: returning from main, the library unloads.
    void Quit()
    {
        std::fprintf(in_, "quit\n");
        std::fflush(in_);
        // Returns once the process has ended, so the library's unloading at exit is complete by
        // then.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// Two boards without settings of their own. A test that needs a fault or another name overwrites
// the file before it opens.
const char* kDeviceConfig = R"([DAC000]
[DAC001]
)";

// The static members last for the whole suite, while app_ is new for each test because GoogleTest
// builds a fresh fixture object every time.
class CapiServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The process id keeps the folders of test programs running at the same time apart.
        folder_ = new std::string(
            (fs::temp_directory_path() / ("capi-server-" + std::to_string(getpid()))).string());
        fs::create_directories(*folder_ + "/runtime");
        // The XDG rules ask for a runtime folder that its owner alone can access.
        fs::permissions(*folder_ + "/runtime", fs::perms::owner_all);
        // The connection lock lives here: tests running side by side must not share it.
        setenv("XDG_RUNTIME_DIR", (*folder_ + "/runtime").c_str(), 1);
        config_ = new std::string(*folder_ + "/dacdrv.conf");
        WriteConfig(kDeviceConfig);
        orvane::testing::PrivateBus::Options options;
        // The board file's path reaches the processes on the bus through this variable, so
        // WriteConfig can change the board later without restarting the bus.
        options.env.emplace_back("DACDRV_CONFIG", *config_);
        bus_ = new orvane::testing::PrivateBus(options);
        bus_->Export();
    }
    static void TearDownTestSuite()
    {
        // The bus goes before the folder, because its processes were given a path inside it.
        delete bus_;
        fs::remove_all(*folder_);
        delete folder_;
        delete config_;
    }
    void SetUp() override
    {
        // The suite's set-up does not check the bus, so each test does; a fatal failure here skips
        // the test body.
        ASSERT_TRUE(bus_->Ok()) << bus_->Error();
        WriteConfig(kDeviceConfig);
    }
    void TearDown() override
    {
        // Uses 0, the id a successful open gives in these tests, rather than app_, which may be
        // -1. The answer is ignored, as the test may have closed already. It also runs after a
        // failed ASSERT, so the next test does not inherit an open connection.
        int failed = 0;
        GenCloseApplication(0, &failed);
    }
    // The simulated board reads its devices again when Orvane lists them anew.
    static void WriteConfig(const std::string& text) { std::ofstream(*config_) << text; }
    static std::string Folder() { return *folder_; }

    static std::string Text(int code)
    {
        char text[GEN_ERROR_BUFFER_SIZE];
        GenGetErrorString(code, text);
        return text;
    }

    // An open that fails leaves this untouched, so -1 afterwards shows that no id was given.
    short app_ = -1;

  private:
    static orvane::testing::PrivateBus* bus_;
    static std::string* folder_;
    static std::string* config_;
};

orvane::testing::PrivateBus* CapiServer::bus_ = nullptr;
std::string* CapiServer::folder_ = nullptr;
std::string* CapiServer::config_ = nullptr;

TEST_F(CapiServer, EmptyDeviceNameStartsNoServer)
{
    // kDevice + 6 points at the terminator of the six-character name, which makes a writable empty
    // string.
    EXPECT_EQ(GenOpenApplication(kDevice + 6, &app_, 1), GEN_DEVICE_NAME_INVALID);
    // Holds as long as no server from an earlier test is still running, which is why this test
    // stands first.
    EXPECT_EQ(BusQuery().ServerPid(), 0);
}

TEST_F(CapiServer, OneSessionFromOpenToClose)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    EXPECT_EQ(app_, 0);
    // A second open in the same process is refused and must not write its id: again stays -1,
    // while app_ remains usable.
    short again = -1;
    EXPECT_EQ(GenOpenApplication(kDevice, &again, 1), GEN_CREATE_OBJECT_FAILED);
    EXPECT_EQ(again, -1);
    // The open connection has id 0, so 1 names none.
    EXPECT_EQ(GenStartOperation(1), GEN_INVALID_APPID);

    char name[GEN_NAME_BUFFER_SIZE];
    ASSERT_EQ(GenGetDeviceName(app_, name), GEN_OK);
    EXPECT_STREQ(name, "DAC000");

    // GEN_BASIC_MODE counts as success here: the setting is taken all the same, as the 500 read
    // back below shows.
    int code = GenSetDeviceSetting(app_, 2, 500.0f, 0, 0);
    EXPECT_TRUE(code == GEN_OK || code == GEN_BASIC_MODE) << code;
    short channels = 0, type = -1, unit = -1;
    float frequency = 0;
    ASSERT_EQ(GenGetDeviceSetting(app_, &channels, &frequency, &type, &unit), GEN_OK);
    EXPECT_FLOAT_EQ(frequency, 500.0f);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(unit, 0);

    // A channel without a data file: 20012 (the library leaves it unmapped) and an empty text.
    char path[GEN_NAME_BUFFER_SIZE];
    // The fill proves that the function writes the terminator itself; an untouched buffer would
    // not compare equal to the empty text.
    std::memset(path, 'z', sizeof path);
    EXPECT_EQ(GenGetArbitraryDataFile(app_, 0, path), GEN_NO_DATA_FILE);
    EXPECT_STREQ(path, "");

    int status = -1;
    EXPECT_EQ(GenGetApplicationStatus(app_, &status), GEN_OK);
    // Bit 0 is the one that is set while output runs, see OutputStartsAndStops.
    EXPECT_EQ(status & 1, 0);

    // Starting from -1 shows that the close really writes 0 to the flag.
    int failed = -1;
    ASSERT_EQ(GenCloseApplication(app_, &failed), GEN_OK);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(GenGetDeviceName(app_, name), GEN_INVALID_APPID);
    EXPECT_EQ(GenStartOperation(app_), GEN_INVALID_APPID);

    app_ = -1;
    // Ids are not counted up: after a close the next open gets 0 again.
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    EXPECT_EQ(app_, 0);
}

TEST_F(CapiServer, UnknownDeviceEndsTheConnection)
{
    char unknown[] = "NOSUCHDEVICE";
    EXPECT_EQ(GenOpenApplication(unknown, &app_, 1), GEN_DEVICE_NAME_INVALID);
    EXPECT_EQ(app_, -1);
    // Succeeds only if the refused open gave its connection back; one left open would answer
    // GEN_CREATE_OBJECT_FAILED, as in the session test.
    EXPECT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
}

// The server is another process with a working folder of its own, so a relative name has to be
// resolved on the caller's side. The export also shows the extension being added: "relative"
// becomes relative.ini, and the import finds it by the same short name.
TEST_F(CapiServer, RelativePathsAreTheCallersOwn)
{
    const fs::path here = fs::current_path();
    const fs::path work = Folder() + "/cwd";
    fs::create_directories(work);
    fs::current_path(work);
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    char name[] = "relative";
    EXPECT_EQ(GenExportSettingFile(app_, name), GEN_OK);
    EXPECT_TRUE(fs::exists(work / "relative.ini"));
    const int code = GenImportSettingFile(app_, name);
    EXPECT_TRUE(code == GEN_OK || code == GEN_BASIC_MODE) << code;
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(here);
}

TEST_F(CapiServer, BasicModeRefusesBurstsWith20011)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    char basic[] = ORVANE_EXAMPLES "/sine.ini";
    const int code = GenImportSettingFile(app_, basic);
    ASSERT_TRUE(code == GEN_OK || code == GEN_BASIC_MODE) << code;
    // The refusal depends on the set-up just imported, so the import must come first.
    EXPECT_EQ(GenSetOscillation(app_, 1, 2, 1.0f), GEN_BASIC_MODE);
    // The library's own code and the server's 27000 for the same condition must give the same
    // text.
    EXPECT_EQ(Text(GEN_BASIC_MODE), Text(27000));
}

TEST_F(CapiServer, StartRefusedByTheDriverIs10008)
{
    // Makes the simulated driver's start call fail with 11100. Opening is unaffected, so the fault
    // shows up at the start and is reported as the library's own code.
    WriteConfig("[DAC000]\nfail.DacStartAo = 11100\n");
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    EXPECT_EQ(GenStartOperation(app_), GEN_START_FAILED);
}

TEST_F(CapiServer, OutputStartsAndStops)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    ASSERT_EQ(GenStartOperation(app_), GEN_OK);
    int status = 0;
    // The test does not rely on the status having changed by the time the start returns, so it
    // polls. A failed status call counts as not yet.
    EXPECT_TRUE(WaitFor([&] { return GenGetApplicationStatus(app_, &status) == GEN_OK && (status & 1); }));
    EXPECT_EQ(GenStopOperation(app_), GEN_OK);
    EXPECT_TRUE(WaitFor([&] { return GenGetApplicationStatus(app_, &status) == GEN_OK && !(status & 1); }));
}

TEST_F(CapiServer, AnotherThreadGets101WithoutTouchingTheConnection)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    // Zero is the success code, so an entry the thread failed to fill would fail the check below.
    int codes[3] = {};
    std::thread([&] {
        short wave = 0;
        int failed = 0;
        codes[0] = GenGetWaveType(app_, 0, &wave);
        codes[1] = GenStartOperation(app_);
        codes[2] = GenCloseApplication(app_, &failed);
    }).join();
    for (int code : codes)
        EXPECT_EQ(code, GEN_GET_OBJECT_FAILED);
    short wave = -1;
    // The thread that opened still has its connection, so the other thread's refused close did not
    // end it.
    EXPECT_EQ(GenGetWaveType(app_, 0, &wave), GEN_OK);
    EXPECT_EQ(wave, 0);
}

// The connection passes from this process to the peer and back. The peer gets 102 while this
// process holds it and 0 after the close; then this process is the one refused, until the peer
// dies.
TEST_F(CapiServer, SecondProcessWaitsForTheConnection)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    Peer peer;
    EXPECT_EQ(peer.Ask("open DAC000"), "102");
    int failed = 0;
    ASSERT_EQ(GenCloseApplication(app_, &failed), GEN_OK);
    EXPECT_EQ(peer.Ask("open DAC000"), "0");
    EXPECT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_IN_USE);
    EXPECT_EQ(Text(GEN_IN_USE), "Cannot use Orvane because other application is using");
    // The kernel frees the lock of a killed holder.
    peer.Kill();
    EXPECT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
}

TEST_F(CapiServer, UnloadingTheLibraryClosesItsConnection)
{
    // The first pass unloads with dlclose while the peer lives on, the second ends the peer's
    // program. Each pass needs a new peer, since the old one no longer has the library.
    for (bool by_exit : {false, true}) {
        Peer peer;
        ASSERT_EQ(peer.Ask("open DAC000"), "0");
        // Read while the connection is open, as the id is needed later to watch this very process
        // end. Signal 0 delivers nothing and fails once the process no longer exists.
        const pid_t server = BusQuery().ServerPid();
        ASSERT_GT(server, 0);
        EXPECT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_IN_USE);
        if (by_exit)
            peer.Quit();
        else
            EXPECT_EQ(peer.Ask("unload"), "1");
        // Its document closed, the Orvane started for it ends.
        EXPECT_TRUE(WaitFor([&] { return kill(server, 0) != 0; })) << (by_exit ? "exit" : "dlclose");
        // Shows that the unloading peer gave up the lock as well as its document.
        EXPECT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
        int failed = 0;
        // The next pass's peer can open only if this process has let go.
        EXPECT_EQ(GenCloseApplication(app_, &failed), GEN_OK);
    }
}

TEST_F(CapiServer, ServerKilledUnderAnOpenConnection)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    const pid_t server = BusQuery().ServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGKILL), 0);
    // The daemon notices the death a little later. Until then the name still belongs to the dead
    // process, and the check for a new server below would mean nothing.
    ASSERT_TRUE(WaitFor([&] { return BusQuery().ServerPid() != server; }));

    short wave = 0;
    EXPECT_EQ(GenGetWaveType(app_, 0, &wave), GEN_GET_OBJECT_FAILED);
    EXPECT_EQ(BusQuery().ServerPid(), 0) << "a call of the dead connection started a new Orvane";
    int failed = 0;
    // The close succeeds for the caller although the server could not be told; the flag reports
    // that part. The local side is released, so the open below works and starts a new server.
    EXPECT_EQ(GenCloseApplication(app_, &failed), GEN_OK);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
}

TEST_F(CapiServer, AForkChildNeverHoldsTheConnection)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    // report carries the child's two codes to the parent; hold carries no data and keeps the child
    // alive until its write end is closed.
    int report[2], hold[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(60); // never outlives a test that lost it
        char device[] = "DAC000";
        short id = -1;
        // Elements in braces are evaluated from left to right, so the inherited id is tried before
        // the child attempts an open of its own.
        int codes[2] = {GenStartOperation(0), GenOpenApplication(device, &id, 1)};
        bool sent = write(report[1], codes, sizeof codes) == sizeof codes;
        char c;
        // With its own copy of the write end open, the child would never see end of file on hold.
        close(hold[1]);
        // Lives on until the test lets go of it (end of file) or kills it.
        while (sent && read(hold[0], &c, 1) > 0) {
        }
        // Skips the exit handlers, so neither the test framework nor the library copied by the
        // fork cleans up on the parent's behalf.
        _exit(0);
    }
    // Once the parent's copy is closed, a child that dies without answering shows up as end of
    // file rather than as the full wait.
    close(report[1]);
    close(hold[0]);
    int codes[2] = {-1, -1};
    pollfd p{report[0], POLLIN, 0};
    // Waits at most 20 s and reads only if poll reported something, so a stuck child cannot block
    // the test.
    const bool answered = poll(&p, 1, 20000) == 1 && read(report[0], codes, sizeof codes) == sizeof codes;
    // The parent closes and opens again while the child is still there.
    int failed = 0;
    EXPECT_EQ(GenCloseApplication(app_, &failed), GEN_OK);
    // The child still has the descriptors it inherited from the fork. A lock kept alive through
    // them would make this open fail.
    EXPECT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(report[0]);
    close(hold[1]);
    // Checked after the child is reaped and the pipes are closed, so a failure here leaves nothing
    // behind.
    ASSERT_TRUE(answered) << "the child did not answer";
    EXPECT_EQ(codes[0], GEN_INVALID_APPID) << "the child must have no connection";
    EXPECT_EQ(codes[1], GEN_IN_USE) << "the parent's connection must hold the lock";
}

TEST_F(CapiServer, PathsWithControlCharactersNeverReachTheBus)
{
    ASSERT_EQ(GenOpenApplication(kDevice, &app_, 1), GEN_OK);
    // With the server gone, a path the library sends answers 101; a path it
    // refuses answers 10002, before any call.
    const pid_t server = BusQuery().ServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return BusQuery().ServerPid() != server; }));
    // The cases probe the edges of the refused range: 0x1f and 0x7f are refused, while the space
    // (0x20) and the tilde (0x7e) pass. The bytes of the UTF-8 name lie above 0x7f and must pass
    // too, also where char is signed.
    const struct {
        const char* path;
        int code;
    } cases[] = {
        {"/tmp/a\nb.ini", GEN_FILE_PATH_INVALID},
        {"/tmp/a\rb", GEN_FILE_PATH_INVALID},
        {"/tmp/tab\there", GEN_FILE_PATH_INVALID},
        {"\x01", GEN_FILE_PATH_INVALID},
        {"/tmp/x\x1f.csv", GEN_FILE_PATH_INVALID},
        {"/tmp/x\x7f.csv", GEN_FILE_PATH_INVALID},
        {"relative\x1b[1m", GEN_FILE_PATH_INVALID},
        {"/tmp/a plain name ~!.csv", GEN_GET_OBJECT_FAILED},
        {"/tmp/\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.csv", GEN_GET_OBJECT_FAILED}, // UTF-8 text
    };
    for (const auto& c : cases) {
        // The functions take char*, so each path is copied into writable memory; the same path
        // then goes through each function that accepts one.
        std::string path = c.path;
        EXPECT_EQ(GenExportSettingFile(app_, path.data()), c.code) << path;
        EXPECT_EQ(GenImportSettingFile(app_, path.data()), c.code) << path;
        EXPECT_EQ(GenSaveDataFile(app_, path.data(), 1, 0), c.code) << path;
        EXPECT_EQ(GenSetArbitraryDataFile(app_, 0, path.data()), c.code) << path;
    }
}

TEST_F(CapiServer, LongTextsAreCutAtACharacter)
{
    // 255 bytes: the last character would end past the 254 the caller's buffer holds.
    std::string name = std::string(252, 'x') + "日";
    WriteConfig("[" + name + "]\n");
    ASSERT_EQ(GenOpenApplication(name.data(), &app_, 1), GEN_OK);
    // The extra byte is a guard behind the size the library may use; it must still be 'z' at the
    // end.
    char buffer[GEN_NAME_BUFFER_SIZE + 1];
    std::memset(buffer, 'z', sizeof buffer);
    ASSERT_EQ(GenGetDeviceName(app_, buffer), GEN_OK);
    // The last character takes three bytes, 253 to 255. A plain cut at 254 would keep two of them
    // and leave broken UTF-8, so the whole character is dropped and 252 bytes remain.
    EXPECT_EQ(std::string(buffer), std::string(252, 'x'));
    EXPECT_EQ(buffer[GEN_NAME_BUFFER_SIZE], 'z');
}

#ifdef ORVANE_HAVE_METHOD_CASES
// The shared table of method cases, through the library: the codes the server
// answers come back as the library maps them, so the client maps them back.
class LibraryClient : public orvane::testing::MethodClient {
  public:
    ~LibraryClient() override
    {
        // Frees the process's connection for the next case. The answer does not matter, since the
        // connection may never have been opened.
        int failed = 0;
        GenCloseApplication(app_, &failed);
    }
    int32_t OpenApplication(int16_t open_mode, const std::string& device_name) override
    {
        // The library refuses an empty name; the cases' boards list DAC000 first.
        std::string name = device_name.empty() ? "DAC000" : device_name;
        return Server(GenOpenApplication(name.data(), &app_, open_mode));
    }
    int32_t CloseApplication() override
    {
        int failed = 0;
        return Server(GenCloseApplication(app_, &failed));
    }
    int32_t StartOperation() override { return Server(GenStartOperation(app_)); }
    int32_t StopOperation() override { return Server(GenStopOperation(app_)); }
    int32_t GetApplicationStatus(int32_t& status) override
    {
        int value = 0;
        int code = GenGetApplicationStatus(app_, &value);
        status = value;
        return Server(code);
    }
    int32_t ExportSettingFile(const std::string& path) override
    {
        // The interface hands over const text while the library takes char*, hence the copy here
        // and in the other methods with a path or name.
        std::string p = path;
        return Server(GenExportSettingFile(app_, p.data()));
    }
    int32_t ImportSettingFile(const std::string& path) override
    {
        std::string p = path;
        return Server(GenImportSettingFile(app_, p.data()));
    }
    int32_t SaveDataFile(const std::string& path, int16_t param1, int16_t param2) override
    {
        std::string p = path;
        return Server(GenSaveDataFile(app_, p.data(), param1, param2));
    }
    int32_t SetDeviceName(const std::string& name) override
    {
        std::string n = name;
        return Server(GenSetDeviceName(app_, n.data()));
    }
    int32_t GetDeviceName(std::string& name) override
    {
        char buffer[GEN_NAME_BUFFER_SIZE];
        int code = GenGetDeviceName(app_, buffer);
        name = buffer;
        return Server(code);
    }
    int32_t SetDeviceSetting(int16_t channels, float frequency, int16_t type, int16_t unit) override
    {
        return Server(GenSetDeviceSetting(app_, channels, frequency, type, unit));
    }
    int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& type, int16_t& unit) override
    {
        return Server(GenGetDeviceSetting(app_, &channels, &frequency, &type, &unit));
    }
    // The interface spells the name with one "l", and the override has to match it; the library's
    // function has two.
    int32_t SetOscilation(int16_t type, int16_t start, float stop) override
    {
        return Server(GenSetOscillation(app_, type, start, stop));
    }
    int32_t GetOscilation(int16_t& type, int16_t& start, float& stop) override
    {
        return Server(GenGetOscillation(app_, &type, &start, &stop));
    }
    int32_t SetChannelSetting(int16_t channel, float amplitude, float offset, int16_t type, int16_t unit,
                              float duty, float phase) override
    {
        return Server(GenSetChannelSetting(app_, channel, amplitude, offset, type, unit, duty, phase));
    }
    int32_t GetChannelSetting(int16_t channel, float& amplitude, float& offset, int16_t& type, int16_t& unit,
                              float& duty, float& phase) override
    {
        return Server(GenGetChannelSetting(app_, channel, &amplitude, &offset, &type, &unit, &duty, &phase));
    }
    int32_t SetWaveType(int16_t channel, int16_t wave) override
    {
        return Server(GenSetWaveType(app_, channel, wave));
    }
    int32_t GetWaveType(int16_t channel, int16_t& wave) override
    {
        return Server(GenGetWaveType(app_, channel, &wave));
    }
    int32_t SetArbitraryDataFile(int16_t channel, const std::string& path) override
    {
        std::string p = path;
        return Server(GenSetArbitraryDataFile(app_, channel, p.data()));
    }
    int32_t GetArbitraryDataFile(int16_t channel, std::string& path) override
    {
        // A channel without a file answers GEN_NO_DATA_FILE but still gets an empty text, so the
        // buffer is taken over whatever the code.
        char buffer[GEN_NAME_BUFFER_SIZE];
        int code = GenGetArbitraryDataFile(app_, channel, buffer);
        path = buffer;
        return Server(code);
    }
    int32_t SetAoSweep(int16_t channel, int16_t type, int16_t times, float start, float stop) override
    {
        return Server(GenSetAoSweep(app_, channel, type, times, start, stop));
    }
    int32_t GetAoSweep(int16_t channel, int16_t& type, int16_t& times, float& start, float& stop) override
    {
        return Server(GenGetAoSweep(app_, channel, &type, &times, &start, &stop));
    }

  private:
    // The server code behind a library answer; the server itself never answers
    // the library's own codes, so the way back is unique.
    static int32_t Server(int code)
    {
        // A refused start, for example, comes back as GEN_START_FAILED and turns into 24003, the
        // code the shared table expects. Codes the library passes on unchanged, such as
        // GEN_NO_DATA_FILE, take the default branch.
        switch (code) {
        case 3:
            return 1;
        case 4:
            return 2;
        case GEN_DEVICE_NAME_INVALID:
            return 20000;
        case GEN_START_FAILED:
            return 24003;
        case GEN_STOP_FAILED:
            return 24004;
        case GEN_BASIC_MODE:
            return 27000;
        default:
            return code;
        }
    }
    short app_ = -1;
};

// The cases a library client can make: one open at the start (the library has
// no document before it), no close before the end, and DAC000 as first device.
bool LibraryCanRun(const orvane::testing::MethodCase& c)
{
    using orvane::testing::M;
    // The test for an empty list comes first, because front() on an empty vector is undefined.
    if (c.calls.empty() || c.calls.front().method != M::kOpen || c.calls.front().code != 0)
        return false;
    // Starts at 1, as call 0 is the open that was just accepted.
    for (size_t i = 1; i < c.calls.size(); ++i) {
        if (c.calls[i].method == M::kOpen || c.calls[i].method == M::kClose)
            return false;
    }
    // A plain search in the board's text, so it matches this exact spelling alone.
    return c.board.find("analog_output = 0") == std::string::npos;
}

TEST_F(CapiServer, SharedMethodCasesThroughTheLibrary)
{
    int run = 0;
    for (const auto& c : orvane::testing::MethodCases()) {
        if (!LibraryCanRun(c))
            continue;
        // Counts the cases that are run, not those skipped, so the folders are numbered case1,
        // case2 and so on without gaps.
        ++run;
        const std::string dir = Folder() + "/case" + std::to_string(run);
        fs::create_directories(dir);
        for (const auto& [name, text] : c.files)
            std::ofstream(dir + "/" + name, std::ios::binary) << text;
        // Written before the client opens, so that the open finds this case's board.
        WriteConfig(c.board);
        std::vector<std::string> faults;
        {
            // The inner block ends the client, and with it the connection, before the faults are
            // reported and the next case writes its board.
            LibraryClient client;
            faults = orvane::testing::RunCase(client, c, dir);
        }
        for (const std::string& fault : faults)
            ADD_FAILURE() << c.name << ": " << fault;
    }
    // If the filter let nothing through, the loop would pass without testing anything.
    EXPECT_GT(run, 0);
}
#endif

} // namespace
