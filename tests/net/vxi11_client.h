// A small VXI-11 client over libtirpc for the tests: one TCP connection to
// a core or abort channel on loopback, the calls with their records. It
// connects to the port it is given (clnttcp_create), so the tests need no
// rpcbind; the tests with real clients look the server up through rpcbind.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/rpc.h>

#include <string>

#include "net/vxi11_protocol.h"

namespace orvane::testing {

// Owns a single RPC handle, hence no copies: two owners would destroy it twice. Check Valid()
// after construction, as the calls use the handle without testing it.
class Vxi11Client {
  public:
    explicit Vxi11Client(uint16_t port, uint32_t program = net::vxi11::kCoreProgram,
                         uint32_t version = net::vxi11::kVersion)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With RPC_ANYSOCK the library opens and connects a socket of its own, and clnt_destroy
        // closes it again. The two zeros after it choose the default buffer sizes.
        int sock = RPC_ANYSOCK;
        client_ = clnttcp_create(&a, program, version, &sock, 0, 0);
    }
    ~Vxi11Client()
    {
        if (client_)
            clnt_destroy(client_);
    }
    Vxi11Client(const Vxi11Client&) = delete;
    Vxi11Client& operator=(const Vxi11Client&) = delete;

    bool Valid() const { return client_ != nullptr; }

    // A and R tie each record to its XDR function, so a mismatched pair does not compile; the
    // casts to the untyped RPC interface stay in this one place.
    template <class A, class R>
    clnt_stat Call(uint32_t procedure, bool_t (*xa)(XDR*, A*), A& args, bool_t (*xr)(XDR*, R*), R& results)
    {
        // Limits the wait on the client's side, whatever timeouts the record carries. A call the
        // server holds for longer ends with RPC_TIMEDOUT, which is 5, and so comes back as -1005.
        timeval timeout{5, 0};
        return clnt_call(client_, procedure, net::vxi11::AsXdrProc(xa), reinterpret_cast<char*>(&args),
                         net::vxi11::AsXdrProc(xr), reinterpret_cast<char*>(&results), timeout);
    }

    // Each call below answers the device error, or -1000 - clnt_stat when
    // the call itself failed.
    static constexpr int32_t kCallFailed = -1000;

    net::vxi11::CreateLinkResp CreateLink(const std::string& device, bool lock = false)
    {
        net::vxi11::CreateLinkParms p;
        p.client_id = 1234;
        p.lock_device = lock;
        p.lock_timeout = 1000;
        p.device = device;
        net::vxi11::CreateLinkResp r;
        // A failed call is reported in the error field of the response, so the caller has a single
        // place to look; the other fields then hold nothing from the server.
        if (clnt_stat s = Call(net::vxi11::kCreateLink, net::vxi11::XdrCreateLinkParms, p,
                               net::vxi11::XdrCreateLinkResp, r);
            s != RPC_SUCCESS)
            r.error = kCallFailed - s;
        return r;
    }
    // Pass flags without kFlagEnd to send part of a message and let a later call finish it.
    int32_t Write(int32_t lid, const std::string& data, int32_t flags = net::vxi11::kFlagEnd,
                  uint32_t* size = nullptr)
    {
        net::vxi11::WriteParms p;
        p.lid = lid;
        p.io_timeout = 10000;
        p.lock_timeout = 1000;
        p.flags = flags;
        p.data = data;
        net::vxi11::WriteResp r;
        if (clnt_stat s =
                Call(net::vxi11::kDeviceWrite, net::vxi11::XdrWriteParms, p, net::vxi11::XdrWriteResp, r);
            s != RPC_SUCCESS)
            return kCallFailed - s;
        // Set only when the call went through. It is the count the server reports as taken, which
        // the caller compares with what it sent; nothing is sent again here.
        if (size)
            *size = r.size;
        return r.error;
    }
    net::vxi11::ReadResp Read(int32_t lid, uint32_t request_size = 65536)
    {
        net::vxi11::ReadParms p;
        p.lid = lid;
        p.request_size = request_size;
        p.io_timeout = 10000;
        p.lock_timeout = 1000;
        net::vxi11::ReadResp r;
        if (clnt_stat s =
                Call(net::vxi11::kDeviceRead, net::vxi11::XdrReadParms, p, net::vxi11::XdrReadResp, r);
            s != RPC_SUCCESS)
            r.error = kCallFailed - s;
        return r;
    }
    // A whole answer: reads until END.
    std::string Query(int32_t lid, const std::string& message)
    {
        // The message goes out in one write with END set, so it has to fit what the server takes
        // in a single call.
        if (Write(lid, message) != 0)
            return "<write failed>";
        std::string answer;
        // Bounds the loop against a server that never sets END: at most 1000 reads of up to 65536
        // bytes each.
        for (int i = 0; i < 1000; ++i) {
            net::vxi11::ReadResp r = Read(lid);
            // What came before the error is kept: "abc" followed by error 15 gives "abc<error
            // 15>".
            if (r.error != 0)
                return answer + "<error " + std::to_string(r.error) + ">";
            answer += r.data;
            // The reason is a set of bits, so END is tested with a mask and may come together with
            // others.
            if (r.reason & net::vxi11::kReasonEnd)
                return answer;
        }
        return answer + "<no end>";
    }
    // device_readstb, _trigger, _clear, _remote, _local; the status byte in `stb`.
    int32_t Generic(uint32_t procedure, int32_t lid, u_char* stb = nullptr)
    {
        net::vxi11::GenericParms p;
        p.lid = lid;
        p.lock_timeout = 1000;
        p.io_timeout = 1000;
        clnt_stat s;
        // This procedure answers with a record of its own, the error and the status byte, and must
        // be decoded as such; the others answer with the error alone.
        if (procedure == net::vxi11::kDeviceReadStb) {
            net::vxi11::ReadStbResp r;
            s = Call(procedure, net::vxi11::XdrGenericParms, p, net::vxi11::XdrReadStbResp, r);
            if (stb)
                *stb = r.stb;
            if (s == RPC_SUCCESS)
                return r.error;
        } else {
            net::vxi11::DeviceError r;
            s = Call(procedure, net::vxi11::XdrGenericParms, p, net::vxi11::XdrDeviceError, r);
            if (s == RPC_SUCCESS)
                return r.error;
        }
        // Reached from both branches, and only when the call itself failed.
        return kCallFailed - s;
    }
    int32_t Lock(int32_t lid, int32_t flags = net::vxi11::kFlagWaitLock)
    {
        // The 10000 is longer than the 5 s that Call waits, so a lock held elsewhere for that long
        // gives -1005 here and not the server's own error.
        net::vxi11::LockParms p{lid, flags, 10000};
        net::vxi11::DeviceError r;
        clnt_stat s =
            Call(net::vxi11::kDeviceLock, net::vxi11::XdrLockParms, p, net::vxi11::XdrDeviceError, r);
        return s == RPC_SUCCESS ? r.error : kCallFailed - s;
    }
    // device_unlock, destroy_link, and device_abort on an abort channel.
    int32_t OnLink(uint32_t procedure, int32_t lid)
    {
        net::vxi11::DeviceError r;
        // The link id is the whole argument, with no record around it. For device_abort the client
        // must have been built with the abort channel's port and program.
        clnt_stat s = Call(procedure, net::vxi11::XdrLink, lid, net::vxi11::XdrDeviceError, r);
        return s == RPC_SUCCESS ? r.error : kCallFailed - s;
    }

  private:
    CLIENT* client_ = nullptr;
};

} // namespace orvane::testing
