// The VXI-11 service on any sequence of records from up to four connections
// on either channel: no crash, no sanitizer report, every answer a reply to
// the call it answers, links bounded, and every link gone with its
// connection.
//
// Input: steps of [control byte][length, 2 bytes big-endian][record]. The
// control byte's bits 0-1 pick the connection, bit 2 the abort channel, and
// bit 3 ends the connection after the record.
#include <rpc/rpc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/vxi11_protocol.h"
#include "net/vxi11_service.h"
#include "tests/net/fake_instruments.h"

namespace {

bool_t SkipResults(XDR*, void*)
{
    return TRUE;
}

// The xid of a call record, when it has one.
bool CallXid(std::string_view record, uint32_t& xid)
{
    if (record.size() < 8)
        return false;
    const auto* u = reinterpret_cast<const unsigned char*>(record.data());
    xid = uint32_t{u[0]} << 24 | uint32_t{u[1]} << 16 | uint32_t{u[2]} << 8 | uint32_t{u[3]};
    return true;
}

void CheckReply(const std::string& reply, std::string_view call)
{
    rpc_msg msg{};
    msg.acpted_rply.ar_verf = _null_auth;
    msg.acpted_rply.ar_results.where = nullptr;
    msg.acpted_rply.ar_results.proc = orvane::net::vxi11::AsXdrProc(SkipResults);
    XDR x;
    xdrmem_create(&x, const_cast<char*>(reply.data()), static_cast<u_int>(reply.size()), XDR_DECODE);
    const bool ok = xdr_replymsg(&x, &msg);
    xdr_destroy(&x);
    uint32_t xid = 0;
    if (!ok || msg.rm_direction != REPLY || !CallXid(call, xid) || static_cast<uint32_t>(msg.rm_xid) != xid)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orvane::testing::FakeInstruments instruments({"DAC000", "DAC001"}, 6);
    orvane::net::Vxi11Service::Limits limits;
    limits.max_links = 4;
    limits.max_write_bytes = 4096;
    orvane::net::Vxi11Service service(instruments, limits);
    service.SetAbortPort(1234);

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t control = data[at];
        const size_t length = std::min<size_t>(size_t{data[at + 1]} << 8 | data[at + 2], size - at - 3);
        const std::string_view record(reinterpret_cast<const char*>(data + at + 3), length);
        at += 3 + length;
        const uint64_t connection = 1 + (control & 3);
        const auto channel = control & 4 ? orvane::net::Vxi11Service::Channel::kAbort
                                         : orvane::net::Vxi11Service::Channel::kCore;
        const orvane::net::Vxi11Service::Reply reply =
            service.Handle(connection, channel, record, "127.0.0.1:1");
        if (!reply.close && !reply.record.empty())
            CheckReply(reply.record, record);
        if (reply.close && !reply.record.empty())
            std::abort();
        if (control & 8)
            service.Closed(connection);
        if (service.Links() > limits.max_links || service.Links() != instruments.OpenLinks())
            std::abort();
    }
    for (uint64_t connection = 1; connection <= 4; ++connection)
        service.Closed(connection);
    if (service.Links() != 0 || instruments.OpenLinks() != 0)
        std::abort();
    return 0;
}
