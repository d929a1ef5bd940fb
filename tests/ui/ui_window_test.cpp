// The Basic-mode document window: its layout, the Basic panel and the
// waveform buttons, driven through the real widgets on the simulated board.
#include "tests/ui/basic_window.h"

// Tests one document window in Basic mode, from pane sizes through the number edits to the
// waveform buttons. A test acts on real widgets and then compares their texts with the document's
// settings. Where a test needs a set-up that the Basic panel cannot produce, it changes a copy and
// hands it to the document's session through Adopt, never writing to the live settings. The answer
// of the next file dialog is placed in next_file_ before the click, and message boxes are read
// from boxes_ afterwards.
class UiWindowTest : public BasicWindowTest {
    Q_OBJECT

  private slots:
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
        // Panes grow by the factor 1.5 plus ten pixels, for example 480 * 1.5 + 10 = 730 and 50 *
        // 1.5 + 10 = 85. The frame is scaled without the ten, and 595 * 1.5 = 892.5 is cut to 892.
        QTest::newRow("144 dpi") << 144.0 << 190 << 415 << 730 << 85 << 1327 << 892;
    }
    void layoutRule()
    {
        QFETCH(double, dpi);
        const double s = dpi / 96.0;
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
            // Comes before the frame is built, so no part of it is laid out for the previous
            // density.
            SetDensityOverride(dpi);
            // The real splitters of a window of 1400 x 900 pixels.
            CChildFrame frame(nullptr);
            frame.InitialUpdate();
            frame.resize(1400, 900);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            // Repeated after the window is on screen, since splitter sizes can still change until
            // then.
            frame.ApplyLayout();
            const int bar = dpi == 96.0 ? 120 : 190;
            const int panel = dpi == 96.0 ? 270 : 415;
            const int names = dpi == 96.0 ? 50 : 85;
            QCOMPARE(frame.OuterSplitter()->sizes().at(1), panel);
            QCOMPARE(frame.InnerSplitter()->sizes().at(1), bar);
            QCOMPARE(frame.GraphSplitter()->sizes().at(0), names);
            QCOMPARE(frame.Panel()->width(), panel);
            QCOMPARE(frame.ButtonBar()->height(), bar);
        }
        // A window narrower than the panel gives it all to the panel.
        const ChildLayout narrow = ComputeChildLayout(200, 600, 1.0, 0);
        // The wanted 270 pixels are limited to the 200 there are, and what remains for the other
        // panes is 0 and never less.
        QCOMPARE(narrow.panel_width, 200);
        QCOMPARE(narrow.left_width, 0);
        QCOMPARE(narrow.names_width, 0);
        QCOMPARE(narrow.graph_width, 0);
    }

    void modeSwitchForcesTheBasicShape()
    {
        // The call returns the mode really in use, so a build that stays in Basic skips the test
        // instead of failing it.
        if (child_->SwitchMode(1) != 1)
            QSKIP("built without the Advanced panel");
        QCOMPARE(child_->Doc().mode, int16_t(1));
        QCOMPARE(child_->OuterSplitter()->sizes().at(1), 480);
        QVERIFY(frame_->Action(cmd::kModeAdvanced)->isChecked());
        // A copy is shaped and then adopted as a whole, so the session decides whether to accept
        // it.
        GenerationSettings shaped = Settings();
        shaped.channel_list[0].duty = 30.0f;
        shaped.oscillation_type = kAutoBurst;
        QVERIFY(child_->Doc().Session().Adopt(shaped, 1, AdoptAs::kOpen).accepted);
        // Shows that the values really arrived. Without this, the 50 and the missing burst after
        // the switch could simply be the values from before.
        QCOMPARE(Settings().channel_list[0].duty, 30.0f);
        QCOMPARE(Settings().oscillation_type, int16_t(kAutoBurst));
        // The way back to Basic is what resets duty and burst, since Basic mode has no place for
        // other values.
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
        // Handle 1 is the bar between the two panes; handle 0 of a QSplitter is hidden.
        QSplitterHandle* handle = outer->handle(1);
        QVERIFY(handle);
        const QPoint mid = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, mid);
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
        // Compared with its leading blanks to fix the width of eight characters. Later checks trim
        // the text.
        QCOMPARE(amp->text(), QStringLiteral("  20.000"));
        QCOMPARE(Settings().channel_list[0].amplitude, 20.0f);
        Type(amp, QStringLiteral("-3"));
        QCOMPARE(amp->text().trimmed(), QStringLiteral("0.000"));
        // The limits differ: at most 20 for the amplitude, at most 10 for the offset.
        Type(off, QStringLiteral("12"));
        QCOMPARE(off->text().trimmed(), QStringLiteral("10.000"));
        QCOMPARE(Settings().channel_list[0].offset, 10.0f);
        QCOMPARE(Find<QLabel>(1067)->text(), QStringLiteral("V"));
    }

    void amplitudeTypeAndUnit()
    {
        auto* amp = Find<QLineEdit>(1020);
        Type(amp, QStringLiteral("5"));
        Choose(Find<QComboBox>(1107), 1); // Vp-p
        // The shown number doubles, from amplitude to peak to peak, and halves again on the way
        // back.
        QCOMPARE(amp->text().trimmed(), QStringLiteral("10.000"));
        Choose(Find<QComboBox>(1107), 0);
        QCOMPARE(amp->text().trimmed(), QStringLiteral("5.000"));

        Choose(Find<QComboBox>(1066), 1); // LSB at 16 bits on ±10 V
        // One step is 20 V / 65536. The amplitude of 5 V is a quarter of the range, 16384 steps;
        // the offset of 0 V lies in the middle of it, at 32768.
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
        QTest::newRow("1000 Hz") << "1000" << 10 << 100.0f << "1000.0";
        QTest::newRow("10 Hz") << "10" << 1000 << 100.0f << "10.0";
        // 12000 Hz is above the limit and becomes 10000 Hz. Its period of 100 µs is made of 10
        // samples at a clock of 10 µs.
        QTest::newRow("clamped high") << "12000" << 10 << 10.0f << "10000.0";
    }
    void frequencyWhileStopped()
    {
        QFETCH(QString, typed);
        auto* f = Find<QLineEdit>(1003);
        Type(f, typed);
        QTEST(f->text().trimmed(), "shown");
        QTEST(Settings().data_num, "data_num");
        QTEST(Settings().sampling_clock, "clock");
    }

    void frequencyUnitAndUnchangedHz()
    {
        auto* f = Find<QLineEdit>(1003);
        Type(f, QStringLiteral("1000"));
        Choose(Find<QComboBox>(1029), 1); // kHz
        QCOMPARE(f->text().trimmed(), QStringLiteral("1.0000"));
        QCOMPARE(Settings().frequency_unit, int16_t(1));
        const float clock = Settings().sampling_clock;
        // The difference vanishes at four decimals, so the edit counts as unchanged. Hertz and
        // clock must keep their old values exactly.
        Type(f, QStringLiteral("1.00004"));
        QCOMPARE(f->text().trimmed(), QStringLiteral("1.0000"));
        QCOMPARE(Settings().frequency_hz, 1000.0f);
        QCOMPARE(Settings().sampling_clock, clock);

        // 1 kHz and 1 msec are reciprocal, so the number stays 1 while the units in the list turn
        // into times.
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
        QTest::mouseClick(up, Qt::LeftButton); // no target yet: nothing
        QTest::mouseClick(more, Qt::LeftButton);
        // With no edit entered yet, the arrows have nothing to act on and must not choose a
        // target.
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(0));

        Type(amp, QStringLiteral("1"));
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(1));
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(amp->text().trimmed(), QStringLiteral("1.001"));
        // From the last digit at position 7 the steps lead to 6, 5 and 3, leaving out the decimal
        // point at 4. The next step up therefore adds a whole unit.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(Basic()->Cursor().caret_pos, int16_t(3));
        QCOMPARE(amp->selectionStart(), 3);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(amp->text().trimmed(), QStringLiteral("2.001"));
        QCOMPARE(Settings().channel_list[0].amplitude, 2.001f);

        // Leaving a list keeps the target; choosing one of its entries drops it.
        auto* type = Find<QComboBox>(1108);
        LoseFocus(type);
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(1));
        emit type->activated(0);
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(0));
    }

    void arrowsStepTheFrequencyThroughItsValidation()
    {
        auto* f = Find<QLineEdit>(1003);
        Type(f, QStringLiteral("1000"));
        QCOMPARE(Basic()->Cursor().arrow_target, int16_t(3));
        QTest::mouseClick(Find<QPushButton>(1083), Qt::LeftButton); // from tenths to units
        QTest::mouseClick(Find<QPushButton>(1082), Qt::LeftButton); // ↓ one unit
        QCOMPARE(f->text().trimmed(), QStringLiteral("999.0"));
        QCOMPARE(Settings().frequency_hz, 999.0f);
        // 999 Hz is reached with the same ten samples, so the step must not disturb the sample
        // count.
        QCOMPARE(Settings().data_num, 10);
    }

    void threeChannelsBecomeOne()
    {
        // A three-channel set-up arriving in Basic mode.
        GenerationSettings three = Settings();
        // Count and list length are changed together in the copy, so the set-up is consistent when
        // it is offered.
        three.channels = 3;
        ResizeChannelList(three, 3);
        QCOMPARE(three.channel_list.size(), size_t(3));
        // The session accepts three channels even for mode 0. The reduction to one is left to the
        // panel's own set-up in the next line.
        QVERIFY(child_->Doc().Session().Adopt(three, 0, AdoptAs::kOpen).accepted);
        QVERIFY(Basic()->InitPanel());
        QCOMPARE(Settings().channels, int16_t(1));
        QCOMPARE(Settings().channel_list.size(), size_t(1));
    }

    // ---- waveform buttons ------------------------------------------------

    void waveformButtons()
    {
        PanelBtn* bar = child_->ButtonBar();
        QCOMPARE(bar->SelectedWaveform(), 0);
        QCOMPARE(bar->Button(0)->IconName(), WaveformIconPath(0, true));

        QTest::mouseClick(bar->Button(1), Qt::LeftButton);
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(1));
        QCOMPARE(bar->SelectedWaveform(), 1);
        // The button left behind must return to its plain icon, so a single waveform looks
        // selected.
        QCOMPARE(bar->Button(0)->IconName(), WaveformIconPath(0, false));
        QVERIFY(!Find<QLineEdit>(1020)->isEnabled()); // constant: the offset sets the level
        QVERIFY(Find<QLineEdit>(1021)->isEnabled());

        // The waveform commands act as the buttons do.
        QVERIFY(frame_->RunCommand(1061)); // square
        // Leaving the constant waveform must also give the amplitude edit back.
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(4));
        QVERIFY(Find<QLineEdit>(1020)->isEnabled());
    }

    void arbitraryButton()
    {
        PanelBtn* bar = child_->ButtonBar();
        next_file_.reset(); // cancelled: not a failure, no box
        QTest::mouseClick(bar->Button(6), Qt::LeftButton);
        QVERIFY(boxes_.empty());
        QCOMPARE(bar->SelectedWaveform(), 0);
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(0));

        next_file_ = QString(); // OK with no name
        QTest::mouseClick(bar->Button(6), Qt::LeftButton);
        QCOMPARE(boxes_.back().text, QStringLiteral("Failed to open file"));

        // A name with a line break would end its line in a settings file:
        // refused before the file is read.
        next_file_ = Path("wave\r\n.csv");
        // The file exists and has a proper header and rows, so the refusal can only come from its
        // name.
        WriteFile(*next_file_, "TIME,CH0\n0,1\n1,2\n");
        boxes_.clear();
        QTest::mouseClick(bar->Button(6), Qt::LeftButton);
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_.back().text, QStringLiteral("Failed to open file"));
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(0));
        // The refused name must not be left in the settings, where a later save would write it
        // out.
        QCOMPARE(Settings().channel_list[0].path(), std::string_view());

        const QString csv = Path("wave.csv");
        std::string text = "TIME,CH0\n";
        for (int i = 0; i < 100; ++i)
            text += std::to_string(i) + "," + std::to_string(i % 10) + "\n";
        WriteFile(csv, text);
        next_file_ = csv;
        boxes_.clear();
        QTest::mouseClick(bar->Button(6), Qt::LeftButton);
        // Whether the import takes this file is left open. What is tested is that waveform,
        // button, path and edits agree in either case.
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
};

// The moc output included below holds the slot table that Qt Test runs from, as the class is
// declared in this source file.
int main(int argc, char** argv)
{
    return RunUiTest<UiWindowTest>(argc, argv);
}

#include "ui_window_test.moc"
