#include "automation/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QDateTime>
#include <QFile>
#include <QSettings>

#include "ui/app/orvane_app.h"

namespace orvane::automation {

void Log(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1String(" / "));
    const QByteArray bytes = QStringLiteral("orvane: %1\n").arg(line).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);

    // An object of its own: lines come from the bus thread too, and one
    // settings object is not to be shared between threads.
    const QSettings settings(QString::fromLatin1(kCompanyKey), QString::fromLatin1(kAppKey));
    const QString file = settings.value(QStringLiteral("Automation/LogFile")).toString();
    if (file.isEmpty())
        return;
    // A regular file only, as for every file the server writes: the open of
    // a FIFO for writing would wait for a reader, and every client with it.
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const QByteArray entry =
            QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + bytes;
        (void)!::write(fd, entry.constData(), static_cast<size_t>(entry.size()));
    }
    ::close(fd);
}

} // namespace orvane::automation
