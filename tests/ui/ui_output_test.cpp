// Output from the Basic-mode document window on the simulated board: start
// and stop, driver messages, automation requests, the frequency while running.
#include <fstream>
#include <iterator>
#include <string>

#include "tests/ui/basic_window.h"

class UiOutputTest : public BasicWindowTest {
    Q_OBJECT

  private slots:
    // ---- output on the simulated board ----------------------------------

    void outputStartsAndStops()
    {
        auto* output = Find<SetColorButton>(1025);
        QVERIFY(output && output->isEnabled());
        QCOMPARE(output->face_colour, 0xF0F0F0u);
        QCOMPARE(frame_->StatusText(), QStringLiteral("Stopped"));
        QVERIFY(frame_->Action(cmd::kStart)->isEnabled());

        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        QCOMPARE(frame_->StatusText(), QStringLiteral("Running"));
        QCOMPARE(output->face_colour, 0x00FF00u);
        QVERIFY(!Find<QLineEdit>(1020)->isEnabled());
        QVERIFY(!Find<QComboBox>(1028)->isEnabled());
        QVERIFY(Find<QLineEdit>(1003)->isEnabled());
        QVERIFY(!frame_->Action(cmd::kStart)->isEnabled());
        QVERIFY(frame_->Action(cmd::kStop)->isEnabled());
        QVERIFY(!frame_->RunCommand(cmd::kStart)); // F5 while running: nothing

        // The square button is ignored while the board is busy.
        QTest::mouseClick(child_->ButtonBar()->Button(4), Qt::LeftButton);
        QCOMPARE(Settings().channel_list[0].waveform, int16_t(0));

        // The driver's "running" message arrives as an event.
        QTRY_COMPARE(frame_->StatusText(), QStringLiteral("Running"));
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
        child_->Doc().Session().SetTriggers(Settings().clock_type, Settings().start_trigger,
                                            Settings().stop_trigger, 3);
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(child_->Doc().running, 0, 10000); // 0x1022 from the board's thread
        QCOMPARE(frame_->StatusText(), QStringLiteral("Stopped"));
        QCOMPARE(Find<SetColorButton>(1025)->face_colour, 0xF0F0F0u);
        QVERIFY(frame_->Action(cmd::kStart)->isEnabled());
    }

    void clientCallsShowInTheWindowWithoutBoxes()
    {
        COrvaneDoc& doc = child_->Doc();
        DocumentSession& session = doc.Session();
        QCOMPARE(session.OpenApplication(1, ""), 0);
        QCOMPARE(session.StartOperation(), 0);
        QCOMPARE(doc.running, 1);
        QCOMPARE(Find<SetColorButton>(1025)->face_colour, 0x00FF00u);
        QCOMPARE(session.StopOperation(), 0);
        QCOMPARE(doc.running, 0);

        // A device that is not installed: 20000, and the set-up stays.
        const std::string before = doc.settings.devname_name;
        QCOMPARE(session.SetDeviceName("NOSUCH"), 20000);
        QCOMPARE(doc.settings.devname_name, before);
        QVERIFY(boxes_.empty());

        // While a call is handled, boxes go to the quiet sink, not to a screen.
        std::vector<BoxRecord> quiet;
        SetQuietBoxSink([&quiet](const BoxRecord& b) { quiet.push_back(b); });
        {
            QuietBoxes scope;
            ShowMessageBox(child_, QStringLiteral("range"), QStringLiteral("Orvane"), BoxIcon::kWarning);
        }
        SetQuietBoxSink(nullptr);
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

        Type(f, QStringLiteral("500")); // would need 25 samples instead of 10
        QCOMPARE(f->text().trimmed(), QStringLiteral("1000.0"));
        QCOMPARE(Settings().frequency_hz, 1000.0f);

        Type(f, QStringLiteral("900"));
        QCOMPARE(f->text().trimmed(), QStringLiteral("900.0"));
        QCOMPARE(Settings().frequency_hz, 900.0f);
        QVERIFY(qAbs(Settings().sampling_clock - 111.111f) < 0.01f);
        QVERIFY(frame_->RunCommand(cmd::kStop));
    }

    // A value still being typed is taken before a command acts on the set-up,
    // as leaving its box would take it; Return takes it at once.
    void commandsTakeTheValueBeingTyped()
    {
        auto* f = Find<QLineEdit>(1003);
        f->setFocus(Qt::MouseFocusReason);
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        QTest::keyClicks(f, QStringLiteral("50"));
        QCOMPARE(Settings().frequency_hz, 1.0f);  // not taken yet
        QVERIFY(frame_->RunCommand(cmd::kStart)); // the tool bar's button, F5
        QCOMPARE(child_->Doc().running, 1);
        QCOMPARE(Settings().frequency_hz, 50.0f);
        // The board plays what the box shows: 250 samples of 80 us a period.
        QCOMPARE(Settings().data_num, 250);
        QCOMPARE(Settings().sampling_clock, 80.0f);
        QVERIFY(frame_->RunCommand(cmd::kStop));

        // Return in a number box takes the value, and the graph shows it.
        auto* amplitude = Find<QLineEdit>(1020);
        amplitude->setFocus(Qt::MouseFocusReason);
        amplitude->selectAll();
        QTest::keyClick(amplitude, Qt::Key_Delete);
        QTest::keyClicks(amplitude, QStringLiteral("2.5"));
        QTest::keyClick(amplitude, Qt::Key_Return);
        QCOMPARE(Settings().channel_list[0].amplitude, 2.5f);
        // the sine's peak, a quarter period (250 samples at 50 Hz) in
        QVERIFY(qAbs(child_->Doc().output.samples[62] - 2.5f) < 0.01f);
        f->setFocus(Qt::MouseFocusReason);
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        QTest::keyClicks(f, QStringLiteral("200"));
        QTest::keyClick(f, Qt::Key_Return);
        QCOMPARE(Settings().frequency_hz, 200.0f);

        // Save Data writes what the window shows.
        next_file_ = Path("shown.csv");
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        QTest::keyClicks(f, QStringLiteral("100"));
        QVERIFY(frame_->RunCommand(cmd::kSaveAllChannels));
        QCOMPARE(Settings().frequency_hz, 100.0f);
        QCOMPARE(f->text().trimmed(), QStringLiteral("100.0"));
        std::ifstream csv(Path("shown.csv").toStdString());
        std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
        QVERIFY2(text.find(",1,100\r\n") != std::string::npos, text.substr(0, 200).c_str()); // number of data
    }

    void closingTheWindowClosesTheDevice()
    {
        QTest::mouseClick(Find<QPushButton>(1025), Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        const int16_t id = child_->Doc().Session().DeviceHandle();
        QVERIFY(id >= 0);
        QPointer<CChildFrame> child(child_);
        QVERIFY(frame_->RunCommand(cmd::kClose));
        QTRY_VERIFY(child.isNull());
        int32_t status = 0;
        QVERIFY(DacGetAoStatus(id, &status) != 0); // the handle is gone
        QVERIFY(!frame_->Action(cmd::kClose)->isEnabled() || frame_->ActiveChild() == nullptr);
    }
};

int main(int argc, char** argv)
{
    return RunUiTest<UiOutputTest>(argc, argv);
}

#include "ui_output_test.moc"
