// Clients of the automation server for the tests: each Client is one bus
// connection of its own, as a separate program would have.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <functional>
#include <string>

namespace orvane::testing {

inline const QString kService = QStringLiteral("org.orvane.Orvane");
inline const QString kIOrvane = QStringLiteral("org.orvane.Orvane.IOrvane");
inline const QString kDocumentIface = QStringLiteral("org.orvane.Orvane.Document");
inline const QString kDocuments = QStringLiteral("/org/orvane/Orvane/Document");

class Client {
  public:
    // Qt keeps connections by name, and a name used twice would give two clients the same
    // connection. The running count therefore gives each client its own name, and with it its own
    // identity on the bus.
    explicit Client(const std::string& address)
        : name_(QStringLiteral("client%1").arg(++count_)),
          bus_(QDBusConnection::connectToBus(QString::fromStdString(address), name_))
    {
    }
    // This only removes the name from Qt's registry. The connection closes when the last
    // QDBusConnection referring to it goes, here bus_ just after this body, so a copy taken from
    // Bus() would keep the client on the bus.
    ~Client() { QDBusConnection::disconnectFromBus(name_); }

    QDBusConnection& Bus() { return bus_; }

    // The new document's path, empty on failure.
    QString CreateDocument()
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/orvane/Orvane"),
                                                        QStringLiteral("org.orvane.Orvane.Factory"),
                                                        QStringLiteral("CreateDocument"));
        // The long limit leaves time for the bus to start the server first. An error, a timeout or
        // a reply of another type makes the reply invalid.
        QDBusReply<QDBusObjectPath> reply = bus_.call(m, QDBus::Block, 30000);
        return reply.isValid() ? reply.value().path() : QString();
    }

    // The D-Bus signature follows the types held in args: a plain 1 is sent as i, so a 16-bit
    // argument has to be passed as a short. Failures come back as an error message in the result.
    QDBusMessage Call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {}, int timeout_ms = 30000)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, path, iface, method);
        m.setArguments(args);
        return bus_.call(m, QDBus::Block, timeout_ms);
    }
    QDBusMessage Method(const QString& path, const QString& method, const QVariantList& args = {},
                        int timeout_ms = 30000)
    {
        return Call(path, kIOrvane, method, args, timeout_ms);
    }
    QDBusMessage Release(const QString& path)
    {
        return Call(path, kDocumentIface, QStringLiteral("Release"));
    }

    // The document numbers under /org/orvane/Orvane/Document.
    QStringList Documents()
    {
        // Without starting a server: an empty list when none runs.
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kDocuments,
                                                        QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                        QStringLiteral("Introspect"));
        m.setAutoStartService(false);
        const QDBusMessage r = bus_.call(m, QDBus::Block, 30000);
        QStringList numbers;
        if (r.type() != QDBusMessage::ReplyMessage)
            return numbers;
        // Matches child nodes only, as the root element carries no name in this form: <node
        // name="2"/> yields 2.
        static const QRegularExpression node(QStringLiteral("<node name=\"([^\"]+)\""));
        auto it = node.globalMatch(r.arguments().value(0).toString());
        while (it.hasNext())
            numbers << it.next().captured(1);
        return numbers;
    }

    // The process id behind the server's name, 0 when nobody owns it.
    uint ServerPid()
    {
        // The bus daemon answers this itself, so asking does not start a server.
        QDBusReply<uint> pid = bus_.interface()->servicePid(kService);
        return pid.isValid() ? pid.value() : 0;
    }
    bool ServerRunning() { return bus_.interface()->isServiceRegistered(kService).value(); }

  private:
    // Never counted down, so a name is not used again after its client is gone. It has no lock:
    // create clients from one thread.
    static inline int count_ = 0;
    // Must stay declared before bus_, whose initialiser reads it.
    QString name_;
    QDBusConnection bus_;
};

// Waits (with events processed) until `done` holds; false after `ms`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that already holds succeeds even with ms
    // at 0, and it gets a last test after the final sleep.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Signals from the bus reach their slots here. With no events pending this returns at
        // once, and the sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

} // namespace orvane::testing
