#include "ui/app/looks.h"

#include <QApplication>
#include <QColor>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolBar>

namespace orvane {
namespace {

struct Look {
    int id;
    const char* style;    // Qt style
    const char* chrome;   // background of menu bar, tool bar and status bar
    const char* text;     // their text
    const char* backdrop; // the area behind the document windows
};

// 205 plain, 206 Office XP, 207 Windows XP, 208 Office 2003, 209 VS 2005,
// 210 VS 2008, 215-218 Office 2007 blue, black, silver, aqua, 219 Windows 7.
constexpr Look kLooks[] = {
    {205, "Windows", nullptr, nullptr, "#808080"},    {206, "Fusion", "#f0efeb", "#000000", "#a0a0a0"},
    {207, "Fusion", "#ece9d8", "#000000", "#8b8b83"}, {208, "Fusion", "#c3daf9", "#000000", "#8fa8cc"},
    {209, "Fusion", "#eeede5", "#000000", "#a6a39a"}, {210, "Fusion", "#e9ecfa", "#000000", "#a5acc8"},
    {215, "Fusion", "#c4dbf7", "#15428b", "#9ebbe0"}, {216, "Fusion", "#4d4d4d", "#ffffff", "#6b6b6b"},
    {217, "Fusion", "#d6dbe3", "#202020", "#b1b8c4"}, {218, "Fusion", "#c9dde3", "#14364b", "#9dbac4"},
    {219, "Fusion", "#f0f0f0", "#000000", "#abadb3"},
};

const Look& Find(int id)
{
    for (const Look& l : kLooks)
        if (l.id == id)
            return l;
    return Find(215);
}

} // namespace

int ApplyApplicationLook(QMainWindow& frame, int look)
{
    const Look& l = Find(look);
    if (QStyle* style = QStyleFactory::create(QString::fromLatin1(l.style)))
        QApplication::setStyle(style);
    // Each piece of chrome gets a sheet of its own, and the area behind the
    // documents its brush: a sheet on the frame would reach every document
    // window, and the style that sheets bring keeps a cache entry for some
    // of a window's widgets (combo box pop-ups, scroll area viewports) until
    // the program ends, however often windows come and go.
    if (auto* mdi = qobject_cast<QMdiArea*>(frame.centralWidget()))
        mdi->setBackground(QColor(QLatin1String(l.backdrop)));
    QString menu_bar, tool_bar, status_bar;
    if (l.chrome) {
        // Greyed text (a lock that is off) halfway between the text and the
        // chrome: the sheet's own colour would otherwise hold for both states.
        const QColor chrome(QLatin1String(l.chrome));
        const QColor text(QLatin1String(l.text));
        const QColor greyed((chrome.red() + text.red()) / 2, (chrome.green() + text.green()) / 2,
                            (chrome.blue() + text.blue()) / 2);
        menu_bar = QStringLiteral("QMenuBar { background: %1; color: %2; }"
                                  "QMenuBar::item { background: transparent; padding: 3px 8px; }"
                                  "QMenuBar::item:selected { background: rgba(255,255,255,70); }")
                       .arg(QLatin1String(l.chrome), QLatin1String(l.text));
        tool_bar = QStringLiteral("QToolBar { background: %1; border: none; spacing: 2px; }")
                       .arg(QLatin1String(l.chrome));
        status_bar = QStringLiteral("QStatusBar { background: %1; color: %2; }"
                                    "QStatusBar QLabel { color: %2; }"
                                    "QStatusBar QLabel:disabled { color: %3; }")
                         .arg(QLatin1String(l.chrome), QLatin1String(l.text), greyed.name());
    }
    frame.menuBar()->setStyleSheet(menu_bar);
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        bar->setStyleSheet(tool_bar);
    frame.statusBar()->setStyleSheet(status_bar);
    frame.update();
    return look;
}

} // namespace orvane
