/*
 * Registers the Qt resource on the first call; later calls do nothing.
 */
#include "ui/app/resources.h"

#include <QtGlobal>

// Stays outside namespace orvane, because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitOrvaneResource()
{
    Q_INIT_RESOURCE(orvane);
}

namespace orvane {

void InitResources()
{
    static const bool done = (InitOrvaneResource(), true);
    (void)done;
}

} // namespace orvane
