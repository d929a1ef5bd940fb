#include <QApplication>

#include "ui/app/orvane_app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    orvane::COrvaneApp orvane_app(app);
    int code = 0;
    if (!orvane_app.InitInstance(QApplication::arguments(), code))
        return code;
    return QApplication::exec();
}
