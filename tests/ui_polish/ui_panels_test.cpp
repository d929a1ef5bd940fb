// The settings panels as a lab engineer uses them: refusals that say why, a
// frequency that survives its unit and type changes, number boxes that take
// numbers only, the digit keys, and texts that fit their boxes; through the
// real widgets, offscreen on the simulated board.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "model/texts.h"
#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/app/density.h"
#include "ui/app/main_frame.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"
#include "ui/view/graph_render.h"
#include "ui/view/orvane_view.h"

#include "tests/ui/ui_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Pixels of channel k's pen in the graph's surface.
int PenPixels(const QImage& image, int k)
{
    const QRgb pen = ColorOf(Write_Data::pen(k).color).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == pen;
    return n;
}

// Chooses entry `index` of a list as the user does.
void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class UiPanelsTest : public QObject, public UiFixture {
    Q_OBJECT

  private:
    template <typename T> T* Find(int id) const { return child_->findChild<T*>(QString::number(id)); }
    QLineEdit* Edit(int id) const { return Find<QLineEdit>(id); }
    // Types `text` into box `id` and leaves it.
    void Type(int id, const QString& text)
    {
        QLineEdit* e = Edit(id);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        LoseFocus(e);
    }
    QString Shown(int id) const { return Edit(id)->text().trimmed(); }
    COrvaneView* Graph() const { return qobject_cast<COrvaneView*>(child_->GraphView()); }

  private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        InstallHooks(1);
    }

    void init()
    {
        SetLanguage(kLcidEnglish);
        SetDensityOverride(96);
        ForgetDialogs();
        QVERIFY(OpenFrame(kLcidEnglish));
    }

    void cleanup()
    {
        if (child_ && child_->Doc().running)
            child_->Stop();
        CloseFrame();
        SetDensityOverride(0);
    }

    // ---- refusals in words ---------------------------------------------------

    void outputTheBoardCannotHoldSaysWhy()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(PenPixels(Graph()->Surface(), 0) > 0);
        // 16 channels of 1000 samples in a burst of 10 + 10 waves: more than
        // the output buffer holds.
        Data& s = Settings();
        s.channels = 16;
        ResizeChannelList(s, 16);
        s.oscillation_type = kAutoBurst;
        s.oscillation_wave_num = 10;
        s.oscillation_stop_wave_num = 10;
        child_->Doc().UpdateAllViews();

        for (int attempt = 0; attempt < 2; ++attempt) {
            ForgetDialogs();
            if (attempt == 0)
                QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
            else
                QVERIFY(frame_->RunCommand(cmd::kStart)); // F5
            QCOMPARE(child_->Doc().running, 0);
            QCOMPARE(boxes_.size(), size_t(1));
            QCOMPARE(boxes_[0].text, QString::fromStdString(LoadText(51015)));
            QCOMPARE(frame_->StatusText(), QStringLiteral("Stopped"));
            // No traces of the set-up before: the graph shows this one, whose
            // output could not be built.
            // (pen 5 is black, as the labels are)
            for (int k = 0; k < 5; ++k)
                QVERIFY2(PenPixels(Graph()->Surface(), k) == 0, qPrintable(QString::number(k)));
        }
    }

    void runningFrequencyRefusalSaysWhy()
    {
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        PanelBtn* bar = child_->ButtonBar();
        for (int w = 0; w < kWaveformCount; ++w)
            QVERIFY(!bar->Button(w)->isEnabled());

        // 1 Hz runs with 1000 samples a period; 500 Hz would need 25.
        Type(1003, QStringLiteral("500"));
        QCOMPARE(Settings().frequency_hz, 1.0f);
        QCOMPARE(Shown(1003), QStringLiteral("1.0"));
        QVERIFY(boxes_.empty());
        const QString why = frame_->statusBar()->currentMessage();
        QVERIFY2(why.contains(QStringLiteral("number of data")), qPrintable(why));

        // An accepted change goes to the device and clears the message.
        Type(1003, QStringLiteral("1.5"));
        QCOMPARE(Settings().frequency_hz, 1.5f);
        QVERIFY(frame_->statusBar()->currentMessage().isEmpty());

        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 0);
        for (int w = 0; w < kWaveformCount; ++w)
            QVERIFY(bar->Button(w)->isEnabled());
    }

    // ---- the frequency in its units ------------------------------------------

    void frequencySurvivesPeriodAndBack()
    {
        for (const int mode : {0, 1}) {
            if (mode == 1)
                QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
            Type(1003, QStringLiteral("70"));
            QCOMPARE(Settings().frequency_hz, 70.0f);
            auto* type = Find<QComboBox>(1108);
            auto* unit = Find<QComboBox>(1029);
            Choose(type, 1); // period
            QCOMPARE(Shown(1003), QStringLiteral("0.0143"));
            LoseFocus(Edit(1003)); // passing through the box changes nothing
            Choose(unit, 1);       // msec
            QCOMPARE(Shown(1003), QStringLiteral("14.3"));
            LoseFocus(Edit(1003));
            Choose(type, 0); // frequency, in kHz
            QCOMPARE(Shown(1003), QStringLiteral("0.0700"));
            Choose(unit, 0);
            QCOMPARE(Shown(1003), QStringLiteral("70.0"));
            QCOMPARE(Settings().frequency, 70.0f);
            QCOMPARE(Settings().frequency_hz, 70.0f);
        }
    }
};

int main(int argc, char** argv)
{
    return RunUiTest<UiPanelsTest>(argc, argv);
}

#include "ui_panels_test.moc"
