// The common part of the Advanced panel's tests: a document window in
// Advanced mode on a simulated board the test describes, the dialogs taken
// over, and the steps a user takes on the controls.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "device/cdac.h"
#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/texts.h"
#include "synthesis/synthesis.h"
#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/app/density.h"
#include "ui/app/device_info_other.h"
#include "ui/app/main_frame.h"
#include "ui/app/panel_advanced.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"

#include "tests/ui/ui_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace orvane::test {

// Replaces the text of an edit by typing, then leaves it.
inline void Type(QLineEdit* edit, const QString& text)
{
    QVERIFY2(edit->isEnabled(), qPrintable(edit->objectName()));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    LoseFocus(edit);
}

inline void Choose(QComboBox* box, int index)
{
    QVERIFY2(index < box->count(), qPrintable(box->objectName()));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

inline QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace orvane::test

class AdvancedWindowTest : public QObject, public UiFixture {
    Q_OBJECT

  protected:
    template <typename T> T* Find(int id) const
    {
        T* w = child_->findChild<T*>(QString::number(id));
        if (!w)
            qWarning("no control %d", id);
        return w;
    }
    QLineEdit* Edit(int id) const { return Find<QLineEdit>(id); }
    QComboBox* Combo(int id) const { return Find<QComboBox>(id); }
    PanelAdvanced* Panel() const { return qobject_cast<PanelAdvanced*>(child_->Panel()); }

    // A document window in Advanced mode on the board described by `board`
    // (the built-in two 16-channel devices when empty).
    void Open(const std::string& board = {}, int lcid = kLcidEnglish)
    {
        CloseFrame();
        if (board.empty()) {
            UseBoard({});
        } else {
            const QString path = Path("board.ini");
            WriteFile(path, board);
            UseBoard(path);
        }
        SetLanguage(lcid);
        QVERIFY(OpenFrame(lcid));
        QCOMPARE(child_->SwitchMode(1), 1);
        QVERIFY(Panel());
    }

    void Stop()
    {
        if (child_ && child_->Doc().running)
            child_->Stop();
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        InstallHooks(0);
    }

    void init()
    {
        SetDensityOverride(96);
        ForgetDialogs();
        Open();
    }

    void cleanup()
    {
        Stop();
        CloseFrame();
        UseBoard({});
        SetLanguage(kLcidEnglish);
        SetDensityOverride(0);
    }
};
