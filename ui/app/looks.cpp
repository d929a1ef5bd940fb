#include "ui/app/looks.h"

#include <QApplication>
#include <QColor>
#include <QMainWindow>
#include <QStyleFactory>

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
    QString sheet = QStringLiteral("QMdiArea { background: %1; }").arg(QLatin1String(l.backdrop));
    if (l.chrome) {
        // Greyed text (a lock that is off) halfway between the text and the
        // chrome: the sheet's own colour would otherwise hold for both states.
        const QColor chrome(QLatin1String(l.chrome));
        const QColor text(QLatin1String(l.text));
        const QColor greyed((chrome.red() + text.red()) / 2, (chrome.green() + text.green()) / 2,
                            (chrome.blue() + text.blue()) / 2);
        sheet += QStringLiteral("QMenuBar { background: %1; color: %2; }"
                                "QMenuBar::item { background: transparent; padding: 3px 8px; }"
                                "QMenuBar::item:selected { background: rgba(255,255,255,70); }"
                                "QToolBar { background: %1; border: none; spacing: 2px; }"
                                "QStatusBar { background: %1; color: %2; }"
                                "QStatusBar QLabel { color: %2; }"
                                "QStatusBar QLabel:disabled { color: %3; }")
                     .arg(QLatin1String(l.chrome), QLatin1String(l.text), greyed.name());
    }
    frame.setStyleSheet(sheet);
    frame.update();
    return look;
}

} // namespace orvane
