// The network instruments in the program: started on a main frame, each board
// is an instrument whose document has a window titled by the board and
// following what clients do; what the start refuses leaves nothing serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "automation/network_instruments.h"
#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#include "ui/app/orvane_app.h"
#include "ui/doc/orvane_doc.h"

namespace orvane::automation {
namespace {

// Two neighbouring ports free on 127.0.0.1 (the base port and the next
// board's), 0 when none were found.
uint16_t FreePorts()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int a = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        ::bind(a, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::getsockname(a, reinterpret_cast<sockaddr*>(&at), &length);
        const uint16_t port = ntohs(at.sin_port);
        const int b = ::socket(AF_INET, SOCK_STREAM, 0);
        at.sin_port = htons(static_cast<uint16_t>(port + 1));
        const bool next_free = port < 65535 && ::bind(b, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        ::close(b);
        ::close(a);
        if (next_free)
            return port;
    }
    return 0;
}

// One raw-socket conversation: the answer line of `query` after `command`.
std::string Ask(uint16_t port, const std::string& lines)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size())) {
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n')
            answer += c;
    }
    ::close(fd);
    return answer;
}

CChildFrame* WindowTitled(CMainFrame& main, const QString& title)
{
    for (QMdiSubWindow* sub : main.MdiArea()->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(sub->widget()); child && child->Doc().Title() == title)
            return child;
    return nullptr;
}

TEST(NetworkInstruments, EachBoardIsAnInstrumentWithAWindowThatFollowsItsClients)
{
    const uint16_t port = FreePorts();
    ASSERT_NE(port, 0);
    CMainFrame main(1033, 0);
    NetworkInstruments instruments;
    QString error;
    ASSERT_TRUE(instruments.Start(QStringLiteral("127.0.0.1:%1").arg(port), {}, &main, error))
        << error.toStdString();
    EXPECT_TRUE(
        instruments.Describe().contains(QStringLiteral("raw socket DAC001 127.0.0.1:%1").arg(port + 1)));

    CChildFrame* first = WindowTitled(main, QStringLiteral("DAC000"));
    CChildFrame* second = WindowTitled(main, QStringLiteral("DAC001"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Ask(port + 1, "*IDN?\n").find(",DAC001,") != std::string::npos, true);

    // A client's change shows in its board's window, and only there.
    EXPECT_EQ(Ask(port, "FREQ 123\nFREQ?\n"), "123");
    QTRY_COMPARE(first->Doc().settings.frequency, 123.0f);
    EXPECT_NE(second->Doc().settings.frequency, 123.0f);

    // The user closing the window does not end the instrument.
    delete first->parentWidget();
    EXPECT_EQ(Ask(port, "FREQ?\n"), "123");
}

TEST(NetworkInstruments, AStartRefusedLeavesNothingServing)
{
    const uint16_t port = FreePorts();
    ASSERT_NE(port, 0);
    // Another program on the base port.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(taken, 1), 0);

    struct Case {
        QString listen, allow, says;
    };
    const Case cases[] = {
        {QStringLiteral("0.0.0.0:%1").arg(port + 1), {}, QStringLiteral("allow-list")},
        {QStringLiteral("127.0.0.1:70000"), {}, QStringLiteral("--scpi 127.0.0.1:70000")},
        {QStringLiteral("localhost:5025"), {}, QStringLiteral("--scpi localhost:5025")},
        {QStringLiteral("127.0.0.1:%1").arg(port + 1), QStringLiteral("10.0.0.0/33"),
         QStringLiteral("--scpi-allow")},
        {QStringLiteral("127.0.0.1:%1").arg(port), {}, QStringLiteral("cannot serve SCPI")},
    };
    CMainFrame main(1033, 0);
    for (const Case& c : cases) {
        NetworkInstruments instruments;
        QString error;
        EXPECT_FALSE(instruments.Start(c.listen, c.allow, &main, error)) << c.listen.toStdString();
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty()) << c.listen.toStdString();
    }
    ::close(taken);
}

} // namespace
} // namespace orvane::automation

int main(int argc, char** argv)
{
    // Settings of its own, and no screen.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The raw socket is enough here; VXI-11 would register with the system's
    // rpcbind.
    orvane::Profile().setValue(QStringLiteral("Scpi/Vxi11"), false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
