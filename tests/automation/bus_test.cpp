// The automation server on a private bus, reached by activation as a client
// reaches it: documents per connection, access, signatures, lifetime and the
// registration switches.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>

#include "tests/automation/bus_client.h"
#include "tests/automation/x_windows.h"
#include "tests/support/private_bus.h"

namespace orvane::testing {
namespace {

const QString kProgram = QStringLiteral(ORVANE_PROGRAM);
QString g_self;

class BusTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.Ok()) << bus_.Error();
        bus_.Export();
    }
    PrivateBus bus_;
};

bool IsError(const QDBusMessage& m, const QString& name)
{
    return m.type() == QDBusMessage::ErrorMessage && m.errorName() == name;
}

TEST_F(BusTest, TwoClientsGetTwoDocumentsInOneProcess)
{
    Client a(bus_.Address()), b(bus_.Address());
    const QString first = a.CreateDocument();
    const QString second = b.CreateDocument();
    EXPECT_EQ(first, kDocuments + QStringLiteral("/1"));
    EXPECT_EQ(second, kDocuments + QStringLiteral("/2"));
    // Each connection sees its own documents only.
    EXPECT_EQ(QStringList{QStringLiteral("1")}, a.Documents());
    EXPECT_EQ(QStringList{QStringLiteral("2")}, b.Documents());
    // Both documents answer their own creator.
    EXPECT_EQ(a.Method(first, QStringLiteral("GetApplicationStatus")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(b.Method(second, QStringLiteral("GetApplicationStatus")).type(), QDBusMessage::ReplyMessage);
    const uint pid = a.ServerPid();
    EXPECT_NE(pid, 0u);
    EXPECT_EQ(b.ServerPid(), pid);
}

// One board, two clients: the one that plays it keeps it; the other's start
// is refused, and its status does not say that its set-up runs.
TEST_F(BusTest, ABoardAnotherDocumentPlaysIsRefused)
{
    Client a(bus_.Address()), b(bus_.Address());
    const QString first = a.CreateDocument();
    const QString second = b.CreateDocument();
    auto open = [](Client& c, const QString& path) {
        return c
            .Method(path, QStringLiteral("OpenApplication"),
                    {QVariant::fromValue<short>(1), QStringLiteral("DAC000"), QString()})
            .arguments()
            .value(0)
            .toInt();
    };
    auto call = [](Client& c, const QString& path, const char* method) {
        return c.Method(path, QString::fromLatin1(method), {QVariant::fromValue<short>(0)}).arguments();
    };
    auto status = [](Client& c, const QString& path) {
        return c.Method(path, QStringLiteral("GetApplicationStatus")).arguments().value(1).toInt();
    };
    ASSERT_EQ(open(a, first), 0);
    ASSERT_EQ(open(b, second), 0);
    ASSERT_EQ(call(a, first, "StartOperation").value(0).toInt(), 0);
    EXPECT_EQ(call(b, second, "StartOperation").value(0).toInt(), 10006);
    EXPECT_EQ(status(a, first) & 1, 1);
    EXPECT_EQ(status(b, second) & 1, 0);
    // Once the first has stopped, the board is the second's to play.
    ASSERT_EQ(call(a, first, "StopOperation").value(0).toInt(), 0);
    EXPECT_EQ(call(b, second, "StartOperation").value(0).toInt(), 0);
    EXPECT_EQ(status(a, first) & 1, 0);
    EXPECT_EQ(status(b, second) & 1, 1);
    EXPECT_EQ(call(b, second, "StopOperation").value(0).toInt(), 0);
}

TEST_F(BusTest, ReleasedNumbersAreNotReused)
{
    Client a(bus_.Address());
    const QString first = a.CreateDocument();
    const QString keep = a.CreateDocument(); // keeps the server running
    ASSERT_EQ(a.Release(first).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitFor([&] { return a.Documents() == QStringList{QStringLiteral("2")}; }));
    // The released document answers nothing any more.
    EXPECT_EQ(a.Method(first, QStringLiteral("GetApplicationStatus")).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(a.CreateDocument(), kDocuments + QStringLiteral("/3"));
    (void)keep;
}

TEST_F(BusTest, OnlyTheCreatorMayCallADocument)
{
    Client owner(bus_.Address()), other(bus_.Address());
    const QString path = owner.CreateDocument();
    ASSERT_FALSE(path.isEmpty());
    owner.Method(path, QStringLiteral("OpenApplication"),
                 {QVariant::fromValue<short>(1), QString(), QString()});
    const QDBusMessage before = owner.Method(path, QStringLiteral("GetDeviceSetting"));
    ASSERT_EQ(before.type(), QDBusMessage::ReplyMessage);

    const QString denied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    const QList<std::pair<QString, QVariantList>> calls = {
        {QStringLiteral("OpenApplication"), {QVariant::fromValue<short>(1), QString(), QString()}},
        {QStringLiteral("SetDeviceSetting"),
         {QVariant::fromValue<short>(4), 500.0, QVariant::fromValue<short>(0), QVariant::fromValue<short>(0),
          QVariant::fromValue<short>(0)}},
        {QStringLiteral("GetDeviceSetting"), {}},
        {QStringLiteral("StartOperation"), {QVariant::fromValue<short>(0)}},
    };
    for (const auto& [method, args] : calls)
        EXPECT_TRUE(IsError(other.Method(path, method, args), denied)) << method.toStdString();
    EXPECT_TRUE(IsError(other.Release(path), denied));

    // Still there, unchanged, for its creator.
    EXPECT_EQ(owner.Documents(), QStringList{QStringLiteral("1")});
    const QDBusMessage after = owner.Method(path, QStringLiteral("GetDeviceSetting"));
    EXPECT_EQ(after.arguments(), before.arguments());
}

TEST_F(BusTest, WrongSignaturesAreRefusedByTheBusLayer)
{
    Client a(bus_.Address());
    const QString path = a.CreateDocument();
    ASSERT_FALSE(path.isEmpty());
    const QDBusMessage before = a.Method(path, QStringLiteral("GetDeviceSetting"));
    const short n = 0;
    const struct {
        const char* method;
        QVariantList args;
    } cases[] = {
        {"GetDeviceSetting", {QVariant::fromValue(n)}},                  // one too many
        {"OpenApplication", {QVariant::fromValue<short>(1), QString()}}, // one too few
        {"SetDeviceSetting", {1, 500.0, 0, 0, 0}},                       // i where n is due
        {"SetChannelSetting",
         {QVariant::fromValue(n), QStringLiteral("1"), 0.0, QVariant::fromValue(n), QVariant::fromValue(n),
          50.0, 0.0, QVariant::fromValue(n)}}, // s where d is due
        {"ImportSettingFile", {QVariant::fromValue(n), 0}},
        {"NoSuchMethod", {}},
    };
    for (const auto& c : cases) {
        const QDBusMessage r = a.Method(path, QString::fromLatin1(c.method), c.args);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage) << c.method;
        EXPECT_TRUE(r.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") ||
                    r.errorName() == QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << c.method << ": " << r.errorName().toStdString();
    }
    EXPECT_EQ(a.Method(path, QStringLiteral("GetDeviceSetting")).arguments(), before.arguments());
}

TEST_F(BusTest, AKilledClientsDocumentCloses)
{
    Client watcher(bus_.Address());
    const QString mine = watcher.CreateDocument(); // keeps the server running
    QProcess holder;
    holder.start(g_self, {QStringLiteral("--hold-document"), QString::fromStdString(bus_.Address())});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    const QString held = QString::fromUtf8(holder.readLine()).trimmed();
    EXPECT_EQ(held, kDocuments + QStringLiteral("/2"));
    // Another connection's document refuses the watcher while it is open,
    // and is gone once it closes.
    EXPECT_TRUE(IsError(watcher.Method(held, QStringLiteral("GetApplicationStatus")),
                        QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")));
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    holder.waitForFinished();
    EXPECT_TRUE(WaitFor([&] {
        return IsError(watcher.Method(held, QStringLiteral("GetApplicationStatus")),
                       QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    }));
    EXPECT_EQ(watcher.Documents(), QStringList{QStringLiteral("1")});
    (void)mine;
}

TEST_F(BusTest, AnAutomationStartEndsWithItsLastDocument)
{
    Client a(bus_.Address());
    {
        Client b(bus_.Address());
        const QString first = a.CreateDocument();
        const QString second = b.CreateDocument();
        ASSERT_FALSE(second.isEmpty());
        ASSERT_EQ(a.Release(first).type(), QDBusMessage::ReplyMessage);
        ASSERT_TRUE(WaitFor([&] { return a.Documents().isEmpty(); }));
        EXPECT_EQ(b.Documents(), QStringList{QStringLiteral("2")});
        QThread::msleep(1200);          // longer than a server stays after its last document
        EXPECT_TRUE(a.ServerRunning()); // b's document is still open
    }
    // b's connection is gone: its document closes, and the server with it.
    EXPECT_TRUE(WaitFor([&] { return !a.ServerRunning(); }));
    EXPECT_TRUE(a.Documents().isEmpty());
}

TEST_F(BusTest, ADocumentAskedForAsTheLastOneClosesIsServed)
{
    // The server leaves when its last document closes; a client that asks
    // again at that moment gets a document of this server or of a new one,
    // never one of a server on its way out.
    Client a(bus_.Address());
    for (int round = 0; round < 20; ++round) {
        const QString path = a.CreateDocument();
        ASSERT_FALSE(path.isEmpty()) << round;
        const QDBusMessage status = a.Method(path, QStringLiteral("GetApplicationStatus"));
        ASSERT_EQ(status.type(), QDBusMessage::ReplyMessage) << round << status.errorMessage().toStdString();
        ASSERT_EQ(a.Release(path).type(), QDBusMessage::ReplyMessage) << round;
    }
}

// ---- output status and the log ---------------------------------------------

class StatusLog : public QObject {
    Q_OBJECT
  public slots:
    void OnStatus(int status) { seen.push_back(status); }

  public:
    std::vector<int> seen;
};

// A board whose output ends with a clock error after 300 ms; the server logs
// to a file of the test's.
struct ClockErrorBoard {
    QTemporaryDir dir;
    QString log = dir.path() + QStringLiteral("/orvane.log");
    std::unique_ptr<PrivateBus> bus;

    ClockErrorBoard()
    {
        const QString board = dir.path() + QStringLiteral("/board.ini");
        QFile f(board);
        f.open(QIODevice::WriteOnly);
        f.write("[DAC000]\ntype = AO-1616-SIM\nclock_error_after_ms = 300\n");
        f.close();
        PrivateBus::Options options;
        options.env = {{"DACDRV_CONFIG", board.toStdString()}};
        bus = std::make_unique<PrivateBus>(options);
        bus->Export();
        QDir().mkpath(QString::fromStdString(bus->ConfigHome()) + QStringLiteral("/KORVEL"));
        QFile conf(QString::fromStdString(bus->ConfigHome()) + QStringLiteral("/KORVEL/Orvane.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("[Automation]\nLogFile=%1\n").arg(log).toUtf8());
    }
    QString LogText()
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST(Output, StatusChangedFollowsTheRunAndTheLogKeepsWhatCannotBeShown)
{
    ClockErrorBoard board;
    ASSERT_TRUE(board.bus->Ok()) << board.bus->Error();
    Client c(board.bus->Address());
    const QString path = c.CreateDocument();
    ASSERT_FALSE(path.isEmpty());
    StatusLog log;
    ASSERT_TRUE(c.Bus().connect(kService, path, kDocumentIface, QStringLiteral("StatusChanged"), &log,
                                SLOT(OnStatus(int))));
    const int opened = c.Method(path, QStringLiteral("OpenApplication"),
                                {QVariant::fromValue<short>(1), QStringLiteral("DAC000"), QString()})
                           .arguments()
                           .value(0)
                           .toInt();
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(c.Method(path, QStringLiteral("StartOperation"), {QVariant::fromValue<short>(0)})
                  .arguments()
                  .value(0),
              0);
    // Running, then ended by the board: the driver's message, not a call.
    EXPECT_TRUE(WaitFor([&] { return log.seen == std::vector<int>{1, 0}; })) << log.seen.size();
    // The clock error's box of an offscreen server went to the log.
    EXPECT_TRUE(WaitFor([&] { return board.LogText().contains(QStringLiteral("clock error")); }))
        << board.LogText().toStdString();
    const QDBusMessage status = c.Method(path, QStringLiteral("GetApplicationStatus"));
    EXPECT_EQ(status.arguments(), (QVariantList{0, 0}));
}

// ---- a visible window, under Xvfb ----------------------------------------

TEST(Xvfb, OpenApplicationShowsTheWindow)
{
    if (ShowsWindow(0) < 0)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    PrivateBus::Options options;
    options.headless = false;
    PrivateBus bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    bus.Export();
    Client c(bus.Address());
    const QString path = c.CreateDocument();
    ASSERT_FALSE(path.isEmpty());
    const uint pid = c.ServerPid();
    // Hidden until the client asks.
    QThread::msleep(300);
    EXPECT_EQ(ShowsWindow(pid), 0);
    const int opened = c.Method(path, QStringLiteral("OpenApplication"),
                                {QVariant::fromValue<short>(1), QString(), QString()})
                           .arguments()
                           .value(0)
                           .toInt();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(WaitFor([&] { return ShowsWindow(pid) == 1; }));

    // The window shows the document: its white panel and its black graph,
    // not an empty grey client area (also once it was resized by the user).
    auto shows_document = [&](const char* picture) {
        int width = 0, height = 0;
        std::vector<unsigned int> pixels;
        if (!GrabWindow(pid, width, height, pixels))
            return false;
        size_t white = 0, black = 0;
        for (unsigned int p : pixels) {
            white += p == 0xFFFFFF ? 1 : 0;
            black += p == 0x000000 ? 1 : 0;
        }
        const QByteArray out = qgetenv("ORVANE_SCREENSHOTS");
        if (!out.isEmpty()) {
            QImage image(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, 0xFF000000u | pixels[static_cast<size_t>(y) * width + x]);
            image.save(QString::fromLocal8Bit(out) + QStringLiteral("/") + QLatin1String(picture));
        }
        return white > pixels.size() / 20 && black > pixels.size() / 20;
    };
    EXPECT_TRUE(WaitFor([&] { return shows_document("bus_window.png"); }));
    // The client makes the window bigger through the main window's state.
    c.Method(path, QStringLiteral("OpenApplication"), {QVariant::fromValue<short>(2), QString(), QString()});
    EXPECT_TRUE(WaitFor([&] { return shows_document("bus_window_maximized.png"); }));
}

// ---- registration -------------------------------------------------------

struct Registration {
    QTemporaryDir data;
    QString Service() const
    {
        return data.path() + QStringLiteral("/dbus-1/services/org.orvane.Orvane.service");
    }
    QString Interface(const char* name) const
    {
        return data.path() +
               QStringLiteral("/dbus-1/interfaces/org.orvane.Orvane.%1.xml").arg(QLatin1String(name));
    }
    bool Complete() const
    {
        return QFile::exists(Service()) && QFile::exists(Interface("IOrvane")) &&
               QFile::exists(Interface("Factory")) && QFile::exists(Interface("Document"));
    }
    // Runs the program with `arguments`; its exit code, -1 when it did not end.
    int Run(const QStringList& arguments, int wait_ms = 30000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(kProgram, arguments);
        if (!p.waitForFinished(wait_ms)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST(Registration, SwitchesWriteAndRemoveTheRegistration)
{
    const struct {
        const char* on;
        const char* off;
    } spellings[] = {
        {"--regserver", "--unregserver"},
        {"/RegServer", "/UnregServer"},
        {"-register", "-Unregister"},
        {"--REGISTER", "/unregister"},
    };
    for (const auto& s : spellings) {
        Registration r;
        ASSERT_EQ(r.Run({QString::fromLatin1(s.on)}), 0) << s.on;
        ASSERT_TRUE(r.Complete()) << s.on;
        QFile service(r.Service());
        ASSERT_TRUE(service.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(service.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Name=org.orvane.Orvane\n")));
        EXPECT_TRUE(text.contains(
            QStringLiteral("Exec=%1 --automation\n").arg(QFileInfo(kProgram).canonicalFilePath())))
            << text.toStdString();
        service.close();

        EXPECT_EQ(r.Run({QString::fromLatin1(s.off)}), 0) << s.off;
        EXPECT_FALSE(QFile::exists(r.Service())) << s.off;
        EXPECT_FALSE(QFile::exists(r.Interface("IOrvane"))) << s.off;
        // Removing what is not there is no failure.
        EXPECT_EQ(r.Run({QString::fromLatin1(s.off)}), 0) << s.off;
    }
}

// --help and --version need no display: without one, Qt would abort at start.
TEST(Program, HelpAndVersionNeedNoDisplay)
{
    const struct {
        const char* argument;
        const char* starts;
    } cases[] = {{"--help", "Usage: orvane"}, {"-h", "Usage: orvane"}, {"--version", "orvane "}};
    for (const auto& c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(kProgram, {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(p.waitForFinished(30000)) << c.argument;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.argument;
        EXPECT_EQ(p.exitCode(), 0) << c.argument;
        EXPECT_TRUE(p.readAllStandardOutput().startsWith(c.starts)) << c.argument;
    }
}

TEST_F(BusTest, AnInteractiveStartRegistersAndKeepsRunning)
{
    Registration r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), r.data.path());
    // The program writes its settings back at start: not into the user's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), r.data.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(kProgram, {});
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_TRUE(WaitFor([&] { return r.Complete(); }));
    // Its server is on the bus too, beside the user's window.
    Client a(bus_.Address());
    EXPECT_TRUE(WaitFor([&] { return a.ServerPid() == static_cast<uint>(p.processId()); }));
    const QString path = a.CreateDocument();
    EXPECT_FALSE(path.isEmpty());
    ASSERT_EQ(a.Release(path).type(), QDBusMessage::ReplyMessage);
    // A user's start stays when the last client document closes.
    EXPECT_FALSE(p.waitForFinished(500));
    p.kill();
    p.waitForFinished();
}

// A client that creates a document and then waits to be killed.
int HoldDocument(const char* address)
{
    Client c(address);
    const QString path = c.CreateDocument();
    std::printf("%s\n", path.toUtf8().constData());
    std::fflush(stdout);
    if (path.isEmpty())
        return 1;
    for (;;)
        ::pause();
}

} // namespace
} // namespace orvane::testing

#include "bus_test.moc"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    orvane::testing::g_self = QCoreApplication::applicationFilePath();
    if (argc == 3 && std::string(argv[1]) == "--hold-document")
        return orvane::testing::HoldDocument(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
