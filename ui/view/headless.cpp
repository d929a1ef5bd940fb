#include "ui/view/headless.h"

#include <cstdio>

namespace orvane {
namespace {

QtMessageHandler g_previous = nullptr;

// Without a desktop session Qt complains that it has no runtime directory;
// the renderers never use one, so the note is only noise on the terminal.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

std::unique_ptr<QApplication> MakeHeadlessApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    // Rendering to files needs no display, and the offscreen screen gives the
    // same pixel density everywhere, so a page comes out the same on every machine.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_previous = qInstallMessageHandler(QuietHandler);
    static int argc = 1;
    static char name[] = "orvane-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace orvane
