// The settings panels as a lab engineer uses them: refusals that say why, a
// frequency that survives its unit and type changes, number boxes that take
// numbers only, the digit keys, and texts that fit their boxes; through the
// real widgets, offscreen on the simulated board.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include "model/texts.h"
#include "ui/app/child_frame.h"
#include "ui/app/color_buttons.h"
#include "ui/app/density.h"
#include "ui/app/main_frame.h"
#include "ui/app/orvane_app.h"
#include "ui/app/panel_advanced.h"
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
    const QRgb pen = ColorOf(PenTable::pen(k).color).rgb();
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

    void init() { QVERIFY(OpenEnglishFrame()); }

    void cleanup()
    {
        if (child_ && child_->Doc().running)
            child_->Stop();
        CloseFrame();
        UseBoard(QString());
        SetDensityOverride(0);
    }

    // ---- refusals in words ---------------------------------------------------

    void outputTheBoardCannotHoldSaysWhy()
    {
        // A board whose memory holds more than the output buffer.
        QVERIFY(ReopenOnBoard("[DAC000]\nmemory = 1000000\n"));
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QVERIFY(PenPixels(Graph()->Surface(), 0) > 0);
        // 16 channels of 2000 samples in a burst of 10 + 6 waves: more than
        // the output buffer holds.
        QVERIFY(Arrange([](GenerationSettings& s) {
            s.channels = 16;
            ResizeChannelList(s, 16);
            s.flag_data_num = 1;
            s.data_num = 2000;
            s.oscillation_type = kAutoBurst;
            s.oscillation_wave_num = 10;
            s.oscillation_stop_wave_num = 6;
        }));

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

    // The graph shows the set-up stored, at once: a frequency typed while
    // stopped that makes the trigger burst too long for the buffer leaves no
    // traces of the frequency before it.
    void theGraphShowsTheStoredSetUp()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        Choose(Find<QComboBox>(1026), 3);
        Choose(Find<QComboBox>(1030), 2); // trigger burst, rising edge
        Type(1111, QStringLiteral("10"));
        QCOMPARE(Settings().oscillation_stop_time, 10.0f);
        QVERIFY(child_->Doc().output.built);
        // Four equal sines: the last one drawn covers the others.
        QVERIFY(PenPixels(Graph()->Surface(), 3) > 0);
        Type(1003, QStringLiteral("100"));
        QCOMPARE(Settings().frequency_hz, 100.0f);
        QVERIFY(!child_->Doc().output.built);
        for (int k = 0; k < 4; ++k)
            QVERIFY2(PenPixels(Graph()->Surface(), k) == 0, qPrintable(QString::number(k)));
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
        const QString why = frame_->StatusMessage();
        QVERIFY2(why.contains(QStringLiteral("number of data")), qPrintable(why));

        // An accepted change goes to the device and clears the message.
        Type(1003, QStringLiteral("1.5"));
        QCOMPARE(Settings().frequency_hz, 1.5f);
        QVERIFY(frame_->StatusMessage().isEmpty());
        QVERIFY(!frame_->MessagePane()->isVisible());

        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 0);
        for (int w = 0; w < kWaveformCount; ++w)
            QVERIFY(bar->Button(w)->isEnabled());
    }

    // The refusal is read whole, in both languages, at the window's first
    // size, and stays while the pointer crosses the panel, until the next
    // action.
    void refusalFitsAndStaysUntilTheNextAction_data()
    {
        QTest::addColumn<int>("lcid");
        QTest::newRow("English") << kLcidEnglish;
        QTest::newRow("Japanese") << kLcidJapanese;
    }
    void refusalFitsAndStaysUntilTheNextAction()
    {
        QFETCH(int, lcid);
        CloseFrame();
        SetLanguage(lcid);
        QVERIFY(OpenFrame(lcid));
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        Type(1003, QStringLiteral("500"));
        const QString why = QString::fromStdString(LoadText(60007));
        QCOMPARE(frame_->StatusMessage(), why);
        QLabel* pane = frame_->MessagePane();
        QTest::qWait(20); // the status bar lays its panes out
        QVERIFY(pane->isVisible());
        QStringList lines = pane->text().split(QLatin1Char('\n'));
        if (lcid == kLcidEnglish) // too long for one line at 885 px
            QVERIFY2(lines.size() >= 2, qPrintable(pane->text()));
        // Every word of it is there, each line inside the pane, the pane inside the bar.
        QString joined = lines.join(lcid == kLcidJapanese ? QString() : QStringLiteral(" "));
        if (lcid == kLcidJapanese)
            joined.replace(QStringLiteral(":"), QStringLiteral(": "));
        QCOMPARE(joined.simplified(), why.simplified());
        for (const QString& line : lines)
            QVERIFY2(pane->fontMetrics().horizontalAdvance(line) <= pane->width(), qPrintable(line));
        QVERIFY(pane->height() >= lines.size() * pane->fontMetrics().lineSpacing() - 2);
        const QRect in_bar(pane->mapTo(frame_->statusBar(), QPoint(0, 0)), pane->size());
        QVERIFY(frame_->statusBar()->rect().contains(in_bar));
        if (const QString out = ScreenshotFolder(); !out.isEmpty())
            frame_->grab().save(out + QStringLiteral("/running_refusal_%1.png").arg(lcid));

        // The pointer crosses the number boxes and the buttons: it stays.
        for (int id : {1003, 1020, 1021}) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(Edit(id), &enter);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(Edit(id), &leave);
        }
        QTest::mouseMove(Find<QPushButton>(1025));
        QCOMPARE(frame_->StatusMessage(), why);
        QVERIFY(frame_->statusBar()->currentMessage().isEmpty());
        // A prompt of the tool bar passes over it and gives it back.
        QStatusTipEvent tip(frame_->Action(cmd::kOpen)->statusTip());
        QApplication::sendEvent(frame_.get(), &tip);
        QStatusTipEvent gone{QString()};
        QApplication::sendEvent(frame_.get(), &gone);
        QVERIFY(pane->isVisible());
        QCOMPARE(frame_->StatusMessage(), why);

        // The next action ends it: a click in the window.
        QTest::mouseClick(Graph(), Qt::LeftButton);
        QVERIFY(frame_->StatusMessage().isEmpty());
        QVERIFY(!pane->isVisible());
        // Refused again on Return (Advanced): it stays after the key that refused it.
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QLineEdit* frequency = Edit(1003);
        frequency->setFocus();
        frequency->selectAll();
        QTest::keyClicks(frequency, QStringLiteral("500"));
        QTest::keyClick(frequency, Qt::Key_Return);
        QCOMPARE(frame_->StatusMessage(), why);
        QTest::keyClick(frequency, Qt::Key_Right); // the next key ends it
        QVERIFY(frame_->StatusMessage().isEmpty());
        child_->Stop();
        SetLanguage(kLcidEnglish);
    }

    // ---- number boxes --------------------------------------------------------

    void numberBoxesTakeOnlyNumbers()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        // Letters and a decimal comma are not taken; "." is the separator.
        QLineEdit* phase = Edit(1023);
        phase->setFocus();
        phase->selectAll();
        QTest::keyClicks(phase, QStringLiteral("abc"));
        QVERIFY(!phase->text().contains(QLatin1Char('a')));
        phase->selectAll();
        QTest::keyClicks(phase, QStringLiteral("-12,5"));
        QCOMPARE(phase->text(), QStringLiteral("-125"));
        LoseFocus(phase);
        QCOMPARE(Settings().channel_list[0].phase, -125.0f);
        QTest::keyClicks(Edit(1110), QStringLiteral("-1.5")); // a count: digits only
        QVERIFY(!Edit(1110)->text().contains(QLatin1Char('-')) &&
                !Edit(1110)->text().contains(QLatin1Char('.')));

        // A box left empty, or with only a sign, shows its stored value again.
        const float amplitude = Settings().channel_list[0].amplitude;
        const QString amplitude_text = Shown(1020);
        for (const char* typed : {"", "-", "."}) {
            Type(1003, QString::fromLatin1(typed));
            QCOMPARE(Shown(1003), QStringLiteral("1.0"));
            QCOMPARE(Settings().frequency_hz, 1.0f);
            Type(1020, QString::fromLatin1(typed));
            QCOMPARE(Shown(1020), amplitude_text);
            QCOMPARE(Settings().channel_list[0].amplitude, amplitude);
        }
        QVERIFY(boxes_.empty());

        // Each box names its limits in its tip, in its unit; the status bar
        // keeps what it shows (a refusal, a notice).
        auto tip = [&](int id) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(Edit(id), &enter);
            return Edit(id)->toolTip();
        };
        QCOMPARE(tip(1003), QStringLiteral("Accepted values: 0.1 to 10000.0 Hz"));
        QVERIFY(frame_->statusBar()->currentMessage().isEmpty());
        Choose(Find<QComboBox>(1029), 1);
        QCOMPARE(tip(1003), QStringLiteral("Accepted values: 0.0001 to 10.0000 kHz"));
        QCOMPARE(tip(1021), QStringLiteral("Accepted values: -10.000 to 10.000 V"));
        QCOMPARE(tip(1023), QStringLiteral("Accepted values: -360.00 to 360.00 Degree"));
        QCOMPARE(tip(1004), QStringLiteral("Accepted values: 10 to 100000"));
    }

    void arrowKeysStepTheSelectedDigit()
    {
        // Basic: ↑ in the amplitude box takes the typed value and steps its last digit.
        QLineEdit* amplitude = Edit(1020);
        amplitude->setFocus();
        amplitude->selectAll();
        QTest::keyClicks(amplitude, QStringLiteral("2"));
        QTest::keyClick(amplitude, Qt::Key_Up);
        QCOMPARE(Shown(1020), QStringLiteral("2.001"));
        QCOMPARE(Settings().channel_list[0].amplitude, 2.001f);
        QTest::mouseClick(Find<QPushButton>(1083), Qt::LeftButton); // "<": the next digit
        QTest::keyClick(amplitude, Qt::Key_Down);
        QCOMPARE(Shown(1020), QStringLiteral("1.991"));

        // Tab into the unit list keeps the target; the arrow button still steps it.
        LoseFocus(amplitude);
        auto* unit = Find<QComboBox>(1066);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(unit, &in);
        LoseFocus(unit);
        QTest::mouseClick(Find<QPushButton>(1081), Qt::LeftButton);
        QCOMPARE(Shown(1020), QStringLiteral("2.001"));
        // Choosing another entry of a list ends it.
        auto* type = Find<QComboBox>(1107);
        type->setFocus(Qt::MouseFocusReason);
        Choose(type, 1);
        const QString shown = Shown(1020);
        QTest::mouseClick(Find<QPushButton>(1081), Qt::LeftButton);
        QCOMPARE(Shown(1020), shown);

        // Advanced: the same keys in a channel box.
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        QLineEdit* phase = Edit(1023);
        phase->setFocus();
        QTest::keyClick(phase, Qt::Key_Up);
        QCOMPARE(Shown(1023), QStringLiteral("0.01"));
        QCOMPARE(Settings().channel_list[0].phase, 0.01f);
    }

    // ---- texts that fit ---------------------------------------------------------

    void textsFitTheirBoxes()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        Choose(Find<QComboBox>(1030), 2); // trigger burst: a stop time in seconds
        Type(1111, QStringLiteral("0.2"));
        QLineEdit* stop = Edit(1111);
        QCOMPARE(Shown(1111), QStringLiteral("0.2000"));
        QVERIFY(stop->width() >= stop->fontMetrics().horizontalAdvance(QStringLiteral("10.0000")) + 8);

        // The end time of a long output keeps its last digit inside the graph.
        Choose(Find<QComboBox>(1030), 1);
        QVERIFY(Arrange([](GenerationSettings& s) {
            s.oscillation_wave_num = 10;
            s.oscillation_stop_wave_num = 6;
        }));
        QVERIFY(child_->Doc().output.built);
        child_->RefreshGraph();
        const QImage& image = Graph()->Surface();
        const QRgb back = image.pixel(image.width() - 1, 0);
        for (int x = image.width() - 2; x < image.width(); ++x)
            for (int y = image.height() - 45; y < image.height() - 20; ++y)
                QVERIFY2(image.pixel(x, y) == back, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // The Advanced panel in English fits its fixed pane: nothing squeezed
    // below its own minimum, no label on a third line, no list cut.
    void advancedPanelFitsItsPane()
    {
        QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
        frame_->resize(1280, 800);
        QWidget* panel = child_->findChild<PanelAdvanced*>();
        QVERIFY(panel);
        QTest::qWait(20);
        QVERIFY2(
            panel->minimumSizeHint().width() <= panel->width(),
            qPrintable(
                QStringLiteral("needs %1 of %2").arg(panel->minimumSizeHint().width()).arg(panel->width())));
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->wordWrap())
                continue;
            const int lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
            QVERIFY2(lines <= 2, qPrintable(label->text()));
        }
        for (QComboBox* box : panel->findChildren<QComboBox*>()) {
            QStyleOptionComboBox opt;
            opt.initFrom(box);
            for (int i = 0; i < box->count(); ++i) {
                const QSize text(box->fontMetrics().horizontalAdvance(box->itemText(i)),
                                 box->fontMetrics().height());
                const int needs =
                    box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, box).width();
                // The device list is as wide as the panel allows.
                if (box->objectName() != QStringLiteral("1028"))
                    QVERIFY2(box->width() >= needs,
                             qPrintable(box->objectName() + QLatin1Char(' ') + box->itemText(i)));
            }
        }
        for (QLineEdit* edit : panel->findChildren<QLineEdit*>())
            QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance(QStringLiteral("-10.000")) + 8,
                     qPrintable(edit->objectName()));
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

    // With ORVANE_SCREENSHOTS set, pictures of what these tests look at go
    // to that folder: Basic, Advanced with 16 channels and a trigger burst,
    // a refused OUTPUT, the Save As question and the DAC-steps view.
    void screenshots()
    {
        const QString out = ScreenshotFolder();
        if (out.isEmpty())
            QSKIP("ORVANE_SCREENSHOTS not set");
        // A box as the user sees it, from what the hooks recorded.
        auto box = [&](const QString& text, const QString& caption, QMessageBox::StandardButtons buttons,
                       const QString& name) {
            QMessageBox b(QMessageBox::Warning, caption, text, buttons, frame_.get());
            b.show();
            QVERIFY(QTest::qWaitForWindowExposed(&b));
            b.grab().save(out + name);
        };
        for (int lcid : {kLcidEnglish, kLcidJapanese}) {
            const QString suffix =
                lcid == kLcidEnglish ? QStringLiteral("_en.png") : QStringLiteral("_ja.png");
            CloseFrame();
            SetLanguage(lcid);
            InstallQtTranslations(lcid); // Qt's own buttons, as the program shows them
            ForgetDialogs();
            QVERIFY(OpenFrame(lcid));
            frame_->resize(1280, 800);
            QTest::qWait(50);
            frame_->grab().save(out + QStringLiteral("/basic") + suffix);

            QVERIFY(frame_->RunCommand(cmd::kModeAdvanced));
            Choose(Find<QComboBox>(1026), 15);
            Choose(Find<QComboBox>(1030), 2);
            Type(1111, QStringLiteral("0.2"));
            QTest::qWait(50);
            frame_->grab().save(out + QStringLiteral("/advanced16") + suffix);

            Choose(Find<QComboBox>(1030), 1);
            Edit(1111)->clearFocus(); // else leaving it cuts the burst to the memory
            QVERIFY(Arrange([](GenerationSettings& s) {
                s.oscillation_wave_num = 10;
                s.oscillation_stop_wave_num = 10;
            }));
            QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
            QTest::qWait(50);
            frame_->grab().save(out + QStringLiteral("/refused") + suffix);
            if (!boxes_.empty())
                box(boxes_.back().text, boxes_.back().caption, QMessageBox::Ok,
                    QStringLiteral("/refused_box") + suffix);

            const QString keep = Path("keep.ini");
            WriteFile(keep, "x\n");
            next_file_ = keep;
            next_answer_ = false;
            QVERIFY(frame_->RunCommand(cmd::kSaveAs));
            if (!questions_.empty())
                box(questions_.back().text, questions_.back().caption, QMessageBox::Yes | QMessageBox::No,
                    QStringLiteral("/save_as_prompt") + suffix);

            QVERIFY(Arrange([](GenerationSettings& s) {
                s.oscillation_type = kNoBurst;
                s.channels = 2;
                s.channel_list[0].amplitude = 0.002f;
                s.channel_list[1].amplitude = 0.0005f;
            }));
            QVERIFY(child_->Doc().output.built);
            frame_->Action(cmd::kDacSteps)->trigger();
            QTest::qWait(50);
            frame_->grab().save(out + QStringLiteral("/dac_steps") + suffix);
            frame_->Action(cmd::kDacSteps)->trigger();
        }
        SetLanguage(kLcidEnglish);
        InstallQtTranslations(kLcidEnglish);
    }
};

int main(int argc, char** argv)
{
    return RunUiTest<UiPanelsTest>(argc, argv);
}

#include "ui_panels_test.moc"
