#include "automation/server.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "automation/document_adaptor.h"
#include "automation/document_object.h"
#include "automation/factory_adaptor.h"
#include "automation/iorvane_adaptor.h"
#include "automation/log.h"
#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#include "ui/doc/ui_hooks.h"

namespace orvane::automation {

Server::Server(CMainFrame& main, bool automation_start, QDBusConnection bus)
    : main_(main), automation_start_(automation_start), bus_(bus), watcher_(new QDBusServiceWatcher(this))
{
    new FactoryAdaptor(this);
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &Server::OnCreatorGone);
}

Server::~Server()
{
    for (auto& [number, document] : documents_) {
        bus_.unregisterObject(document->Path());
        disconnect(document, nullptr, this, nullptr);
        delete document;
    }
    if (bus_.isConnected()) {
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
    // The object before the name: calls queued for an activated server reach
    // the factory as soon as the name is ours.
    if (!bus_.registerObject(QString::fromLatin1(kFactoryPath), this, QDBusConnection::ExportAdaptors)) {
        error = QStringLiteral("cannot register %1").arg(QString::fromLatin1(kFactoryPath));
        return false;
    }
    if (!bus_.registerService(QString::fromLatin1(kServiceName))) {
        error = QStringLiteral("the bus name %1 is taken: %2")
                    .arg(QString::fromLatin1(kServiceName), bus_.lastError().message());
        bus_.unregisterObject(QString::fromLatin1(kFactoryPath));
        return false;
    }
    // A server started for a bus has no business once the bus is gone.
    if (automation_start_)
        bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                     QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                     SLOT(OnDisconnected()));
    return true;
}

void Server::OnDisconnected()
{
    Log(QStringLiteral("the session bus went away"));
    QCoreApplication::quit();
}

QDBusObjectPath Server::CreateDocument()
{
    const QString creator = calledFromDBus() ? message().service() : QString();
    CChildFrame* child = nullptr;
    {
        QuietBoxes quiet;
        child = main_.NewDocument(false);
    }
    auto* document = new DocumentObject(main_, *child, ++last_number_, creator, this);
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
    QTimer::singleShot(0, this, &Server::EndIfIdle);
}

void Server::EndIfIdle()
{
    // A document's records are several megabytes; give the pages back, or
    // a server that many clients came and went through keeps them all.
    ::malloc_trim(0);
    if (!automation_start_ || !documents_.empty() || leaving_)
        return;
    const auto windows = main_.MdiArea()->subWindowList();
    for (QMdiSubWindow* w : windows)
        if (qobject_cast<CChildFrame*>(w->widget()))
            return;
    // The name goes first, so that the bus starts a new server for the next
    // client. A CreateDocument the bus gave us before that is already queued
    // here, ahead of the check below, and keeps this server.
    leaving_ = true;
    bus_.unregisterService(QString::fromLatin1(kServiceName));
    QMetaObject::invokeMethod(this, &Server::Leave, Qt::QueuedConnection);
}

void Server::Leave()
{
    leaving_ = false;
    if (documents_.empty()) {
        // A blocking round trip to the bus: every reply sent before it (the
        // last Release's among them) has left when it returns.
        bus_.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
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
