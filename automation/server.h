// The automation server: the factory at /org/orvane/Orvane that makes one
// document (with its own hidden window) per CreateDocument, the documents at
// /org/orvane/Orvane/Document/N, and their lifetime: a document closes when its
// creator releases it or its creator's connection goes away. A server that was
// started for automation ends when its last document window closes, or when
// no document comes within its grace period.
//
// Threads: the factory is served on a bus thread of its own (ServerThread),
// each document on a thread of its own, and the windows on the user-interface
// thread, which both only post to. No call waits for another client's call
// or for any window work.
//
// Settings (section [Automation] of the program's settings):
//   MaxDocumentsPerConnection  documents one connection may hold (16)
//   MaxDocuments               documents the server holds in all (256)
//   FirstDocumentGraceMs       how long a server the bus started waits for
//                              its first document (10000)
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

class QDBusServiceWatcher;
class QDBusVirtualObject;

namespace orvane {
class CMainFrame;
}

namespace orvane::automation {

class DocumentObject;

inline constexpr const char* kServiceName = "org.orvane.Orvane";
inline constexpr const char* kFactoryPath = "/org/orvane/Orvane";
inline constexpr const char* kDocumentsPath = "/org/orvane/Orvane/Document";

// What the server allows, read from the settings once at start.
struct ServerLimits {
    int per_connection = 16;
    int in_all = 256;
    int first_document_grace_ms = 10000;
    static ServerLimits FromSettings();
};

class Server : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    // `automation_start`: the program was started for automation and ends
    // with its last document. Made, started and destroyed on the bus thread.
    Server(CMainFrame& main, bool automation_start, QDBusConnection bus, ServerLimits limits);
    // Closes every document (each stopping its output and closing its device)
    // and ends their threads.
    ~Server() override;

    // Puts the factory on the bus and takes the bus name; false (with the
    // reason in `error`) when either fails.
    bool Start(QString& error);

    // The numbers of `creator`'s open documents (any thread).
    std::vector<int> DocumentsOf(const QString& creator) const;

  public slots:
    QDBusObjectPath CreateDocument();

  private slots:
    void OnDisconnected();

  private:
    // The reason a new document of `creator` is refused; empty when it is not.
    QString Refusal(const QString& creator) const;
    void OnCreatorGone(const QString& name);
    void OnDocumentGone(DocumentObject* document);
    bool Idle() const;
    void CheckIdle();
    void EndIfIdle();
    void Leave();

    CMainFrame& main_;
    bool automation_start_;
    QDBusConnection bus_;
    ServerLimits limits_;
    QDBusServiceWatcher* watcher_;
    std::unique_ptr<QDBusVirtualObject> listing_;
    std::map<int, DocumentObject*> documents_;
    // Each open document's creator, for the listing (read on the bus
    // library's thread).
    std::map<int, QString> creators_;
    mutable std::mutex creators_mutex_;
    int last_number_ = 0;
    // Runs while an automation start has no document: its end fires EndIfIdle.
    QTimer idle_;
    bool leaving_ = false;
    // Documents made while the name was given up: answered once it is ours
    // again, so that the client's next call by name reaches this server.
    std::vector<QDBusMessage> held_replies_;
};

// The server on its bus thread, for the program's main: made and started
// there, closed there when this goes (after the event loop has ended).
class ServerThread {
  public:
    ServerThread(CMainFrame& main, bool automation_start);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    bool Start(QString& error);

  private:
    QThread thread_;
    QObject* anchor_; // lives on thread_: what runs there is invoked on it
    Server* server_ = nullptr;
};

} // namespace orvane::automation
