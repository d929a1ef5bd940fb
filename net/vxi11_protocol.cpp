/*
 * Encodes, decodes and frees the VXI-11 records. A record's routine works in whichever direction
 * the XDR stream is set to and chains its fields with &&, so the chain order is the wire order and
 * the first field that fails ends it. Text and data go through XdrBytes, which bounds and pads
 * them.
 */
#include "net/vxi11_protocol.h"

#include <algorithm>

namespace orvane::net::vxi11 {

namespace {

// Variable-length opaque data or a string: a length, the bytes, padding to 4.
bool_t XdrBytes(XDR* x, std::string& s, uint32_t max)
{
    // The clamp only keeps the cast in range; a longer string is refused below, as no max exceeds
    // UINT32_MAX.
    uint32_t length = static_cast<uint32_t>(std::min<size_t>(s.size(), UINT32_MAX));
    if (x->x_op == XDR_ENCODE && s.size() > max)
        return FALSE;
    if (!xdr_uint32_t(x, &length))
        return FALSE;
    if (x->x_op == XDR_FREE) {
        s.clear();
        return TRUE;
    }
    if (x->x_op == XDR_ENCODE)
        return length == 0 || xdr_opaque(x, s.data(), length);
    if (length > max)
        return FALSE;
    s.clear();
    // Rounds up to a multiple of 4: 5 bytes travel as 8. Near the top of the range the sum wraps,
    // 0xFFFFFFFE giving 0, which the padded >= length test catches; XDR_INLINE takes an int, hence
    // the other bound.
    const uint32_t padded = (length + 3) & ~3u;
    if (padded >= length && padded <= INT32_MAX) {
        // Null when the stream cannot hand out that many bytes in one run; the pieces below then
        // do the work.
        if (const auto* inline_bytes =
                reinterpret_cast<const char*>(XDR_INLINE(x, static_cast<int>(padded)))) {
            s.assign(inline_bytes, length);
            return TRUE;
        }
    }
    // In pieces of a multiple of 4 bytes, so that only the last one is padded:
    // memory grows with the bytes that really came.
    constexpr uint32_t kPiece = 64 * 1024;
    // For 150001 bytes, two pieces of 65536 are read here and the last 18929 below, with 3 bytes
    // of padding.
    while (s.size() + kPiece < length) {
        const size_t at = s.size();
        s.resize(at + kPiece);
        if (!xdr_opaque(x, s.data() + at, kPiece))
            return FALSE;
    }
    const size_t at = s.size();
    s.resize(length);
    return xdr_opaque(x, s.data() + at, static_cast<u_int>(length - at));
}

bool_t XdrBool(XDR* x, bool_t* b)
{
    return xdr_bool(x, b);
}

} // namespace

bool_t XdrLink(XDR* x, int32_t* lid)
{
    return xdr_int32_t(x, lid);
}

bool_t XdrCreateLinkParms(XDR* x, CreateLinkParms* p)
{
    return xdr_int32_t(x, &p->client_id) && XdrBool(x, &p->lock_device) &&
           xdr_uint32_t(x, &p->lock_timeout) && XdrBytes(x, p->device, kMaxDeviceName);
}

bool_t XdrCreateLinkResp(XDR* x, CreateLinkResp* p)
{
    return xdr_int32_t(x, &p->error) && xdr_int32_t(x, &p->lid) && xdr_u_short(x, &p->abort_port) &&
           xdr_uint32_t(x, &p->max_recv_size);
}

// UINT32_MAX puts no bound on the data beyond its length field; the server bounds the whole record
// before it is handled.
bool_t XdrWriteParms(XDR* x, WriteParms* p)
{
    return xdr_int32_t(x, &p->lid) && xdr_uint32_t(x, &p->io_timeout) && xdr_uint32_t(x, &p->lock_timeout) &&
           xdr_int32_t(x, &p->flags) && XdrBytes(x, p->data, UINT32_MAX);
}

bool_t XdrWriteResp(XDR* x, WriteResp* p)
{
    return xdr_int32_t(x, &p->error) && xdr_uint32_t(x, &p->size);
}

bool_t XdrReadParms(XDR* x, ReadParms* p)
{
    return xdr_int32_t(x, &p->lid) && xdr_uint32_t(x, &p->request_size) && xdr_uint32_t(x, &p->io_timeout) &&
           xdr_uint32_t(x, &p->lock_timeout) && xdr_int32_t(x, &p->flags) && xdr_char(x, &p->term_char);
}

bool_t XdrReadResp(XDR* x, ReadResp* p)
{
    return xdr_int32_t(x, &p->error) && xdr_int32_t(x, &p->reason) && XdrBytes(x, p->data, UINT32_MAX);
}

bool_t XdrReadStbResp(XDR* x, ReadStbResp* p)
{
    return xdr_int32_t(x, &p->error) && xdr_u_char(x, &p->stb);
}

// Here lock_timeout comes before io_timeout, the reverse of the write, read and docmd records;
// both are uint32_t, so a swap would compile and go unnoticed.
bool_t XdrGenericParms(XDR* x, GenericParms* p)
{
    return xdr_int32_t(x, &p->lid) && xdr_int32_t(x, &p->flags) && xdr_uint32_t(x, &p->lock_timeout) &&
           xdr_uint32_t(x, &p->io_timeout);
}

bool_t XdrLockParms(XDR* x, LockParms* p)
{
    return xdr_int32_t(x, &p->lid) && xdr_int32_t(x, &p->flags) && xdr_uint32_t(x, &p->lock_timeout);
}

bool_t XdrEnableSrqParms(XDR* x, EnableSrqParms* p)
{
    return xdr_int32_t(x, &p->lid) && XdrBool(x, &p->enable) && XdrBytes(x, p->handle, 40);
}

bool_t XdrRemoteFunc(XDR* x, RemoteFunc* p)
{
    return xdr_uint32_t(x, &p->host_addr) && xdr_u_short(x, &p->host_port) && xdr_uint32_t(x, &p->prog_num) &&
           xdr_uint32_t(x, &p->prog_vers) && xdr_int32_t(x, &p->prog_family);
}

bool_t XdrDocmdParms(XDR* x, DocmdParms* p)
{
    return xdr_int32_t(x, &p->lid) && xdr_int32_t(x, &p->flags) && xdr_uint32_t(x, &p->io_timeout) &&
           xdr_uint32_t(x, &p->lock_timeout) && xdr_int32_t(x, &p->cmd) && XdrBool(x, &p->network_order) &&
           xdr_int32_t(x, &p->datasize) && XdrBytes(x, p->data_in, UINT32_MAX);
}

bool_t XdrDocmdResp(XDR* x, DocmdResp* p)
{
    return xdr_int32_t(x, &p->error) && XdrBytes(x, p->data_out, UINT32_MAX);
}

bool_t XdrDeviceError(XDR* x, DeviceError* p)
{
    return xdr_int32_t(x, &p->error);
}

// Succeeds without touching the stream, so the result takes no bytes.
bool_t XdrNothing(XDR*, void*)
{
    return TRUE;
}

} // namespace orvane::net::vxi11
