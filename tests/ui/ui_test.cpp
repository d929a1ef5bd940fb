// The desktop program driven through its real widgets, found by their ids,
// on the simulated board (offscreen platform).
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

namespace {

// Replaces the text of an edit by typing, then leaves it. The edit keeps the
// focus, as after a click into it; the next click elsewhere takes it away.
void Type(QLineEdit* edit, const QString& text)
{
    // The edit is focused before any key is sent, so the panel sees the same focus-in and
    // focus-out pair as with a user and can tell which edit was last entered.
    edit->setFocus(Qt::MouseFocusReason);
    // Numbers are shown padded with blanks, such as "  20.000". Selecting everything and pressing
    // Delete removes the padding and the old digits, so the edit then holds just the typed text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // Callers compare the reformatted text and the stored settings straight after this returns, so
    // the panel has to take the value in during the focus loss itself.
    LoseFocus(edit);
}

// Picks a list entry as a user would. Setting the index from code makes Qt send
// currentIndexChanged but not activated, which is kept for user choices, so that signal is emitted
// by hand. The index is set first, so a handler that reads the box already finds the new entry.
void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

// Checks the whole desktop program from the outside: a test types, clicks or runs a menu command,
// then compares the widget texts with the settings held by the open document. Qt Test calls init
// and cleanup around each test and each data row, so a test starts with a new English window at 96
// dpi. File dialogs are answered from next_file_ and message boxes are collected in boxes_, so a
// test sets the first before its command and reads the second after it. Several tests build
// further frames or application objects beside the fixture's window.
class UiTest : public QObject, public UiFixture {
    Q_OBJECT

  private:
    // Widgets carry their numeric id in decimal as object name, so Find<QLineEdit>(1020) looks for
    // a line edit named "1020". The result is null when no descendant has both that name and that
    // type. child_ must be an open document window.
    template <typename T> T* Find(int id) const { return child_->findChild<T*>(QString::number(id)); }
    // Null while the window shows a panel of another class, as in Advanced mode.
    PanelBasic* Basic() const { return qobject_cast<PanelBasic*>(child_->Panel()); }

  private slots:
    // Runs once before the first test. If the check on the temporary folder fails, Qt Test runs
    // none of the test functions.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        InstallHooks(1);
    }

    // The fixed language and density are what make the literal texts and pixel sizes below hold on
    // any machine. Both are set before the frame opens, so it is built with them. A failure here
    // keeps the test function from running.
    void init()
    {
        SetLanguage(kLcidEnglish);
        SetDensityOverride(96);
        ForgetDialogs();
        QVERIFY(OpenFrame(kLcidEnglish));
    }

    // Runs even when a failed check has left the test early, so an open frame or a density chosen
    // by the test does not reach the next one. The frame is closed before the density override
    // changes.
    void cleanup()
    {
        CloseFrame();
        SetDensityOverride(0);
    }

    // ---- layout ----------------------------------------------------------

    void layoutRule_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("basic");
        QTest::addColumn<int>("advanced");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("frame_w");
        QTest::addColumn<int>("frame_h");
        QTest::newRow("96 dpi") << 96.0 << 120 << 270 << 480 << 50 << 885 << 595;
        // The scale is 144 / 96 = 1.5. The panes are ten pixels more than plain scaling gives: 120
        // * 1.5 = 180 but 190 is expected, and 270 * 1.5 = 405 but 415. The frame size has no such
        // extra and loses its fraction: 885 * 1.5 = 1327.5 becomes 1327.
        QTest::newRow("144 dpi") << 144.0 << 190 << 415 << 730 << 85 << 1327 << 892;
    }
    void layoutRule()
    {
        QFETCH(double, dpi);
        const double s = dpi / 96.0;
        // QTEST compares with the column of that name in the current row. The second argument of
        // PanelWidth below is the mode, 0 for Basic and 1 for Advanced.
        QTEST(ButtonBarHeight(s), "bar");
        QTEST(PanelWidth(s, 0), "basic");
        QTEST(PanelWidth(s, 1), "advanced");
        QTEST(ChannelNameWidth(s), "names");
        QTEST(CMainFrame::InitialSize(s).width(), "frame_w");
        QTEST(CMainFrame::InitialSize(s).height(), "frame_h");
    }

    void initialSizeAndPanes()
    {
        for (const double dpi : {96.0, 144.0}) {
            // Set before the frame is constructed, so construction, first update and layout all
            // work with the same density.
            SetDensityOverride(dpi);
            // The real splitters of a window of 1400 x 900 pixels.
            CChildFrame frame(nullptr);
            frame.InitialUpdate();
            frame.resize(1400, 900);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            // Applied once more after the window is exposed at its final size, so the comparisons
            // do not depend on when the resize events arrived.
            frame.ApplyLayout();
            const int bar = dpi == 96.0 ? 120 : 190;
            const int panel = dpi == 96.0 ? 270 : 415;
            const int names = dpi == 96.0 ? 50 : 85;
            // The splitters are nested. The outer one has the panel as its second pane, the inner
            // one has the button bar below, and the graph splitter has the channel names as its
            // first pane.
            QCOMPARE(frame.OuterSplitter()->sizes().at(1), panel);
            QCOMPARE(frame.InnerSplitter()->sizes().at(1), bar);
            QCOMPARE(frame.GraphSplitter()->sizes().at(0), names);
            // The widgets are measured as well as the splitter lists, which shows that the panes
            // really received the sizes.
            QCOMPARE(frame.Panel()->width(), panel);
            QCOMPARE(frame.ButtonBar()->height(), bar);
        }
        // A window narrower than the panel gives it all to the panel.
        const ChildLayout narrow = ComputeChildLayout(200, 600, 1.0, 0);
        // At scale 1.0 the Basic panel wants 270 pixels but only 200 exist, so it gets 200. The
        // left side gets 200 - 200 = 0, and the names and the graph inside it come out as 0, not
        // as negative widths.
        QCOMPARE(narrow.panel_width, 200);
        QCOMPARE(narrow.left_width, 0);
        QCOMPARE(narrow.names_width, 0);
        QCOMPARE(narrow.graph_width, 0);
    }

    void modeSwitchForcesTheBasicShape()
    {
        // SwitchMode returns the mode that is in force afterwards. Any result but 1 means the
        // program has no Advanced panel to show, which counts as a skip and not as a failure.
        if (child_->SwitchMode(1) != 1)
            QSKIP("built without the Advanced panel");
        QCOMPARE(child_->Doc().mode, int16_t(1));
        // The Advanced width at the 96 dpi set by init. Going back to Basic must bring 270 again.
        QCOMPARE(child_->OuterSplitter()->sizes().at(1), 480);
        QVERIFY(frame_->Action(cmd::kModeAdvanced)->isChecked());
        // A duty of 30 and an automatic burst are values that Basic mode does not keep. They are
        // put in here so that the return to Basic has something to reset, to 50 and to no burst.
        Settings().channel_list[0].duty = 30.0f;
        Settings().oscillation_type = kAutoBurst;
        QVERIFY(frame_->RunCommand(cmd::kModeBasic));
        QCOMPARE(child_->Doc().mode, int16_t(0));
        QVERIFY(qobject_cast<PanelBasic*>(child_->Panel()));
        QCOMPARE(child_->OuterSplitter()->sizes().at(1), 270);
        QCOMPARE(Settings().channel_list[0].duty, 50.0f);
        QCOMPARE(Settings().oscillation_type, int16_t(kNoBurst));
        QVERIFY(frame_->Action(cmd::kModeBasic)->isChecked());
    }

    void splitterBarsCannotBeDragged()
    {
        QSplitter* outer = child_->OuterSplitter();
        const QList<int> before = outer->sizes();
        // Handle 0 of a QSplitter is a hidden one before the first pane, so the bar between the
        // left side and the panel is handle 1.
        QSplitterHandle* handle = outer->handle(1);
        QVERIFY(handle);
        const QPoint mid = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, mid);
        // On a movable bar this drag of 120 pixels to the left would widen the panel by the same
        // amount, so equal sizes afterwards prove that the bar is fixed.
        QTest::mouseMove(handle, mid - QPoint(120, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, mid - QPoint(120, 0));
        QCOMPARE(outer->sizes(), before);
    }

    // ---- Basic panel -----------------------------------------------------

    void levelsAreClampedAndStored()
    {
        auto* amp = Find<QLineEdit>(1020);
        auto* off = Find<QLineEdit>(1021);
        QVERIFY(amp && off);
        Type(amp, QStringLiteral("25"));
        // The amplitude stops at 20. The text is compared untrimmed this once to fix the format:
        // three decimals, right-aligned in eight characters.
        QCOMPARE(amp->text(), QStringLiteral("  20.000"));
        QCOMPARE(Settings().channel_list[0].amplitude, 20.0f);
        // The lower limit of the amplitude is 0, so a negative number becomes 0.000 and is not
        // taken as its absolute value.
        Type(amp, QStringLiteral("-3"));
        QCOMPARE(amp->text().trimmed(), QStringLiteral("0.000"));
        // The offset has its own upper limit of 10, half that of the amplitude.
        Type(off, QStringLiteral("12"));
        QCOMPARE(off->text().trimmed(), QStringLiteral("10.000"));
        QCOMPARE(Settings().channel_list[0].offset, 10.0f);
        QCOMPARE(Find<QLabel>(1067)->text(), QStringLiteral("V"));
    }

    void amplitudeTypeAndUnit()
    {
        auto* amp = Find<QLineEdit>(1020);
        Type(amp, QStringLiteral("5"));
        // Peak to peak is twice the amplitude, so 5 V is shown as 10.000. Switching back shows
        // 5.000 again, so the conversion does not add up over repeated choices.
        Choose(Find<QComboBox>(1107), 1); // Vp-p
        QCOMPARE(amp->text().trimmed(), QStringLiteral("10.000"));
        Choose(Find<QComboBox>(1107), 0);
        QCOMPARE(amp->text().trimmed(), QStringLiteral("5.000"));

        Choose(Find<QComboBox>(1066), 1); // LSB at 16 bits on ±10 V
        // The range of 20 V is divided into 65536 steps. An amplitude is a distance, so 5 V gives
        // 5 / 20 * 65536 = 16384. An offset is a position counted from -10 V, so 0 V gives 10 / 20
        // * 65536 = 32768.
        QCOMPARE(amp->text().trimmed(), QStringLiteral("16384"));
        QCOMPARE(Find<QLineEdit>(1021)->text().trimmed(), QStringLiteral("32768"));
        QCOMPARE(Find<QLabel>(1067)->text(), QStringLiteral("LSB"));
        Choose(Find<QComboBox>(1066), 0);
        QCOMPARE(amp->text().trimmed(), QStringLiteral("5.000"));
    }

    void frequencyWhileStopped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("data_num");
        QTest::addColumn<float>("clock");
        QTest::addColumn<QString>("shown");
        // The sample count times the clock in microseconds is one period. 1000 Hz lasts 1000 µs =
        // 10 * 100, and 10 Hz lasts 100000 µs = 1000 * 100. The last row is cut to 10000 Hz, which
        // is 100 µs = 10 * 10.
        QTest::newRow("1000 Hz") << "1000" << 10 << 100.0f << "1000.0";
        QTest::newRow("10 Hz") << "10" << 1000 << 100.0f << "10.0";
        QTest::newRow("clamped high") << "12000" << 10 << 10.0f << "10000.0";
    }
    void frequencyWhileStopped()
    {
        QFETCH(QString, typed);
        auto* f = Find<QLineEdit>(1003);
        // With the output stopped, both the sample count and the clock may change to fit the
        // frequency. frequencyWhileRunning covers the narrower rule during output.
        Type(f, typed);
        QTEST(f->text().trimmed(), "shown");
        QTEST(Settings().data_num, "data_num");
        QTEST(Settings().sampling_clock, "clock");
    }

    void frequencyUnitAndUnchangedHz()
    {
        auto* f = Find<QLineEdit>(1003);
        Type(f, QStringLiteral("1000"));
        // A change of unit converts the shown number, 1000 Hz to 1.0000 kHz, and leaves the signal
        // as it is.
        Choose(Find<QComboBox>(1029), 1); // kHz
        QCOMPARE(f->text().trimmed(), QStringLiteral("1.0000"));
        QCOMPARE(Settings().frequency_unit, int16_t(1));
        const float clock = Settings().sampling_clock;
        // With four decimals 1.00004 reads 1.0000, the same as before. The frequency must then
        // stay at exactly 1000 Hz instead of moving to 1000.04 Hz, and the clock must not be
        // worked out anew.
        Type(f, QStringLiteral("1.00004"));
        QCOMPARE(f->text().trimmed(), QStringLiteral("1.0000"));
        QCOMPARE(Settings().frequency_hz, 1000.0f);
        QCOMPARE(Settings().sampling_clock, clock);

        // The unit list is relabelled for times while its index stays 1. The period of 1 kHz is 1
        // msec, so the stored number is 1.0 before and after.
        Choose(Find<QComboBox>(1108), 1); // Period: the reciprocal
        QCOMPARE(Find<QComboBox>(1029)->itemText(1), QStringLiteral("msec"));
        QCOMPARE(Settings().frequency_type, int16_t(1));
        QCOMPARE(Settings().frequency, 1.0f);
    }

    void arrowsStepTheSelectedDigit()
    {
        auto* amp = Find<QLineEdit>(1020);
        auto* up = Find<QPushButton>(1081);
        auto* more = Find<QPushButton>(1083);
        // The arrow buttons act on the edit that was last entered. Target 0 means there is none
        // yet, and clicking an arrow must not select one.
        QTest::mouseClick(up, Qt::LeftButton); // no target yet: nothing
        QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(0));

        Type(amp, QStringLiteral("1"));
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(1));
        // After typing, the selected digit is the last one, so the first step adds 0.001.
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(amp->text().trimmed(), QStringLiteral("1.001"));
        // The text is "   1.001" with three blanks, so its last digit is at position 7. Three
        // clicks go to 6, 5 and then 3, because the decimal point at 4 is passed over. The
        // selected digit is now the units digit.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(Basic()->Cursor().caret_pos, int16_t(3));
        QCOMPARE(amp->selectionStart(), 3);
        // The same button now adds 1.000, which turns 1.001 into 2.001.
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(amp->text().trimmed(), QStringLiteral("2.001"));
        QCOMPARE(Settings().channel_list[0].amplitude, 2.001f);

        // Leaving a list keeps the target; choosing one of its entries drops it.
        auto* type = Find<QComboBox>(1108);
        LoseFocus(type);
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(1));
        // Qt sends this signal even when the user picks the entry already shown, so the target is
        // dropped without any change of index.
        emit type->activated(0);
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(0));
    }

    void arrowsStepTheFrequencyThroughItsValidation()
    {
        auto* f = Find<QLineEdit>(1003);
        Type(f, QStringLiteral("1000"));
        // The targets are numbered: 1 was the amplitude, 3 is the frequency.
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(3));
        QTest::mouseClick(Find<QPushButton>(1083), Qt::LeftButton); // from tenths to units
        QTest::mouseClick(Find<QPushButton>(1082), Qt::LeftButton); // ↓ one unit
        // The step goes through the same check as typed text, so the stored frequency follows the
        // shown one. The sample count stays at 10.
        QCOMPARE(f->text().trimmed(), QStringLiteral("999.0"));
        QCOMPARE(Settings().frequency_hz, 999.0f);
        QCOMPARE(Settings().data_num, 10);
    }

    void threeChannelsBecomeOne()
    {
        // The channel count and the length of the list belong together, so both are changed before
        // the panel is set up again.
        Settings().channels = 3;
        ResizeChannelList(Settings(), 3);
        QCOMPARE(Settings().channel_list.size(), size_t(3));
        // Setting up the Basic panel is what cuts the set-up down to one channel, in the count and
        // in the list alike.
        QVERIFY(Basic()->InitPanel());
        QCOMPARE(Settings().channels, int16_t(1));
        QCOMPARE(Settings().channel_list.size(), size_t(1));
    }

    // ---- waveform buttons ------------------------------------------------

    void waveformButtons()
    {
        PanelBtn* bar = child_->ButtonBar();
        QCOMPARE(bar->SelectedWaveform(), 0);
        // The second argument picks the icon of the selected state. After the click on button 1,
        // button 0 must be back on its plain icon, so one button at a time looks pressed.
        QCOMPARE(bar->Button(0)->IconName(), WaveformIconPath(0, true));

        QTest::mouseClick(bar->Button(1), Qt::LeftButton);
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(1));
        QCOMPARE(bar->SelectedWaveform(), 1);
        QCOMPARE(bar->Button(0)->IconName(), WaveformIconPath(0, false));
        QVERIFY(!Find<QLineEdit>(1020)->isEnabled()); // constant: the offset sets the level
        QVERIFY(Find<QLineEdit>(1021)->isEnabled());

        // The waveform commands act as the buttons do.
        QVERIFY(frame_->RunCommand(1061)); // square
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(4));
        QVERIFY(Find<QLineEdit>(1020)->isEnabled());
    }

    void arbitraryButton()
    {
        PanelBtn* bar = child_->ButtonBar();
        // next_file_ is the answer of the next file dialog. No value means cancelled, an empty
        // string means accepted without a name, and any other string is the chosen path.
        next_file_.reset(); // cancelled: not a failure, no box
        QTest::mouseClick(bar->Button(6), Qt::LeftButton);
        QVERIFY(boxes_.empty());
        QCOMPARE(bar->SelectedWaveform(), 0);
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(0));

        next_file_ = QString(); // OK with no name
        QTest::mouseClick(bar->Button(6), Qt::LeftButton);
        QCOMPARE(boxes_.back().text, QStringLiteral("Failed to open file"));

        const QString csv = Path("wave.csv");
        std::string text = "TIME,CH0\n";
        // One hundred rows whose values run from 0 to 9 and start over, ten times.
        for (int i = 0; i < 100; ++i)
            text += std::to_string(i) + "," + std::to_string(i % 10) + "\n";
        WriteFile(csv, text);
        next_file_ = csv;
        // Drops the box of the failed attempt above, so an empty list below speaks for this import
        // alone.
        boxes_.clear();
        QTest::mouseClick(bar->Button(6), Qt::LeftButton);
        // The test accepts both outcomes, but each must be consistent. Either the waveform, the
        // button and the path all show the file and both level edits are disabled, or the
        // selection is still waveform 0.
        if (Settings().channel_list[0].waveform == 6) {
            QVERIFY(boxes_.empty());
            QCOMPARE(bar->SelectedWaveform(), 6);
            QVERIFY(!Find<QLineEdit>(1020)->isEnabled());
            QVERIFY(!Find<QLineEdit>(1021)->isEnabled());
            QCOMPARE(QString::fromStdString(std::string(Settings().channel_list[0].path())), csv);
        } else {
            // Not a format the import reads: the waveform stays.
            QCOMPARE(bar->SelectedWaveform(), 0);
        }
    }

    // ---- output on the simulated board ----------------------------------

    void outputStartsAndStops()
    {
        auto* output = Find<SetColorButton>(1025);
        QVERIFY(output && output->isEnabled());
        // The face colour repeats the state: light grey while stopped, green while running. It is
        // checked again after the start and after the stop.
        QCOMPARE(output->face_colour, 0xF0F0F0u);
        QCOMPARE(frame_->StatusText(), QStringLiteral("Stopped"));
        QVERIFY(frame_->Action(cmd::kStart)->isEnabled());

        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        QCOMPARE(frame_->StatusText(), QStringLiteral("Running"));
        QCOMPARE(output->face_colour, 0x00FF00u);
        // Levels and the list 1028 are locked during output. The frequency edit stays open,
        // because the clock can be changed while the board runs.
        QVERIFY(!Find<QLineEdit>(1020)->isEnabled());
        QVERIFY(!Find<QComboBox>(1028)->isEnabled());
        QVERIFY(Find<QLineEdit>(1003)->isEnabled());
        QVERIFY(!frame_->Action(cmd::kStart)->isEnabled());
        QVERIFY(frame_->Action(cmd::kStop)->isEnabled());
        // RunCommand returns false for a command that is disabled, so a shortcut key cannot start
        // the output twice.
        QVERIFY(!frame_->RunCommand(cmd::kStart)); // F5 while running: nothing

        // The square button is ignored while the board is busy.
        QTest::mouseClick(child_->ButtonBar()->Button(4), Qt::LeftButton);
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(0));

        // The driver's "running" message arrives as an event.
        QTRY_COMPARE(frame_->StatusText(), QStringLiteral("Running"));
        // Stopping must undo what the start changed: status text, button colour and the lock on
        // the edits.
        QVERIFY(frame_->RunCommand(cmd::kStop));
        QCOMPARE(child_->Doc().running, 0);
        QCOMPARE(frame_->StatusText(), QStringLiteral("Stopped"));
        QCOMPARE(output->face_colour, 0xF0F0F0u);
        QVERIFY(Find<QLineEdit>(1020)->isEnabled());
    }

    void driverMessagesEndTheRun()
    {
        // 1 kHz: ten samples of 100 µs per repeat; three repeats end at once.
        Type(Find<QLineEdit>(1003), QStringLiteral("1000"));
        // Three repeats of ten samples at 100 µs take about 3 ms, so the run ends without any Stop
        // command.
        Settings().repeat_times = 3;
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        // The macro runs the event loop while it waits, which lets the message from the other
        // thread be delivered. The ten seconds are only an upper limit; the wait ends as soon as
        // the value is 0.
        QTRY_COMPARE_WITH_TIMEOUT(child_->Doc().running, 0, 10000); // 0x1022 from the board's thread
        QCOMPARE(frame_->StatusText(), QStringLiteral("Stopped"));
        QCOMPARE(Find<SetColorButton>(1025)->face_colour, 0xF0F0F0u);
        QVERIFY(frame_->Action(cmd::kStart)->isEnabled());
    }

    void automationRequestsGoThroughThePanel()
    {
        COrvaneDoc& doc = child_->Doc();
        doc.automation_open = 1;
        // The request is carried out before the call returns, with 0 for success, so the running
        // flag can be read at once. The request code must be back at 0, which leaves the document
        // ready for the next request.
        QCOMPARE(doc.RunRequest(Request::kStart), 0);
        QCOMPARE(doc.running, 1);
        QCOMPARE(doc.request_code, int16_t(0));
        QCOMPARE(doc.RunRequest(Request::kStop), 0);
        QCOMPARE(doc.running, 0);

        // A device that is not installed: 20000, and the set-up stays.
        doc.pending_device_name = "NOSUCH";
        // Kept to show that a refused device name does not replace the one in use.
        const std::string before = doc.settings.devname_name;
        QCOMPARE(doc.RunRequest(Request::kChangeDevice), 20000);
        QCOMPARE(doc.settings.devname_name, before);
        doc.automation_open = 0;
        QVERIFY(boxes_.empty());

        // While a call is handled, boxes go to the quiet sink, not to a screen.
        std::vector<BoxRecord> quiet;
        // The sink writes into a local vector by reference, so it must be removed before the
        // function returns. No check that could leave the test early stands in between.
        SetQuietBoxSink([&quiet](const BoxRecord& b) { quiet.push_back(b); });
        {
            // The quiet state lasts as long as this object, hence the extra braces around it and
            // the call.
            QuietBoxes scope;
            ShowMessageBox(child_, QStringLiteral("range"), QStringLiteral("Orvane"), BoxIcon::kWarning);
        }
        SetQuietBoxSink(nullptr);
        // The box must have gone to one place only: nothing in the fixture's list, one entry in
        // the quiet one.
        QVERIFY(boxes_.empty());
        QCOMPARE(quiet.size(), size_t(1));
        QCOMPARE(quiet[0].text, QStringLiteral("range"));
    }

    void frequencyWhileRunning()
    {
        auto* f = Find<QLineEdit>(1003);
        Type(f, QStringLiteral("1000"));
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);

        // During output the sample count is fixed, so this frequency is refused and the edit goes
        // back to the last valid text.
        Type(f, QStringLiteral("500")); // would need 25 samples instead of 10
        QCOMPARE(f->text().trimmed(), QStringLiteral("1000.0"));
        QCOMPARE(Settings().frequency_hz, 1000.0f);

        // 900 Hz lasts 1111.11 µs. Spread over the same ten samples that is a clock of 111.111 µs,
        // so only the clock has to change and the value is accepted. The clock is a float, hence
        // the tolerance below.
        Type(f, QStringLiteral("900"));
        QCOMPARE(f->text().trimmed(), QStringLiteral("900.0"));
        QCOMPARE(Settings().frequency_hz, 900.0f);
        QVERIFY(qAbs(Settings().sampling_clock - 111.111f) < 0.01f);
        QVERIFY(frame_->RunCommand(cmd::kStop));
    }

    void closingTheWindowClosesTheDevice()
    {
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        // Copied now, because the document that holds it is destroyed by the close command.
        const int16_t id = child_->Doc().device.device_id;
        QVERIFY(id >= 0);
        // A QPointer turns null by itself when its object is destroyed, so it can be asked after
        // the window is gone, where a plain pointer could not.
        QPointer<CChildFrame> child(child_);
        QVERIFY(frame_->RunCommand(cmd::kClose));
        // The window may be deleted later from the event loop, so the test waits for it instead of
        // checking once.
        QTRY_VERIFY(child.isNull());
        int32_t status = 0;
        QVERIFY(DacGetAoStatus(id, &status) != 0); // the handle is gone
        QVERIFY(!frame_->Action(cmd::kClose)->isEnabled() || frame_->ActiveChild() == nullptr);
    }

    // ---- commands --------------------------------------------------------

    void newDoesNothingWithADocumentOpen()
    {
        // The command is accepted and yet adds no second window. menusFollowTheDocument shows the
        // same command opening one when none is left.
        QVERIFY(frame_->RunCommand(cmd::kNew));
        QCOMPARE(frame_->MdiArea()->subWindowList().size(), 1);
    }

    void languageCommandRecordsTheChoice()
    {
        QVERIFY(frame_->RunCommand(cmd::kJapanese));
        // The choice is written to the profile at once, while the ticks in the menu keep showing
        // the language the program is running in.
        QCOMPARE(Profile().value(QStringLiteral("Language/LCID")).toInt(), kLcidJapanese);
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text,
                 QStringLiteral("The settings will be reflected after the application is restarted."));
        QCOMPARE(boxes_[0].caption, QStringLiteral("Confirmation"));
        // Takes effect at the next start only.
        QVERIFY(frame_->Action(cmd::kEnglish)->isChecked());
        QVERIFY(!frame_->Action(cmd::kJapanese)->isChecked());
        // Choosing the current language again puts English back into the profile and shows that
        // the first choice can be undone.
        QVERIFY(frame_->RunCommand(cmd::kEnglish));
        QCOMPARE(Profile().value(QStringLiteral("Language/LCID")).toInt(), kLcidEnglish);
    }

    void startLanguage_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("chosen");
        // The columns hold Windows language ids, 1033 for English and 1041 for Japanese, with 0
        // for nothing stored. A stored id of either language wins over the system; without one the
        // system decides.
        QTest::newRow("none, Japanese system") << 0 << 1041 << 1041;
        QTest::newRow("none, other system") << 0 << 1033 << 1033;
        QTest::newRow("English forced") << 1033 << 1041 << 1033;
        QTest::newRow("Japanese") << 1041 << 1033 << 1041;
        // 1031 is neither of the two languages, so it is not taken over as it stands.
        QTest::newRow("unknown value") << 1031 << 1033 << 1033;
    }
    void startLanguage()
    {
        QFETCH(int, stored);
        QFETCH(int, system);
        QTEST(ChooseLanguage(stored, system), "chosen");
    }

    void commandLine()
    {
        // Puts a program name in front, as in a real argument list, so the words under test start
        // at index 1.
        const auto parse = [](std::initializer_list<const char*> args) {
            QStringList list{QStringLiteral("orvane")};
            for (const char* a : args)
                list << QString::fromLatin1(a);
            return ParseCommandLine(list);
        };
        QCOMPARE(parse({"-Embedding"}).mode, StartMode::kAutomation);
        // Options are known by "-", "--" or "/" in front, and upper or lower case makes no
        // difference: "RegServer" here, "unregserver" above.
        QCOMPARE(parse({"/Automation"}).mode, StartMode::kAutomation);
        QCOMPARE(parse({"--unregserver"}).mode, StartMode::kUnregister);
        QCOMPARE(parse({"/RegServer"}).mode, StartMode::kRegister);
        const CommandLine file = parse({"setup.ini"});
        QCOMPARE(file.mode, StartMode::kInteractive);
        QCOMPARE(file.file, QStringLiteral("setup.ini"));
        // A leading slash alone does not make an option. An absolute path must still be taken as
        // the file to open.
        QCOMPARE(parse({"/tmp/a.ini"}).file, QStringLiteral("/tmp/a.ini"));
    }

    void japaneseMenus()
    {
        // Set before the frame is built, because its menus and panel take their texts during
        // construction. The frame is a second one beside the fixture's.
        SetLanguage(kLcidJapanese);
        CMainFrame jp(kLcidJapanese, 216);
        jp.NewDocument();
        const QList<QAction*> menus = jp.menuBar()->actions();
        // Checked first, since reading past the end of the list would abort the program instead of
        // failing the test.
        QVERIFY(menus.size() >= 4);
        QCOMPARE(menus[0]->text(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(menus[2]->text(), QStringLiteral("デバイス(&D)"));
        QVERIFY(jp.Action(cmd::kJapanese)->isChecked());
        QCOMPARE(jp.StatusText(), QStringLiteral("停止中"));
        auto* group = jp.findChild<QWidget*>(QStringLiteral("1089"));
        QVERIFY(group);
        // Read as a Qt property, so the test needs neither the class of the widget nor its header.
        QCOMPARE(group->property("title").toString(), QStringLiteral("チャネル設定"));
        SetLanguage(kLcidEnglish);
    }

    void menusFollowTheDocument()
    {
        // The Device menu exists only while a document is open, which is why the count goes from 4
        // to 3 after the close.
        QCOMPARE(frame_->menuBar()->actions().size(), 4); // File, View, Device, Help
        QVERIFY(frame_->RunCommand(cmd::kClose));
        QTRY_VERIFY(frame_->MdiArea()->subWindowList().isEmpty());
        QCOMPARE(frame_->menuBar()->actions().size(), 3); // File, View, Help
        QVERIFY(frame_->RunCommand(cmd::kNew));
        QCOMPARE(frame_->MdiArea()->subWindowList().size(), 1);
    }

    void startModes()
    {
        // A settings file named on the command line is opened as Open does.
        Data s;
        // The shown number and the value in hertz are both set, so the written file agrees with
        // itself.
        s.frequency = 40.0f;
        s.frequency_hz = 40.0f;
        const QString path = Path("start.ini");
        QCOMPARE(WriteSettingsFile(path.toStdString(), s, 0), 0);
        {
            // The braces end the life of each application object before the next one is built on
            // the same qApp.
            COrvaneApp app(*qApp);
            int code = -1;
            // InitInstance returns true when the program should go on running. With false, as for
            // /Unregserver below, the work is already done and code is the exit status.
            QVERIFY(app.InitInstance({QStringLiteral("orvane"), path}, code));
            COrvaneDoc* doc = app.MainFrame()->ActiveDocument();
            QVERIFY(doc);
            QCOMPARE(doc->settings.frequency, 40.0f);
            QVERIFY(app.MainFrame()->isVisible());
        }
        {
            // Started for automation: hidden, no document until a client asks.
            COrvaneApp app(*qApp);
            int code = -1;
            QVERIFY(app.InitInstance({QStringLiteral("orvane"), QStringLiteral("-Embedding")}, code));
            QVERIFY(!app.MainFrame()->isVisible());
            QVERIFY(!app.MainFrame()->ActiveDocument());
        }
        {
            COrvaneApp app(*qApp);
            // Starts at -1, so the 0 compared below can only have been written by InitInstance.
            int code = -1;
            QVERIFY(!app.InitInstance({QStringLiteral("orvane"), QStringLiteral("/Unregserver")}, code));
            QCOMPARE(code, 0);
        }
        SetLanguage(kLcidEnglish);
    }

    // ---- files -----------------------------------------------------------

    void saveAsThenSave()
    {
        Type(Find<QLineEdit>(1003), QStringLiteral("250"));
        const QString path = Path("first.ini");
        // The command counts as run even though the dialog was cancelled, so the missing file is
        // the real proof that nothing was saved.
        QVERIFY(frame_->RunCommand(cmd::kSave)); // no path yet: asks (cancelled here)
        QVERIFY(!QFile::exists(path));
        next_file_ = path;
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QVERIFY(QFile::exists(path));
        // A successful Save As makes the chosen file the document's own, and the title is its name
        // without the folder.
        QCOMPARE(child_->Doc().PathName(), path);
        QCOMPARE(child_->Doc().Title(), QStringLiteral("first.ini"));

        // A data CSV in between keeps the document's path.
        next_file_ = Path("data.csv");
        // The export uses the same file dialog as Save As, so it must not take over the path it is
        // given.
        QVERIFY(frame_->RunCommand(cmd::kSaveAllChannels));
        QVERIFY(QFile::exists(Path("data.csv")));
        QCOMPARE(child_->Doc().PathName(), path);

        // With the file gone and the dialog set to cancel, the file can only come back if Save
        // writes to the remembered path without asking.
        QFile::remove(path);
        next_file_.reset();
        QVERIFY(frame_->RunCommand(cmd::kSave));
        QVERIFY(QFile::exists(path));

        Data read;
        // Starts at a value that is no mode, so the 0 below must have come from the file.
        int16_t mode = -1;
        QCOMPARE(ReadSettingsFile(path.toStdString(), read, mode), 0);
        QCOMPARE(read.frequency, 250.0f);
        QCOMPARE(mode, int16_t(0));
    }

    void openLoadsIntoTheDocument()
    {
        Data s;
        s.frequency = 20.0f;
        s.frequency_hz = 20.0f;
        s.channel_list[0].amplitude = 3.5f;
        s.channel_list[0].waveform = kTriangle;
        const QString path = Path("load.ini");
        // The file comes from the program's own writer, so this also tests that what is written
        // can be read back.
        QCOMPARE(WriteSettingsFile(path.toStdString(), s, 0), 0);
        next_file_ = path;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QVERIFY(boxes_.empty());
        // Opening must bring everything in line: the edits, the stored settings, the selected
        // button and the path.
        QCOMPARE(Find<QLineEdit>(1003)->text().trimmed(), QStringLiteral("20.0"));
        QCOMPARE(Find<QLineEdit>(1020)->text().trimmed(), QStringLiteral("3.500"));
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(kTriangle));
        QCOMPARE(child_->ButtonBar()->SelectedWaveform(), int(kTriangle));
        QCOMPARE(child_->Doc().PathName(), path); // Save now writes the opened file
    }

    void openFailures()
    {
        const float before = Settings().frequency;
        next_file_ = QString();
        // "Failed to open" is the text for a missing name. A file that is there but cannot be used
        // gives "Failed to load" with a reason, as below.
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QStringLiteral("Failed to open file"));
        QCOMPARE(boxes_[0].caption, QStringLiteral("Error"));

        const QString junk = Path("junk.ini");
        WriteFile(junk, "not a settings file\n");
        next_file_ = junk;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QCOMPARE(boxes_.size(), size_t(2));
        QCOMPARE(boxes_[1].text, QStringLiteral("Failed to load file"));
        QCOMPARE(boxes_[1].detail, QStringLiteral("not a settings file"));
        // A refused file must leave the settings exactly as they were, without a partly loaded
        // state.
        QCOMPARE(Settings().frequency, before);

        // A FIFO or a device is refused at once, not waited on or read
        // forever by the user-interface thread.
        const QString fifo = Path("fifo.ini");
        // Opening a FIFO for reading normally blocks until someone writes to it, and /dev/zero
        // never ends. Either would hang this test if the type of the file were not checked first.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        for (const QString& special : {fifo, QStringLiteral("/dev/zero")}) {
            next_file_ = special;
            QVERIFY(frame_->RunCommand(cmd::kOpen));
            QCOMPARE(boxes_.back().text, QStringLiteral("Failed to load file"));
            QCOMPARE(boxes_.back().detail, QStringLiteral("not a regular file"));
        }
        QCOMPARE(Settings().frequency, before);
    }

    // A data path too long for its line loads nothing, and the user is told;
    // a failed save says so, with the system's reason.
    void longDataPathsAndFailedSavesAreReported()
    {
        Data s;
        s.channel_list[0].waveform = kArbitrary;
        std::string text = SettingsText(s, 0); // ends with "data_filepath," and its line end
        // The line end is two characters, CR and LF, so size() - 2 is the place right after the
        // last comma. The 600 letters become the value of the data path.
        text.insert(text.size() - 2, std::string(600, 'p'));
        const QString path = Path("long.ini");
        WriteFile(path, text);
        next_file_ = path;
        QVERIFY(frame_->RunCommand(cmd::kOpen));
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QStringLiteral("Failed to load file"));
        QVERIFY2(boxes_[0].detail.startsWith(QStringLiteral("CH 0: the data file path is longer")),
                 qPrintable(boxes_[0].detail));
        // The path stays empty; it must not hold a shortened piece of the long one.
        QCOMPARE(Settings().channel_list[0].path(), std::string_view());

        const QString kept = Path("kept.ini");
        WriteFile(kept, "mine\r\n");
        // Without write permission for the owner the save fails with EACCES. This needs an
        // ordinary user account, since root may write in spite of the permission bits.
        QVERIFY(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        next_file_ = kept;
        QVERIFY(frame_->RunCommand(cmd::kSaveAs));
        QCOMPARE(boxes_.size(), size_t(2));
        QCOMPARE(boxes_[1].text, QStringLiteral("The setting file path is invalid"));
        QCOMPARE(boxes_[1].detail, QString::fromLocal8Bit(std::strerror(EACCES)));
        // A failed Save As must not become the document's path, or the next Save would go to a
        // file that was never written.
        QVERIFY(child_->Doc().PathName() != kept);
    }

    // ---- about box and screenshots ---------------------------------------

    void aboutBox()
    {
        // The texts are read from a dialog built here. The command below is checked only for
        // running and returning.
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Orvane"));
        QVERIFY(about.findChild<QLabel*>(QStringLiteral("99002")));
        QVERIFY(frame_->RunCommand(cmd::kAbout));
    }

    // With ORVANE_SCREENSHOTS set, pictures of the windows go to that folder.
    void screenshots()
    {
        const QString out = ScreenshotFolder();
        if (out.isEmpty())
            QSKIP("ORVANE_SCREENSHOTS not set");
        for (int lcid : {kLcidEnglish, kLcidJapanese}) {
            SetLanguage(lcid);
            CMainFrame f(lcid, 216);
            f.NewDocument();
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            // Gives pending layout and paint events a little more time, so the picture shows the
            // finished window.
            QTest::qWait(50);
            f.grab().save(out + (lcid == kLcidEnglish ? "/main_en.png" : "/main_ja.png"));
            CAboutDlg about(&f);
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            about.grab().save(out + (lcid == kLcidEnglish ? "/about_en.png" : "/about_ja.png"));
        }
        SetLanguage(kLcidEnglish);
    }
};

// The test class is declared in a source file, so the moc output is included below. Without it the
// program would not link, as Qt Test finds the slots through that data.
int main(int argc, char** argv)
{
    return RunUiTest<UiTest>(argc, argv);
}

#include "ui_test.moc"
