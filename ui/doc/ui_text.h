// Texts of the desktop program as Qt strings, from the one bilingual table.
#pragma once

#include <QString>

#include "model/texts.h"

namespace orvane {

// Text `id` in the language chosen at start-up.
QString Text(int id);

// The application's title, used as caption of most message boxes.
QString AppTitle();

// Ids of texts that belong to a menu or dialog resource: resource × 100000 +
// the item's id; items without an id of their own use 99001, 99002, ...
constexpr int ResourceText(int resource, int item)
{
    return resource * 100000 + item;
}

// Ids of the few texts the program refers to by name (the output status
// texts are in model/texts.h).
namespace text {
inline constexpr int kAppTitle = 57344;
inline constexpr int kDocTemplate = 130;
inline constexpr int kConfirmation = 60004;
inline constexpr int kRestartNotice = 60005;
inline constexpr int kBasicDiscards = 60006;
inline constexpr int kAcceptedValues = 60011; // "Accepted values: %1 to %2 %3"
inline constexpr int kDataFile = 60050;       // "Data file: %1"
} // namespace text

} // namespace orvane
