#include "automation/start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <optional>

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include "automation/log.h"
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

    StopSignals stop_signals;
    const bool automation = line.mode == StartMode::kAutomation;
    // Started by the bus, the program has the bus daemon's environment, which
    // may have no display: the windows then exist, hidden, offscreen.
    if (automation && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    stop_signals.Watch();
    if (!automation && !WriteRegistration(program, error))
        Log(error);

    COrvaneApp orvane_app(app);
    int code = 0;
    if (!orvane_app.InitInstance(arguments, code))
        return code;

    SetQuietBoxSink([](const BoxRecord& box) {
        Log(box.caption.isEmpty() ? box.text : box.caption + QStringLiteral(": ") + box.text);
    });
    // Started by the bus with no screen at all, no box could ever be seen or
    // closed: all of them go to the log.
    std::optional<QuietBoxes> headless;
    if (automation && QGuiApplication::platformName() == QLatin1String("offscreen"))
        headless.emplace();
    int exit_code = 0;
    {
        ServerThread server(*orvane_app.MainFrame(), automation);
        if (!server.Start(error)) {
            Log(error);
            // Without the bus an automation start has nothing to do; a user's
            // start goes on without the server (another Orvane may be serving).
            if (automation)
                return 1;
        }
        exit_code = QApplication::exec();
    }
    // The documents are off the bus; the windows close with the main frame
    // when orvane_app goes, each stopping its output and closing its device.
    if (const int signal = stop_signals.Received(); signal != 0)
        exit_code = 128 + signal;
    return exit_code;
}

} // namespace orvane::automation
