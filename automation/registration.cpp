/*
 * Installs and removes the D-Bus activation files of the current user. Both directions build their
 * paths from the same root, service name and interface list, so what one writes the other finds
 * again. Failures come back as false with a message in `error`; nothing is rolled back, so files
 * written before a failure stay.
 */
#include "automation/registration.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "automation/server.h"

namespace orvane::automation {
namespace {

// Each name is both a resource under :/orvane/interfaces and the file name on disk, so an entry
// added here needs a resource of the same name.
constexpr const char* kInterfaces[] = {
    "org.orvane.Orvane.IOrvane.xml",
    "org.orvane.Orvane.Factory.xml",
    "org.orvane.Orvane.Document.xml",
};

QString ServiceFile()
{
    return RegistrationRoot() + QStringLiteral("/services/%1.service").arg(kServiceName);
}

// The bus splits Exec= as a shell would: quote a path that needs it.
QString Quoted(const QString& path)
{
    // One character outside the list quotes the whole path: /opt/my app/orvane becomes '/opt/my
    // app/orvane'. An apostrophe inside closes the quote, follows escaped, and opens it again.
    for (QChar c : path)
        if (!(c.isLetterOrNumber() || QStringLiteral("/._-+,:@%").contains(c)))
            return QLatin1Char('\'') + QString(path).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                   QLatin1Char('\'');
    return path;
}

bool Write(const QString& path, const QByteArray& bytes, QString& error)
{
    QSaveFile out(path);
    // The bytes go to a temporary file that replaces `path` only at commit, so a failed or short
    // write leaves an earlier file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

} // namespace

QString RegistrationRoot()
{
    // Relative values are not valid here and are ignored, as everywhere on the desktop.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/dbus-1");
}

QString ServiceFileText(const QString& program)
{
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 --automation\n")
        .arg(QString::fromLatin1(kServiceName), Quoted(program));
}

bool WriteRegistration(const QString& program, QString& error)
{
    const QString root = RegistrationRoot();
    for (const char* sub : {"/services", "/interfaces"})
        if (!QDir().mkpath(root + QLatin1String(sub))) {
            error = QStringLiteral("cannot create %1%2").arg(root, QLatin1String(sub));
            return false;
        }
    for (const char* name : kInterfaces) {
        QFile xml(QStringLiteral(":/orvane/interfaces/%1").arg(QLatin1String(name)));
        if (!xml.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("interface %1 missing from the program").arg(QLatin1String(name));
            return false;
        }
        if (!Write(root + QStringLiteral("/interfaces/") + QLatin1String(name), xml.readAll(), error))
            return false;
    }
    // The service file comes last, after every interface file has been written.
    return Write(ServiceFile(), ServiceFileText(program).toUtf8(), error);
}

bool RemoveRegistration(QString& error)
{
    const QString root = RegistrationRoot();
    QStringList files{ServiceFile()};
    for (const char* name : kInterfaces)
        files << root + QStringLiteral("/interfaces/") + QLatin1String(name);
    bool ok = true;
    // A file already absent counts as removed. A failure doesn't stop the loop, and `error` then
    // names the last file that stayed.
    for (const QString& f : files)
        if (QFile::exists(f) && !QFile::remove(f)) {
            error = QStringLiteral("cannot remove %1").arg(f);
            ok = false;
        }
    return ok;
}

} // namespace orvane::automation
