#include "automation/start.h"

#include <optional>

#include <QApplication>
#include <QFileInfo>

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

    const bool automation = line.mode == StartMode::kAutomation;
    // Started by the bus, the program has the bus daemon's environment, which
    // may have no display: the windows then exist, hidden, offscreen.
    if (automation && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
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
    Server server(*orvane_app.MainFrame(), automation);
    if (!server.Start(error)) {
        Log(error);
        // Without the bus an automation start has nothing to do; a user's
        // start goes on without the server (another Orvane may be serving).
        if (automation)
            return 1;
    }
    return QApplication::exec();
}

} // namespace orvane::automation
