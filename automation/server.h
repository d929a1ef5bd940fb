// The automation server: the factory at /org/orvane/Orvane that makes one
// document (with its own hidden window) per CreateDocument, the documents at
// /org/orvane/Orvane/Document/N, and their lifetime: a document closes when its
// creator releases it or its creator's connection goes away. A server that was
// started for automation ends when its last document window closes.
#pragma once

#include <map>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace orvane {
class CMainFrame;
}

namespace orvane::automation {

class DocumentObject;

inline constexpr const char* kServiceName = "org.orvane.Orvane";
inline constexpr const char* kFactoryPath = "/org/orvane/Orvane";

class Server : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    // `automation_start`: the program was started for automation and ends
    // with its last document.
    Server(CMainFrame& main, bool automation_start, QDBusConnection bus = QDBusConnection::sessionBus());
    ~Server() override;

    // Puts the factory on the bus and takes the bus name; false (with the
    // reason in `error`) when either fails.
    bool Start(QString& error);

    // The documents on the bus, by number.
    const std::map<int, DocumentObject*>& Documents() const { return documents_; }

  public slots:
    QDBusObjectPath CreateDocument();

  private slots:
    void OnDisconnected();

  private:
    void OnCreatorGone(const QString& name);
    void OnDocumentGone(DocumentObject* document);
    void EndIfIdle();
    void Leave();

    CMainFrame& main_;
    bool automation_start_;
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    std::map<int, DocumentObject*> documents_;
    int last_number_ = 0;
    bool leaving_ = false;
    // Documents made while the name was given up: answered once it is ours
    // again, so that the client's next call by name reaches this server.
    std::vector<QDBusMessage> held_replies_;
};

} // namespace orvane::automation
