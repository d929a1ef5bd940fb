// The bits of the IEEE 488.2 status registers and of SCPI's operation
// status register as this instrument sets them.
#pragma once

#include <cstdint>

namespace orvane::scpi {

// Standard event status register (*ESR?, *ESE).
namespace esr {
inline constexpr uint8_t kOperationComplete = 0x01; // OPC: *OPC ran
inline constexpr uint8_t kRequestControl = 0x02;    // RQC: never set
inline constexpr uint8_t kQueryError = 0x04;        // QYE
inline constexpr uint8_t kDeviceError = 0x08;       // DDE
inline constexpr uint8_t kExecutionError = 0x10;    // EXE
inline constexpr uint8_t kCommandError = 0x20;      // CME
inline constexpr uint8_t kUserRequest = 0x40;       // URQ: never set
inline constexpr uint8_t kPowerOn = 0x80;           // PON: set in a new connection's register
} // namespace esr

// Status byte (*STB?, serial poll).
namespace stb {
inline constexpr uint8_t kErrorAvailable = 0x04;   // EAV: the error queue is not empty
inline constexpr uint8_t kQuestionable = 0x08;     // QUES summary
inline constexpr uint8_t kMessageAvailable = 0x10; // MAV: answers wait to be read
inline constexpr uint8_t kEventSummary = 0x20;     // ESB: *ESR AND *ESE is not 0
inline constexpr uint8_t kServiceRequest = 0x40;   // RQS / MSS
inline constexpr uint8_t kOperation = 0x80;        // OPER summary
} // namespace stb

// Operation status condition (STATus:OPERation:CONDition?): SCPI's bit 5
// for the start trigger wait, and the first device-defined bit for a
// running output.
namespace oper {
inline constexpr uint16_t kWaitingForTrigger = 0x0020;
inline constexpr uint16_t kRunning = 0x0100;
} // namespace oper

} // namespace orvane::scpi
