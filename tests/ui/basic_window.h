// The common part of the tests of the Basic-mode document window: a main
// frame with one document window on the simulated board, the dialogs taken
// over, and the steps a user takes on its controls.
#pragma once

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "device/cdac.h"
#include "edit/layout_rules.h"
#include "files/settings_file.h"
#include "model/texts.h"
#include "ui/app/child_frame.h"
#include "ui/app/density.h"
#include "ui/app/main_frame.h"
#include "ui/app/orvane_app.h"
#include "ui/app/panel_basic.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"

#include "tests/ui/ui_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace orvane::test {

// Replaces the text of an edit by typing, then leaves it. The edit keeps the
// focus, as after a click into it; the next click elsewhere takes it away.
inline void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    LoseFocus(edit);
}

inline void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace orvane::test

class BasicWindowTest : public QObject, public UiFixture {
    Q_OBJECT

  protected:
    template <typename T> T* Find(int id) const { return child_->findChild<T*>(QString::number(id)); }
    PanelBasic* Basic() const { return qobject_cast<PanelBasic*>(child_->Panel()); }

  private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        InstallHooks(1);
    }

    void init() { QVERIFY(OpenEnglishFrame()); }

    void cleanup()
    {
        CloseFrame();
        SetDensityOverride(0);
    }
};
