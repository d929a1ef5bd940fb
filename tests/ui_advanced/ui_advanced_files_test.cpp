// The Advanced panel with the mode switch, settings files, automation
// requests and the device settings dialog, on the simulated board.
#include <QFileInfo>

#include "tests/ui_advanced/advanced_window.h"

// Moves whole set-ups into and out of a document in Advanced mode: by the mode switch, a settings
// file, a client's import, a re-initialising event and the device settings dialog. Qt Test runs
// each private slot as a test, with the inherited init and cleanup around it, so each starts from
// a newly opened Advanced window. A test puts values into the controls or into a
// GenerationSettings of its own, hands them to the document, then compares Settings(), the
// document's state, with what the controls show. A refused set-up must change neither.
class UiAdvancedFilesTest : public AdvancedWindowTest {
    Q_OBJECT

  private slots:
    // ---- mode switch, files and the dialog ------------------------------

    void basicAndAdvancedSwitch()
    {
        // Mixes values that Basic mode resets (duty 30, auto burst) with ones it carries over
        // (square waveform, 250 Hz), so that the switch can be seen to treat the two kinds
        // differently.
        Choose(Combo(1026), 1);
        QTest::mouseClick(child_->ButtonBar()->Button(kSquare), Qt::LeftButton);
        Type(Edit(1018), QStringLiteral("30"));
        Choose(Combo(1030), 1);
        Type(Edit(1003), QStringLiteral("250"));
        QCOMPARE(Settings().channel_list[0].duty, 30.0f);

        // SwitchMode answers with the mode now in force. In Basic mode the cast in Panel() gives
        // null.
        QCOMPARE(child_->SwitchMode(0), 0);
        QVERIFY(!Panel());
        QCOMPARE(Settings().channel_list[0].duty, 50.0f);
        QCOMPARE(Settings().oscillation_type, int16_t(0));
        QCOMPARE(Settings().flag_data_num, uint8_t(0));
        QCOMPARE(Settings().frequency_hz, 250.0f);

        // The new panel is filled from the document as Basic mode left it, so the duty of 30 and
        // the burst do not come back.
        QCOMPARE(child_->SwitchMode(1), 1);
        QVERIFY(Panel());
        QCOMPARE(Edit(1003)->text().trimmed(), QStringLiteral("250.0"));
        QCOMPARE(Combo(1030)->currentIndex(), 0);
        QCOMPARE(Edit(1018)->text().trimmed(), QStringLiteral("50.00"));
        QCOMPARE(child_->ButtonBar()->SelectedWaveform(), int(kSquare));
        QVERIFY(frame_->Action(cmd::kModeAdvanced)->isChecked());
    }

    // Writes a set-up whose three channels all differ, loads it, shows each channel, saves it and
    // compares the two files. A stored field that changes on the way fails that comparison even
    // when no control is checked for it.
    void settingsFileRoundTrip()
    {
        // Arbitrary data: a data CSV of three channels (the record at
        // position 2 reads column 2).
        GenerationSettings wave;
        wave.channels = 3;
        ResizeChannelList(wave, 3);
        wave.channel_list[2].waveform = kTriangle;
        OutputBuffer out;
        QVERIFY(BuildOutput(wave, out));
        const QString csv = Path("wave.csv");
        QCOMPARE(WriteAllChannelsCsv(csv.toStdString(), wave, out), 0);

        GenerationSettings s;
        s.devname = "AO-1616-SIM";
        s.devname_name = "DAC000";
        s.channels = 3;
        // Resized before the references a, b and c are taken: a later resize could move the
        // records away from under them.
        ResizeChannelList(s, 3);
        s.frequency = 100.0f;
        s.oscillation_type = kAutoBurst;
        s.oscillation_wave_num = 3;
        s.oscillation_stop_wave_num = 2;
        s.repeat_times = 5;
        s.clock_type = 1;
        s.stop_trigger = 2;
        s.flag_data_num = 1;
        s.data_num = 200;
        ChannelSetting& a = s.channel_list[0];
        a.amplitude = 5.0f;
        a.offset = 0.5f;
        a.phase = 90.0f;
        a.freqrate = 1;
        a.sweep = 1;
        a.sweep_time = 4;
        a.sweep_item1 = 50.0f;
        a.sweep_item2 = 150.0f;
        ChannelSetting& b = s.channel_list[1];
        b.waveform = kSquare;
        b.amplitude = 2.0f;
        b.amplitude_type = 1;
        b.offset = -1.0f;
        b.duty = 25.0f;
        b.sweep = 1;
        b.sweep_time = 2;
        b.sweep_item1 = 20.0f;
        b.sweep_item2 = 80.0f;
        ChannelSetting& c = s.channel_list[2];
        c.waveform = kArbitrary;
        c.amplitude = 1.0f;
        c.amplitude_unit = 1;
        c.offset = 100.0f;
        // The set-up names the CSV by its path and the load has to read the samples from it, so
        // the CSV is written first.
        QVERIFY(c.set_path(csv.toStdString()));
        const QString file = Path("setup.ini");
        // The last argument is the mode stored with the set-up; 1 is Advanced.
        QCOMPARE(WriteSettingsFile(file.toStdString(), s, 1), 0);

        // Opened from Basic mode: the file brings its mode along.
        QCOMPARE(child_->SwitchMode(0), 0);
        QVERIFY(child_->LoadSettingsFile(file));
        QVERIFY(Panel());
        // The panel opens on channel 0: position 2 of box 1026 means three channels, and the sweep
        // values 4 and 50.0 come from that channel's record.
        QCOMPARE(Combo(1026)->currentIndex(), 2);
        QCOMPARE(Combo(1027)->count(), 3);
        QCOMPARE(Combo(1030)->currentIndex(), 1);
        QCOMPARE(Edit(1110)->text().trimmed(), QStringLiteral("3"));
        QCOMPARE(Edit(1111)->text().trimmed(), QStringLiteral("2"));
        QVERIFY(Find<QCheckBox>(1005)->isChecked());
        QCOMPARE(Edit(1004)->text(), QStringLiteral("200"));
        QCOMPARE(Edit(1003)->text().trimmed(), QStringLiteral("100.0"));
        QCOMPARE(Combo(1032)->currentIndex(), 1);
        QCOMPARE(Edit(1041)->text().trimmed(), QStringLiteral("4"));
        QCOMPARE(Edit(1042)->text().trimmed(), QStringLiteral("50.0"));
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("Hz"));
        QCOMPARE(Combo(1031)->currentIndex(), 1);
        QCOMPARE(Settings().repeat_times, 5);
        QCOMPARE(Settings().stop_trigger, int16_t(2));
        // The pointer is checked before it is followed. One non-zero sample is enough to tell a
        // table read from the CSV from an empty one.
        QVERIFY(Settings().channel_list[2].arbitrary);
        const PeriodTable& t = *Settings().channel_list[2].arbitrary;
        QVERIFY(std::any_of(t.begin(), t.end(), [](float v) { return v != 0.0f; }));

        // Channel 1 is a square wave: its sweep list has two entries and its sweep unit is %, not
        // the Hz of channel 0.
        Choose(Combo(1027), 1);
        QCOMPARE(Items(Combo(1032)).size(), 2);
        QCOMPARE(Combo(1032)->currentIndex(), 1);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("%"));
        QCOMPARE(Combo(1107)->currentIndex(), 1);
        Choose(Combo(1027), 2);
        QCOMPARE(child_->ButtonBar()->SelectedWaveform(), int(kArbitrary));
        QVERIFY(!Edit(1020)->isEnabled());
        // The panel names the file the channel plays.
        auto* data_file = Panel()->findChild<QLabel*>(QStringLiteral("DataFile"));
        // The pointer is tested first, so a panel without the label fails the check instead of
        // crashing.
        QVERIFY(data_file && data_file->isVisible());
        QCOMPARE(data_file->text(),
                 QStringLiteral("Data file: %1")
                     .arg(QFileInfo(QString::fromStdString(std::string(Settings().channel_list[2].path())))
                              .fileName()));
        // The label follows the channel shown, so it hides for the square wave, which plays no
        // file.
        Choose(Combo(1027), 1);
        QVERIFY(!data_file->isVisible());
        Choose(Combo(1027), 2);
        Choose(Combo(1027), 0);

        // Saved again as Save As does: the set-up held to its mode's shape first.
        const QString again = Path("again.ini");
        QCOMPARE(child_->Doc().Session().SaveSettings(again.toStdString(), true).code, 0);
        // Binary mode keeps the line ends as they were written, so they are compared too.
        std::ifstream x(file.toStdString(), std::ios::binary), y(again.toStdString(), std::ios::binary);
        std::stringstream sx, sy;
        sx << x.rdbuf();
        sy << y.rdbuf();
        QCOMPARE(QString::fromStdString(sy.str()), QString::fromStdString(sx.str()));
    }

    // Offers the same unfit set-up twice, straight to the session and then as a file. A refusal
    // that came after a partial copy would show as 3 channels or 10000 Hz.
    void infeasibleFileLeavesTheDocument()
    {
        // 10 kHz needs a 10 us clock; this device's shortest is 50 us.
        Open("[DAC000]\nmin_clock_us = 50\n");
        Type(Edit(1003), QStringLiteral("20"));
        GenerationSettings s;
        s.devname_name = "DAC000";
        s.channels = 3;
        ResizeChannelList(s, 3);
        s.frequency = 10000.0f;
        s.channel_list[1].waveform = kSquare;
        const QString file = Path("fast.ini");
        QCOMPARE(WriteSettingsFile(file.toStdString(), s, 1), 0);

        QVERIFY(!child_->Doc().Session().Adopt(s, 1, AdoptAs::kOpen).accepted);
        QCOMPARE(Settings().channels, int16_t(1));
        QCOMPARE(Settings().frequency, 20.0f);
        QCOMPARE(Settings().min_sampling_clock, 50.0f);
        QCOMPARE(Edit(1003)->text().trimmed(), QStringLiteral("20.0"));
        QCOMPARE(Combo(1026)->currentIndex(), 0);
        QVERIFY(!child_->LoadSettingsFile(file));
        QCOMPARE(Settings().channels, int16_t(1));
        QCOMPARE(Settings().frequency_hz, 20.0f);
    }

    // Both imports meet a shortest clock of 50 us. 250 Hz fits it with 1000000 / (250 x 50) = 80
    // samples a period; 10000 Hz would leave only 2.
    void failedChannelMaximumAndAutomationRequests()
    {
        // Without a maximum the list offers what a set-up can hold.
        Open("[DAC000]\nmin_clock_us = 50\nfail.DacGetAoMaxChannels = 7\n");
        QCOMPARE(Combo(1026)->count(), 16);

        // A client's import adopts the set-up; a refused one answers 10003
        // and keeps the current one.
        DocumentSession& session = child_->Doc().Session();
        // Works on a copy, so that the changes reach the document through Adopt alone.
        GenerationSettings staged = Settings();
        staged.channels = 2;
        ResizeChannelList(staged, 2);
        staged.frequency = 250.0f;
        QCOMPARE(session.Adopt(staged, 1, AdoptAs::kImport).code, 0);
        QCOMPARE(Settings().channels, int16_t(2));
        QCOMPARE(Combo(1026)->currentIndex(), 1);
        QCOMPARE(Edit(1003)->text().trimmed(), QStringLiteral("250.0"));

        staged.frequency = 10000.0f; // needs 10 us, the device 50 us
        QCOMPARE(session.Adopt(staged, 1, AdoptAs::kImport).code, 10003);
        // The staged set-up differs from the current one in its frequency only, so this is the
        // check that tells a refusal from an adoption.
        QCOMPARE(Settings().frequency, 250.0f);
        QCOMPARE(Settings().channels, int16_t(2));
        // The client gets its answer as a code, so neither import may put up a message box.
        QVERIFY(boxes_.empty());
    }

    void reinitialiseMessage()
    {
        child_->Doc().Session().ChooseChannelCount(3);
        QEvent reinit(static_cast<QEvent::Type>(kReinitPanelEvent));
        // sendEvent delivers the event before it returns, so the boxes can be checked at once.
        QCoreApplication::sendEvent(Panel(), &reinit);
        QCOMPARE(Combo(1026)->currentIndex(), 2);
        QCOMPARE(Combo(1027)->count(), 3);
    }

    // The dialog works on the settings it is given by reference. Values outside its lists are
    // corrected even on cancel, while the user's own choices are stored only by button 1.
    void deviceSettingsDialog()
    {
        GenerationSettings s;
        // 7 and -1 lie outside the lists and must become 0; the start trigger of 2 is a valid
        // position and must stay.
        s.stop_trigger = 7;
        s.start_trigger = 2;
        s.clock_type = -1;
        s.repeat_times = 12;
        {
            DeviceInfoOther dialog(s);
            auto* stop = dialog.findChild<QComboBox*>(QStringLiteral("1052"));
            QVERIFY(stop);
            QCOMPARE(stop->currentText(), QStringLiteral("Stop conversion by the specified times"));
            QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("1051"))->currentIndex(), 2);
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("1054"))->text(), QStringLiteral("12"));
            // Chosen and then rejected: the clock type must end as the corrected 0, not as this 1.
            dialog.findChild<QComboBox*>(QStringLiteral("1050"))->setCurrentIndex(1);
            dialog.reject();
        }
        // Corrected at once, even though the dialog was cancelled.
        QCOMPARE(s.stop_trigger, int16_t(0));
        QCOMPARE(s.clock_type, int16_t(0));
        QCOMPARE(s.start_trigger, int16_t(2));

        struct Case {
            const char* typed;
            int32_t stored;
        };
        // An empty edit stores 0, 250 is stored as it is, and 99999999999 exceeds 32 bits and
        // stops at 2147483647.
        for (const Case& c : {Case{"", 0}, Case{"250", 250}, Case{"99999999999", 2147483647}}) {
            DeviceInfoOther dialog(s);
            auto* repeat = dialog.findChild<QLineEdit*>(QStringLiteral("1054"));
            repeat->clear();
            QTest::keyClicks(repeat, QString::fromLatin1(c.typed) + QStringLiteral("x-")); // digits only
            dialog.findChild<QComboBox*>(QStringLiteral("1050"))->setCurrentIndex(1);
            dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
            QCOMPARE(s.repeat_times, c.stored);
            QCOMPARE(s.clock_type, int16_t(1));
        }

        // Command 32790 opens it for the active document, from the Device menu.
        QString opened;
        // The hook answers in place of the dialog, so RunCommand returns without a user. It holds
        // a reference to the local string, which is why a hook without captures replaces it at the
        // end.
        SetModalHook([&opened](QDialog& d) {
            opened = d.objectName() + QLatin1Char(' ') + d.windowTitle();
            return 0;
        });
        QAction* item = frame_->Action(cmd::kDeviceSettings);
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Device &settings..."));
        bool in_device_menu = false;
        // The result is assigned for the Device menu only, so a later menu in the bar cannot
        // overwrite it.
        for (QAction* top : frame_->menuBar()->actions())
            if (top->menu() && top->text() == QStringLiteral("&Device"))
                in_device_menu = top->menu()->actions().contains(item);
        QVERIFY(in_device_menu);
        QVERIFY(frame_->RunCommand(cmd::kDeviceSettings));
        QCOMPARE(opened, QStringLiteral("325 Device settings"));
        SetModalHook([](QDialog&) { return 0; });
    }

    void japaneseTexts()
    {
        // init has already opened an English window, so it is opened again in Japanese; cleanup
        // sets the language back.
        Open({}, kLcidJapanese);
        QCOMPARE(Find<QWidget>(1001)->property("title").toString(), QStringLiteral("デバイス設定"));
        QCOMPARE(Find<QCheckBox>(1005)->text(), QStringLiteral("詳細設定"));
        QCOMPARE(Items(Combo(1030)).at(1), QStringLiteral("オートバースト"));
        Choose(Combo(1030), 1);
        QCOMPARE(Find<QLabel>(1040)->text(), QStringLiteral("波数"));
        QTest::mouseClick(child_->ButtonBar()->Button(kTriangle), Qt::LeftButton);
        QCOMPARE(Find<QLabel>(1105)->text(), QStringLiteral("シンメトリ"));
        // The dialog can write corrections into the settings it is given, so it gets a copy.
        GenerationSettings fields = Settings();
        DeviceInfoOther dialog(fields);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("デバイス情報設定"));
    }

    // With ORVANE_SCREENSHOTS set, pictures of the Advanced panel with a
    // multi-channel set-up running go to that folder.
    void screenshots()
    {
        const QString out = ScreenshotFolder();
        if (out.isEmpty())
            QSKIP("ORVANE_SCREENSHOTS not set");
        // Each language gets a new window with four different channels: a frequency sweep from 50
        // to 150 Hz, a square wave of 25 % duty, a triangle and noise.
        for (int lcid : {kLcidEnglish, kLcidJapanese}) {
            Open({}, lcid);
            frame_->resize(1100, 700);
            Choose(Combo(1026), 3);
            Type(Edit(1003), QStringLiteral("50"));
            Choose(Combo(1030), 1);
            Type(Edit(1110), QStringLiteral("3"));
            Choose(Combo(1032), 1);
            Type(Edit(1042), QStringLiteral("50"));
            Type(Edit(1043), QStringLiteral("150"));
            Choose(Combo(1027), 1);
            QTest::mouseClick(child_->ButtonBar()->Button(kSquare), Qt::LeftButton);
            Type(Edit(1018), QStringLiteral("25"));
            Choose(Combo(1027), 2);
            QTest::mouseClick(child_->ButtonBar()->Button(kTriangle), Qt::LeftButton);
            Choose(Combo(1027), 3);
            QTest::mouseClick(child_->ButtonBar()->Button(kNoise), Qt::LeftButton);
            Type(Edit(1020), QStringLiteral("2"));
            Choose(Combo(1027), 1);
            QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
            QCOMPARE(child_->Doc().running, 1);
            // Lets the event loop run so that the running look is painted before the pictures are
            // taken.
            QTest::qWait(100);
            const QString suffix = lcid == kLcidEnglish ? QStringLiteral("en") : QStringLiteral("ja");
            frame_->grab().save(out + QStringLiteral("/advanced_running_%1.png").arg(suffix));
            Panel()->grab().save(out + QStringLiteral("/advanced_panel_%1.png").arg(suffix));
            Stop();
            GenerationSettings fields = Settings();
            // The dialog is a local with the frame as its parent. It is destroyed at the end of
            // each pass, before the next Open closes the frame, so the frame never deletes it as a
            // child.
            DeviceInfoOther dialog(fields, frame_.get());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.grab().save(out + QStringLiteral("/device_settings_%1.png").arg(suffix));
        }
    }
};

// The .moc file is included after this function because the class with Q_OBJECT is declared in
// this source file and not in a header.
int main(int argc, char** argv)
{
    return RunUiTest<UiAdvancedFilesTest>(argc, argv);
}

#include "ui_advanced_files_test.moc"
