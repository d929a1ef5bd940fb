// One client's hold on an Orvane document: the factory makes the document (D-Bus
// activation starts Orvane when it is not running), the document's IOrvane
// proxy carries the calls, and Release() ends the document when this goes.
#pragma once

#include <QDBusConnection>

#include <memory>

#include "document_proxy.h"
#include "iorvane_proxy.h"

namespace sample {

enum class BindResult {
    Bound,
    AutomationError, // the bus answered with an error: no Orvane, or it refused the document
    NoBus,           // there is no bus to ask at all
};

class OrvaneClient {
  public:
    explicit OrvaneClient(const QDBusConnection& bus) : bus_(bus) {}
    ~OrvaneClient();
    OrvaneClient(const OrvaneClient&) = delete;
    OrvaneClient& operator=(const OrvaneClient&) = delete;

    BindResult Bind();
    // The document's interface, or null before a successful Bind().
    IOrvaneProxy* Orvane() const { return orvane_.get(); }

  private:
    QDBusConnection bus_;
    std::unique_ptr<IOrvaneProxy> orvane_;
    std::unique_ptr<DocumentProxy> document_;
};

} // namespace sample
