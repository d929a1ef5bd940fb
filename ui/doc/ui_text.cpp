/*
 * Fetches program texts by id and converts them to QString.
 */
#include "ui/doc/ui_text.h"

#include "model/texts.h"

namespace orvane {

QString Text(int id)
{
    return QString::fromStdString(LoadText(id));
}

QString AppTitle()
{
    return Text(text::kAppTitle);
}

} // namespace orvane
