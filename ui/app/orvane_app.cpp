/*
 * Starts the program: it picks the interface language, loads Qt's matching translations, reads the
 * command line and creates the main frame. InitInstance runs these steps in that order and returns
 * before a frame exists when a registration switch was given. The stored language and look come
 * from the settings object handed out by Profile, while ParseCommandLine works on its argument
 * list alone and keeps no state between calls.
 */
#include "ui/app/orvane_app.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "model/texts.h"
#include "ui/app/child_frame.h"
#include "ui/app/looks.h"
#include "ui/app/main_frame.h"

namespace orvane {

QSettings& Profile()
{
    // Built on the first call and shared by later ones; callers get a reference and must not
    // delete it.
    static QSettings settings(QString::fromLatin1(kCompanyKey), QString::fromLatin1(kAppKey));
    return settings;
}

int SystemLcid()
{
    return QLocale::system().language() == QLocale::Japanese ? kLcidJapanese : kLcidEnglish;
}

int ChooseLanguage(int stored_lcid, int system_lcid)
{
    // Another stored value, such as the 0 that InitInstance reads when nothing is stored, falls
    // through to the system's language.
    if (stored_lcid == kLcidJapanese || stored_lcid == kLcidEnglish)
        return stored_lcid;
    return system_lcid == kLcidJapanese ? kLcidJapanese : kLcidEnglish;
}

bool InstallQtTranslations(int lcid)
{
    // Remembers the installed translator between calls, so that a change from Japanese to English
    // can take the Japanese texts out again.
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (lcid != kLcidJapanese)
        return true;
    auto* t = new QTranslator;
    // By now the previous translator is gone, so after a failed load none is installed and Qt
    // shows its built-in texts.
    if (!t->load(QStringLiteral("qt_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        QString name;
        if (a.startsWith(QLatin1String("--")))
            name = a.mid(2);
        else if (a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/')))
            name = a.mid(1);
        QString key = name.toLower();
        // The network instrument's switches carry a value, joined by "=" or
        // as the next argument (which then names no settings file).
        QString value;
        const bool joined = key.contains(QLatin1Char('='));
        if (joined) {
            // Cut from `name` and not from the lowered `key`, so the value keeps its case:
            // "--SCPI-Allow=Ab" gives the key "scpi-allow" and the value "Ab".
            value = name.mid(name.indexOf(QLatin1Char('=')) + 1);
            key = key.left(key.indexOf(QLatin1Char('=')));
        }
        if (!name.isEmpty() && (key == QLatin1String("scpi") || key == QLatin1String("scpi-allow"))) {
            if (!joined) {
                if (i + 1 >= arguments.size()) {
                    line.error = QStringLiteral("%1 needs a value").arg(a);
                    continue;
                }
                value = arguments[++i];
            }
            if (value.trimmed().isEmpty())
                line.error = QStringLiteral("%1 needs a value").arg(a);
            (key == QLatin1String("scpi") ? line.scpi : line.scpi_allow) = value;
        } else if (!name.isEmpty() &&
                   (key == QLatin1String("embedding") || key == QLatin1String("automation"))) {
            // A later mode switch overwrites an earlier one, so the last one given wins.
            line.mode = StartMode::kAutomation;
        } else if (!name.isEmpty() &&
                   (key == QLatin1String("unregserver") || key == QLatin1String("unregister"))) {
            line.mode = StartMode::kUnregister;
        } else if (!name.isEmpty() &&
                   (key == QLatin1String("regserver") || key == QLatin1String("register"))) {
            line.mode = StartMode::kRegister;
        } else if (a.startsWith(QLatin1Char('/')) || !a.startsWith(QLatin1Char('-'))) {
            // Anything else that is not a switch names a settings file (an
            // absolute path also starts with "/").
            if (line.file.isEmpty())
                line.file = a;
        }
    }
    return line;
}

COrvaneApp::COrvaneApp(QApplication& app) : app_(app) {}

COrvaneApp::~COrvaneApp()
{
    // Still null when InitInstance returned before creating the frame; deleting null does nothing.
    delete frame_;
}

bool COrvaneApp::InitInstance(const QStringList& arguments, int& exit_code, bool hidden)
{
    exit_code = 0;
    app_.setApplicationName(QString::fromLatin1(kAppKey));
    app_.setOrganizationName(QString::fromLatin1(kCompanyKey));
    app_.setDesktopFileName(QStringLiteral("orvane"));

    const int stored = Profile().value(QStringLiteral("Language/LCID"), 0).toInt();
    const int lcid = ChooseLanguage(stored, SystemLcid());
    // Comes before the frame is built, because widgets such as the labels of the panels take their
    // text once, at construction.
    SetLanguage(lcid);
    InstallQtTranslations(lcid);

    const CommandLine line = ParseCommandLine(arguments);
    // Registration with the session bus comes with the automation server;
    // until then the switches are accepted and do nothing of their own.
    if (line.mode == StartMode::kUnregister || line.mode == StartMode::kRegister)
        return false;

    const int look = Profile().value(QStringLiteral("ApplicationLook"), kDefaultLook).toInt();
    frame_ = new CMainFrame(lcid, look);
    if (line.mode == StartMode::kAutomation || hidden)
        return true; // stays hidden until a client shows it

    frame_->NewDocument();
    frame_->show();
    if (!line.file.isEmpty())
        frame_->OpenSettingsFile(line.file);
    return true;
}

} // namespace orvane
