// The VXI-11 procedures over the instruments, without sockets: one RPC call
// record in, one reply record out. The server feeds it the records its
// connections assemble; the fuzz target feeds it anything.
//
// Links belong to the connection that created them: a call naming another
// connection's link is answered as an unknown link, and a connection that
// ends takes its links (and their locks) with it. Nothing here waits: a
// lock held elsewhere answers at once, and a read with no answer waiting
// answers an I/O timeout at once, because answers only come from writes on
// the same link, which cannot happen while its client waits for the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "scpi/link.h"

namespace orvane::net {

class Vxi11Service {
  public:
    struct Limits {
        size_t max_links = 64;
        size_t max_write_bytes = 256 * 1024; // maxRecvSize told in create_link; also the largest read
    };
    Vxi11Service(scpi::Instruments& instruments, Limits limits);
    ~Vxi11Service();
    Vxi11Service(const Vxi11Service&) = delete;
    Vxi11Service& operator=(const Vxi11Service&) = delete;

    void SetAbortPort(uint16_t port) { abort_port_ = port; }

    enum class Channel { kCore, kAbort };
    struct Reply {
        std::string record; // the reply message, without its record mark; empty: none
        bool close = false; // the record was not an RPC call: end the connection
    };
    // One call from connection `connection` (any number, unique while it
    // lives) of client `peer`.
    Reply Handle(uint64_t connection, Channel channel, std::string_view record, std::string_view peer);
    // The connection ended: its links go.
    void Closed(uint64_t connection);

    size_t Links() const { return links_.size(); }
    // The largest call record Handle takes: the largest write and its headers.
    size_t MaxRecordBytes() const { return limits_.max_write_bytes + 1024; }

  private:
    struct Entry {
        uint64_t connection = 0;
        std::unique_ptr<scpi::Link> link;
    };
    scpi::Link* Owned(uint64_t connection, int32_t lid);
    int32_t NewLid();

    scpi::Instruments& instruments_;
    const Limits limits_;
    uint16_t abort_port_ = 0;
    int32_t next_lid_ = 1;
    std::map<int32_t, Entry> links_;
};

} // namespace orvane::net
