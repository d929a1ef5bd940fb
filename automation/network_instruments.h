// The network instrument in the program: one SCPI instrument per board of the
// driver's device list, each on a document session of its own that lives as
// long as this object, served by the raw socket and VXI-11 transports. In the
// desktop program each instrument's document has a window of its own, titled
// by its board; headless it has none.
//
// Settings (section [Scpi] of the program's settings; the command line's
// --scpi and --scpi-allow take the place of Listen and Allow):
//   Listen       [ADDRESS:]PORT to serve at start (none: served only when
//                asked for on the command line)
//   Allow        the client networks let in ("192.168.1.0/24, 10.0.0.7");
//                none: loopback clients only
//   Folder       the one folder MMEMory commands work in (none: refused)
//   MaxSessions  connections open at once over all instruments (64)
//   Vxi11        false: the raw socket only (true)
//   CorePort, AbortPort   VXI-11's channels (0: chosen by the system)
//   IdleSeconds  a client that sends nothing this long is closed (0: never)
#pragma once

#include <memory>
#include <vector>

#include <QString>

namespace orvane {
class CMainFrame;
class DocumentSession;
namespace net {
class Server;
}
namespace scpi {
class Instruments;
class SessionBackend;
} // namespace scpi
} // namespace orvane

namespace orvane::automation {

class NetworkInstruments {
  public:
    NetworkInstruments();
    // Stops the transports first, then every instrument's output.
    ~NetworkInstruments();
    NetworkInstruments(const NetworkInstruments&) = delete;
    NetworkInstruments& operator=(const NetworkInstruments&) = delete;

    // Whether the command line or the settings ask for the network
    // instrument.
    static bool Wanted(const QString& listen_option);

    // Makes the instruments and starts the transports on `listen_option`
    // (empty: the Listen setting) with `allow_option` (empty: the Allow
    // setting); `main`, when given, gets a window per instrument. False with
    // the reason in `error`, nothing left serving.
    bool Start(const QString& listen_option, const QString& allow_option, CMainFrame* main, QString& error);

    // One line per listener, for the log.
    QString Describe() const;

  private:
    std::vector<std::shared_ptr<DocumentSession>> sessions_;
    std::vector<std::shared_ptr<scpi::SessionBackend>> backends_;
    std::unique_ptr<scpi::Instruments> instruments_;
    std::unique_ptr<net::Server> server_;
};

} // namespace orvane::automation
