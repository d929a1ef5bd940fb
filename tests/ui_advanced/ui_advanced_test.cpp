// The Advanced panel, its channel group and the device settings dialog,
// driven through their real widgets (found by their ids) on the simulated
// board, offscreen.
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

namespace {

// Replaces the text of an edit by typing, then leaves it.
void Type(QLineEdit* edit, const QString& text)
{
    // Keys sent to a disabled edit would change nothing and make later checks misleading, so that
    // case fails here. A failed check returns from this helper only; Qt Test still marks the
    // running test as failed.
    QVERIFY2(edit->isEnabled(), qPrintable(edit->objectName()));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // The panel takes over a typed value when the edit is left, so settings are read only after
    // this step.
    LoseFocus(edit);
}

// Picks an entry as a user would. setCurrentIndex alone does not send activated, which Qt keeps
// for user choices, so the signal is sent by hand after the index has changed.
void Choose(QComboBox* box, int index)
{
    QVERIFY2(index < box->count(), qPrintable(box->objectName()));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Board descriptions of the simulated driver: it reads them again when the
// device list is queried from the start while no device is open.
void UseBoard(const QString& path)
{
    // Without the variable the driver falls back to its built-in board. The variable belongs to
    // the whole process, so it stays in force until the next call.
    if (path.isEmpty())
        ::unsetenv("DACDRV_CONFIG");
    else
        ::setenv("DACDRV_CONFIG", path.toLocal8Bit().constData(), 1);
    // The names are not used: asking for index 0 is what makes the driver read the description
    // again. A frame that still holds a device open has to be closed before this.
    char name[kDriverTextCapacity];
    char type[kDriverTextCapacity];
    DacQueryDeviceName(0, name, type);
}

} // namespace

// Drives the Advanced panel as a user would and checks each step twice, in Settings(), the
// document's state, and in what the controls show. Qt Test runs each private slot as a test, and
// each row of a _data slot as a run of its own, with init and cleanup around it. init opens a
// window on the built-in board; a test that needs another device, memory size or language calls
// Open again. The numbers in the checks follow from the board, chiefly its memory size and its
// shortest clock.
class UiAdvancedTest : public QObject, public UiFixture {
    Q_OBJECT

  private:
    // Controls carry their numeric id as object name. A wrong id or a wrong widget type gives
    // null, and the warning names the id before the caller goes on with the pointer.
    template <typename T> T* Find(int id) const
    {
        T* w = child_->findChild<T*>(QString::number(id));
        if (!w)
            qWarning("no control %d", id);
        return w;
    }
    QLineEdit* Edit(int id) const { return Find<QLineEdit>(id); }
    QComboBox* Combo(int id) const { return Find<QComboBox>(id); }
    // Null while the window is in Basic mode, which the mode switch test relies on.
    PanelAdvanced* Panel() const { return qobject_cast<PanelAdvanced*>(child_->Panel()); }

    // A document window in Advanced mode on the board described by `board`
    // (the built-in two 16-channel devices when empty).
    void Open(const std::string& board = {}, int lcid = kLcidEnglish)
    {
        // Closed before the board changes, because the driver reads a new description only while
        // no device is open.
        CloseFrame();
        if (board.empty()) {
            UseBoard({});
        } else {
            const QString path = Path("board.ini");
            WriteFile(path, board);
            UseBoard(path);
        }
        // The language is set before the frame is built, so that its controls are created with the
        // right texts.
        SetLanguage(lcid);
        QVERIFY(OpenFrame(lcid));
        // The answer is the mode in force, so anything but 1 means that the Advanced panel was not
        // reached.
        QCOMPARE(child_->SwitchMode(1), 1);
        QVERIFY(Panel());
    }

    // Does nothing without a window or while stopped, so cleanup can call it whatever state a test
    // ends in.
    void Stop()
    {
        if (child_ && child_->Doc().running)
            child_->Stop();
    }

  private slots:
    // Runs once, before the first test. The hooks have to be in place before any window can put up
    // a dialog.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        InstallHooks(0);
    }

    // The density is fixed before the window is built, so the layout does not depend on the
    // screen. Dialogs recorded by an earlier test are forgotten, because tests check that boxes_
    // is empty or holds exactly one entry.
    void init()
    {
        SetDensityOverride(96);
        ForgetDialogs();
        Open();
    }

    // Runs after each test, failed ones included. The order matters: the output stops first, then
    // the window closes, and only with the device closed can the built-in board come back.
    void cleanup()
    {
        Stop();
        CloseFrame();
        UseBoard({});
        SetLanguage(kLcidEnglish);
        SetDensityOverride(0);
    }

    // ---- device group ----------------------------------------------------

    void channelCountFollowsTheDevice()
    {
        // The first device gives no channel count and has 16; the others are chosen to lie below,
        // above and far below it.
        Open("[DEV16]\n[DEV8]\nchannels = 8\n[DEV32]\nchannels = 32\n[DEV4]\nchannels = 4\n");
        QComboBox* count = Combo(1026);
        QCOMPARE(count->count(), 16);
        // Positions count from 0, so entry 7 means 8 channels, and the last record carries the
        // channel number 7.
        Choose(count, 7);
        QCOMPARE(Settings().channels, int16_t(8));
        QCOMPARE(Settings().channel_list.size(), size_t(8));
        QCOMPARE(Combo(1027)->count(), 8);
        QCOMPARE(Settings().channel_list[7].channel, int16_t(7));

        // Eight channels are just what this device offers, so the list gets shorter but the choice
        // stays.
        Choose(Combo(1028), 1); // 8 channels
        QCOMPARE(Items(count).last(), QStringLiteral("8"));
        QCOMPARE(count->currentIndex(), 7);
        Choose(Combo(1028), 2); // reports 32: the list stops at 16
        QCOMPARE(count->count(), 16);
        QCOMPARE(Settings().channels, int16_t(8));

        // Eight channels no longer fit. Here the record list is cut along with the count, unlike
        // the choice of a smaller count further down.
        Choose(Combo(1028), 3); // 4 channels
        QCOMPARE(count->count(), 4);
        QCOMPARE(Settings().channels, int16_t(4));
        QCOMPARE(Settings().channel_list.size(), size_t(4));
        QCOMPARE(Combo(1027)->count(), 4);

        // Fewer channels leave the surplus records; more add numbered ones.
        Choose(count, 1);
        QCOMPARE(Settings().channels, int16_t(2));
        // Channels 2 and 3 keep their records, so the size of the list may exceed the channel
        // count; code that walks the channels must go by the count.
        QCOMPARE(Settings().channel_list.size(), size_t(4));
    }

    // Builds a set-up that fits the large device only, then changes to the small one. The change
    // must succeed by giving up the number of data and the burst, not by refusing the device.
    void deviceChangeGivesUpWhatNoLongerFits()
    {
        Open("[BIG]\n[SMALL]\ntype = AO-1616-S\nmemory = 65536\n");
        Choose(Combo(1026), 3); // 4 channels
        Type(Edit(1003), QStringLiteral("10"));
        Choose(Combo(1030), 1); // auto burst
        // The stop count is typed before the wave count. Together they make 5 waves, which the
        // large device can hold even with 5000 samples each.
        Type(Edit(1111), QStringLiteral("2"));
        Type(Edit(1110), QStringLiteral("3"));
        Find<QCheckBox>(1005)->click();
        Type(Edit(1004), QStringLiteral("5000"));
        QCOMPARE(Settings().flag_data_num, uint8_t(1));
        QCOMPARE(Settings().data_num, 5000);

        // 4 x 5000 x 5 samples do not fit 65535: automatic number, burst reset.
        Choose(Combo(1028), 1);
        // One less than the 65536 of the description. The set-up needs 4 x 5000 x 5 = 100000
        // samples; after the reset it needs 4 x 1000 x 1 = 4000.
        QCOMPARE(Settings().max_samples, 65535.0f);
        QCOMPARE(Settings().flag_data_num, uint8_t(0));
        QCOMPARE(Settings().data_num, 1000);
        QCOMPARE(Settings().oscillation_wave_num, int16_t(1));
        QCOMPARE(Settings().oscillation_stop_wave_num, int16_t(0));
        QCOMPARE(Edit(1110)->text().trimmed(), QStringLiteral("1"));
        QVERIFY(!Find<QCheckBox>(1005)->isChecked());
        QVERIFY(!Edit(1004)->isEnabled());
        // 1000000 / (10 Hz x 1000 samples) = 100 us.
        QCOMPARE(Settings().sampling_clock, 100.0f);
    }

    // The column names must match those in QFETCH and QTEST below. In these rows the waves and the
    // stop share 16 periods, and the value typed last is the one that gives way.
    void burstValuesCutToTheMemory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("waves");
        QTest::addColumn<QString>("shown_waves");
        QTest::addColumn<QString>("shown_stop");
        // 20 waves and 3 stop waves make 23; the stop was typed first and stays, so 16 - 3 = 13
        // waves are left.
        QTest::newRow("auto, 3 stop, 20 waves") << 1 << "3"
                                                << "20"
                                                << "13"
                                                << "3";
        // One over the limit: 15 + 2 = 17, so the waves drop to 14.
        QTest::newRow("auto, 2 stop, 15 waves") << 1 << "2"
                                                << "15"
                                                << "14"
                                                << "2";
        // A burst needs at least one wave, so 0 is raised to 1.
        QTest::newRow("0 waves") << 1 << "2"
                                 << "0"
                                 << "1"
                                 << "2";
        // No stop at all is allowed, so this 0 stays.
        QTest::newRow("0 stop waves") << 1 << "0"
                                      << "4"
                                      << "4"
                                      << "0";
        // In a trigger burst the stop is a time. At 1000 Hz the 14 periods left beside 2 waves
        // last 14 / 1000 = 0.0140 s, so the 1 s typed is cut to that.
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
        // The frequency comes first, since the longest stop time depends on it.
        Type(Edit(1003), QStringLiteral("1000"));
        QVERIFY(!Edit(1110)->isEnabled());
        Choose(Combo(1030), type);
        QVERIFY(Edit(1110)->isEnabled());
        QCOMPARE(Find<QLabel>(1040)->text(),
                 type == 1 ? QStringLiteral("Number of waveform") : QStringLiteral("sec"));
        // The value under test is typed last, because the edit being left is the one that is cut:
        // the waves for an auto burst, the stop time for a trigger burst.
        if (type == 1) {
            Type(Edit(1111), stop);
            Type(Edit(1110), waves);
        } else {
            Type(Edit(1110), waves);
            Type(Edit(1111), stop);
        }
        QTEST(Edit(1110)->text().trimmed(), "shown_waves");
        QTEST(Edit(1111)->text().trimmed(), "shown_stop");
        // The cut must reach the document as well as the edit, or the output would differ from
        // what is shown.
        QCOMPARE(QString::number(Settings().oscillation_wave_num), Edit(1110)->text().trimmed());
        // Choosing the trigger burst sets the start trigger too; the auto burst leaves it at 0.
        QCOMPARE(Settings().start_trigger, int16_t(type == 2 ? 1 : 0));
        // The arrow buttons act on the edit used last: 9 stands for the wave count and 10 for the
        // stop.
        QCOMPARE(Panel()->Cursor().arrow_target, int16_t(type == 1 ? 9 : 10));
    }

    // The clock in us is 1000000 / (frequency x number of data). Each row breaks one limit: at
    // least 10 samples, at most 100000, and a clock of at least 10 us.
    void numberOfData_data()
    {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<float>("clock");
        // 5 is raised to 10 samples, so the clock is 1000000 / (10 x 10) = 10000 us.
        QTest::newRow("below 10") << "10"
                                  << "5"
                                  << "10" << 10000.0f;
        // Cut to 100000 samples, which at 1 Hz gives exactly the shortest clock of 10 us.
        QTest::newRow("above 100000") << "1"
                                      << "200000"
                                      << "100000" << 10.0f;
        // 1000 samples at 1000 Hz would need a 1 us clock. The number is lowered to 100, where the
        // clock is 10 us, and the frequency stays as typed.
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
        // The number of data can be typed only while this box is ticked; before that it is
        // automatic.
        Find<QCheckBox>(1005)->click();
        QVERIFY(Edit(1004)->isEnabled());
        Type(Edit(1004), typed);
        QTEST(Edit(1004)->text(), "shown");
        QCOMPARE(QString::number(Settings().data_num), Edit(1004)->text());
        QTEST(Settings().sampling_clock, "clock");
    }

    // Unticking the box goes back to the automatic 1000 samples at 10 Hz, which may need more
    // memory than the number typed. The first part unticks a set-up that fits, the second one that
    // does not.
    void untickingSettingNeedsTheAutomaticNumberToFit()
    {
        Open("[DAC000]\nmemory = 65536\n");
        Choose(Combo(1026), 15); // 16 channels
        Type(Edit(1003), QStringLiteral("10"));
        Choose(Combo(1030), 1); // auto burst 2 + 2: 16 x 1000 x 4 = 64000
        // Guards the default burst of four waves on which the 64000 samples above rest. They fit
        // the 65535 of this device, so the box may be unticked.
        QCOMPARE(Settings().oscillation_wave_num + Settings().oscillation_stop_wave_num, 4);
        auto* setting = Find<QCheckBox>(1005);
        // Two clicks tick the box and untick it again; only the second has to pass the memory
        // check.
        setting->click();
        setting->click();
        QVERIFY(boxes_.empty());
        QVERIFY(!setting->isChecked());
        QCOMPARE(Settings().flag_data_num, uint8_t(0));
        QCOMPARE(Settings().data_num, 1000);

        // 3 + 2 waves fit 100 samples, not the automatic 1000 (80000 samples).
        setting->click();
        // The small number goes in before the longer burst: 16 x 100 x 5 = 8000 samples fit, while
        // a third wave at 1000 samples would not.
        Type(Edit(1004), QStringLiteral("100"));
        Type(Edit(1110), QStringLiteral("3"));
        QCOMPARE(Settings().oscillation_wave_num, int16_t(3));
        setting->click();
        // Unticking is refused with one message, and the box goes back to ticked, so that it still
        // agrees with flag_data_num and the typed 100.
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QString::fromStdString(LoadText(51015)));
        QCOMPARE(boxes_[0].caption, QStringLiteral("Orvane"));
        QVERIFY(setting->isChecked());
        QCOMPARE(Settings().flag_data_num, uint8_t(1));
        QCOMPARE(Edit(1004)->text(), QStringLiteral("100"));
        QCOMPARE(Panel()->last_status, 0);
    }

    void frequencyWhileStoppedAndTriggerFallback()
    {
        // Accepted while stopped; the automatic number of data follows.
        Type(Edit(1003), QStringLiteral("10"));
        // 1000 samples at 10 Hz give 1000000 / (10 x 1000) = 100 us.
        QCOMPARE(Settings().data_num, 1000);
        QCOMPARE(Edit(1004)->text(), QStringLiteral("1000"));
        QCOMPARE(Settings().sampling_clock, 100.0f);

        // A trigger burst of 4 channels, 2 waves and the longest stop that
        // fits at 10 Hz ((16 - 2) / 10 s).
        Choose(Combo(1026), 3);
        Choose(Combo(1030), 2);
        // 10 s is far too long on purpose, so that the edit ends on the longest stop allowed. The
        // next step needs exactly that value.
        Type(Edit(1111), QStringLiteral("10"));
        QCOMPARE(Edit(1111)->text().trimmed(), QStringLiteral("1.4000"));
        // At 5000 Hz it overflows the memory: the clock is the rate at which
        // it just fits, 262144 / (10 x 4 x 1.4) - 2 / 1.4 Hz.
        Type(Edit(1003), QStringLiteral("5000"));
        // The frequency stays as typed although the clock cannot follow it. Ten samples a period
        // would need 4 x 10 x (2 + 5000 x 1.4) = 280080 samples, more than the 262144 there are.
        QCOMPARE(Settings().frequency_hz, 5000.0f);
        QCOMPARE(Settings().data_num, 10);
        // The rate that just fits is 4681.14 - 1.43 = 4679.71 Hz, and 1000000 / (4679.71 x 10) =
        // 21.3688 us. At 5000 Hz the clock would have been 20 us. The tolerance allows for float
        // rounding.
        QVERIFY(qAbs(Settings().sampling_clock - 21.3688f) < 0.001f);
    }

    // ---- channel group ---------------------------------------------------

    void sweepTimeRefusedByTheClockWindow()
    {
        // The sweep times of all channels share one clock, so two channels are needed to push it
        // out of range with times that are each valid.
        Choose(Combo(1026), 1); // 2 channels
        Type(Edit(1003), QStringLiteral("1"));
        Find<QCheckBox>(1005)->click();
        Type(Edit(1004), QStringLiteral("10")); // 10 samples at 1 Hz
        Choose(Combo(1032), 1);
        QVERIFY(Edit(1041)->isEnabled());
        Type(Edit(1041), QStringLiteral("3"));
        QCOMPARE(Settings().channel_list[0].sweep_time, int16_t(3));
        // The sweep time stretches the clock: 3 x 1000000 / (1 Hz x 10 samples) = 300000 us.
        QCOMPARE(Settings().sampling_clock, 300000.0f);

        Choose(Combo(1027), 1);
        Choose(Combo(1032), 2);                // amplitude sweep
        Type(Edit(1041), QStringLiteral("4")); // 12 x 10^6 / 10 leaves the window
        // A refused time falls back to the value the record held before, here 1, in the edit and
        // in the document alike.
        QCOMPARE(Edit(1041)->text().trimmed(), QStringLiteral("1"));
        QCOMPARE(Settings().channel_list[1].sweep_time, int16_t(1));
        QCOMPARE(Panel()->last_status, 0);
        Type(Edit(1041), QStringLiteral("100")); // clamped, then refused too
        QCOMPARE(Settings().channel_list[1].sweep_time, int16_t(1));
    }

    // Sweep limits are stored in the unit shown, so changing a unit has to convert the numbers and
    // the labels together. Each part changes one unit and checks both.
    void sweepUnitsAndConversions()
    {
        // A frequency sweep shows the frequency unit and follows its changes.
        Choose(Combo(1032), 1);
        Type(Edit(1042), QStringLiteral("100"));
        Type(Edit(1043), QStringLiteral("200"));
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("Hz"));
        QCOMPARE(Find<QLabel>(1094)->text(), QStringLiteral("Hz"));
        QCOMPARE(SweepUnitTextId(Settings().channel_list[0]), 42011);
        Choose(Combo(1029), 1); // kHz
        // 100 Hz and 200 Hz become 0.1 and 0.2 kHz. The stored value changes too, not only the
        // text.
        QCOMPARE(Edit(1042)->text().trimmed(), QStringLiteral("0.1000"));
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("0.2000"));
        QCOMPARE(Settings().channel_list[0].sweep_item1, 0.1f);
        QCOMPARE(SweepUnitTextId(Settings().channel_list[0]), 42012);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("kHz"));
        Choose(Combo(1108), 1); // period in msec: 100 Hz is 10 ms
        // Switching to the period turns each limit into its reciprocal: 200 Hz is 5 ms, so the
        // second limit is now smaller than the first.
        QCOMPARE(Edit(1042)->text().trimmed(), QStringLiteral("10.0"));
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("5.0"));
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("msec"));

        // An amplitude sweep converts with the amplitude unit.
        Choose(Combo(1026), 3); // 4 channels
        // Another channel is used, so channel 0 keeps its frequency sweep while this one sweeps
        // the amplitude.
        Choose(Combo(1027), 1);
        Choose(Combo(1032), 2);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("V"));
        Type(Edit(1042), QStringLiteral("1"));
        Type(Edit(1043), QStringLiteral("5"));
        Choose(Combo(1066), 1); // LSB at 16 bits on ±10 V
        // The 20 V span has 65536 steps, so 5 V is 5 / 20 x 65536 = 16384 LSB. Changing back must
        // give 5 V again without loss.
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
        // The value is converted, not reinterpreted: 5 V of amplitude and 10 V peak to peak are
        // the same signal.
        QCOMPARE(Edit(1020)->text().trimmed(), QStringLiteral("10.000"));
        QCOMPARE(Settings().channel_list[3].amplitude, 10.0f);
        QCOMPARE(Settings().channel_list[3].amplitude_type, int16_t(1));
        // Channel 0 also reads 10, but with type 0: its amplitude was never touched.
        QCOMPARE(Settings().channel_list[0].amplitude, 10.0f);
        QCOMPARE(Settings().channel_list[0].amplitude_type, int16_t(0));

        Choose(Combo(1031), 9);
        QCOMPARE(Settings().channel_list[3].freqrate, 9);
    }

    // The waveform decides which controls apply, how the duty edit is labelled and which sweeps
    // are offered. Channel 2 goes through several waveforms, and channel 0 stays a sine to show
    // that nothing leaks across.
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
        // A triangle offers no sweep, so the box falls back to its first entry and the sweep time
        // closes with it.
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
        // 180 % is out of range for a duty and is cut to 100.
        Type(Edit(1043), QStringLiteral("180"));
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("%"));
        QCOMPARE(Edit(1043)->text().trimmed(), QStringLiteral("100.00"));
        QCOMPARE(Settings().channel_list[2].sweep_item1, 20.0f);

        QTest::mouseClick(bar->Button(kConstant), Qt::LeftButton);
        QVERIFY(!Edit(1020)->isEnabled());
        QVERIFY(Edit(1021)->isEnabled());
        QVERIFY(!Edit(1023)->isEnabled());
        // The duty sweep set up for the square wave must not live on in a waveform that cannot
        // sweep.
        QCOMPARE(Settings().channel_list[2].sweep, int16_t(0));

        // The arbitrary button: a cancelled choice keeps the waveform, silently.
        QTest::mouseClick(bar->Button(kArbitrary), Qt::LeftButton);
        QVERIFY(boxes_.empty());
        QCOMPARE(Settings().channel_list[2].waveform, int16_t(kConstant));
        // The button bar has to return to the old waveform as well, or it would disagree with the
        // record.
        QCOMPARE(bar->SelectedWaveform(), int(kConstant));

        // Showing another channel shows its own waveform.
        Choose(Combo(1027), 0);
        QCOMPARE(bar->SelectedWaveform(), int(kSine));
        // The sine gets its full list of four entries back after the shorter list of the square
        // wave.
        QCOMPARE(Items(Combo(1032)).size(), 4);
    }

    void arrowsStepTheChannelValues()
    {
        Type(Edit(1020), QStringLiteral("1"));
        // Leaving the amplitude edit makes it the target of the arrow buttons.
        QCOMPARE(Panel()->Cursor().arrow_target, int16_t(1));
        // The step starts at the last decimal place, so 1.000 becomes 1.001.
        QTest::mouseClick(Find<QPushButton>(1081), Qt::LeftButton);
        QCOMPARE(Edit(1020)->text().trimmed(), QStringLiteral("1.001"));
        QCOMPARE(Settings().channel_list[0].amplitude, 1.001f);
        // Each click moves the step one place to the left, so three clicks reach the units and the
        // step down takes off 1: 1.001 becomes 0.001.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(Find<QPushButton>(1101), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(1082), Qt::LeftButton);
        QCOMPARE(Edit(1020)->text().trimmed(), QStringLiteral("0.001"));

        // A burst wave count stepped past the memory is cut as a typed one.
        Choose(Combo(1030), 1);
        Type(Edit(1111), QStringLiteral("2"));
        Type(Edit(1110), QStringLiteral("14"));
        QCOMPARE(Panel()->Cursor().arrow_target, int16_t(9));
        // 14 waves and 2 stop waves already fill the 16 periods. The step to 15 goes through the
        // same check as typing and comes back to 14.
        QTest::mouseClick(Find<QPushButton>(1081), Qt::LeftButton);
        QCOMPARE(Edit(1110)->text().trimmed(), QStringLiteral("14"));
        QCOMPARE(Settings().oscillation_wave_num, int16_t(14));
    }

    // ---- running look ----------------------------------------------------

    void runningLook()
    {
        // One button starts and stops the output, and its face colour tells which state it is in.
        auto* output = Find<SetColorButton>(1025);
        Choose(Combo(1026), 1);
        Type(Edit(1003), QStringLiteral("1000"));
        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        QCOMPARE(output->face_colour, 0x00FF00u);
        // Values that would change the generated data are closed during the output. The checks
        // name the id, since the loop hides which control failed.
        for (int id : {1020, 1021, 1041, 1110, 1111, 1004})
            QVERIFY2(!Edit(id)->isEnabled(), qPrintable(QString::number(id)));
        for (int id : {1026, 1030, 1032, 1107, 1066, 1028})
            QVERIFY2(!Combo(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(!Find<QCheckBox>(1005)->isEnabled());
        QVERIFY(Combo(1027)->isEnabled()); // channels can still be looked at
        QVERIFY(Edit(1003)->isEnabled());  // no sweep, no trigger burst
        Choose(Combo(1027), 1);
        // Showing another channel refreshes its controls, and that refresh must not open them
        // while the output runs.
        QVERIFY(!Edit(1020)->isEnabled());
        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 0);
        QCOMPARE(output->face_colour, 0xF0F0F0u);
        QVERIFY(Edit(1020)->isEnabled());
        QVERIFY(Combo(1028)->isEnabled());
        // Stopping does not simply open everything: each control returns to what the set-up
        // allows.
        QVERIFY(!Edit(1110)->isEnabled()); // no burst

        // While a trigger burst runs, the frequency cannot change.
        Choose(Combo(1030), 2);
        QTest::mouseClick(output, Qt::LeftButton);
        QCOMPARE(child_->Doc().running, 1);
        // The unit boxes close along with the frequency, because changing them would change its
        // value.
        QVERIFY(!Edit(1003)->isEnabled());
        QVERIFY(!Combo(1108)->isEnabled());
        QVERIFY(!Combo(1029)->isEnabled());
        QTest::mouseClick(output, Qt::LeftButton);
        QVERIFY(Edit(1003)->isEnabled());
        // The burst is still chosen, so after the stop its wave count opens too, unlike in the
        // first run.
        QVERIFY(Edit(1110)->isEnabled());
    }

    // ---- mode switch, files and the dialog ------------------------------

    void basicAndAdvancedSwitch()
    {
        // Sets up values that Basic mode has to drop next to ones that it has to keep.
        Choose(Combo(1026), 1);
        QTest::mouseClick(child_->ButtonBar()->Button(kSquare), Qt::LeftButton);
        Type(Edit(1018), QStringLiteral("30"));
        Choose(Combo(1030), 1);
        Type(Edit(1003), QStringLiteral("250"));
        QCOMPARE(Settings().channel_list[0].duty, 30.0f);

        QCOMPARE(child_->SwitchMode(0), 0);
        QVERIFY(!Panel());
        // Basic mode puts the duty back to 50 and ends the burst, while the frequency of 250 Hz
        // comes through.
        QCOMPARE(Settings().channel_list[0].duty, 50.0f);
        QCOMPARE(Settings().oscillation_type, int16_t(0));
        QCOMPARE(Settings().flag_data_num, uint8_t(0));
        QCOMPARE(Settings().frequency_hz, 250.0f);

        QCOMPARE(child_->SwitchMode(1), 1);
        QVERIFY(Panel());
        QCOMPARE(Edit(1003)->text().trimmed(), QStringLiteral("250.0"));
        QCOMPARE(Combo(1030)->currentIndex(), 0);
        QCOMPARE(Edit(1018)->text().trimmed(), QStringLiteral("50.00"));
        // The waveform is carried through both switches, although the duty that went with it is
        // reset.
        QCOMPARE(child_->ButtonBar()->SelectedWaveform(), int(kSquare));
        QVERIFY(frame_->Action(cmd::kModeAdvanced)->isChecked());
    }

    // The file written from s and the one saved from the window must be identical, so this covers
    // reading, showing, storing and writing in one go.
    void settingsFileRoundTrip()
    {
        // Arbitrary data: a data CSV of three channels (the record at
        // position 2 reads column 2).
        Data wave;
        wave.channels = 3;
        ResizeChannelList(wave, 3);
        wave.channel_list[2].waveform = kTriangle;
        GData out;
        // The CSV is built from a real output whose third channel is a triangle, which gives
        // column 2 samples other than zero.
        QVERIFY(BuildOutput(wave, out));
        const QString csv = Path("wave.csv");
        QCOMPARE(WriteAllChannelsCsv(csv.toStdString(), wave, out), 0);

        Data s;
        s.devname = "AO-1616-SIM";
        s.devname_name = "DAC000";
        s.channels = 3;
        // The references a, b and c point into this list, so it gets its final size first.
        ResizeChannelList(s, 3);
        s.frequency = 100.0f;
        s.oscillation_type = kAutoBurst;
        s.oscillation_wave_num = 3;
        s.oscillation_stop_wave_num = 2;
        s.repeat_times = 5;
        s.clock_type = 1;
        s.stop_trigger = 2;
        s.flag_data_num = 1;
        // 200 samples at 100 Hz make a 50 us clock before the sweep times lengthen it, and 3
        // channels x 200 x 5 waves = 3000 samples, so neither limit alters the set-up.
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
        // The path is stored in the set-up, and loading the file has to read the samples from
        // there.
        QVERIFY(c.set_path(csv.toStdString()));
        const QString file = Path("setup.ini");
        QCOMPARE(WriteSettingsFile(file.toStdString(), s, 1), 0);

        // Opened from Basic mode: the file brings its mode along.
        QCOMPARE(child_->SwitchMode(0), 0);
        QVERIFY(child_->LoadSettingsFile(file));
        QVERIFY(Panel());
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
        const PeriodTable& t = Settings().channel_list[2].table;
        // Any non-zero sample shows that the table was filled from the CSV.
        QVERIFY(std::any_of(t.begin(), t.end(), [](float v) { return v != 0.0f; }));

        // Visiting the other channels is part of the test: showing a record must not change it, or
        // the saved file would differ.
        Choose(Combo(1027), 1);
        QCOMPARE(Items(Combo(1032)).size(), 2);
        QCOMPARE(Combo(1032)->currentIndex(), 1);
        QCOMPARE(Find<QLabel>(1093)->text(), QStringLiteral("%"));
        QCOMPARE(Combo(1107)->currentIndex(), 1);
        Choose(Combo(1027), 2);
        QCOMPARE(child_->ButtonBar()->SelectedWaveform(), int(kArbitrary));
        QVERIFY(!Edit(1020)->isEnabled());
        Choose(Combo(1027), 0);

        // Saved again as Save As does: the panels' values first.
        QCOMPARE(child_->StoreToSettings(), 1);
        const QString again = Path("again.ini");
        QCOMPARE(WriteSettingsFile(again.toStdString(), Settings(), child_->Doc().mode), 0);
        std::ifstream x(file.toStdString(), std::ios::binary), y(again.toStdString(), std::ios::binary);
        std::stringstream sx, sy;
        sx << x.rdbuf();
        sy << y.rdbuf();
        QCOMPARE(QString::fromStdString(sy.str()), QString::fromStdString(sx.str()));
    }

    // ApplySettings and LoadSettingsFile get the same set-up in turn, and both must leave the
    // document at 1 channel and 20 Hz and the panel with it.
    void infeasibleFileLeavesTheDocument()
    {
        // 10 kHz needs a 10 us clock; this device's shortest is 50 us.
        Open("[DAC000]\nmin_clock_us = 50\n");
        Type(Edit(1003), QStringLiteral("20"));
        Data s;
        s.devname_name = "DAC000";
        s.channels = 3;
        ResizeChannelList(s, 3);
        s.frequency = 10000.0f;
        s.channel_list[1].waveform = kSquare;
        const QString file = Path("fast.ini");
        QCOMPARE(WriteSettingsFile(file.toStdString(), s, 1), 0);

        QVERIFY(!Panel()->ApplySettings(s));
        QCOMPARE(Settings().channels, int16_t(1));
        QCOMPARE(Settings().frequency, 20.0f);
        QCOMPARE(Settings().min_sampling_clock, 50.0f);
        QCOMPARE(Edit(1003)->text().trimmed(), QStringLiteral("20.0"));
        QCOMPARE(Combo(1026)->currentIndex(), 0);
        QVERIFY(!child_->LoadSettingsFile(file));
        QCOMPARE(Settings().channels, int16_t(1));
        QCOMPARE(Settings().frequency_hz, 20.0f);
    }

    // On this device 250 Hz can be played and 10000 Hz cannot, which gives one accepted and one
    // refused request.
    void failedChannelMaximumAndAutomationRequests()
    {
        // Without a maximum the list offers what a set-up can hold.
        Open("[DAC000]\nmin_clock_us = 50\nfail.DacGetAoMaxChannels = 7\n");
        QCOMPARE(Combo(1026)->count(), 16);

        // Request 7 adopts the staged settings; a refused set-up answers
        // 10003 and keeps the current one.
        COrvaneDoc& doc = child_->Doc();
        doc.staged_settings = Settings();
        doc.staged_settings.channels = 2;
        ResizeChannelList(doc.staged_settings, 2);
        doc.staged_settings.frequency = 250.0f;
        // The request is laid out in the document's fields, and UpdateAllViews is what makes the
        // panel act on it and write request_result.
        doc.automation_open = 1;
        doc.request_code = 7;
        doc.request_result = 0;
        doc.UpdateAllViews();
        QCOMPARE(doc.request_result, 0);
        QCOMPARE(Settings().channels, int16_t(2));
        QCOMPARE(Combo(1026)->currentIndex(), 1);
        QCOMPARE(Edit(1003)->text().trimmed(), QStringLiteral("250.0"));

        doc.staged_settings.frequency = 10000.0f; // needs 10 us, the device 50 us
        // The request code is still 7, so the update runs the same request again with the changed
        // frequency.
        doc.UpdateAllViews();
        QCOMPARE(doc.request_result, 10003);
        QCOMPARE(Settings().frequency, 250.0f);
        QCOMPARE(Settings().channels, int16_t(2));
        QVERIFY(boxes_.empty());
        // Cleared so that a later update of the views does not take the staged settings again.
        doc.request_code = 0;
        doc.automation_open = 0;
    }

    void reinitialiseMessage()
    {
        // The document is changed behind the panel's back, so the boxes can only be right if the
        // event made the panel read it again.
        Settings().channels = 3;
        ResizeChannelList(Settings(), 3);
        QEvent reinit(static_cast<QEvent::Type>(kReinitPanelEvent));
        QCoreApplication::sendEvent(Panel(), &reinit);
        QCOMPARE(Combo(1026)->currentIndex(), 2);
        QCOMPARE(Combo(1027)->count(), 3);
    }

    // Opens the dialog on settings of the test's own, first cancelled and then accepted, and at
    // the end through the menu command.
    void deviceSettingsDialog()
    {
        Data s;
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
            // This choice must be lost on reject, so that the clock type ends as the corrected 0.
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
        // Typed text becomes a 32-bit count: nothing gives 0, and a number too large stops at the
        // highest value instead of wrapping round.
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
        // The hook takes the place of the modal dialog and notes its name and title. It refers to
        // a local variable, so it is replaced before the test returns.
        SetModalHook([&opened](QDialog& d) {
            opened = d.objectName() + QLatin1Char(' ') + d.windowTitle();
            return 0;
        });
        QAction* item = frame_->Action(cmd::kDeviceSettings);
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Device &settings..."));
        bool in_device_menu = false;
        for (QAction* top : frame_->menuBar()->actions())
            if (top->menu() && top->text() == QStringLiteral("&Device"))
                in_device_menu = top->menu()->actions().contains(item);
        QVERIFY(in_device_menu);
        QVERIFY(frame_->RunCommand(cmd::kDeviceSettings));
        QCOMPARE(opened, QStringLiteral("325 Device settings"));
        SetModalHook([](QDialog&) { return 0; });
    }

    // Opens the window again in Japanese and checks fixed texts as well as labels that change with
    // the burst type and the waveform.
    void japaneseTexts()
    {
        Open({}, kLcidJapanese);
        // Read as a property, so the test does not depend on the class of the widget.
        QCOMPARE(Find<QWidget>(1001)->property("title").toString(), QStringLiteral("デバイス設定"));
        QCOMPARE(Find<QCheckBox>(1005)->text(), QStringLiteral("詳細設定"));
        QCOMPARE(Items(Combo(1030)).at(1), QStringLiteral("オートバースト"));
        Choose(Combo(1030), 1);
        QCOMPARE(Find<QLabel>(1040)->text(), QStringLiteral("波数"));
        QTest::mouseClick(child_->ButtonBar()->Button(kTriangle), Qt::LeftButton);
        QCOMPARE(Find<QLabel>(1105)->text(), QStringLiteral("シンメトリ"));
        DeviceInfoOther dialog(Settings());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("デバイス情報設定"));
    }

    // With ORVANE_SCREENSHOTS set, pictures of the Advanced panel with a
    // multi-channel set-up running go to that folder.
    void screenshots()
    {
        const QString out = ScreenshotFolder();
        if (out.isEmpty())
            QSKIP("ORVANE_SCREENSHOTS not set");
        // Each pass sets up four channels that look different, starts the output on channel 1 and
        // saves three pictures whose names end in the language.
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
            // The event loop has to run for the running state to be painted before the grab.
            QTest::qWait(100);
            const QString suffix = lcid == kLcidEnglish ? QStringLiteral("en") : QStringLiteral("ja");
            frame_->grab().save(out + QStringLiteral("/advanced_running_%1.png").arg(suffix));
            Panel()->grab().save(out + QStringLiteral("/advanced_panel_%1.png").arg(suffix));
            Stop();
            // A local dialog with the frame as parent has to go before the frame does; it is
            // destroyed at the end of the pass, ahead of the next Open.
            DeviceInfoOther dialog(Settings(), frame_.get());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.grab().save(out + QStringLiteral("/device_settings_%1.png").arg(suffix));
        }
    }
};

// The test class is declared in this source file, so its generated .moc file is included after
// this function.
int main(int argc, char** argv)
{
    return RunUiTest<UiAdvancedTest>(argc, argv);
}

#include "ui_advanced_test.moc"
