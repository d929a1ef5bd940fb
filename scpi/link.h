// What the network transports (raw socket, VXI-11) need of the SCPI layer:
// one Link per client conversation with one instrument, and the set of
// instruments a server offers. Transports hand bytes in and take answers out;
// they parse nothing. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::scpi {

// Bounds every transport keeps to.
inline constexpr size_t kMaxLineBytes = 64 * 1024; // one program message, block data not counted

class Link {
  public:
    virtual ~Link() = default; // the client is gone: its lock, if any, is released

    // Program message bytes from the client, in arrival order, any split.
    // `end` is the transport's end-of-message mark (VXI-11 END); the raw socket
    // passes false, and there a newline outside block data ends a message.
    // Commands run before this returns; their answers wait in Take().
    // False when the client must be dropped (it broke a bound so that its
    // stream cannot be resynchronised, e.g. a block header announcing more
    // than the board holds on the raw socket, or a line over kMaxLineBytes).
    virtual bool Feed(std::string_view bytes, bool end) = 0;

    // Response bytes waiting for the client, at most `max`. Every response
    // message ends in "\n". `message_end` (when given) is set when the bytes
    // returned finish a response message (VXI-11 END on device_read); with
    // it given, the bytes returned never run past the end of the first
    // response message they reach, so that one device_read never carries the
    // end of one answer and the start of the next.
    virtual std::string Take(size_t max, bool* message_end = nullptr) = 0;
    virtual size_t Pending() const = 0;

    // Device clear (VXI-11 device_clear): input not yet run, waiting
    // answers and a half-read block are dropped; the error queue and the
    // status registers stay.
    virtual void Clear() = 0;
    // The status byte (VXI-11 device_readstb), as *STB? answers it.
    virtual uint8_t StatusByte() = 0;

    // Exclusive control of the instrument for this link. While another link
    // holds it, every command that changes the instrument from this link is
    // refused with an SCPI error; queries still answer.
    enum class LockResult { kLocked, kHeldByOther };
    virtual LockResult Lock() = 0;
    virtual bool Unlock() = 0; // false when this link held no lock

    // The transport marks the end of every program message (VXI-11 END), so
    // the layer may wait for it: an indefinite block (#0) then runs to the
    // end mark, newlines included, and a message that breaks a bound is
    // skipped up to the end mark instead of dropping the client. Called once,
    // before the first Feed. Without it a newline ends an indefinite block.
    virtual void UseEndMarks() {}
};

// The instruments one server offers: one per board of the driver's list.
class Instruments {
  public:
    virtual ~Instruments() = default;
    virtual size_t Count() const = 0;
    // The board's name ("DAC000") of instrument `index`.
    virtual std::string Name(size_t index) const = 0;
    // The instrument a VXI-11 device name means: "inst0", "inst1", ... by
    // list position, or a board name (case-insensitive). -1 for none.
    virtual int Find(std::string_view device_name) const = 0;
    // A new conversation with instrument `index` for the client at `peer`
    // ("127.0.0.1:40000"); null when it cannot have one (too many sessions).
    // Safe to call from any thread.
    virtual std::unique_ptr<Link> Open(size_t index, std::string_view peer) = 0;
};

} // namespace orvane::scpi
