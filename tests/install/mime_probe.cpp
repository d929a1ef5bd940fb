// Prints the MIME type Qt's database gives each file named on the command
// line, one "path type" line each, as a file dialog or file manager sees it.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QMimeDatabase db;
    QTextStream out(stdout);
    for (const QString& path : QCoreApplication::arguments().mid(1))
        out << path << ' ' << db.mimeTypeForFile(path).name() << '\n';
    return 0;
}
