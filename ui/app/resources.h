// The program's icons live in a Qt resource compiled into this library.
#pragma once

namespace orvane {

// Registers the resource; safe to call more than once.
void InitResources();

} // namespace orvane
