// The Advanced panel's device group: channel count, device change, burst,
// number of data and frequency, through the real widgets on the simulated board.
#include "tests/ui_advanced/advanced_window.h"

// Drives the panel's widgets by numeric id and compares what they show with the settings stored
// behind them. Values go in through Choose, Type and clicks, and the results are read from
// Settings(), the widget texts and, where a refusal is possible, the recorded message boxes.
// Several expectations rest on one product, channels x samples per period x waves, which must fit
// the board's memory. Steps inside a test build on the state left by the earlier ones, so their
// order matters.
class UiDeviceGroupTest : public AdvancedWindowTest {
    Q_OBJECT

  private slots:
    // ---- device group ----------------------------------------------------

    void channelCountFollowsTheDevice()
    {
        // [DEV16] names no channel count and still gets a list of 16.
        Open("[DEV16]\n[DEV8]\nchannels = 8\n[DEV32]\nchannels = 32\n[DEV4]\nchannels = 4\n");
        QComboBox* count = Combo(1026);
        QCOMPARE(count->count(), 16);
        // Entry n stands for n + 1 channels, so index 7 stores 8. Channel numbers in the records
        // start at 0, hence 7 in the eighth.
        Choose(count, 7);
        QCOMPARE(Settings().channels, int16_t(8));
        QCOMPARE(Settings().channel_list.size(), size_t(8));
        QCOMPARE(Combo(1027)->count(), 8);
        QCOMPARE(Settings().channel_list[7].channel, int16_t(7));

        // A device with exactly the stored 8 channels shortens the list but keeps the selection.
        Choose(Combo(1028), 1); // 8 channels
        QCOMPARE(Items(count).last(), QStringLiteral("8"));
        QCOMPARE(count->currentIndex(), 7);
        Choose(Combo(1028), 2); // reports 32: the list stops at 16
        QCOMPARE(count->count(), 16);
        QCOMPARE(Settings().channels, int16_t(8));

        // Here the device holds fewer than the stored 8, so the setting, the records and the
        // channel selector all shrink to 4. Choosing a smaller count by hand, as below, keeps the
        // records.
        Choose(Combo(1028), 3); // 4 channels
        QCOMPARE(count->count(), 4);
        QCOMPARE(Settings().channels, int16_t(4));
        QCOMPARE(Settings().channel_list.size(), size_t(4));
        QCOMPARE(Combo(1027)->count(), 4);

        // Fewer channels leave the surplus records; more add numbered ones.
        Choose(count, 1);
        QCOMPARE(Settings().channels, int16_t(2));
        QCOMPARE(Settings().channel_list.size(), size_t(4));
    }

    void deviceChangeGivesUpWhatNoLongerFits()
    {
        // [BIG] sets no memory, so the values typed below are accepted as they stand; [SMALL] is
        // what they later fail to fit.
        Open("[BIG]\n[SMALL]\ntype = AO-1616-S\nmemory = 65536\n");
        Choose(Combo(1026), 3); // 4 channels
        Type(Edit(1003), QStringLiteral("10"));
        Choose(Combo(1030), 1); // auto burst
        Type(Edit(1111), QStringLiteral("2"));
        Type(Edit(1110), QStringLiteral("3"));
        // Ticking 1005 switches from the automatic number of data to a typed one, so it has to
        // precede the entry in 1004.
        Find<QCheckBox>(1005)->click();
        Type(Edit(1004), QStringLiteral("5000"));
        QCOMPARE(Settings().flag_data_num, uint8_t(1));
        QCOMPARE(Settings().data_num, 5000);

        // 4 x 5000 x 5 samples do not fit 65535: automatic number, burst reset.
        Choose(Combo(1028), 1);
        // The limit is one less than the 65536 in the board text. After the fallback the output
        // needs only 4 x 1000 x 1 = 4000 samples.
        QCOMPARE(Settings().max_samples, 65535.0f);
        QCOMPARE(Settings().flag_data_num, uint8_t(0));
        QCOMPARE(Settings().data_num, 1000);
        QCOMPARE(Settings().oscillation_wave_num, int16_t(1));
        QCOMPARE(Settings().oscillation_stop_wave_num, int16_t(0));
        QCOMPARE(Edit(1110)->text().trimmed(), QStringLiteral("1"));
        QVERIFY(!Find<QCheckBox>(1005)->isChecked());
        QVERIFY(!Edit(1004)->isEnabled());
        // Microseconds per sample: 1000000 / (10 Hz x 1000) = 100.
        QCOMPARE(Settings().sampling_clock, 100.0f);
    }

    void burstValuesCutToTheMemory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("waves");
        QTest::addColumn<QString>("shown_waves");
        QTest::addColumn<QString>("shown_stop");
        // Running and stopped waves together may reach 16 here. The stop count is kept and the
        // waves give way: 16 - 3 = 13, and 16 - 2 = 14 in the next row.
        QTest::newRow("auto, 3 stop, 20 waves") << 1 << "3"
                                                << "20"
                                                << "13"
                                                << "3";
        QTest::newRow("auto, 2 stop, 15 waves") << 1 << "2"
                                                << "15"
                                                << "14"
                                                << "2";
        // At least one wave has to run, so 0 becomes 1, whereas 0 stop waves in the next row is a
        // valid entry.
        QTest::newRow("0 waves") << 1 << "2"
                                 << "0"
                                 << "1"
                                 << "2";
        QTest::newRow("0 stop waves") << 1 << "0"
                                      << "4"
                                      << "4"
                                      << "0";
        // For a trigger burst the stop is a time: (16 - 2) waves / 1000 Hz = 0.0140 s.
        QTest::newRow("trigger, 2 waves, 1 s") << 2 << "1"
                                               << "2"
                                               << "2"
                                               << "0.0140";
    }
    void burstValuesCutToTheMemory()
    {
        QFETCH(int, type);
        QFETCH(QString, stop);
        QFETCH(QString, waves);
        Type(Edit(1003), QStringLiteral("1000"));
        QVERIFY(!Edit(1110)->isEnabled());
        Choose(Combo(1030), type);
        QVERIFY(Edit(1110)->isEnabled());
        QCOMPARE(Find<QLabel>(1040)->text(),
                 type == 1 ? QStringLiteral("Number of waveform") : QStringLiteral("sec"));
        // The value expected to be cut is typed last, because it is limited by what the other one
        // leaves: waves for the auto burst, stop time for the trigger burst.
        if (type == 1) {
            Type(Edit(1111), stop);
            Type(Edit(1110), waves);
        } else {
            Type(Edit(1110), waves);
            Type(Edit(1111), stop);
        }
        QTEST(Edit(1110)->text().trimmed(), "shown_waves");
        QTEST(Edit(1111)->text().trimmed(), "shown_stop");
        QCOMPARE(QString::number(Settings().oscillation_wave_num), Edit(1110)->text().trimmed());
        QCOMPARE(Settings().start_trigger, int16_t(type == 2 ? 1 : 0));
        // The arrow target follows the box typed in last: 9 after 1110, 10 after 1111.
        QCOMPARE(Panel()->Cursor().arrow_target, int16_t(type == 1 ? 9 : 10));
    }

    void numberOfData_data()
    {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<float>("clock");
        // The clock is 1000000 / (frequency x number), so 10 Hz with the minimum of 10 samples
        // gives 10000 us.
        QTest::newRow("below 10") << "10"
                                  << "5"
                                  << "10" << 10000.0f;
        QTest::newRow("above 100000") << "1"
                                      << "200000"
                                      << "100000" << 10.0f;
        // 1000 samples at 1000 Hz would mean 1 us a sample; the number drops to 100 to keep the
        // clock at 10 us.
        QTest::newRow("clock below 10 us") << "1000"
                                           << "1000"
                                           << "100" << 10.0f;
    }
    void numberOfData()
    {
        QFETCH(QString, frequency);
        QFETCH(QString, typed);
        Type(Edit(1003), frequency);
        QVERIFY(!Edit(1004)->isEnabled());
        Find<QCheckBox>(1005)->click();
        QVERIFY(Edit(1004)->isEnabled());
        Type(Edit(1004), typed);
        QTEST(Edit(1004)->text(), "shown");
        QCOMPARE(QString::number(Settings().data_num), Edit(1004)->text());
        QTEST(Settings().sampling_clock, "clock");
    }

    void untickingSettingNeedsTheAutomaticNumberToFit()
    {
        Open("[DAC000]\nmemory = 65536\n");
        Choose(Combo(1026), 15); // 16 channels
        Type(Edit(1003), QStringLiteral("10"));
        Choose(Combo(1030), 1); // auto burst 2 + 2: 16 x 1000 x 4 = 64000
        QCOMPARE(Settings().oscillation_wave_num + Settings().oscillation_stop_wave_num, 4);
        auto* setting = Find<QCheckBox>(1005);
        // Ticked and unticked again: 64000 samples fit 65535, so the automatic number returns
        // without a message.
        setting->click();
        setting->click();
        QVERIFY(boxes_.empty());
        QVERIFY(!setting->isChecked());
        QCOMPARE(Settings().flag_data_num, uint8_t(0));
        QCOMPARE(Settings().data_num, 1000);

        // 3 + 2 waves fit 100 samples, not the automatic 1000 (80000 samples).
        setting->click();
        // The smaller number goes in before the third wave: 16 x 100 x 5 = 8000 samples fit.
        Type(Edit(1004), QStringLiteral("100"));
        Type(Edit(1110), QStringLiteral("3"));
        QCOMPARE(Settings().oscillation_wave_num, int16_t(3));
        // Refused: the tick and the typed 100 stay, and one message box explains why.
        setting->click();
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QString::fromStdString(LoadText(51015)));
        QCOMPARE(boxes_[0].caption, QStringLiteral("Orvane"));
        QVERIFY(setting->isChecked());
        QCOMPARE(Settings().flag_data_num, uint8_t(1));
        QCOMPARE(Edit(1004)->text(), QStringLiteral("100"));
        QCOMPARE(Panel()->last_accepted, 0);
    }

    void frequencyWhileStoppedAndTriggerFallback()
    {
        // Accepted while stopped; the automatic number of data follows.
        Type(Edit(1003), QStringLiteral("10"));
        QCOMPARE(Settings().data_num, 1000);
        QCOMPARE(Edit(1004)->text(), QStringLiteral("1000"));
        QCOMPARE(Settings().sampling_clock, 100.0f);

        // A trigger burst of 4 channels, 2 waves and the longest stop that
        // fits at 10 Hz ((16 - 2) / 10 s).
        Choose(Combo(1026), 3);
        Choose(Combo(1030), 2);
        Type(Edit(1111), QStringLiteral("10"));
        QCOMPARE(Edit(1111)->text().trimmed(), QStringLiteral("1.4000"));
        // At 5000 Hz it overflows the memory: the clock is the rate at which
        // it just fits, 262144 / (10 x 4 x 1.4) - 2 / 1.4 Hz.
        Type(Edit(1003), QStringLiteral("5000"));
        QCOMPARE(Settings().frequency_hz, 5000.0f);
        QCOMPARE(Settings().data_num, 10);
        // 5000 Hz would need 10 x 4 x (2 + 1.4 x 5000) = 280080 samples. The fitting rate is about
        // 4679.71 Hz, and 1000000 / (4679.71 x 10) gives 21.3688 us, while the stored frequency
        // stays at 5000.
        QVERIFY(qAbs(Settings().sampling_clock - 21.3688f) < 0.001f);
    }
};

int main(int argc, char** argv)
{
    return RunUiTest<UiDeviceGroupTest>(argc, argv);
}

#include "ui_device_group_test.moc"
