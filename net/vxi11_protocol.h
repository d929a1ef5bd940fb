// The VXI-11 core and abort channels as they travel: program and procedure
// numbers, error codes, flags, the argument and result records, and their
// XDR routines (written from the published RPC definitions). The server and
// the tests' own client both use them.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <string>

namespace orvane::net::vxi11 {

inline constexpr uint32_t kCoreProgram = 0x0607AF;
inline constexpr uint32_t kAbortProgram = 0x0607B0;
inline constexpr uint32_t kVersion = 1;

enum Procedure : uint32_t {
    kNull = 0,
    kCreateLink = 10,
    kDeviceWrite = 11,
    kDeviceRead = 12,
    kDeviceReadStb = 13,
    kDeviceTrigger = 14,
    kDeviceClear = 15,
    kDeviceRemote = 16,
    kDeviceLocal = 17,
    kDeviceLock = 18,
    kDeviceUnlock = 19,
    kDeviceEnableSrq = 20,
    kDeviceDocmd = 22,
    kDestroyLink = 23,
    kCreateIntrChan = 25,
    kDestroyIntrChan = 26,
};
inline constexpr uint32_t kDeviceAbort = 1; // on the abort channel

enum ErrorCode : int32_t {
    kNoError = 0,
    kSyntaxError = 1,
    kDeviceNotAccessible = 3,
    kInvalidLinkIdentifier = 4,
    kParameterError = 5,
    kChannelNotEstablished = 6,
    kOperationNotSupported = 8,
    kOutOfResources = 9,
    kDeviceLockedByAnotherLink = 11,
    kNoLockHeldByThisLink = 12,
    kIoTimeout = 15,
    kIoError = 17,
    kInvalidAddress = 21,
    kAbort = 23,
    kChannelAlreadyEstablished = 29,
};

// Device_Flags
inline constexpr int32_t kFlagWaitLock = 0x01;
inline constexpr int32_t kFlagEnd = 0x08;
inline constexpr int32_t kFlagTermCharSet = 0x80;
// Device_ReadResp reasons
inline constexpr int32_t kReasonRequestCount = 1;
inline constexpr int32_t kReasonTermChar = 2;
inline constexpr int32_t kReasonEnd = 4;

// Longest device name a create_link may carry.
inline constexpr uint32_t kMaxDeviceName = 256;

struct CreateLinkParms {
    int32_t client_id = 0;
    bool_t lock_device = 0;
    uint32_t lock_timeout = 0;
    std::string device;
};
struct CreateLinkResp {
    int32_t error = 0;
    int32_t lid = 0;
    u_short abort_port = 0;
    uint32_t max_recv_size = 0;
};
struct WriteParms {
    int32_t lid = 0;
    uint32_t io_timeout = 0;
    uint32_t lock_timeout = 0;
    int32_t flags = 0;
    std::string data;
};
struct WriteResp {
    int32_t error = 0;
    uint32_t size = 0;
};
struct ReadParms {
    int32_t lid = 0;
    uint32_t request_size = 0;
    uint32_t io_timeout = 0;
    uint32_t lock_timeout = 0;
    int32_t flags = 0;
    char term_char = 0;
};
struct ReadResp {
    int32_t error = 0;
    int32_t reason = 0;
    std::string data;
};
struct ReadStbResp {
    int32_t error = 0;
    u_char stb = 0;
};
struct GenericParms {
    int32_t lid = 0;
    int32_t flags = 0;
    uint32_t lock_timeout = 0;
    uint32_t io_timeout = 0;
};
struct LockParms {
    int32_t lid = 0;
    int32_t flags = 0;
    uint32_t lock_timeout = 0;
};
struct EnableSrqParms {
    int32_t lid = 0;
    bool_t enable = 0;
    std::string handle; // at most 40 bytes
};
struct RemoteFunc {
    uint32_t host_addr = 0;
    u_short host_port = 0;
    uint32_t prog_num = 0;
    uint32_t prog_vers = 0;
    int32_t prog_family = 0; // 0 TCP, 1 UDP
};
struct DocmdParms {
    int32_t lid = 0;
    int32_t flags = 0;
    uint32_t io_timeout = 0;
    uint32_t lock_timeout = 0;
    int32_t cmd = 0;
    bool_t network_order = 0;
    int32_t datasize = 0;
    std::string data_in;
};
struct DocmdResp {
    int32_t error = 0;
    std::string data_out;
};
struct DeviceError {
    int32_t error = 0;
};

// XDR routines, in the shape xdrproc_t expects (the record by pointer).
// Variable-length data decodes as it arrives, so a length field larger than
// the record costs no more memory than the record holds.
bool_t XdrLink(XDR* x, int32_t* lid);
bool_t XdrCreateLinkParms(XDR* x, CreateLinkParms* p);
bool_t XdrCreateLinkResp(XDR* x, CreateLinkResp* p);
bool_t XdrWriteParms(XDR* x, WriteParms* p);
bool_t XdrWriteResp(XDR* x, WriteResp* p);
bool_t XdrReadParms(XDR* x, ReadParms* p);
bool_t XdrReadResp(XDR* x, ReadResp* p);
bool_t XdrReadStbResp(XDR* x, ReadStbResp* p);
bool_t XdrGenericParms(XDR* x, GenericParms* p);
bool_t XdrLockParms(XDR* x, LockParms* p);
bool_t XdrEnableSrqParms(XDR* x, EnableSrqParms* p);
bool_t XdrRemoteFunc(XDR* x, RemoteFunc* p);
bool_t XdrDocmdParms(XDR* x, DocmdParms* p);
bool_t XdrDocmdResp(XDR* x, DocmdResp* p);
bool_t XdrDeviceError(XDR* x, DeviceError* p);

// A routine above as libtirpc's calls take it (clnt_call, xdr_replymsg).
template <class T> xdrproc_t AsXdrProc(bool_t (*xdr)(XDR*, T*))
{
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr));
}
// Results that are nothing (the null procedure).
bool_t XdrNothing(XDR* x, void* nothing);

} // namespace orvane::net::vxi11
