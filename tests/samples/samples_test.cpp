// Polyset and Docket driven by their real widgets: against the real Orvane on a
// private bus, reached by activation as a user's client reaches it, and against
// buses where Orvane cannot be had.
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "docket_dlg.h"
#include "polyset_dlg.h"
#include "sample_app.h"
#include "tests/support/private_bus.h"

namespace {

using orvane::testing::PrivateBus;

// The samples name each control after its number, and the search also goes by type, so an id used
// with the wrong widget type is not found either. Ending the program names the missing id, where a
// null pointer would just crash. Ids hold within one dialog: 1018 is a list in Polyset's device
// settings and a text field in its channel settings.
template <typename T> T* Control(QWidget* dialog, int id)
{
    T* control = dialog->findChild<T*>(QString::number(id));
    if (!control)
        qFatal("no control %d", id);
    return control;
}

void Click(QWidget* dialog, int id)
{
    // click() runs the button's handler before it returns, including any sub-dialog, which the
    // exec hook answers. The result can therefore be read on the next line.
    Control<QPushButton>(dialog, id)->click();
}
void Select(QWidget* dialog, int id, int index)
{
    // Sets the entry by position from 0, so the tests depend on the order of the lists, not on
    // their texts.
    Control<QComboBox>(dialog, id)->setCurrentIndex(index);
}
void Type(QWidget* dialog, int id, const QString& text)
{
    Control<QLineEdit>(dialog, id)->setText(text);
}
QString Text(QWidget* dialog, int id)
{
    return Control<QLineEdit>(dialog, id)->text();
}
QString Result(QWidget* dialog)
{
    // Both samples use 1005 for the box that shows the outcome of the last call.
    return Text(dialog, 1005);
}

QStringList Entries(QWidget* dialog, int id)
{
    const QComboBox* list = Control<QComboBox>(dialog, id);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

// With ORVANE_SCREENSHOTS=DIR, a picture of the window as it is shown.
void Shoot(QWidget* window, const char* name)
{
    // Without the variable nothing is shown or written, so ordinary runs do not depend on it.
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->show();
    // Lets the layout and first painting happen; a picture taken right after show() could miss
    // them.
    QApplication::processEvents();
    window->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

// What the simulated board received at its last start: the header values and
// the frames, one row of channel values each.
struct Capture {
    std::map<QString, QString> header;
    std::vector<std::vector<double>> frames;

    // Highest value of one channel over all frames. A row without that channel makes at() throw,
    // and with no frames the starting value -1e9 comes back, so tests check for frames first where
    // they need to.
    double Max(size_t channel) const
    {
        double m = -1e9;
        for (const auto& f : frames)
            m = std::max(m, f.at(channel));
        return m;
    }
    // The counterpart of Max(), with 1e9 as the result when there are no frames.
    double Min(size_t channel) const
    {
        double m = 1e9;
        for (const auto& f : frames)
            m = std::min(m, f.at(channel));
        return m;
    }
};

Capture ReadCapture(const QString& path)
{
    // The file has two parts: "key=value" lines up to a line "data", then one line of
    // comma-separated values per frame. A file that cannot be opened gives an empty capture, and
    // looking up a header value in that throws.
    Capture capture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return capture;
    bool data = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Tested before the other forms, since this line switches the meaning of all that follow
        // it.
        if (line == "data") {
            data = true;
        } else if (data) {
            std::vector<double> frame;
            for (const QString& value : line.split(','))
                frame.push_back(value.toDouble());
            capture.frames.push_back(frame);
        } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
            // Splits at the first '=', so a value may contain further ones. A line without a key
            // before the sign is skipped.
            capture.header[line.left(eq)] = line.mid(eq + 1);
        }
    }
    return capture;
}

// A two-channel Advanced set-up: a 5 V sine and a 2 V square at 100 Hz.
const char* const kTwoChannels =
    "Generator Waveform\r\nVersion,102\r\n[Base]\r\nmode,1\r\ndevname,SIM-DA16\r\n"
    "devname_name,DAC000\r\nchannels,2\r\nfrequency_type,0\r\nfrequency,100.000000\r\n"
    "frequency_unit,0\r\noscillation_type,0\r\noscillation_wave_num,2\r\n"
    "oscillation_stop_time,1.000000\r\nrepeat_times,0\r\nclock_type,0\r\n"
    "start_trigger,0\r\nstop_trigger,0\r\nflag_data_num,0\r\ndata_num,1000\r\n"
    "[CH 0]\r\nchannel,0\r\nrange,0\r\nwaveform,0\r\namplitude_type,0\r\n"
    "amplitude,5.000000\r\namplitude_unit,0\r\noffset,0.000000\r\nduty,50.000000\r\n"
    "phase,0.000000\r\nfreqrate,0\r\nsweep,0\r\nsweep_time,1\r\nsweep_item1,1.000000\r\n"
    "sweep_item2,1.000000\r\n"
    "[CH 1]\r\nchannel,1\r\nrange,0\r\nwaveform,4\r\namplitude_type,0\r\n"
    "amplitude,2.000000\r\namplitude_unit,0\r\noffset,0.000000\r\nduty,50.000000\r\n"
    "phase,0.000000\r\nfreqrate,0\r\nsweep,0\r\nsweep_time,1\r\nsweep_item1,1.000000\r\n"
    "sweep_item2,1.000000\r\n";

// A settings file of the given mode and frequency, each channel a 3 V sine of
// duty 40 (which Basic mode does not keep).
QByteArray SettingsFile(int mode, const char* frequency, int channels)
{
    // The frequency goes in as text, so that a test can compare it literally with what an export
    // writes.
    QByteArray t = "Generator Waveform\r\nVersion,102\r\n[Base]\r\nmode," + QByteArray::number(mode) +
                   "\r\ndevname,AO-1616-SIM\r\ndevname_name,DAC000\r\nchannels," +
                   QByteArray::number(channels) + "\r\nfrequency_type,0\r\nfrequency," + frequency +
                   "\r\nfrequency_unit,0\r\noscillation_type,0\r\noscillation_wave_num,2\r\n"
                   "oscillation_stop_time,1.000000\r\nrepeat_times,0\r\nclock_type,0\r\nstart_trigger,0\r\n"
                   "stop_trigger,0\r\nflag_data_num,0\r\ndata_num,1000\r\n";
    // One section per channel, numbered from 0, as many as the count written above.
    for (int k = 0; k < channels; ++k)
        t += "[CH " + QByteArray::number(k) + "]\r\nchannel," + QByteArray::number(k) +
             "\r\nrange,0\r\nwaveform,0\r\namplitude_type,0\r\namplitude,3.000000\r\namplitude_unit,0\r\n"
             "offset,0.000000\r\nduty,40.000000\r\nphase,0.000000\r\nfreqrate,0\r\nsweep,0\r\n"
             "sweep_time,1\r\nsweep_item1,1.000000\r\nsweep_item2,1.000000\r\n";
    return t;
}

// The value of "key,value" in the [Base] section of a settings file.
QString BaseValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The channel sections follow [Base]; stopping here keeps their keys from being taken for
        // its own.
        if (line.startsWith(QStringLiteral("[CH")))
            break;
        // The comma belongs to the match: without it "frequency" would find "frequency_type,0",
        // which comes earlier in the file.
        if (line.startsWith(key + ','))
            return line.mid(key.size() + 1);
    }
    // A missing key gives a null string, which compares unequal to any expected text that is not
    // empty.
    return {};
}

} // namespace

// Works both samples through their control ids on one private bus that lasts for the whole run.
// init() replaces the two things that would wait for a user: message boxes are collected in
// messages_, and sub-dialogs are passed to answer_. A test sets answer_, clicks a button and reads
// the result box. cleanup() then fails any test that leaves a message unaccounted for and waits
// for Orvane to leave the bus, so documents do not carry over. The files in dir_ do stay from one
// test to the next.
class SamplesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_; // the samples' working directory: their files and the board's capture
    std::unique_ptr<PrivateBus> bus_;
    // Texts of the message boxes since init(). Tests that provoke some must check and clear them
    // before they end.
    QStringList messages_;
    // Answers the next sub-dialog: edits its controls and says how it closes.
    std::function<int(QDialog&)> answer_;
    // The directory to return to when the run ends.
    QString old_dir_;

    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QDBusConnection Orvane() const
    {
        // Qt keeps connections by name, so each call after the first returns the same one. All
        // dialogs share it until cleanupTestCase() disconnects that name.
        return QDBusConnection::connectToBus(QString::fromStdString(bus_->Address()), "orvane");
    }
    static std::function<int(QDialog&)> Accept(std::function<void(QDialog&)> edit)
    {
        // The edit is copied into the function, which outlives this call. What the edit itself
        // captures by reference must still exist when the button is clicked.
        return [edit](QDialog& d) {
            edit(d);
            return int(QDialog::Accepted);
        };
    }
    // The sample's dialog, opened on DAC000 in a normal window.
    template <typename Dialog> std::unique_ptr<Dialog> Open()
    {
        auto dialog = std::make_unique<Dialog>(Orvane());
        // The window mode must be chosen before button 1001 opens the application with it.
        Select(dialog.get(), 1002, 1);
        Click(dialog.get(), 1001);
        // Only a warning, because QCOMPARE returns without a value and cannot stand in a function
        // that has one to return.
        if (Result(dialog.get()) != "OpenApplication = 0 ")
            qWarning() << "OpenApplication:" << Result(dialog.get());
        return dialog;
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        PrivateBus::Options options;
        // Reaches Orvane through the environment of the bus that activates it. The simulated board
        // then writes what it receives to a file named after the board, such as DAC000.capture, in
        // this directory.
        options.env.push_back({"DACDRV_CAPTURE", dir_.path().toStdString()});
        // Orvane runs without a display when the test program itself does.
        options.headless = qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen";
        bus_ = std::make_unique<PrivateBus>(options);
        QVERIFY2(bus_->Ok(), bus_->Error().c_str());
        QFile two(Path("two.ini"));
        QVERIFY(two.open(QIODevice::WriteOnly));
        two.write(kTwoChannels);
        // Written out here, since the tests have Orvane, another process, read the file by its
        // path.
        two.close();
        // Docket sends relative paths completed against its own directory.
        old_dir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    void cleanupTestCase()
    {
        // Leaves the temporary directory before it is removed along with the test object.
        QDir::setCurrent(old_dir_);
        // The named connection is given up while the bus it runs on still exists.
        QDBusConnection::disconnectFromBus("orvane");
        bus_.reset();
    }
    void init()
    {
        messages_.clear();
        // A sub-dialog no test has prepared for is cancelled, so it cannot block the run.
        answer_ = [](QDialog&) { return int(QDialog::Rejected); };
        // Collects the text in place of a modal box that would wait for a click.
        sample::CurrentHooks().message = [this](QWidget*, const QString& text) { messages_ << text; };
        // Looks answer_ up at each call, so a test can change it between two clicks without
        // installing the hook again.
        sample::CurrentHooks().exec = [this](QDialog& dialog) { return answer_(dialog); };
    }
    void cleanup()
    {
        // The test's dialogs have released their documents, so their server is
        // on its way out; the next test starts with a server of its own.
        QDBusConnectionInterface* names = Orvane().interface();
        // Keeps the event loop running while it waits, for at most 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!names->isServiceRegistered("org.orvane.Orvane").value(), 10000);
        // The hooks refer to this object and, in one test, to a local variable that no longer
        // exists by now.
        sample::ResetHooks();
        // Makes an unexpected message box fail the test that caused it, even when all its own
        // comparisons passed.
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    }

    void polysetStatusBeforeOpen()
    {
        // Built directly and not through Open(), which would open the application that this test
        // needs closed.
        CPolysetDlg polyset(Orvane());
        QCOMPARE(Text(&polyset, 1003), QString("DAC000"));
        QCOMPARE(Entries(&polyset, 1011), sample::WaveTypeNames());
        Click(&polyset, 1009);
        // The call is refused with 50 and the status field shows -1, so it cannot be mistaken for
        // the "stopped" state, which is 00H.
        QCOMPARE(Result(&polyset), QString("GetApplicationStatus = 50 "));
        QCOMPARE(Text(&polyset, 1006), QString("-1 "));
    }

    // The unit list maps onto FrequencyType and FrequencyUnit; a refused device
    // setting sends no burst, so the burst typed beside it is lost.
    void polysetDeviceSettings()
    {
        auto polyset = Open<CPolysetDlg>();
        QString start_shown;
        answer_ = Accept([&](QDialog& d) {
            Shoot(&d, "polyset-device");
            // Read before anything is edited: the value the refused change further down must leave
            // in place.
            start_shown = Text(&d, 1021);
            Select(&d, 1016, 1);
            Type(&d, 1017, "2.5");
            Select(&d, 1015, 3); // msec
        });
        Click(polyset.get(), 1012);
        QCOMPARE(Result(polyset.get()), QString("デバイス設定：正常終了"));

        int unit = -1, type = -1;
        QString frequency, channels, start;
        answer_ = [&](QDialog& d) {
            // Shown again from the document: type 1 unit 1 comes back as "msec".
            unit = Control<QComboBox>(&d, 1015)->currentIndex();
            frequency = Text(&d, 1017);
            channels = Control<QComboBox>(&d, 1016)->currentText();
            Type(&d, 1017, "20000");
            // Everything typed in this round is plausible except the frequency, so a partly
            // applied dialog would show in the next round.
            Select(&d, 1015, 0); // 20000 Hz is beyond the limits
            Select(&d, 1018, 1);
            Type(&d, 1021, "5");
            Type(&d, 1022, "3");
            return int(QDialog::Accepted);
        };
        Click(polyset.get(), 1012);
        QCOMPARE(unit, 3);
        // 2.5 went into the document and came back with four decimals, so this text is the
        // document's and not what was typed.
        QCOMPARE(frequency, QString("2.5000"));
        QCOMPARE(channels, QString("2"));
        // The whole device setting is refused. The next opening has to show the state after the
        // first round.
        QCOMPARE(Result(polyset.get()), QString("SetDeviceSetting = 20003"));

        answer_ = [&](QDialog& d) {
            type = Control<QComboBox>(&d, 1018)->currentIndex();
            start = Text(&d, 1021);
            unit = Control<QComboBox>(&d, 1015)->currentIndex();
            return int(QDialog::Rejected);
        };
        Click(polyset.get(), 1012);
        // Back at entry 0: the choice of entry 1, made together with the refused frequency, was
        // not kept.
        QCOMPARE(type, 0);
        QCOMPARE(start, start_shown);
        QCOMPARE(unit, 3);
        // Cancelling makes no setting, and the result box is left empty.
        QCOMPARE(Result(polyset.get()), QString());
    }

    // The sweep list follows the channel's waveform.
    void polysetSweepsByWaveform()
    {
        auto polyset = Open<CPolysetDlg>();
        // Positions in the wave type list with the sweeps each must offer. Entry 4 is the square,
        // the only one here with a duty sweep; entry 0 has frequency, amplitude and offset sweeps.
        const struct {
            int wave;
            QStringList sweeps;
        } cases[] = {
            {2, {"なし"}},
            {0, {"なし", "周波数スイープ", "振幅スイープ", "DCオフセットスイープ"}},
            {4, {"なし", "デューティスイープ"}},
            {5, {"なし"}},
        };
        for (const auto& c : cases) {
            Select(polyset.get(), 1011, c.wave);
            // The wave type has to reach the document before the channel dialog opens, because the
            // dialog builds its sweep list from there.
            Click(polyset.get(), 1010);
            QCOMPARE(Result(polyset.get()), QString("SetWaveType = 0 "));
            QStringList offered;
            answer_ = [&](QDialog& d) {
                if (c.wave == 0)
                    Shoot(&d, "polyset-channel");
                offered = Entries(&d, 1015);
                // Cancelled after reading the list, so that no channel setting is made between the
                // cases.
                return int(QDialog::Rejected);
            };
            Click(polyset.get(), 1013);
            QCOMPARE(offered, c.sweeps);
        }
    }

    // Open, configure, start, status, stop, close: in the result box and on the board.
    void polysetWholeFlow()
    {
        auto polyset = Open<CPolysetDlg>();
        Shoot(polyset.get(), "polyset");
        answer_ = Accept([](QDialog& d) {
            Select(&d, 1016, 1);
            // 1000 with unit entry 0, which is Hz, on two channels.
            Type(&d, 1017, "1000");
            Select(&d, 1015, 0);
            Select(&d, 1018, 0);
        });
        Click(polyset.get(), 1012);
        QCOMPARE(Result(polyset.get()), QString("デバイス設定：正常終了"));

        // Picks the second channel. The channel dialog must follow this list, which its label "1"
        // confirms.
        Select(polyset.get(), 1015, 1);
        QString number;
        answer_ = Accept([&](QDialog& d) {
            number = Control<QLabel>(&d, 1024)->text();
            // Amplitude 2.5 in the first field and offset 1 in the second: the levels checked on
            // the board follow from these two.
            Type(&d, 1018, "2.5");
            Type(&d, 1019, "1");
        });
        Click(polyset.get(), 1013);
        QCOMPARE(number, QString("1"));
        QCOMPARE(Result(polyset.get()), QString("チャネル設定：正常終了"));
        // Changes the wave after the levels were set; the board's values further down show that
        // they survive it.
        Select(polyset.get(), 1011, 4); // square
        Click(polyset.get(), 1010);
        QCOMPARE(Result(polyset.get()), QString("SetWaveType = 0 "));

        // An earlier start of this board may have left a file. Without it, what is read below must
        // come from the start that follows.
        QFile::remove(Path("DAC000.capture"));
        Click(polyset.get(), 1000);
        QCOMPARE(Result(polyset.get()), QString("StartOperation = 0 "));
        Click(polyset.get(), 1009);
        QCOMPARE(Result(polyset.get()), QString("GetApplicationStatus = 0 "));
        QCOMPARE(Text(polyset.get(), 1006), QString("01H(動作中)"));
        const Capture board = ReadCapture(Path("DAC000.capture"));
        QCOMPARE(board.header.at("channels"), QString("2"));
        // Checked first, since Max() and Min() return just their starting values when there are no
        // frames.
        QVERIFY(!board.frames.empty());
        // Channel 1 is the square of 2.5 V around 1 V.
        QVERIFY(qAbs(board.Max(1) - 3.5) < 0.01);
        // Low level 1 - 2.5 = -1.5, so adding 1.5 comes to about zero; the high level above is 1 +
        // 2.5 = 3.5.
        QVERIFY(qAbs(board.Min(1) + 1.5) < 0.01);

        Click(polyset.get(), 1008);
        QCOMPARE(Result(polyset.get()), QString("StopOperation = 0 "));
        Click(polyset.get(), 1009);
        QCOMPARE(Text(polyset.get(), 1006), QString("00H(停止中)"));
        Click(polyset.get(), 1007);
        QCOMPARE(Result(polyset.get()), QString("CloseApplication = 0 "));
        // Button 8 closes the sample's own dialog, after the application has been closed by 1007.
        Click(polyset.get(), 8);
        QCOMPARE(polyset->result(), int(QDialog::Accepted));
    }

    void docketRefusals()
    {
        auto docket = Open<CDocketDlg>();
        Click(docket.get(), 1013);
        // No file name has been typed yet, and the call reports that instead of writing a file.
        QCOMPARE(Result(docket.get()), QString("ExportSettingFile = 10002 "));

        // No extension: the sample's "two" has to find two.ini, written in initTestCase(), in the
        // current directory.
        Type(docket.get(), 1015, "two");
        Click(docket.get(), 1004);
        QCOMPARE(Result(docket.get()), QString("ImportSettingFile = 0 "));
        // Entry 3 is beyond the two channels just imported, so saving that single channel is
        // refused.
        Select(docket.get(), 1020, 3);
        Select(docket.get(), 1018, 0); // 単チャネル
        Type(docket.get(), 1016, "three");
        Click(docket.get(), 1017);
        QCOMPARE(Result(docket.get()), QString("SaveDataFile = 22000 "));

        Select(docket.get(), 1020, 1);
        Click(docket.get(), 1012);
        QCOMPARE(Result(docket.get()), QString("GetArbitraryDataFile = 20012 "));
        // The name typed for the refused save is gone: a failed query clears the field, so an old
        // name cannot pass for its answer.
        QCOMPARE(Text(docket.get(), 1016), QString());
    }

    // An import whose file has the other mode adopts the file, both ways: a
    // Basic file into the Advanced document a client opens (27000: the duty
    // was changed to fit Basic mode), then an Advanced one into it. Read back
    // through an export.
    void docketImportAdoptsTheFilesMode()
    {
        // One import and what an export after it must show. An empty text means that the file
        // written by an earlier step is used again.
        struct Step {
            const char* file;
            QByteArray text;
            QString result;
            QString mode, channels, frequency; // of the exported set-up
        };
        // The first step takes a Basic file into an Advanced document, the second an Advanced file
        // into the Basic one this left. The third repeats the first with a document that has
        // already changed mode twice.
        const Step steps[] = {
            {"basic.ini", SettingsFile(0, "50.000000", 1), "ImportSettingFile = 27000 ", "0", "1",
             "50.000000"},
            {"advanced.ini", SettingsFile(1, "20.000000", 3), "ImportSettingFile = 0 ", "1", "3",
             "20.000000"},
            {"basic.ini", {}, "ImportSettingFile = 27000 ", "0", "1", "50.000000"},
        };
        auto docket = Open<CDocketDlg>();
        for (const Step& step : steps) {
            if (!step.text.isEmpty()) {
                QFile file(Path(step.file));
                QVERIFY(file.open(QIODevice::WriteOnly));
                // The file object goes out of scope right after this and is closed, so the text is
                // on disk before the import reads it.
                file.write(step.text);
            }
            Type(docket.get(), 1015, QString::fromLatin1(step.file));
            Click(docket.get(), 1004);
            QCOMPARE(Result(docket.get()), step.result);
            // The same field serves import and export, so the name has to be changed between the
            // two. Each step overwrites the export of the one before.
            Type(docket.get(), 1015, "adopted");
            Click(docket.get(), 1013);
            QCOMPARE(Result(docket.get()), QString("ExportSettingFile = 0 "));
            // Read from the exported file, so these values are what the document holds and not
            // what the sample's controls show.
            QCOMPARE(BaseValue(Path("adopted.ini"), "mode"), step.mode);
            QCOMPARE(BaseValue(Path("adopted.ini"), "channels"), step.channels);
            QCOMPARE(BaseValue(Path("adopted.ini"), "frequency"), step.frequency);
        }
    }

    // Files named relative to the sample's own directory, a channel fed from a
    // saved one, a device change, then start, status, stop and close.
    void docketWholeFlow()
    {
        auto docket = Open<CDocketDlg>();
        Shoot(docket.get(), "docket");
        Type(docket.get(), 1015, "two");
        Click(docket.get(), 1004);
        QCOMPARE(Result(docket.get()), QString("ImportSettingFile = 0 "));

        QString filter;
        // Takes the place of the file chooser, and returns a path without extension to see that
        // saving adds ".csv". It stays installed until cleanup() resets the hooks.
        sample::CurrentHooks().browse = [&](QWidget*, const QString& f, const QString&) {
            filter = f;
            return Path("square");
        };
        docket->findChild<QToolButton*>("1016.browse")->click();
        QCOMPARE(filter, QString("CSVFile (*.csv)"));
        QCOMPARE(Text(docket.get(), 1016), Path("square"));
        // Channel 1 is the 2 V square in two.ini. Its data is saved here and given to channel 0
        // below.
        Select(docket.get(), 1020, 1);
        Click(docket.get(), 1017);
        QCOMPARE(Result(docket.get()), QString("SaveDataFile = 0 "));
        QVERIFY(QFile::exists(Path("square.csv")));

        Select(docket.get(), 1020, 0);
        Click(docket.get(), 1014);
        QCOMPARE(Result(docket.get()), QString("SetArbitraryDataFile = 0 "));
        // The wave type entry that plays the data file; until now channel 0 was a 5 V sine.
        Select(docket.get(), 1011, 6);
        Click(docket.get(), 1010);
        QCOMPARE(Result(docket.get()), QString("SetWaveType = 0 "));
        // Emptied so that the name found after the query must have come from the document and not
        // from the earlier typing.
        Type(docket.get(), 1016, QString());
        Click(docket.get(), 1012);
        QCOMPARE(Result(docket.get()), QString("GetArbitraryDataFile = 0 "));
        // The document answers with the full path and the extension that saving added.
        QCOMPARE(Text(docket.get(), 1016), Path("square.csv"));

        Type(docket.get(), 1015, "copy");
        Click(docket.get(), 1013);
        QCOMPARE(Result(docket.get()), QString("ExportSettingFile = 0 "));
        QVERIFY(QFile::exists(Path("copy.ini")));

        // Another board from here on, so the capture to read is DAC001.capture. No other test here
        // starts this board, so there is no earlier file to remove.
        Type(docket.get(), 1003, "DAC001");
        Click(docket.get(), 1006);
        QCOMPARE(Result(docket.get()), QString("SetDeviceName = 0 "));
        Click(docket.get(), 1000);
        QCOMPARE(Result(docket.get()), QString("StartOperation = 0 "));
        Click(docket.get(), 1009);
        QCOMPARE(Text(docket.get(), 1019), QString("01H(動作中)"));
        const Capture board = ReadCapture(Path("DAC001.capture"));
        QCOMPARE(board.header.at("channels"), QString("2"));
        // Channel 0 now plays the square saved from channel 1.
        QVERIFY(qAbs(board.Max(0) - board.Max(1)) < 0.01);
        // If channel 0 still played its sine, it would reach about -5 V here against the square's
        // -2 V.
        QVERIFY(qAbs(board.Min(0) - board.Min(1)) < 0.01);

        Click(docket.get(), 1008);
        QCOMPARE(Result(docket.get()), QString("StopOperation = 0 "));
        Click(docket.get(), 1007);
        QCOMPARE(Result(docket.get()), QString("CloseApplication = 0 "));
        Click(docket.get(), 8);
        QCOMPARE(docket->result(), int(QDialog::Accepted));
    }

    // Without Orvane on the bus the result box says so, the lists stay empty and
    // every button ends in the message box; without a bus the dialog cannot start.
    void bindingFailures()
    {
        QFile config(Path("empty-bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A complete session bus without a service directory: connecting works, but the bus has
        // nothing to activate when Orvane is asked for.
        config.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        // Closed, and so written out, before the bus daemon started below reads it.
        config.close();
        PrivateBus::Options options;
        options.config = config.fileName().toStdString();
        PrivateBus empty(options);
        QVERIFY2(empty.Ok(), empty.Error().c_str());
        const auto connection =
            QDBusConnection::connectToBus(QString::fromStdString(empty.Address()), "empty");
        const QString bind_failed = sample::kBindFailedText;
        const QString call_failed = sample::kCallFailedText;
        {
            CPolysetDlg polyset(connection);
            // Usable although unbound: a bus that answers is enough for the dialog to open and
            // report the failure in its result box.
            QVERIFY(polyset.Usable());
            Shoot(&polyset, "polyset-unbound");
            QCOMPARE(Result(&polyset), bind_failed);
            QCOMPARE(Control<QComboBox>(&polyset, 1015)->count(), 0);
            QCOMPARE(Text(&polyset, 1003), QString());
            for (int id : {1001, 1012, 1013, 1010, 1000, 1009, 1008, 1007})
                Click(&polyset, id);
            // Exactly one message for each of the eight buttons, all with the same text.
            QCOMPARE(messages_, QStringList(8, call_failed));
            Click(&polyset, 8); // closing needs no document
            QCOMPARE(polyset.result(), int(QDialog::Accepted));
        }
        // The next dialog's messages are counted from zero.
        messages_.clear();
        {
            CDocketDlg docket(connection);
            QCOMPARE(Result(&docket), bind_failed);
            QCOMPARE(Control<QComboBox>(&docket, 1018)->count(), 0);
            for (int id : {1006, 1013, 1004, 1014, 1012, 1017})
                Click(&docket, id);
            // The six buttons were clicked with nothing typed, so the missing binding must be
            // reported ahead of any complaint about an empty field.
            QCOMPARE(messages_, QStringList(6, call_failed));
        }
        messages_.clear();
        QDBusConnection::disconnectFromBus("empty");
        // An address nobody listens on. Here the constructor itself reports the failure in a
        // message box, and the dialog declares itself unusable.
        CDocketDlg nobus(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nobus"));
        QVERIFY(!nobus.Usable());
        QCOMPARE(messages_, QStringList{bind_failed});
        // These messages were expected; cleanup() fails the test if any are left.
        messages_.clear();
    }

    // Docket's window carries Orvane's icon, also where no icon theme has it
    // (not installed, or a desktop without themes).
    void docketHasItsIcon()
    {
        // Sets up the application as the sample's own start does, before the dialog that is to
        // carry the icon is built.
        sample::PrepareApplication(*qApp, "Docket");
        CDocketDlg docket(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "icon"));
        // The icon does not need a bus, so the dialog gets an address that leads nowhere; the
        // complaint about that is expected and dropped.
        messages_.clear();
        const QIcon icon = docket.windowIcon();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(32, 32).toImage();
        QVERIFY(!image.isNull());
        // Counts the pixels that are not fully transparent. An icon can exist and still draw
        // nothing, which the null checks above would not catch; of the 1024 pixels in a 32 by 32
        // image more than 100 must show.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(drawn > 100, qPrintable(QString::number(drawn)));
        QDBusConnection::disconnectFromBus("icon");
        // The icon belongs to the whole application, so it is taken back for whatever runs after
        // this test.
        QApplication::setWindowIcon(QIcon());
    }
};

// Creates the QApplication the widgets need and runs the private slots in the order they are
// declared, with init() and cleanup() around each test. The class is declared in this source file,
// so its generated code has to be included below.
QTEST_MAIN(SamplesTest)
#include "samples_test.moc"
