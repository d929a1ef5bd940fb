#include "orvane_client.h"

#include <QDBusObjectPath>
#include <QDBusReply>

#include "factory_proxy.h"

namespace sample {

namespace {
const QString kService = QStringLiteral("org.orvane.Orvane");
const QString kFactoryPath = QStringLiteral("/org/orvane/Orvane");
} // namespace

OrvaneClient::~OrvaneClient()
{
    // Waits for the answer so that the document is gone before the program ends;
    // an error changes nothing, the bus closes the document with our connection anyway.
    if (document_)
        document_->Release().waitForFinished();
}

BindResult OrvaneClient::Bind()
{
    if (!bus_.isConnected())
        return BindResult::NoBus;
    FactoryProxy factory(kService, kFactoryPath, bus_);
    const QDBusReply<QDBusObjectPath> path = factory.CreateDocument();
    if (!path.isValid())
        return BindResult::AutomationError;
    orvane_ = std::make_unique<IOrvaneProxy>(kService, path.value().path(), bus_);
    document_ = std::make_unique<DocumentProxy>(kService, path.value().path(), bus_);
    return BindResult::Bound;
}

} // namespace sample
