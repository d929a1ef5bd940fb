#include "sample_app.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace sample {

void PrepareApplication(QApplication& app, const char* display_name)
{
    QApplication::setApplicationDisplayName(QString::fromUtf8(display_name));
    // Orvane's icon, built in as the main program's is: an icon theme has it
    // only once Orvane is installed, and not on every desktop even then.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("orvane"), QIcon(QStringLiteral(":/sample/orvane.svg"))));
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace sample
