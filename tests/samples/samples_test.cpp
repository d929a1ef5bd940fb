// Polyset and Docket driven by their real widgets, against buses without Orvane.
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "docket_dlg.h"
#include "polyset_dlg.h"

namespace {

// A bus of its own with nothing activatable on it.
class EmptyBus {
  public:
    EmptyBus()
    {
        const QString config = dir_.filePath("bus.conf");
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=" + dir_.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                   "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        file.close();
        daemon_.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config});
        daemon_.waitForReadyRead(10000);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~EmptyBus()
    {
        QDBusConnection::disconnectFromBus("empty");
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QDBusConnection Connect() const { return QDBusConnection::connectToBus(address_, "empty"); }

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

template <typename T> T* Control(QWidget* dialog, int id)
{
    T* control = dialog->findChild<T*>(QString::number(id));
    if (!control)
        qFatal("no control %d", id);
    return control;
}

void Click(QWidget* dialog, int id)
{
    Control<QPushButton>(dialog, id)->click();
}

// With ORVANE_SCREENSHOTS=DIR, a picture of the window as it is shown.
void Shoot(QWidget* window, const char* name)
{
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->show();
    QApplication::processEvents();
    window->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

QString Result(QWidget* dialog)
{
    return Control<QLineEdit>(dialog, 1005)->text();
}

} // namespace

class SamplesTest : public QObject {
    Q_OBJECT
    QStringList messages_;

  private slots:
    void init()
    {
        messages_.clear();
        sample::CurrentHooks().message = [this](QWidget*, const QString& text) { messages_ << text; };
    }
    void cleanup() { sample::ResetHooks(); }

    // Without Orvane on the bus the result box says so, the lists stay empty and
    // every button ends in the message box; without a bus the dialog cannot start.
    void bindingFailures()
    {
        EmptyBus bus;
        const QString bind_failed = sample::kBindFailedText;
        const QString call_failed = sample::kCallFailedText;
        {
            CPolysetDlg polyset(bus.Connect());
            QVERIFY(polyset.Usable());
            Shoot(&polyset, "polyset-unbound");
            QCOMPARE(Result(&polyset), bind_failed);
            QCOMPARE(Control<QComboBox>(&polyset, 1015)->count(), 0);
            QCOMPARE(Control<QLineEdit>(&polyset, 1003)->text(), QString());
            for (int id : {1001, 1012, 1013, 1010, 1000, 1009, 1008, 1007})
                Click(&polyset, id);
            QCOMPARE(messages_.size(), 8);
            QVERIFY(messages_.count(call_failed) == 8);
        }
        messages_.clear();
        {
            CDocketDlg docket(bus.Connect());
            QCOMPARE(Result(&docket), bind_failed);
            QCOMPARE(Control<QComboBox>(&docket, 1018)->count(), 0);
            Click(&docket, 1013);
            QCOMPARE(messages_, QStringList{call_failed});
        }
        messages_.clear();
        CDocketDlg nobus(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nobus"));
        QVERIFY(!nobus.Usable());
        QCOMPARE(messages_, QStringList{bind_failed});
    }
};

QTEST_MAIN(SamplesTest)
#include "samples_test.moc"
