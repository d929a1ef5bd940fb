// The automation server against hostile and careless clients, on private
// buses: arguments no method can use, files that would block a writer, more
// documents than a server holds, servers nobody uses, who hears of a
// document, a document asked for as the last one closes, and the signals
// that end a server while its board plays.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/automation/bus_client.h"
#include "tests/support/private_bus.h"

namespace orvane::testing {
namespace {

QVariant N(int v)
{
    return QVariant::fromValue<short>(static_cast<short>(v));
}

// The result code of a method's answer; -1 for an error or no answer.
int Code(const QDBusMessage& m)
{
    return m.type() == QDBusMessage::ReplyMessage ? m.arguments().value(0).toInt() : -1;
}

bool IsError(const QDBusMessage& m, const char* name)
{
    return m.type() == QDBusMessage::ErrorMessage && m.errorName() == QLatin1String(name);
}

// Writes the server's settings (section [Automation]) before its first start.
void WriteServerSettings(const PrivateBus& bus, const QString& automation_keys)
{
    const QString folder = QString::fromStdString(bus.ConfigHome()) + QStringLiteral("/KORVEL");
    QDir().mkpath(folder);
    QFile conf(folder + QStringLiteral("/Orvane.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write((QStringLiteral("[Automation]\n") + automation_keys).toUtf8());
}

// The server answers a ping from another connection within `ms`.
bool Answers(Client& c, int ms = 5000)
{
    return c.Call(QStringLiteral("/org/orvane/Orvane"), QStringLiteral("org.freedesktop.DBus.Peer"),
                  QStringLiteral("Ping"), {}, ms)
               .type() == QDBusMessage::ReplyMessage;
}

// Another client with a document of its own: its calls are served by the
// thread every client's calls run on (a ping is answered beside it).
struct Bystander {
    explicit Bystander(const std::string& address) : client(address), document(client.CreateDocument()) {}
    // Its document answers (50: never opened) within `ms`.
    bool Served(int ms = 5000)
    {
        return Code(client.Method(document, QStringLiteral("GetApplicationStatus"), {}, ms)) == 50;
    }
    Client client;
    QString document;
};

class HostileBus : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.Ok()) << bus_.Error();
        bus_.Export();
    }
    // A new document of `c`, opened on the first device.
    QString Opened(Client& c)
    {
        const QString path = c.CreateDocument();
        EXPECT_FALSE(path.isEmpty());
        EXPECT_EQ(Code(c.Method(path, QStringLiteral("OpenApplication"), {N(1), QString(), QString()})), 0);
        return path;
    }
    PrivateBus bus_;
};

// ---- arguments no method can use --------------------------------------------

// Paths longer than a file can have and device names longer than a device's,
// and paths with control characters (which would end their line in a
// settings file), are refused at once, change nothing, and leave the server
// serving everyone.
TEST_F(HostileBus, OverlongAndControlCharacterArgumentsAreRefusedAtOnce)
{
    Client c(bus_.Address());
    Bystander other(bus_.Address());
    const QString path = Opened(c);
    QTemporaryDir dir;
    // Real files behind names with control characters: only the name is wrong.
    const QString good_ini = dir.filePath(QStringLiteral("good.ini"));
    const QString good_csv = dir.filePath(QStringLiteral("good.csv"));
    ASSERT_EQ(Code(c.Method(path, QStringLiteral("ExportSettingFile"), {good_ini, 0})), 0);
    ASSERT_EQ(Code(c.Method(path, QStringLiteral("SaveDataFile"), {good_csv, N(1), N(0)})), 0);
    const QString lf_ini = dir.filePath(QStringLiteral("x\n.ini"));
    const QString crlf_csv = dir.filePath(QStringLiteral("w\r\n.csv"));
    ASSERT_TRUE(QFile::copy(good_ini, lf_ini));
    ASSERT_TRUE(QFile::copy(good_csv, crlf_csv));
    const QString too_long = dir.filePath(QString(5000, QLatin1Char('p')));
    const QString name_too_long(256, QLatin1Char('D'));

    const struct {
        const char* what;
        const char* method;
        QVariantList args;
        int code;
        QString must_not_exist;
    } cases[] = {
        {"name of 256", "SetDeviceName", {name_too_long}, 20000, {}},
        {"name of 1 MiB", "SetDeviceName", {QString(1 << 20, QLatin1Char('D'))}, 20000, {}},
        {"name with LF", "SetDeviceName", {QStringLiteral("DAC000\n")}, 20000, {}},
        {"long export", "ExportSettingFile", {too_long, 0}, 10002, {}},
        {"export CR LF",
         "ExportSettingFile",
         {dir.filePath(QStringLiteral("a\r\nb")), 0},
         10002,
         dir.filePath(QStringLiteral("a\r\nb.ini"))},
        {"export tab",
         "ExportSettingFile",
         {dir.filePath(QStringLiteral("t\tb.ini")), 0},
         10002,
         dir.filePath(QStringLiteral("t\tb.ini"))},
        {"long import", "ImportSettingFile", {too_long, 0}, 10002, {}},
        {"import LF", "ImportSettingFile", {lf_ini, 0}, 10002, {}},
        {"long save", "SaveDataFile", {too_long, N(1), N(0)}, 10002, {}},
        {"save CR LF",
         "SaveDataFile",
         {dir.filePath(QStringLiteral("d\r\n.csv")), N(1), N(0)},
         10002,
         dir.filePath(QStringLiteral("d\r\n.csv"))},
        {"save DEL",
         "SaveDataFile",
         {dir.filePath(QStringLiteral("d\x7f.csv")), N(0), N(0)},
         10002,
         dir.filePath(QStringLiteral("d\x7f.csv"))},
        {"long data file", "SetArbitraryDataFile", {N(0), too_long, N(0)}, 10002, {}},
        {"data file CR LF", "SetArbitraryDataFile", {N(0), crlf_csv, N(0)}, 10002, {}},
        {"open with a long name", "OpenApplication", {N(1), name_too_long, QString()}, 20000, {}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Code(c.Method(path, QString::fromLatin1(k.method), k.args, 10000)), k.code) << k.what;
        if (!k.must_not_exist.isEmpty()) {
            EXPECT_FALSE(QFile::exists(k.must_not_exist)) << k.what;
        }
        EXPECT_TRUE(other.Served()) << k.what;
    }
    // Nothing was taken: no data file, the device and the path as they were.
    EXPECT_EQ(Code(c.Method(path, QStringLiteral("OpenApplication"), {N(1), QString(), QString()})), 0);
    EXPECT_EQ(Code(c.Method(path, QStringLiteral("GetArbitraryDataFile"), {N(0)})), 20012);
    const QDBusMessage name = c.Method(path, QStringLiteral("GetDeviceName"));
    EXPECT_EQ(name.arguments().value(1).toString(), QStringLiteral("DAC000"));
}

// The bus library keeps a connection's received messages under a limit (63 MiB)
// and stops reading until they are freed; a string of 64 MiB, or a few big
// ones at once, once left the server deaf for good, to every client.
TEST(HugeArguments, LeaveTheServerServing)
{
    PrivateBus::Options options;
    options.limits = {{"max_message_size", "134217728"},
                      {"max_incoming_bytes", "1000000000"},
                      {"max_outgoing_bytes", "1000000000"}};
    PrivateBus bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    bus.Export();
    Client c(bus.Address());
    Bystander other(bus.Address());
    const QString path = c.CreateDocument();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(Code(c.Method(path, QStringLiteral("OpenApplication"), {N(1), QString(), QString()})), 0);

    const QString huge = QStringLiteral("/tmp/") + QString(64 << 20, QLatin1Char('q'));
    EXPECT_EQ(Code(c.Method(path, QStringLiteral("SetDeviceName"), {huge}, 60000)), 20000);
    EXPECT_TRUE(other.Served());
    EXPECT_TRUE(Answers(other.client));
    EXPECT_EQ(Code(c.Method(path, QStringLiteral("GetApplicationStatus"), {}, 5000)), 0);

    // Four of 24 MiB in flight together.
    std::vector<QDBusPendingCall> calls;
    const QString big = QStringLiteral("/tmp/") + QString(24 << 20, QLatin1Char('q'));
    for (int i = 0; i < 4; ++i) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(kService, path, kIOrvane, QStringLiteral("SaveDataFile"));
        m.setArguments({big, N(1), N(0)});
        calls.push_back(c.Bus().asyncCall(m, 60000));
    }
    for (QDBusPendingCall& call : calls) {
        call.waitForFinished();
        EXPECT_EQ(Code(call.reply()), 10002);
    }
    EXPECT_TRUE(other.Served());
    EXPECT_TRUE(Answers(other.client));
    EXPECT_EQ(Code(c.Method(path, QStringLiteral("GetApplicationStatus"), {}, 5000)), 0);
}

// ---- files that would block a writer ----------------------------------------

// A FIFO (or a link to one) at a path the server is to write is refused as
// reading one is: the open for writing would wait for a reader, and the server
// with it, for every client.
TEST_F(HostileBus, WritingASpecialFileNeverBlocksTheServer)
{
    Client c(bus_.Address());
    Bystander other(bus_.Address());
    const QString path = Opened(c);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("p.ini"));
    const QString csv = dir.filePath(QStringLiteral("p.csv"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_EQ(::mkfifo(ini.toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(csv.toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::symlink(ini.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    const struct {
        const char* method;
        QVariantList args;
    } cases[] = {
        {"ExportSettingFile", {ini, 0}},     {"ExportSettingFile", {link, 0}},
        {"SaveDataFile", {csv, N(1), N(0)}}, {"SaveDataFile", {csv, N(0), N(0)}},
        {"ImportSettingFile", {ini, 0}},     {"SetArbitraryDataFile", {N(0), csv, N(0)}},
    };
    for (const auto& k : cases) {
        const QString what = QString::fromLatin1(k.method) + QLatin1Char(' ') + k.args.value(0).toString() +
                             k.args.value(1).toString();
        EXPECT_EQ(Code(c.Method(path, QString::fromLatin1(k.method), k.args, 5000)), 10002)
            << qPrintable(what);
        EXPECT_TRUE(other.Served()) << qPrintable(what);
    }
    struct stat st;
    ASSERT_EQ(::lstat(link.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The log file too: a FIFO named as LogFile is passed over, not waited on.
TEST(SpecialFiles, ALogFileThatIsAFifoNeverBlocksTheServer)
{
    QTemporaryDir dir;
    const QString board = dir.filePath(QStringLiteral("board.ini"));
    QFile f(board);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[DAC000]\nclock_error_after_ms = 100\n");
    f.close();
    const QString fifo = dir.filePath(QStringLiteral("log"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    PrivateBus::Options options;
    options.env = {{"DACDRV_CONFIG", board.toStdString()}};
    PrivateBus bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    bus.Export();
    WriteServerSettings(bus, QStringLiteral("LogFile=%1\n").arg(fifo));
    Client c(bus.Address());
    Bystander other(bus.Address());
    const QString path = c.CreateDocument();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(
        Code(c.Method(path, QStringLiteral("OpenApplication"), {N(1), QStringLiteral("DAC000"), QString()})),
        0);
    ASSERT_EQ(Code(c.Method(path, QStringLiteral("StartOperation"), {N(0)})), 0);
    // The clock error ends the output; its box, with no screen to show it
    // on, goes to the log.
    EXPECT_TRUE(WaitFor([&] {
        return (c.Method(path, QStringLiteral("GetApplicationStatus"), {}, 5000)
                    .arguments()
                    .value(1)
                    .toInt() &
                1) == 0;
    }));
    QThread::msleep(200);
    EXPECT_TRUE(other.Served());
}

// ---- how many documents ------------------------------------------------------

TEST_F(HostileBus, OneConnectionHoldsSixteenDocumentsByDefault)
{
    Client a(bus_.Address()), b(bus_.Address());
    for (int i = 0; i < 16; ++i)
        ASSERT_FALSE(a.CreateDocument().isEmpty()) << i;
    const QDBusMessage refused =
        a.Call(QStringLiteral("/org/orvane/Orvane"), QStringLiteral("org.orvane.Orvane.Factory"),
               QStringLiteral("CreateDocument"));
    EXPECT_TRUE(IsError(refused, "org.freedesktop.DBus.Error.LimitsExceeded"))
        << qPrintable(refused.errorName());
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("16 documents")))
        << qPrintable(refused.errorMessage());
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("MaxDocumentsPerConnection")));
    EXPECT_EQ(a.Documents().size(), 16);
    // Another connection still gets one.
    EXPECT_FALSE(b.CreateDocument().isEmpty());
}

TEST(DocumentLimits, TheSettingsBoundEachConnectionAndAll)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    bus.Export();
    WriteServerSettings(bus, QStringLiteral("MaxDocumentsPerConnection=2\nMaxDocuments=3\n"));
    Client a(bus.Address()), b(bus.Address());
    const auto create = [](Client& c) {
        return c.Call(QStringLiteral("/org/orvane/Orvane"), QStringLiteral("org.orvane.Orvane.Factory"),
                      QStringLiteral("CreateDocument"));
    };
    const QString first = a.CreateDocument();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(a.CreateDocument().isEmpty());
    const QDBusMessage per_connection = create(a);
    EXPECT_TRUE(IsError(per_connection, "org.freedesktop.DBus.Error.LimitsExceeded"));
    EXPECT_TRUE(per_connection.errorMessage().contains(QStringLiteral("MaxDocumentsPerConnection")));
    ASSERT_FALSE(b.CreateDocument().isEmpty());
    const QDBusMessage in_all = create(b);
    EXPECT_TRUE(IsError(in_all, "org.freedesktop.DBus.Error.LimitsExceeded"));
    EXPECT_TRUE(in_all.errorMessage().contains(QStringLiteral("3 documents")));
    EXPECT_TRUE(in_all.errorMessage().contains(QStringLiteral("MaxDocuments ")));
    // A released document makes room again.
    ASSERT_EQ(a.Release(first).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return create(b).type() == QDBusMessage::ReplyMessage; }));
    EXPECT_EQ(b.Documents().size(), 2);
}

// ---- servers nobody uses -------------------------------------------------------

// A ping or an introspection starts a server as a CreateDocument does; with
// no document coming it leaves after its grace period.
TEST(Grace, AServerStartedWithoutADocumentLeaves)
{
    const struct {
        const char* path;
        const char* iface;
        const char* member;
    } starts[] = {
        {"/org/orvane/Orvane", "org.freedesktop.DBus.Peer", "Ping"},
        {"/", "org.freedesktop.DBus.Introspectable", "Introspect"},
    };
    for (const auto& s : starts) {
        PrivateBus bus;
        ASSERT_TRUE(bus.Ok()) << bus.Error();
        bus.Export();
        WriteServerSettings(bus, QStringLiteral("FirstDocumentGraceMs=300\n"));
        Client c(bus.Address());
        EXPECT_EQ(
            c.Call(QString::fromLatin1(s.path), QString::fromLatin1(s.iface), QString::fromLatin1(s.member))
                .type(),
            QDBusMessage::ReplyMessage)
            << s.member;
        EXPECT_TRUE(WaitFor([&] { return !c.ServerRunning(); })) << s.member;
    }
}

// The default grace leaves a client that starts the server first time
// enough to ask for its document.
TEST_F(HostileBus, ADocumentAskedForWithinTheGraceIsServed)
{
    Client c(bus_.Address());
    ASSERT_TRUE(Answers(c));
    QThread::msleep(1000);
    EXPECT_TRUE(c.ServerRunning());
    EXPECT_FALSE(c.CreateDocument().isEmpty());
}

// ---- who hears of a document ------------------------------------------------

class StatusSeen : public QObject {
    Q_OBJECT
  public slots:
    void OnStatus(int status) { seen.push_back(status); }

  public:
    std::vector<int> seen;
};

// StatusChanged goes to the document's creator only, and the listing of
// /org/orvane/Orvane/Document shows each connection its own documents.
TEST_F(HostileBus, OnlyTheCreatorHearsOfItsDocument)
{
    Client owner(bus_.Address()), other(bus_.Address());
    const QString path = Opened(owner);
    StatusSeen mine, theirs, theirs_any_sender;
    ASSERT_TRUE(owner.Bus().connect(kService, path, kDocumentIface, QStringLiteral("StatusChanged"), &mine,
                                    SLOT(OnStatus(int))));
    ASSERT_TRUE(other.Bus().connect(kService, path, kDocumentIface, QStringLiteral("StatusChanged"), &theirs,
                                    SLOT(OnStatus(int))));
    ASSERT_TRUE(other.Bus().connect(QString(), path, kDocumentIface, QStringLiteral("StatusChanged"),
                                    &theirs_any_sender, SLOT(OnStatus(int))));
    ASSERT_EQ(Code(owner.Method(path, QStringLiteral("StartOperation"), {N(0)})), 0);
    ASSERT_EQ(Code(owner.Method(path, QStringLiteral("StopOperation"), {N(0)})), 0);
    EXPECT_TRUE(WaitFor([&] { return mine.seen == std::vector<int>{1, 0}; })) << mine.seen.size();
    // Give a stray broadcast the time it would need.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(theirs.seen.empty());
    EXPECT_TRUE(theirs_any_sender.seen.empty());

    EXPECT_EQ(owner.Documents(), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(other.Documents().isEmpty());
    ASSERT_FALSE(other.CreateDocument().isEmpty());
    EXPECT_EQ(other.Documents(), QStringList{QStringLiteral("2")});
    EXPECT_EQ(owner.Documents(), QStringList{QStringLiteral("1")});
}

// ---- a document asked for as the last one closes -----------------------------

// The unique name of the name's owner, as clients that look it up first call it.
QString Owner(Client& c)
{
    return c.Bus().interface()->serviceOwner(kService).value();
}

QDBusMessage CreateAt(Client& c, const QString& destination)
{
    QDBusMessage m = QDBusMessage::createMethodCall(destination, QStringLiteral("/org/orvane/Orvane"),
                                                    QStringLiteral("org.orvane.Orvane.Factory"),
                                                    QStringLiteral("CreateDocument"));
    return c.Bus().call(m, QDBus::Block, 30000);
}

// The last document released, a new connection asks at once: by the name,
// by the owner's unique name looked up just before, or looked up before the
// last document went. Each gets a document it can use. (ORVANE_ACTIVATION_TRIES
// sets the number of tries; 100 by default.)
TEST(Activation, ADocumentAskedForAsTheLastOneGoesIsServed)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    bus.Export();
    const int tries = qEnvironmentVariableIntValue("ORVANE_ACTIVATION_TRIES") > 0
                          ? qEnvironmentVariableIntValue("ORVANE_ACTIVATION_TRIES")
                          : 100;
    auto holder = std::make_unique<Client>(bus.Address());
    QString held = holder->CreateDocument();
    ASSERT_FALSE(held.isEmpty());
    int failed = 0;
    for (int i = 0; i < tries; ++i) {
        auto next = std::make_unique<Client>(bus.Address());
        const int style = i % 3;
        QString owner = style == 2 ? Owner(*next) : QString();
        ASSERT_EQ(holder->Release(held).type(), QDBusMessage::ReplyMessage) << i;
        if (style == 1)
            owner = Owner(*next);
        if (style == 2)
            WaitFor([&] { return holder->Documents().isEmpty(); });
        const QDBusMessage made = style == 0 ? CreateAt(*next, kService) : CreateAt(*next, owner);
        const QString path = made.type() == QDBusMessage::ReplyMessage
                                 ? made.arguments().value(0).value<QDBusObjectPath>().path()
                                 : QString();
        // A document of the server that answers by the name: 50, not opened yet.
        const bool usable =
            !path.isEmpty() && Code(next->Method(path, QStringLiteral("GetApplicationStatus"))) == 50;
        if (!usable) {
            ++failed;
            ADD_FAILURE() << "try " << i << " (style " << style
                          << "): " << qPrintable(made.errorName() + QLatin1Char(' ') + made.errorMessage());
            path.isEmpty() ? held = next->CreateDocument() : held = path;
        } else {
            held = path;
        }
        holder = std::move(next);
    }
    EXPECT_EQ(failed, 0);
}

// ---- one slow client delays none ------------------------------------------------

// Stops one thread of another process (the server's user-interface thread)
// until it goes out of scope; Frozen() is false where tracing is not allowed.
class FrozenThread {
  public:
    explicit FrozenThread(pid_t tid) : tid_(tid)
    {
        if (::ptrace(PTRACE_SEIZE, tid_, nullptr, nullptr) != 0)
            return;
        int status = 0;
        frozen_ = ::ptrace(PTRACE_INTERRUPT, tid_, nullptr, nullptr) == 0 &&
                  ::waitpid(tid_, &status, __WALL) == tid_;
    }
    ~FrozenThread() { ::ptrace(PTRACE_DETACH, tid_, nullptr, nullptr); }
    FrozenThread(const FrozenThread&) = delete;
    FrozenThread& operator=(const FrozenThread&) = delete;
    bool Frozen() const { return frozen_; }

  private:
    pid_t tid_;
    bool frozen_ = false;
};

// A client's calls never wait for window work: with the windows' thread (the
// main thread) stopped outright, a new client still gets its document, opens
// and shows it, sets it up, plays it and releases it; the windows catch up
// once the thread runs again.
TEST_F(HostileBus, CallsAreAnsweredWhileTheWindowsThreadIsStopped)
{
    Client keeper(bus_.Address());
    ASSERT_FALSE(keeper.CreateDocument().isEmpty());
    const auto pid = static_cast<pid_t>(keeper.Bus().interface()->servicePid(kService).value());
    ASSERT_GT(pid, 0);
    {
        FrozenThread ui(pid);
        if (!ui.Frozen())
            GTEST_SKIP() << "this process may not trace the server";
        Client c(bus_.Address());
        const QString path = c.CreateDocument();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(
            Code(c.Method(path, QStringLiteral("OpenApplication"), {N(2), QString(), QString()}, 10000)), 0);
        EXPECT_EQ(Code(c.Method(path, QStringLiteral("SetChannelSetting"),
                                {N(0), 2.5, 0.5, N(0), N(0), 50.0, 0.0, N(0)}, 10000)),
                  0);
        const QDBusMessage got = c.Method(path, QStringLiteral("GetChannelSetting"), {N(0)}, 10000);
        EXPECT_EQ(Code(got), 0);
        EXPECT_DOUBLE_EQ(got.arguments().value(1).toDouble(), 2.5);
        EXPECT_EQ(Code(c.Method(path, QStringLiteral("StartOperation"), {N(0)}, 10000)), 0);
        const QDBusMessage status = c.Method(path, QStringLiteral("GetApplicationStatus"), {}, 10000);
        EXPECT_EQ(Code(status), 0);
        EXPECT_EQ(status.arguments().value(1).toInt() & 1, 1);
        EXPECT_EQ(c.Release(path).type(), QDBusMessage::ReplyMessage);
    }
    EXPECT_TRUE(Answers(keeper));
    Bystander after(bus_.Address());
    EXPECT_TRUE(after.Served());
}

// ---- signals that end the server while its board plays ------------------------

// Whether process `pid` still runs (its zombie, which waits for whoever reaps
// orphans here, does not count).
bool Runs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : 'X';
    return state != 'Z' && state != 'X';
}

// SIGTERM, SIGHUP, SIGINT and SIGQUIT end the server as its last window would:
// the board is told to stop and the device is closed before the process ends.
TEST(StopSignals, StopTheBoardBeforeTheServerEnds)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        QTemporaryDir dir;
        const QString calls = dir.filePath(QStringLiteral("calls"));
        PrivateBus::Options options;
        std::string asan =
            qEnvironmentVariableIsSet("ASAN_OPTIONS") ? qgetenv("ASAN_OPTIONS").toStdString() : "";
        asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
        options.env = {{"LD_PRELOAD", ORVANE_BOARD_CALLS_SHIM},
                       {"ORVANE_BOARD_CALLS", calls.toStdString()},
                       {"ASAN_OPTIONS", asan}};
        PrivateBus bus(options);
        ASSERT_TRUE(bus.Ok()) << bus.Error();
        bus.Export();
        Client c(bus.Address());
        const QString path = c.CreateDocument();
        ASSERT_FALSE(path.isEmpty()) << signal;
        ASSERT_EQ(Code(c.Method(path, QStringLiteral("OpenApplication"),
                                {N(1), QStringLiteral("DAC000"), QString()})),
                  0);
        ASSERT_EQ(Code(c.Method(path, QStringLiteral("StartOperation"), {N(0)})), 0);
        const QDBusMessage status = c.Method(path, QStringLiteral("GetApplicationStatus"));
        ASSERT_EQ(status.arguments().value(1).toInt() & 1, 1) << signal;
        const pid_t pid = static_cast<pid_t>(c.ServerPid());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_TRUE(WaitFor([&] { return !Runs(pid); })) << signal;

        QFile f(calls);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << signal;
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype started = text.lastIndexOf(QStringLiteral("DacStartAo"));
        const qsizetype stopped = text.lastIndexOf(QStringLiteral("DacStopAo"));
        const qsizetype closed = text.lastIndexOf(QStringLiteral("DacExit"));
        EXPECT_GE(started, 0) << signal << ": " << qPrintable(text);
        EXPECT_GT(stopped, started) << signal << ": " << qPrintable(text);
        EXPECT_GT(closed, stopped) << signal << ": " << qPrintable(text);
    }
}

} // namespace
} // namespace orvane::testing

#include "hostile_bus_test.moc"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
