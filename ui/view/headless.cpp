#include "ui/view/headless.h"

namespace orvane {

std::unique_ptr<QApplication> MakeHeadlessApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    // Rendering to files needs no display, and the offscreen screen gives the
    // same pixel density everywhere, so a page comes out the same on every machine.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvane-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace orvane
