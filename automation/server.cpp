#include "automation/server.h"

#include <dbus/dbus.h>
#include <malloc.h>

#include <climits>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "automation/document_adaptor.h"
#include "automation/document_object.h"
#include "automation/factory_adaptor.h"
#include "automation/iorvane_adaptor.h"
#include "automation/log.h"
#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#include "ui/app/orvane_app.h"
#include "ui/doc/ui_hooks.h"

namespace orvane::automation {
namespace {

// How long an automation start stays after its last document closed, name
// and all: a client that looked the name's owner up just before (and calls
// that owner by its unique name) still finds it there.
constexpr int kLingerMs = 1000;

int PositiveSetting(const char* key, int fallback)
{
    bool ok = false;
    const int value = Profile().value(QString::fromLatin1(key)).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// /org/orvane/Orvane/Document: its introspection lists the caller's own
// documents only, so that no connection learns which others are open.
class DocumentListing : public QDBusVirtualObject {
  public:
    explicit DocumentListing(const Server& server) : server_(server) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return true;
        const bool introspect = message.member() == QLatin1String("Introspect") &&
                                message.signature().isEmpty() &&
                                (message.interface().isEmpty() ||
                                 message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"));
        if (!introspect) {
            connection.send(message.createErrorReply(
                QDBusError::UnknownObject,
                QStringLiteral("No such object path '%1'").arg(QString::fromLatin1(kDocumentsPath))));
            return true;
        }
        QString xml = QStringLiteral(
            "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
            "<node>\n"
            "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
            "    <method name=\"Introspect\">\n"
            "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
            "    </method>\n"
            "  </interface>\n");
        for (const auto& [number, document] : server_.Documents())
            if (document->Creator() == message.service())
                xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(number);
        xml += QStringLiteral("</node>\n");
        connection.send(message.createReply(xml));
        return true;
    }

  private:
    const Server& server_;
};

} // namespace

ServerLimits ServerLimits::FromSettings()
{
    ServerLimits limits;
    limits.per_connection = PositiveSetting("Automation/MaxDocumentsPerConnection", limits.per_connection);
    limits.in_all = PositiveSetting("Automation/MaxDocuments", limits.in_all);
    limits.first_document_grace_ms =
        PositiveSetting("Automation/FirstDocumentGraceMs", limits.first_document_grace_ms);
    return limits;
}

Server::Server(CMainFrame& main, bool automation_start, QDBusConnection bus, ServerLimits limits)
    : main_(main), automation_start_(automation_start), bus_(bus), limits_(limits),
      watcher_(new QDBusServiceWatcher(this)), listing_(std::make_unique<DocumentListing>(*this))
{
    new FactoryAdaptor(this);
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &Server::OnCreatorGone);
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &Server::EndIfIdle);
}

Server::~Server()
{
    for (auto& [number, document] : documents_) {
        bus_.unregisterObject(document->Path());
        disconnect(document, nullptr, this, nullptr);
        delete document;
    }
    if (bus_.isConnected()) {
        bus_.unregisterObject(QString::fromLatin1(kDocumentsPath));
        bus_.unregisterObject(QString::fromLatin1(kFactoryPath));
        bus_.unregisterService(QString::fromLatin1(kServiceName));
    }
}

bool Server::Start(QString& error)
{
    if (!bus_.isConnected()) {
        error = QStringLiteral("no session bus: %1").arg(bus_.lastError().message());
        return false;
    }
    // The bus library stops reading a connection whose received messages not
    // yet freed pass a limit (63 MiB by default), and reads again when enough
    // are freed. The messages are freed on this thread, the connection is read
    // on Qt's bus thread, and Qt refuses to turn reading back on from here: one
    // string argument of 64 MiB, or a few of 25 MiB at once, would leave the
    // server deaf for good, bus name and all. Each message is bounded by the
    // bus (at most 128 MiB), so reading is never turned off.
    if (auto* raw = static_cast<DBusConnection*>(bus_.internalPointer())) {
        dbus_connection_set_max_received_size(raw, LONG_MAX);
        dbus_connection_set_max_received_unix_fds(raw, LONG_MAX);
    }
    // The object before the name: calls queued for an activated server reach
    // the factory as soon as the name is ours.
    if (!bus_.registerObject(QString::fromLatin1(kFactoryPath), this, QDBusConnection::ExportAdaptors)) {
        error = QStringLiteral("cannot register %1").arg(QString::fromLatin1(kFactoryPath));
        return false;
    }
    if (!bus_.registerVirtualObject(QString::fromLatin1(kDocumentsPath), listing_.get(),
                                    QDBusConnection::SingleNode)) {
        error = QStringLiteral("cannot register %1").arg(QString::fromLatin1(kDocumentsPath));
        bus_.unregisterObject(QString::fromLatin1(kFactoryPath));
        return false;
    }
    if (!bus_.registerService(QString::fromLatin1(kServiceName))) {
        error = QStringLiteral("the bus name %1 is taken: %2")
                    .arg(QString::fromLatin1(kServiceName), bus_.lastError().message());
        bus_.unregisterObject(QString::fromLatin1(kDocumentsPath));
        bus_.unregisterObject(QString::fromLatin1(kFactoryPath));
        return false;
    }
    if (automation_start_) {
        // A server started for a bus has no business once the bus is gone.
        bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                     QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                     SLOT(OnDisconnected()));
        // Nor when it was started by a call that made no document (a ping, an
        // introspection): it leaves unless one comes within the grace period.
        idle_.start(limits_.first_document_grace_ms);
    }
    return true;
}

void Server::OnDisconnected()
{
    Log(QStringLiteral("the session bus went away"));
    QCoreApplication::quit();
}

QString Server::Refusal(const QString& creator) const
{
    if (static_cast<int>(documents_.size()) >= limits_.in_all)
        return QStringLiteral("Orvane already serves %1 documents, the most it serves at once "
                              "(MaxDocuments in section [Automation] of its settings)")
            .arg(limits_.in_all);
    int own = 0;
    for (const auto& [number, document] : documents_)
        own += document->Creator() == creator ? 1 : 0;
    if (own >= limits_.per_connection)
        return QStringLiteral("This connection already holds %1 documents, the most one connection may "
                              "hold (MaxDocumentsPerConnection in section [Automation] of Orvane's settings)")
            .arg(limits_.per_connection);
    return {};
}

QDBusObjectPath Server::CreateDocument()
{
    const QString creator = calledFromDBus() ? message().service() : QString();
    // Refused before any work: a document costs its window and its records.
    if (const QString refusal = Refusal(creator); !refusal.isEmpty()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::LimitsExceeded, refusal);
        return QDBusObjectPath();
    }
    idle_.stop();
    CChildFrame* child = nullptr;
    {
        QuietBoxes quiet;
        child = main_.NewDocument(false);
    }
    auto* document = new DocumentObject(main_, *child, ++last_number_, creator, bus_, this);
    new IOrvaneAdaptor(document);
    new DocumentAdaptor(document);
    connect(document, &DocumentObject::Gone, this, &Server::OnDocumentGone);
    documents_[document->Number()] = document;
    if (!bus_.registerObject(document->Path(), document, QDBusConnection::ExportAdaptors)) {
        Log(QStringLiteral("cannot register %1").arg(document->Path()));
        document->Close();
        if (calledFromDBus())
            sendErrorReply(QDBusError::Failed, QStringLiteral("The document could not be registered"));
        return QDBusObjectPath();
    }
    if (!creator.isEmpty()) {
        watcher_->addWatchedService(creator);
        // The creator may have gone between its call and the watch: the bus
        // answers this after it has taken the watch, so nothing slips through.
        if (!bus_.interface()->isServiceRegistered(creator))
            OnCreatorGone(creator);
    }
    if (leaving_ && calledFromDBus()) {
        setDelayedReply(true);
        held_replies_.push_back(
            message().createReply(QVariant::fromValue(QDBusObjectPath(document->Path()))));
    }
    return QDBusObjectPath(document->Path());
}

void Server::OnCreatorGone(const QString& name)
{
    watcher_->removeWatchedService(name);
    for (auto& [number, document] : documents_)
        if (document->Creator() == name)
            document->Close();
}

void Server::OnDocumentGone(DocumentObject* document)
{
    bus_.unregisterObject(document->Path());
    documents_.erase(document->Number());
    document->deleteLater();
    // After the window's own deletion has finished.
    QTimer::singleShot(0, this, &Server::CheckIdle);
}

bool Server::Idle() const
{
    if (!automation_start_ || !documents_.empty())
        return false;
    const auto windows = main_.MdiArea()->subWindowList();
    for (QMdiSubWindow* w : windows)
        if (qobject_cast<CChildFrame*>(w->widget()))
            return false;
    return true;
}

void Server::CheckIdle()
{
    // A document's records are several megabytes; give the pages back, or
    // a server that many clients came and went through keeps them all.
    ::malloc_trim(0);
    if (!leaving_ && Idle() && !idle_.isActive())
        idle_.start(kLingerMs);
}

void Server::EndIfIdle()
{
    if (leaving_ || !Idle())
        return;
    // The name goes first, so that the bus starts a new server for the next
    // client. A CreateDocument the bus gave us before that is already queued
    // here (the bus answers the release after it), ahead of Leave, and keeps
    // this server.
    leaving_ = true;
    bus_.unregisterService(QString::fromLatin1(kServiceName));
    QMetaObject::invokeMethod(this, &Server::Leave, Qt::QueuedConnection);
}

void Server::Leave()
{
    // A blocking round trip to the bus: every reply sent before it (the last
    // Release's among them) has left when it returns, and every call that
    // reached this connection before its answer (sent to the unique name by a
    // client that looked the owner up) is queued here: it is served now,
    // before the decision, not dropped by the end of the event loop.
    bus_.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCoreApplication::sendPostedEvents();
    leaving_ = false;
    if (Idle()) {
        QCoreApplication::quit();
        return;
    }
    if (!bus_.registerService(QString::fromLatin1(kServiceName)))
        Log(QStringLiteral("another server took %1; this one serves its open documents")
                .arg(QString::fromLatin1(kServiceName)));
    for (const QDBusMessage& reply : held_replies_)
        bus_.send(reply);
    held_replies_.clear();
}

} // namespace orvane::automation
