// The program's start: the registration switches (which need no screen), the
// automation start (hidden, on the offscreen platform when there is no
// display), and the ordinary start, each with the automation server on the
// session bus.
#pragma once

namespace orvane::automation {

int RunProgram(int argc, char** argv);

} // namespace orvane::automation
