#include "automation/server.h"

#include <dbus/dbus.h>
#include <malloc.h>

#include <climits>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>

#include "automation/document_adaptor.h"
#include "automation/document_object.h"
#include "automation/document_window.h"
#include "automation/factory_adaptor.h"
#include "automation/iorvane_adaptor.h"
#include "automation/log.h"
#include "session/document_session.h"
#include "ui/app/main_frame.h"
#include "ui/app/orvane_app.h"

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
        for (const int number : server_.DocumentsOf(message.service()))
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
        QThread* thread = document->thread();
        QMetaObject::invokeMethod(
            document,
            [document] {
                document->Close();
                delete document;
            },
            Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
    }
    documents_.clear();
    if (bus_.isConnected()) {
        bus_.unregisterObject(QString::fromLatin1(kDocumentsPath));
        bus_.unregisterObject(QString::fromLatin1(kFactoryPath));
        bus_.unregisterService(QString::fromLatin1(kServiceName));
    }
}

std::vector<int> Server::DocumentsOf(const QString& creator) const
{
    std::vector<int> numbers;
    std::lock_guard lock(creators_mutex_);
    for (const auto& [number, who] : creators_)
        if (who == creator)
            numbers.push_back(number);
    return numbers;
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
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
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
    // The session and the objects only: the set-up is made on the document's
    // thread and the window on the user-interface thread, both after this
    // call has been answered, each before anything that comes after it there.
    auto session = std::make_shared<DocumentSession>();
    auto* window = new DocumentWindow(main_, session);
    window->moveToThread(main_.thread());
    auto* document = new DocumentObject(++last_number_, creator, bus_, session, window);
    new IOrvaneAdaptor(document);
    new DocumentAdaptor(document);
    connect(document, &DocumentObject::Gone, this, &Server::OnDocumentGone);
    connect(window, &DocumentWindow::Closed, document, &DocumentObject::Close);
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("document %1").arg(document->Number()));
    document->moveToThread(thread);
    thread->start();
    QMetaObject::invokeMethod(document, &DocumentObject::Begin, Qt::QueuedConnection);
    documents_[document->Number()] = document;
    {
        std::lock_guard lock(creators_mutex_);
        creators_[document->Number()] = creator;
    }
    if (!bus_.registerObject(document->Path(), document, QDBusConnection::ExportAdaptors)) {
        Log(QStringLiteral("cannot register %1").arg(document->Path()));
        QMetaObject::invokeMethod(document, &DocumentObject::Close, Qt::QueuedConnection);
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
            QMetaObject::invokeMethod(document, &DocumentObject::Close, Qt::QueuedConnection);
}

void Server::OnDocumentGone(DocumentObject* document)
{
    bus_.unregisterObject(document->Path());
    documents_.erase(document->Number());
    {
        std::lock_guard lock(creators_mutex_);
        creators_.erase(document->Number());
    }
    // The object goes on its thread as the thread ends, the thread after it.
    QThread* thread = document->thread();
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    document->deleteLater();
    thread->quit();
    QTimer::singleShot(0, this, &Server::CheckIdle);
}

bool Server::Idle() const
{
    return automation_start_ && documents_.empty() && main_.OwnDocumentWindows() == 0;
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
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return;
    }
    if (!bus_.registerService(QString::fromLatin1(kServiceName)))
        Log(QStringLiteral("another server took %1; this one serves its open documents")
                .arg(QString::fromLatin1(kServiceName)));
    for (const QDBusMessage& reply : held_replies_)
        bus_.send(reply);
    held_replies_.clear();
}

ServerThread::ServerThread(CMainFrame& main, bool automation_start) : anchor_(new QObject)
{
    // The settings are read here, on the thread that owns them.
    const ServerLimits limits = ServerLimits::FromSettings();
    QDBusConnection bus = QDBusConnection::sessionBus();
    thread_.setObjectName(QStringLiteral("bus"));
    anchor_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        anchor_, [&] { server_ = new Server(main, automation_start, bus, limits); },
        Qt::BlockingQueuedConnection);
}

ServerThread::~ServerThread()
{
    QMetaObject::invokeMethod(
        anchor_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete anchor_;
    // The windows' last requests (each document's Close), with the event
    // loop already ended.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool ServerThread::Start(QString& error)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        anchor_, [&] { ok = server_->Start(error); }, Qt::BlockingQueuedConnection);
    return ok;
}

} // namespace orvane::automation
