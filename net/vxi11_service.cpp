/*
 * Decodes one ONC RPC call record, runs the procedure it names on a link, and encodes the reply.
 * Handle tests the program, then its version, then the procedure, and only after that reads the
 * arguments from the same XDR stream. Failures at the RPC level are built by Status; failures of a
 * link or instrument travel as an error code inside a reply that counts as successful. The link
 * map is the shared state: creating and destroying links, a failed write and Closed change it.
 * Nothing here locks that map, so calls must come one at a time.
 */
#include "net/vxi11_service.h"

#include <rpc/rpc.h>

#include <algorithm>

#include "net/vxi11_protocol.h"

namespace orvane::net {

using namespace vxi11;

namespace {

// Bytes of a reply message before its results: xid, direction, status,
// verifier (flavour, length, at most 400 bytes), accept status, versions.
constexpr size_t kReplyHeaderBytes = 64 + MAX_AUTH_BYTES;

// An accepted reply has a verifier field even when there is nothing to put in it. With a length of
// zero no byte is read through the null base.
opaque_auth NoVerifier()
{
    opaque_auth none{};
    none.oa_flavor = AUTH_NONE;
    none.oa_base = nullptr;
    none.oa_length = 0;
    return none;
}

// A reply message: the accepted or rejected header by xdr_replymsg, then the
// results, if any, by their own routine.
template <class Results>
std::string Encode(rpc_msg& reply, bool_t (*xdr)(XDR*, Results*), Results* results, size_t results_bytes)
{
    // An xdrmem stream cannot grow, and encoding past its end fails, so the buffer starts at the
    // largest size the reply can need. It is then cut to what was written: a bare SUCCESS status
    // reserves 464 bytes and leaves 24.
    std::string buffer(kReplyHeaderBytes + results_bytes, '\0');
    XDR x;
    xdrmem_create(&x, buffer.data(), static_cast<u_int>(buffer.size()), XDR_ENCODE);
    bool ok = xdr_replymsg(&x, &reply);
    if (ok && xdr)
        ok = xdr(&x, results);
    // The position must be read before the stream is destroyed. A failed encoding leaves an empty
    // string, which Reply takes as no reply.
    buffer.resize(ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    return buffer;
}

rpc_msg Accepted(uint32_t xid, accept_stat status)
{
    rpc_msg reply{};
    reply.rm_xid = xid;
    reply.rm_direction = REPLY;
    reply.rm_reply.rp_stat = MSG_ACCEPTED;
    reply.acpted_rply.ar_verf = NoVerifier();
    reply.acpted_rply.ar_stat = status;
    // For SUCCESS xdr_replymsg itself calls ar_results.proc, so the pointer must be callable.
    // XdrNothing fills the place, and Encode appends the real results behind the header.
    if (status == SUCCESS) {
        reply.acpted_rply.ar_results.where = nullptr;
        reply.acpted_rply.ar_results.proc = AsXdrProc(XdrNothing);
    }
    return reply;
}

std::string Status(uint32_t xid, accept_stat status)
{
    rpc_msg reply = Accepted(xid, status);
    // The version range is part of the reply only for PROG_MISMATCH; low equals high because one
    // version is served.
    if (status == PROG_MISMATCH) {
        reply.acpted_rply.ar_vers.low = kVersion;
        reply.acpted_rply.ar_vers.high = kVersion;
    }
    // Two null pointers give the template nothing to deduce from, so a type has to be named; no
    // DeviceError is encoded.
    return Encode<DeviceError>(reply, nullptr, nullptr, 0);
}

// The 64 bytes cover the fixed fields and XDR padding; results of variable length must be
// announced in data_bytes, or the encoding runs out of room. A read of 1000 bytes gets 464 + 64 +
// 1000 = 1528.
template <class Results>
std::string Success(uint32_t xid, bool_t (*xdr)(XDR*, Results*), Results& results, size_t data_bytes = 0)
{
    rpc_msg reply = Accepted(xid, SUCCESS);
    return Encode(reply, xdr, &results, 64 + data_bytes);
}

std::string Error(uint32_t xid, int32_t code)
{
    DeviceError e{code};
    return Success(xid, XdrDeviceError, e);
}

} // namespace

Vxi11Service::Vxi11Service(scpi::Instruments& instruments, Limits limits)
    : instruments_(instruments), limits_(limits)
{
}

Vxi11Service::~Vxi11Service() = default;

// Null stands both for an id nobody has and for one held by another connection, so callers answer
// the two alike. The pointer is good only until its entry is erased.
scpi::Link* Vxi11Service::Owned(uint64_t connection, int32_t lid)
{
    auto it = links_.find(lid);
    return it != links_.end() && it->second.connection == connection ? it->second.link.get() : nullptr;
}

int32_t Vxi11Service::NewLid()
{
    // Counts up; skips 0, which clients take for "no link", and ids in use.
    for (;;) {
        const int32_t lid = next_lid_;
        // Wraps before the addition could overflow: after 2147483647 comes 1, so ids stay
        // positive.
        next_lid_ = next_lid_ == INT32_MAX ? 1 : next_lid_ + 1;
        if (!links_.count(lid))
            return lid;
    }
}

// Erasing an entry destroys its link through the unique_ptr. A connection without links matches
// nothing.
void Vxi11Service::Closed(uint64_t connection)
{
    std::erase_if(links_, [&](const auto& item) { return item.second.connection == connection; });
}

Vxi11Service::Reply Vxi11Service::Handle(uint64_t connection, Channel channel, std::string_view record,
                                         std::string_view peer)
{
    // xdr_callmsg copies the credential and verifier bodies to these buffers; with null bases it
    // would allocate memory that had to be freed. It rejects bodies longer than MAX_AUTH_BYTES.
    char cred[MAX_AUTH_BYTES];
    char verf[MAX_AUTH_BYTES];
    rpc_msg call{};
    call.rm_call.cb_cred.oa_base = cred;
    call.rm_call.cb_verf.oa_base = verf;
    XDR x;
    xdrmem_create(&x, const_cast<char*>(record.data()), static_cast<u_int>(record.size()), XDR_DECODE);
    // Ends the stream at whichever return is taken below.
    struct Destroy {
        XDR* x;
        ~Destroy() { xdr_destroy(x); }
    } destroy{&x};
    // Without a readable call header there is no xid to answer to, hence the empty record and the
    // request to close.
    if (!xdr_callmsg(&x, &call) || call.rm_direction != CALL)
        return {{}, true};
    const uint32_t xid = static_cast<uint32_t>(call.rm_xid);
    if (call.rm_call.cb_rpcvers != RPC_MSG_VERSION) {
        rpc_msg reply{};
        reply.rm_xid = xid;
        reply.rm_direction = REPLY;
        reply.rm_reply.rp_stat = MSG_DENIED;
        reply.rjcted_rply.rj_stat = RPC_MISMATCH;
        reply.rjcted_rply.rj_vers.low = RPC_MSG_VERSION;
        reply.rjcted_rply.rj_vers.high = RPC_MSG_VERSION;
        return {Encode<DeviceError>(reply, nullptr, nullptr, 0), false};
    }
    const uint32_t program = channel == Channel::kCore ? kCoreProgram : kAbortProgram;
    if (call.rm_call.cb_prog != program)
        return {Status(xid, PROG_UNAVAIL), false};
    if (call.rm_call.cb_vers != kVersion)
        return {Status(xid, PROG_MISMATCH), false};
    const uint32_t procedure = static_cast<uint32_t>(call.rm_call.cb_proc);
    // Procedure 0 is the customary RPC ping: no arguments, no results, answered on both channels.
    if (procedure == kNull)
        return {Status(xid, SUCCESS), false};

    // Decodes the arguments; false after answering GARBAGE_ARGS.
    std::string garbage;
    // Reads on from where xdr_callmsg stopped, so it can run once per call, with the routine that
    // fits the procedure.
    auto decode = [&](auto xdr, auto& args) {
        if (xdr(&x, &args))
            return true;
        garbage = Status(xid, GARBAGE_ARGS);
        return false;
    };

    if (channel == Channel::kAbort) {
        if (procedure != kDeviceAbort)
            return {Status(xid, PROC_UNAVAIL), false};
        int32_t lid = 0;
        if (!decode(XdrLink, lid))
            return {garbage, false};
        // Nothing here runs long enough to be aborted: a known link is told
        // so at once. Any connection may name it, as the abort channel is a
        // connection of its own.
        return {Error(xid, links_.count(lid) ? kNoError : kInvalidLinkIdentifier), false};
    }

    switch (procedure) {
    case kCreateLink: {
        CreateLinkParms p;
        if (!decode(XdrCreateLinkParms, p))
            return {garbage, false};
        CreateLinkResp r;
        // This is 0 until SetAbortPort has run, so the port must be set before the first link is
        // created.
        r.abort_port = abort_port_;
        r.max_recv_size = static_cast<uint32_t>(limits_.max_write_bytes);
        const int index = instruments_.Find(p.device);
        // The link enters the map only in the last branch. If the lock is held elsewhere, this
        // pointer destroys the new link and no id is used up. The limit is tested before Open:
        // with max_links at 64, the 65th request opens nothing.
        std::unique_ptr<scpi::Link> link;
        if (index < 0) {
            r.error = kDeviceNotAccessible;
        } else if (links_.size() >= limits_.max_links ||
                   !(link = instruments_.Open(static_cast<size_t>(index), peer))) {
            r.error = kOutOfResources;
        } else if (p.lock_device && link->Lock() == scpi::Link::LockResult::kHeldByOther) {
            r.error = kDeviceLockedByAnotherLink;
        } else {
            r.lid = NewLid();
            links_[r.lid] = Entry{connection, std::move(link)};
        }
        return {Success(xid, XdrCreateLinkResp, r), false};
    }
    case kDeviceWrite: {
        WriteParms p;
        if (!decode(XdrWriteParms, p))
            return {garbage, false};
        WriteResp r;
        if (scpi::Link* link = Owned(connection, p.lid); !link) {
            r.error = kInvalidLinkIdentifier;
        } else if (!link->Feed(p.data, (p.flags & kFlagEnd) != 0)) {
            // The link broke a bound it cannot recover from: it goes, and
            // the client learns it from this answer and the next call.
            links_.erase(p.lid);
            // The erase destroyed the link, so the pointer must not be used from here on.
            r.error = kIoError;
        } else {
            r.size = static_cast<uint32_t>(p.data.size());
        }
        return {Success(xid, XdrWriteResp, r), false};
    }
    case kDeviceRead: {
        ReadParms p;
        if (!decode(XdrReadParms, p))
            return {garbage, false};
        ReadResp r;
        scpi::Link* link = Owned(connection, p.lid);
        if (!link) {
            r.error = kInvalidLinkIdentifier;
        } else if (link->Pending() == 0) {
            r.error = kIoTimeout;
        } else {
            // The cap also bounds the reply buffer. The request count reason below compares with
            // what the client asked for, not with the cap: at the default 262144, a request for
            // 300000 cannot set it, while END still tells whether more is to come.
            const size_t want = std::min<size_t>(p.request_size, limits_.max_write_bytes);
            bool end = false;
            r.data = link->Take(want, &end);
            if (end)
                r.reason |= kReasonEnd;
            if (r.data.size() >= p.request_size)
                r.reason |= kReasonRequestCount;
            if ((p.flags & kFlagTermCharSet) && !r.data.empty() && r.data.back() == p.term_char)
                r.reason |= kReasonTermChar;
        }
        const size_t bytes = r.data.size();
        return {Success(xid, XdrReadResp, r, bytes), false};
    }
    case kDeviceReadStb:
    case kDeviceTrigger:
    case kDeviceClear:
    case kDeviceRemote:
    case kDeviceLocal: {
        GenericParms p;
        if (!decode(XdrGenericParms, p))
            return {garbage, false};
        scpi::Link* link = Owned(connection, p.lid);
        // This procedure alone of the five answers with a status byte beside the error code, so it
        // needs its own result type.
        if (procedure == kDeviceReadStb) {
            ReadStbResp r;
            if (link)
                r.stb = link->StatusByte();
            else
                r.error = kInvalidLinkIdentifier;
            return {Success(xid, XdrReadStbResp, r), false};
        }
        if (link && procedure == kDeviceClear)
            link->Clear();
        // Trigger, remote and local change nothing of a generator driven
        // only from the network.
        return {Error(xid, link ? kNoError : kInvalidLinkIdentifier), false};
    }
    case kDeviceLock: {
        LockParms p;
        if (!decode(XdrLockParms, p))
            return {garbage, false};
        scpi::Link* link = Owned(connection, p.lid);
        if (!link)
            return {Error(xid, kInvalidLinkIdentifier), false};
        // No waiting for the lock even with the wait flag: a wait would hold
        // up every other client of this thread.
        const bool locked = link->Lock() == scpi::Link::LockResult::kLocked;
        return {Error(xid, locked ? kNoError : kDeviceLockedByAnotherLink), false};
    }
    case kDeviceUnlock: {
        int32_t lid = 0;
        if (!decode(XdrLink, lid))
            return {garbage, false};
        scpi::Link* link = Owned(connection, lid);
        if (!link)
            return {Error(xid, kInvalidLinkIdentifier), false};
        return {Error(xid, link->Unlock() ? kNoError : kNoLockHeldByThisLink), false};
    }
    case kDeviceEnableSrq: {
        EnableSrqParms p;
        if (!decode(XdrEnableSrqParms, p))
            return {garbage, false};
        // An unknown link is reported whether enable is set or not. Switching off succeeds, since
        // nothing can have been switched on.
        if (!Owned(connection, p.lid))
            return {Error(xid, kInvalidLinkIdentifier), false};
        // There is no interrupt channel to send a service request on.
        return {Error(xid, p.enable ? kOperationNotSupported : kNoError), false};
    }
    case kDeviceDocmd: {
        DocmdParms p;
        if (!decode(XdrDocmdParms, p))
            return {garbage, false};
        // Even a refusal uses this type, because the client decodes the answer by the procedure it
        // called.
        DocmdResp r;
        r.error = Owned(connection, p.lid) ? kOperationNotSupported : kInvalidLinkIdentifier;
        return {Success(xid, XdrDocmdResp, r), false};
    }
    case kDestroyLink: {
        int32_t lid = 0;
        if (!decode(XdrLink, lid))
            return {garbage, false};
        // Ownership is tested before the erase, so a client cannot end a link of another
        // connection.
        if (!Owned(connection, lid))
            return {Error(xid, kInvalidLinkIdentifier), false};
        links_.erase(lid);
        return {Error(xid, kNoError), false};
    }
    case kCreateIntrChan: {
        // Decoded although unused, so that malformed arguments get GARBAGE_ARGS instead of the
        // refusal.
        RemoteFunc p;
        if (!decode(XdrRemoteFunc, p))
            return {garbage, false};
        return {Error(xid, kOperationNotSupported), false};
    }
    // The procedure has no arguments to decode, and as kCreateIntrChan refuses, there is no
    // channel to destroy.
    case kDestroyIntrChan:
        return {Error(xid, kChannelNotEstablished), false};
    default:
        return {Status(xid, PROC_UNAVAIL), false};
    }
}

} // namespace orvane::net
