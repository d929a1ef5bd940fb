#include "sample_app.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace sample {

void PrepareApplication(QApplication& app, const char* display_name)
{
    QApplication::setApplicationDisplayName(QString::fromUtf8(display_name));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvane")));
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace sample
