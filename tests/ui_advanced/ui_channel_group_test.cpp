// The Advanced panel's channel group and its running look, through the real
// widgets on the simulated board.
#include "tests/ui_advanced/advanced_window.h"

// Drives the panel's controls by numeric id through the inherited Choose, Type, Edit, Combo and
// Find helpers, then checks both what the widgets display and what Settings() holds, so a value
// that is shown but not stored, or stored but not shown, fails. Each slot sets the controls it
// cares about and counts on the starting state for the rest, such as a sine on channel 0. Combo
// 1027 picks the channel on display, and later edits to per-channel fields land in that entry of
// channel_list, so its position in a sequence matters. The last slot toggles the output button to
// check which controls lock while running.
class UiChannelGroupTest : public AdvancedWindowTest {
    Q_OBJECT

  private slots:
    // ---- channel group ---------------------------------------------------

    void sweepTimeRefusedByTheClockWindow()
    {
        // Combo indexes count from zero: index 1 in 1026 gives two channels, while index 1 in 1027
        // shows the second one, channel_list[1].
        Choose(Combo(1026), 1); // 2 channels
        Type(Edit(1003), QStringLiteral("1"));
        Find<QCheckBox>(1005)->click();
        Type(Edit(1004), QStringLiteral("10")); // 10 samples at 1 Hz
        Choose(Combo(1032), 1);
        QVERIFY(Edit(1041)->isEnabled());
        // A sweep time of 3 with 10 samples gives 3 x 10^6 / 10 = 300000, the clock checked below.
        // It is accepted and stays in force while the second channel is edited.
        Type(Edit(1041), QStringLiteral("3"));
        QCOMPARE(Settings().channel_list[0].sweep_time, int16_t(3));
        QCOMPARE(Settings().sampling_clock, 300000.0f);

        // The clock is shared, so the second channel's time is judged together with the first
        // one's 3: a 4 here makes 12, and the clock would be 1200000.
        Choose(Combo(1027), 1);
        Choose(Combo(1032), 2);                // amplitude sweep
        Type(Edit(1041), QStringLiteral("4")); // 12 x 10^6 / 10 leaves the window
        // A refused time is not left in the box: text and setting both read 1, which fits beside
        // the first channel's 3 because the clock then stays at 300000.
        QCOMPARE(Edit(1041)->text().trimmed(), QStringLiteral("1"));
        QCOMPARE(Settings().channel_list[1].sweep_time, int16_t(1));
        QCOMPARE(Panel()->last_accepted, 0);
        Type(Edit(1041), QStringLiteral("100")); // clamped, then refused too
        QCOMPARE(Settings().channel_list[1].sweep_time, int16_t(1));
    }

    void sweepUnitsAndConversions()
    {
        // A frequency sweep shows the frequency unit and follows its changes.
        Choose(Combo(1032), 1);
        Type(Edit(1042), QStringLiteral("100"));
        Type(Edit(1043), QStringLiteral("200"));
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("Hz"));
        QCOMPARE(Find<QLabel>(1094)->text(), QStringLiteral("Hz"));
        QCOMPARE(SweepUnitTextId(Settings().channel_list[0]), 42011);
        // Changing the unit rescales the stored sweep ends as well as their text: 100 Hz becomes
        // 0.1 kHz, so sweep_item1 has to be read together with its unit.
        Choose(Combo(1029), 1); // kHz
        QCOMPARE(Edit(1042)->text().trimmed(), QStringLiteral("0.1000"));
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("0.2000"));
        QCOMPARE(Settings().channel_list[0].sweep_item1, 0.1f);
        QCOMPARE(SweepUnitTextId(Settings().channel_list[0]), 42012);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("kHz"));
        Choose(Combo(1108), 1); // period in msec: 100 Hz is 10 ms
        QCOMPARE(Edit(1042)->text().trimmed(), QStringLiteral("10.0"));
        // Each end is inverted separately, so the order of size flips: 0.2 kHz is 5 ms, now the
        // smaller number although it was the higher frequency.
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("5.0"));
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("msec"));

        // An amplitude sweep converts with the amplitude unit.
        Choose(Combo(1026), 3); // 4 channels
        Choose(Combo(1027), 1);
        Choose(Combo(1032), 2);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("V"));
        Type(Edit(1042), QStringLiteral("1"));
        Type(Edit(1043), QStringLiteral("5"));
        Choose(Combo(1066), 1); // LSB at 16 bits on ±10 V
        // The ±10 V range spans 20 V over 65536 steps, so 5 V becomes 5 x 65536 / 20 = 16384.
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("16384"));
        QCOMPARE(Settings().channel_list[1].sweep_item2, 16384.0f);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("LSB"));
        QCOMPARE(Find<QLabel>(1067)->text(), QStringLiteral("LSB"));
        Choose(Combo(1066), 0);
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("5.000"));

        // Vp-p doubles the amplitude of the channel shown only.
        Choose(Combo(1027), 3);
        Type(Edit(1020), QStringLiteral("5"));
        Choose(Combo(1107), 1);
        QCOMPARE(Edit(1020)->text().trimmed(), QStringLiteral("10.000"));
        QCOMPARE(Settings().channel_list[3].amplitude, 10.0f);
        QCOMPARE(Settings().channel_list[3].amplitude_type, int16_t(1));
        // Channel 0 was never typed into here. Had the doubling reached it too, its 10 would read
        // 20 and its type would be 1.
        QCOMPARE(Settings().channel_list[0].amplitude, 10.0f);
        QCOMPARE(Settings().channel_list[0].amplitude_type, int16_t(0));

        Choose(Combo(1031), 9);
        QCOMPARE(Settings().channel_list[3].freqrate, 9);
    }

    void relabellingPerWaveform()
    {
        Choose(Combo(1026), 2);
        Choose(Combo(1027), 2);
        PanelBtn* bar = child_->ButtonBar();
        QVERIFY(!Edit(1018)->isEnabled()); // a sine has no duty
        QTest::mouseClick(bar->Button(kTriangle), Qt::LeftButton);
        QCOMPARE(Settings().channel_list[2].waveform, int16_t(kTriangle));
        QCOMPARE(Find<QLabel>(1105)->text(), QStringLiteral("Symmetry"));
        QVERIFY(Edit(1018)->isEnabled());
        // A triangle offers no sweep, so the selection must sit at index 0 and the sweep time box
        // is locked along with the list.
        QCOMPARE(Combo(1032)->currentIndex(), 0);
        QVERIFY(!Combo(1032)->isEnabled());
        QVERIFY(!Edit(1041)->isEnabled());
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(kSine));

        QTest::mouseClick(bar->Button(kSquare), Qt::LeftButton);
        QCOMPARE(Find<QLabel>(1105)->text(), QStringLiteral("Duty ratio"));
        QCOMPARE(Items(Combo(1032)),
                 QStringList({QStringLiteral("None"), QStringLiteral("Duty ratio sweep")}));
        Choose(Combo(1032), 1);
        Type(Edit(1042), QStringLiteral("20"));
        // 180 is beyond a full duty ratio and is cut to 100, while the 20 in the first box is
        // stored as typed.
        Type(Edit(1043), QStringLiteral("180"));
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("%"));
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("100.00"));
        QCOMPARE(Settings().channel_list[2].sweep_item1, 20.0f);

        QTest::mouseClick(bar->Button(kConstant), Qt::LeftButton);
        QVERIFY(!Edit(1020)->isEnabled());
        QVERIFY(Edit(1021)->isEnabled());
        QVERIFY(!Edit(1023)->isEnabled());
        // The duty sweep chosen for the square must not survive the change to a constant, so the
        // stored sweep returns to 0.
        QCOMPARE(Settings().channel_list[2].sweep, int16_t(0));

        // The arbitrary button: a cancelled choice keeps the waveform, silently.
        QTest::mouseClick(bar->Button(kArbitrary), Qt::LeftButton);
        // No file has been set in next_file_ yet, so the file choice counts as cancelled and no
        // message box may appear.
        QVERIFY(boxes_.empty());
        QCOMPARE(Settings().channel_list[2].waveform, int16_t(kConstant));
        QCOMPARE(bar->SelectedWaveform(), int(kConstant));
        // A name with a line break would end its line in a settings file:
        // refused before the file is read, the waveform kept.
        next_file_ = Path("wave\r\n.csv");
        // The contents are an ordinary two-column table, leaving the name as the reason for the
        // refusal.
        WriteFile(*next_file_, "TIME,CH0\n0,1\n1,2\n");
        QTest::mouseClick(bar->Button(kArbitrary), Qt::LeftButton);
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_.back().text, QStringLiteral("Failed to open file"));
        QCOMPARE(Settings().channel_list[2].waveform, int16_t(kConstant));
        QCOMPARE(Settings().channel_list[2].path(), std::string_view());
        next_file_.reset();
        boxes_.clear();

        // Showing another channel shows its own waveform.
        Choose(Combo(1027), 0);
        QCOMPARE(bar->SelectedWaveform(), int(kSine));
        // The sine's four sweep entries replace the square's two, showing that the list is rebuilt
        // when the displayed channel changes, not just when a waveform button is pressed.
        QCOMPARE(Items(Combo(1032)).size(), 4);
    }

    void arrowsStepTheChannelValues()
    {
        Type(Edit(1020), QStringLiteral("1"));
        // Typing in a box also makes it the target of the arrow buttons, so the clicks below need
        // no separate selection.
        QCOMPARE(Panel()->Cursor().arrow_target, int16_t(1));
        QTest::mouseClick(Find<QPushButton>(1081), Qt::LeftButton);
        QCOMPARE(Edit(1020)->text().trimmed(), QStringLiteral("1.001"));
        QCOMPARE(Settings().channel_list[0].amplitude, 1.001f);
        // The first step changed the last digit, 0.001. Three clicks on 1101 move the step up to
        // whole units, so one click on 1082 takes 1.001 down to 0.001.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(Find<QPushButton>(1101), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(1082), Qt::LeftButton);
        QCOMPARE(Edit(1020)->text().trimmed(), QStringLiteral("0.001"));

        // A burst wave count stepped past the memory is cut as a typed one.
        Choose(Combo(1030), 1);
        Type(Edit(1111), QStringLiteral("2"));
        Type(Edit(1110), QStringLiteral("14"));
        QCOMPARE(Panel()->Cursor().arrow_target, int16_t(9));
        // The step would make 15, which no longer fits with 1111 at 2, so both the box and the
        // setting stay at 14.
        QTest::mouseClick(Find<QPushButton>(1081), Qt::LeftButton);
        QCOMPARE(Edit(1110)->text().trimmed(), QStringLiteral("14"));
        QCOMPARE(Settings().oscillation_wave_num, int16_t(14));
    }

    // ---- running look ----------------------------------------------------

    void runningLook()
    {
        auto* output = Find<SetColorButton>(1025);
        Choose(Combo(1026), 1);
        Type(Edit(1003), QStringLiteral("1000"));
        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        QCOMPARE(output->face_colour, 0x00FF00u);
        for (int id : {1020, 1021, 1041, 1110, 1111, 1004})
            QVERIFY2(!Edit(id)->isEnabled(), qPrintable(QString::number(id)));
        for (int id : {1026, 1030, 1032, 1107, 1066, 1028})
            QVERIFY2(!Combo(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(!Find<QCheckBox>(1005)->isEnabled());
        QVERIFY(Combo(1027)->isEnabled()); // channels can still be looked at
        QVERIFY(Edit(1003)->isEnabled());  // no sweep, no trigger burst
        // Switching channels refreshes the controls, which must not unlock the amplitude box
        // during a run.
        Choose(Combo(1027), 1);
        QVERIFY(!Edit(1020)->isEnabled());
        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 0);
        QCOMPARE(output->face_colour, 0xF0F0F0u);
        QVERIFY(Edit(1020)->isEnabled());
        QVERIFY(Combo(1028)->isEnabled());
        QVERIFY(!Edit(1110)->isEnabled()); // no burst

        // While a trigger burst runs, the frequency cannot change.
        Choose(Combo(1030), 2);
        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        QVERIFY(!Edit(1003)->isEnabled());
        QVERIFY(!Combo(1108)->isEnabled());
        QVERIFY(!Combo(1029)->isEnabled());
        QTest::mouseClick(output, Qt::LeftButton);
        QVERIFY(Edit(1003)->isEnabled());
        // The burst is still selected after stopping, so the wave count opens again, unlike after
        // the first run.
        QVERIFY(Edit(1110)->isEnabled());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc file has to be included after
// the class; without it the meta-object code would be undefined at link time.
int main(int argc, char** argv)
{
    return RunUiTest<UiChannelGroupTest>(argc, argv);
}

#include "ui_channel_group_test.moc"
