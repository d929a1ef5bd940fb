/*
 * Serves the boards over the network as SCPI instruments, each with a document session of its own.
 * Start takes its options from the command line or the stored settings, checks them, then builds
 * in layers: sessions, backends over them, instruments over the backends and the server on top.
 * The destructor takes the layers down in the opposite order. Failures come back as false with a
 * text in `error`.
 */
#include "automation/network_instruments.h"

#include <QSettings>

#include "net/config.h"
#include "net/server.h"
#include "scpi/instruments.h"
#include "scpi/session_backend.h"
#include "session/document_session.h"
#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#include "ui/app/orvane_app.h"
#include "ui/doc/orvane_doc.h"

namespace orvane::automation {
namespace {

// A missing key gives an empty string, and so does one holding only spaces, so callers test for
// emptiness alone.
QString Setting(const char* key)
{
    return Profile().value(QStringLiteral("Scpi/%1").arg(QLatin1String(key))).toString().trimmed();
}

// A whole number setting in [low, high]; `fallback` when it is missing.
bool NumberSetting(const char* key, long low, long high, long fallback, long& out, QString& error)
{
    const QString text = Setting(key);
    out = fallback;
    if (text.isEmpty())
        return true;
    bool ok = false;
    // Text such as "12.5" fails the conversion. After a refusal `out` no longer holds the
    // fallback, so the caller must look at the return value first.
    out = text.toLong(&ok);
    if (!ok || out < low || out > high) {
        error = QStringLiteral("the setting Scpi/%1 is \"%2\", not a whole number from %3 to %4")
                    .arg(QLatin1String(key), text)
                    .arg(low)
                    .arg(high);
        return false;
    }
    return true;
}

} // namespace

NetworkInstruments::NetworkInstruments() = default;

NetworkInstruments::~NetworkInstruments()
{
    // No client call after this; then every output stops and every board
    // closes, whoever else still holds a session (a window).
    if (server_)
        server_->Stop();
    // The server works on the instruments by reference and they work on the backends, so each is
    // released before what it uses. server_ is null if Start failed or was not called.
    server_.reset();
    instruments_.reset();
    backends_.clear();
    for (const auto& session : sessions_)
        session->Shutdown();
}

bool NetworkInstruments::Wanted(const QString& listen_option)
{
    // An allow list alone does not ask for a server; only a listen address does.
    return !listen_option.isEmpty() || !Setting("Listen").isEmpty();
}

// An option replaces its setting entirely; the two are not merged. `main` may be null, which
// serves without windows.
bool NetworkInstruments::Start(const QString& listen_option, const QString& allow_option, CMainFrame* main,
                               QString& error)
{
    net::Config config;
    std::string why;
    const QString listen = listen_option.isEmpty() ? Setting("Listen") : listen_option;
    if (!net::ParseEndpoint(listen.toStdString(), config.listen, why)) {
        error = QStringLiteral("--scpi %1: %2").arg(listen, QString::fromStdString(why));
        return false;
    }
    const QString allow = allow_option.isEmpty() ? Setting("Allow") : allow_option;
    if (!net::ParseAllowList(allow.toStdString(), config.allow, why)) {
        error = QStringLiteral("--scpi-allow %1: %2").arg(allow, QString::fromStdString(why));
        return false;
    }
    long sessions = 0, core = 0, abort = 0, idle = 0;
    if (!NumberSetting("MaxSessions", 1, 4096, 64, sessions, error) ||
        !NumberSetting("CorePort", 0, 65535, 0, core, error) ||
        !NumberSetting("AbortPort", 0, 65535, 0, abort, error) ||
        !NumberSetting("IdleSeconds", 0, 86400, 0, idle, error))
        return false;
    // The ranges tested above let these conversions keep the value: 65535 is the largest uint16_t.
    config.max_sessions = static_cast<size_t>(sessions);
    // On when the setting is missing. Qt reads "0", "false" and an empty text as false and other
    // text as true, so "no" leaves it on.
    config.vxi11 = Profile().value(QStringLiteral("Scpi/Vxi11"), true).toBool();
    config.vxi11_port = static_cast<uint16_t>(core);
    config.vxi11_abort_port = static_cast<uint16_t>(abort);
    config.idle_seconds = static_cast<int>(idle);

    scpi::Config scpi_config;
    scpi_config.files_folder = Setting("Folder").toStdString();
    scpi_config.max_sessions = config.max_sessions;

    // One document per board, for as long as the program serves: its set-up
    // and output outlive every connection.
    const std::vector<DeviceEntry> boards = DocumentSession().Devices();
    // Checked before any session is made, since the verdict depends on the number of boards. An
    // empty string means accepted.
    if (const std::string refused = net::CheckConfig(config, boards.size()); !refused.empty()) {
        error = QString::fromStdString(refused);
        return false;
    }
    std::vector<std::shared_ptr<scpi::Backend>> backends;
    for (const DeviceEntry& board : boards) {
        auto session = std::make_shared<DocumentSession>();
        auto backend = std::make_shared<scpi::SessionBackend>(session, board.name);
        // Both lists grow together, so index i is the same board in each; the window loop below
        // relies on that.
        sessions_.push_back(session);
        backends_.push_back(backend);
        backends.push_back(backend);
    }
    instruments_ = scpi::MakeInstruments(std::move(backends), scpi_config);
    server_ = std::make_unique<net::Server>(config, *instruments_);
    if (!server_->Start(why)) {
        error = QStringLiteral("cannot serve SCPI on %1: %2")
                    .arg(QString::fromStdString(config.listen.Text()), QString::fromStdString(why));
        // Without a server Describe returns an empty text. The sessions already made stay until
        // the destructor shuts them down.
        server_.reset();
        return false;
    }
    // Windows open only once the server runs. Each shares its board's session, so it shows the
    // same document that the network clients change.
    if (main) {
        for (size_t i = 0; i < sessions_.size(); ++i) {
            CChildFrame* child = main->NewDocument(true, sessions_[i]);
            child->Doc().SetFixedName(QString::fromStdString(backends_[i]->BoardName()));
        }
    }
    return true;
}

QString NetworkInstruments::Describe() const
{
    if (!server_ || !instruments_)
        return {};
    QString text = QString::fromStdString(server_->Describe(*instruments_)).trimmed();
    if (const std::string warning = server_->Warning(); !warning.empty())
        text += QStringLiteral("\n") + QString::fromStdString(warning);
    return text;
}

} // namespace orvane::automation
