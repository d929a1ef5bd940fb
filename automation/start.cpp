#include "automation/start.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <optional>

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include "automation/log.h"
#include "automation/network_instruments.h"
#include "automation/registration.h"
#include "automation/server.h"
#include "ui/app/orvane_app.h"
#include "ui/doc/ui_hooks.h"

namespace orvane::automation {
namespace {

QString RunningProgram(const char* argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    return target.isEmpty() ? QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath() : target;
}

// Ctrl-C, a polite kill, a closed terminal and Ctrl-\ end the program the way
// its last window does: every running output stopped, every device closed.
// Left to their default, each would end it with a real board still playing.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
int g_stop_pipe[2] = {-1, -1};

void OnStopSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(g_stop_pipe[1], &byte, 1);
    errno = saved;
}

// The handlers only write the signal's number to a pipe; the event loop reads
// it and ends, and the windows (and with them the devices) close as the
// program unwinds. Installed before anything can start an output.
class StopSignals {
  public:
    StopSignals()
    {
        if (::pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int s : kStopSignals)
            sigaction(s, &action, nullptr);
    }
    ~StopSignals()
    {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (const int s : kStopSignals)
            sigaction(s, &action, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Once the application exists: a signal ends its event loop.
    void Watch()
    {
        if (g_stop_pipe[0] < 0)
            return;
        notifier_.emplace(g_stop_pipe[0], QSocketNotifier::Read);
        QObject::connect(&*notifier_, &QSocketNotifier::activated, [this] {
            unsigned char byte = 0;
            while (::read(g_stop_pipe[0], &byte, 1) == 1)
                received_ = byte;
            if (received_ == 0)
                return;
            Log(QStringLiteral("signal %1: every output is stopped and the program ends").arg(received_));
            QCoreApplication::quit();
        });
    }
    // The signal that ended the program, 0 when none did.
    int Received() const { return received_; }

  private:
    std::optional<QSocketNotifier> notifier_;
    int received_ = 0;
};

} // namespace

int RunProgram(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    const QString program = RunningProgram(argv[0]);
    QString error;

    if (line.mode == StartMode::kUnregister || line.mode == StartMode::kRegister) {
        const bool ok =
            line.mode == StartMode::kRegister ? WriteRegistration(program, error) : RemoveRegistration(error);
        if (!ok)
            Log(error);
        return ok ? 0 : 1;
    }

    if (!line.error.isEmpty()) {
        Log(line.error);
        return 2;
    }

    // Buffers of a megabyte come and go with every document: each gets pages
    // of its own and gives them back when freed (by default the threshold
    // rises after the first such free, and later buffers stay in the heap
    // for good). The threads' heaps are few, so that freed memory is reused.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 4);

    StopSignals stop_signals;
    const bool automation = line.mode == StartMode::kAutomation;
    const bool scpi = NetworkInstruments::Wanted(line.scpi);
    // Started by the bus, the program has the bus daemon's environment, which
    // may have no display: the windows then exist, hidden, offscreen. So
    // does a network instrument started where there is no display.
    if ((automation || scpi) && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    stop_signals.Watch();
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!automation && !WriteRegistration(program, error))
        Log(error);

    COrvaneApp orvane_app(app);
    int code = 0;
    // A network instrument without a screen has no window to show.
    if (!orvane_app.InitInstance(arguments, code, scpi && offscreen))
        return code;

    SetQuietBoxSink([](const BoxRecord& box) {
        Log(box.caption.isEmpty() ? box.text : box.caption + QStringLiteral(": ") + box.text);
    });
    // Started by the bus with no screen at all, no box could ever be seen or
    // closed: all of them go to the log.
    std::optional<QuietBoxes> headless;
    if ((automation || scpi) && offscreen)
        headless.emplace();

    // The network instrument first: its boards are opened before any client
    // of the bus can take one.
    std::optional<NetworkInstruments> network;
    if (scpi) {
        network.emplace();
        if (!network->Start(line.scpi, line.scpi_allow, offscreen ? nullptr : orvane_app.MainFrame(),
                            error)) {
            Log(error);
            network.reset();
            // Asked for on the command line, or the one thing a start without
            // a screen is for: it fails. From the settings of a desktop start,
            // the program goes on without it.
            if (!line.scpi.isEmpty() || (offscreen && !automation))
                return 1;
        } else {
            for (const QString& listener : network->Describe().split(QLatin1Char('\n')))
                Log(listener);
        }
    }
    int exit_code = 0;
    {
        // A program that serves instruments runs until it is ended, whatever
        // its documents on the bus do.
        ServerThread server(*orvane_app.MainFrame(), automation && !network);
        if (!server.Start(error)) {
            Log(error);
            // Without the bus an automation start has nothing to do; a user's
            // start goes on without the server (another Orvane may be serving).
            if (automation && !network)
                return 1;
        }
        exit_code = QApplication::exec();
    }
    network.reset();
    // The documents are off the bus; the windows close with the main frame
    // when orvane_app goes, each stopping its output and closing its device.
    if (const int signal = stop_signals.Received(); signal != 0)
        exit_code = 128 + signal;
    return exit_code;
}

} // namespace orvane::automation
