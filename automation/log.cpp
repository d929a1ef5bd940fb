#include "automation/log.h"

#include <cstdio>

#include <QDateTime>
#include <QFile>

#include "ui/app/orvane_app.h"

namespace orvane::automation {

void Log(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1String(" / "));
    const QByteArray bytes = QStringLiteral("orvane: %1\n").arg(line).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);

    const QString file = Profile().value(QStringLiteral("Automation/LogFile")).toString();
    if (file.isEmpty())
        return;
    QFile out(file);
    if (out.open(QIODevice::Append | QIODevice::Text))
        out.write(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + bytes);
}

} // namespace orvane::automation
