// VXI-11 against the fake instruments, through an RPC client of our own:
// links by position and by name, writes with and without END, reads in
// pieces, the status byte, device clear, locks between links, the abort
// channel, and the connections that must not hold up the others.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include "net/server.h"
#include "net/vxi11_server.h"
#include "tests/net/fake_instruments.h"
#include "tests/net/test_client.h"
#include "tests/net/vxi11_client.h"

namespace orvane::net {
namespace {

using namespace vxi11;
using testing::FakeInstruments;
using testing::TestClient;
using testing::Vxi11Client;

// Polls the condition every 5 ms, for state the server changes in its own time, such as a closed
// connection being noticed. The condition is tested before the clock, so one that already holds
// returns true without sleeping, and one that turns true during the last sleep still counts.
bool Eventually(const std::function<bool()>& done, double seconds = 5)
{
    // A steady clock, so a change of the system time neither cuts the wait short nor stretches it.
    // Seconds are cut to whole milliseconds: 0.25 becomes 250.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Puts the RPC record mark in front of a fragment: four bytes, highest first, the top bit set on
// the last fragment and the other 31 holding the length. A last fragment of 16 bytes gets 80 00 00
// 10. Fragments made with last = false can be joined into one record by appending a last one. The
// body must stay under 2^31 bytes, or its length would run into the flag.
std::string Record(const std::string& body, bool last = true)
{
    const uint32_t mark = (last ? 0x80000000u : 0) | static_cast<uint32_t>(body.size());
    // The casts keep the low eight bits of each shift, and the braces would refuse the narrowing
    // without them.
    std::string bytes = {static_cast<char>(mark >> 24), static_cast<char>(mark >> 16),
                         static_cast<char>(mark >> 8), static_cast<char>(mark)};
    return bytes + body;
}

// libtirpc's client writes with write(): a connection the server has closed
// must not end the test program.
const bool kSigpipeIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// For calls without arguments or results.
struct Nothing {};
// Moves no bytes and succeeds, which is how XDR carries void. The pointer is not touched, so the
// one shared object below can be argument and result of the same call.
bool_t XdrNothingOf(XDR*, Nothing*)
{
    return TRUE;
}
Nothing nothing;

// A create_link call as it travels, without its record mark.
std::string CreateLinkCall(uint32_t xid, const std::string& device)
{
    // Zeroed first, so fields not set below go out as zero and not as stack contents.
    rpc_msg call{};
    call.rm_xid = xid;
    call.rm_direction = CALL;
    call.rm_call.cb_rpcvers = RPC_MSG_VERSION;
    call.rm_call.cb_prog = kCoreProgram;
    call.rm_call.cb_vers = kVersion;
    call.rm_call.cb_proc = kCreateLink;
    // Null credentials have an empty body, so the encoder has no authentication data to follow.
    call.rm_call.cb_cred = _null_auth;
    call.rm_call.cb_verf = _null_auth;
    CreateLinkParms args;
    args.device = device;
    // A memory stream does not grow. A call that did not fit in 1024 bytes would make the encoder
    // return false and fail the expectation below.
    std::string buffer(1024, '\0');
    XDR x;
    xdrmem_create(&x, buffer.data(), static_cast<u_int>(buffer.size()), XDR_ENCODE);
    // Header first, then the arguments, as they follow each other on the wire.
    EXPECT_TRUE(xdr_callmsg(&x, &call) && XdrCreateLinkParms(&x, &args));
    // Cut to what was encoded, while the stream still exists to tell its position. Record() takes
    // the length for its mark from this size, so leftover zeros would be sent as part of the call.
    buffer.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    return buffer;
}

// Decodes one reply that has already lost its record mark. The transaction id comes back through
// xid, so a caller can match the reply to its call.
CreateLinkResp CreateLinkReply(const std::string& record, uint32_t& xid)
{
    CreateLinkResp resp;
    // Results are decoded only from an accepted, successful reply. Starting at -1 keeps a rejected
    // or undecodable one from passing for kNoError.
    resp.error = -1;
    rpc_msg reply{};
    reply.acpted_rply.ar_verf = _null_auth;
    // xdr_replymsg decodes the header and then runs the given procedure on this address, so both
    // must be set before the call.
    reply.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(&resp);
    reply.acpted_rply.ar_results.proc = AsXdrProc(XdrCreateLinkResp);
    XDR x;
    // The stream wants a writable pointer, but decoding only reads from it; hence the cast.
    xdrmem_create(&x, const_cast<char*>(record.data()), static_cast<u_int>(record.size()), XDR_DECODE);
    EXPECT_TRUE(xdr_replymsg(&x, &reply));
    xdr_destroy(&x);
    xid = static_cast<uint32_t>(reply.rm_xid);
    return resp;
}

// Each test calls Start() itself, not through SetUp(), so that it can change the configuration
// first. The members are destroyed in reverse order: the server goes before the session count and
// the instruments it was given references to.
class Vxi11Test : public ::testing::Test {
  protected:
    // The adjustment runs after the defaults, so it can override them, and before anything is
    // built from the configuration. max_open is the instruments' own bound on links, apart from
    // the transport's max_links. The function returns void because the ASSERT macros need that.
    void Start(std::function<void(Config&)> adjust = {}, size_t max_open = SIZE_MAX)
    {
        config.listen.port = 0;
        config.raw_socket = false;
        // Nothing is registered with the port mapper, so clients must be given the port:
        // CorePort(), or the abort port from a create_link reply.
        config.register_rpcbind = false;
        if (adjust)
            adjust(config);
        instruments =
            std::make_unique<FakeInstruments>(std::vector<std::string>{"DAC000", "DAC001"}, max_open);
        // Takes the limit as it stands now; an adjustment of max_sessions has to be made by then.
        sessions = std::make_unique<SessionCount>(config.max_sessions);
        server = std::make_unique<Vxi11Server>(config, *instruments, *sessions);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        ASSERT_NE(server->CorePort(), 0);
        ASSERT_NE(server->AbortPort(), 0);
    }
    uint16_t Core() const { return server->CorePort(); }

    Config config;
    std::unique_ptr<FakeInstruments> instruments;
    std::unique_ptr<SessionCount> sessions;
    std::unique_ptr<Vxi11Server> server;
};

TEST_F(Vxi11Test, LinksByPositionOrBoardNameCarryMessagesBothWays)
{
    Start();
    Vxi11Client client(Core());
    ASSERT_TRUE(client.Valid());
    const CreateLinkResp first = client.CreateLink("inst0");
    ASSERT_EQ(first.error, kNoError);
    EXPECT_EQ(first.abort_port, server->AbortPort());
    EXPECT_EQ(first.max_recv_size, config.max_write_bytes);
    // The board is called DAC001: names match without regard to case. The identification read
    // through this link further down shows which board it reached.
    const CreateLinkResp second = client.CreateLink("dac001");
    ASSERT_EQ(second.error, kNoError);
    EXPECT_NE(first.lid, second.lid);
    // Two boards make inst0 and inst1 the only positions, so inst2 is one past the end. An empty
    // name does not fall back to a first board.
    EXPECT_EQ(client.CreateLink("inst2").error, kDeviceNotAccessible);
    EXPECT_EQ(client.CreateLink("").error, kDeviceNotAccessible);

    uint32_t size = 0;
    ASSERT_EQ(client.Write(first.lid, "*IDN?\n", kFlagEnd, &size), kNoError);
    EXPECT_EQ(size, 6u);
    const ReadResp idn = client.Read(first.lid);
    EXPECT_EQ(idn.error, kNoError);
    EXPECT_EQ(idn.data, "ORVANE,FAKE,DAC000,0\n");
    // Masked, since the reason is a set of bits and others may be set beside END.
    EXPECT_EQ(idn.reason & kReasonEnd, kReasonEnd);
    EXPECT_EQ(client.Query(second.lid, "*IDN?\n"), "ORVANE,FAKE,DAC001,0\n");

    // A message in two writes: END on the last one ends it, with or
    // without a newline.
    ASSERT_EQ(client.Write(first.lid, "ECHO? sp", 0), kNoError);
    EXPECT_EQ(client.Query(first.lid, "lit"), "split\n");

    // A block larger than one write, in writes of the size create_link told.
    std::string block(300000, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < block.size(); ++i) {
        // The multiplier is odd, so the pattern runs through all 256 byte values. Byte 38 is 38 *
        // 7 = 266, which is 10 after wrapping: a newline inside the block. It must be taken as
        // data and not end the message.
        block[i] = static_cast<char>(i * 7 + i / 251);
        // Through unsigned char, because plain char may be signed and would subtract for values
        // from 128 up.
        sum += static_cast<unsigned char>(block[i]);
    }
    // A block header: '#', then the number of length digits (6), then the length (300000). With
    // these 13 bytes and the final newline the message has 300014.
    const std::string message = "DATA #6300000" + block + "\n";
    for (size_t at = 0; at < message.size(); at += first.max_recv_size) {
        // True for the piece that reaches the end, also when it ends exactly on the size limit.
        // END on an earlier piece would finish the message too soon.
        const bool last = at + first.max_recv_size >= message.size();
        ASSERT_EQ(client.Write(first.lid, message.substr(at, first.max_recv_size), last ? kFlagEnd : 0),
                  kNoError);
    }
    EXPECT_EQ(client.Query(first.lid, "DATA?\n"), "300000," + std::to_string(sum) + "\n");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix; the
    // port after it varies.
    EXPECT_EQ(instruments->LastPeer().rfind("127.0.0.1:", 0), 0u);
}

TEST_F(Vxi11Test, ReadsStopAtTheRequestedCountAndNeverWait)
{
    Start();
    Vxi11Client client(Core());
    const int32_t lid = client.CreateLink("inst0").lid;
    // The answer is 100 characters and a newline, 101 bytes, which reads of at most 40 split into
    // 40, 40 and 21.
    ASSERT_EQ(client.Write(lid, "FILL? 100\n"), kNoError);
    ReadResp part = client.Read(lid, 40);
    EXPECT_EQ(part.error, kNoError);
    EXPECT_EQ(part.data, std::string(40, 'x'));
    // Compared whole, not masked: END must be absent while 61 bytes still wait.
    EXPECT_EQ(part.reason, kReasonRequestCount);
    part = client.Read(lid, 40);
    EXPECT_EQ(part.data.size(), 40u);
    part = client.Read(lid, 40);
    EXPECT_EQ(part.data, std::string(20, 'x') + "\n");
    // The last piece is shorter than the 40 asked for, so the end of the answer is the only reason
    // given.
    EXPECT_EQ(part.reason, kReasonEnd);
    // Two answers waiting: one read ends at the first one's end.
    ASSERT_EQ(client.Write(lid, "ECHO? one\nECHO? two\n"), kNoError);
    EXPECT_EQ(client.Read(lid).data, "one\n");
    EXPECT_EQ(client.Read(lid).data, "two\n");
    // Nothing to read: answered at once (the client's call would time out
    // otherwise), as an I/O timeout.
    EXPECT_EQ(client.Read(lid).error, kIoTimeout);
}

TEST_F(Vxi11Test, StatusByteAndDeviceClear)
{
    Start();
    Vxi11Client client(Core());
    const int32_t lid = client.CreateLink("inst0").lid;
    // A value the server is not expected to return, so the 0 below shows that the byte was really
    // filled in.
    u_char stb = 0xff;
    ASSERT_EQ(client.Generic(kDeviceReadStb, lid, &stb), kNoError);
    EXPECT_EQ(stb, 0);
    // The first line leaves an answer unread, the second is no known command and queues an error.
    ASSERT_EQ(client.Write(lid, "*IDN?\nBOGUS\n"), kNoError);
    ASSERT_EQ(client.Generic(kDeviceReadStb, lid, &stb), kNoError);
    // 0x10 for the waiting answer plus 0x04 for the queued error.
    EXPECT_EQ(stb, 0x14) << "an answer waits and an error is queued";
    // A half-sent message goes too.
    ASSERT_EQ(client.Write(lid, "ECHO? half", 0), kNoError);
    ASSERT_EQ(client.Generic(kDeviceClear, lid), kNoError);
    ASSERT_EQ(client.Generic(kDeviceReadStb, lid, &stb), kNoError);
    EXPECT_EQ(stb, 0x04) << "the error queue stays";
    EXPECT_EQ(client.Read(lid).error, kIoTimeout);
    // Had the half message survived the clear, this text would have been appended to it and the
    // echo would start with "half".
    EXPECT_EQ(client.Query(lid, "ECHO? fresh\n"), "fresh\n");
}

TEST_F(Vxi11Test, ALockHeldByOneLinkRefusesTheOthersUntilReleased)
{
    Start();
    // Held by pointer so that one connection can be dropped in the middle of the test.
    auto a = std::make_unique<Vxi11Client>(Core());
    auto b = std::make_unique<Vxi11Client>(Core());
    const int32_t la = a->CreateLink("inst0").lid;
    // The same board as inst0 under its other name: the lock has to hold for the board, not for
    // the name used to reach it.
    const int32_t lb = b->CreateLink("DAC000").lid;
    ASSERT_EQ(a->Write(la, "VAL 1\n"), kNoError);

    EXPECT_EQ(b->OnLink(kDeviceUnlock, lb), kNoLockHeldByThisLink);
    ASSERT_EQ(a->Lock(la), kNoError);
    // At once, though the client would wait 10 s.
    EXPECT_EQ(b->Lock(lb), kDeviceLockedByAnotherLink);
    // With the lock flag set, creating a link includes taking the lock, so it fails as a whole
    // when the lock is held.
    EXPECT_EQ(b->CreateLink("inst0", true).error, kDeviceLockedByAnotherLink);
    // Writes still reach the instrument, which refuses the change.
    ASSERT_EQ(b->Write(lb, "VAL 2\n"), kNoError);
    // Still the 1 written before the lock, and readable: the lock stops changes, not queries.
    EXPECT_EQ(b->Query(lb, "VAL?\n"), "1\n");
    EXPECT_EQ(b->Query(lb, "SYST:ERR?\n").substr(0, 4), "-203");
    // Another board is not locked.
    const CreateLinkResp other = b->CreateLink("inst1", true);
    EXPECT_EQ(other.error, kNoError);

    ASSERT_EQ(a->OnLink(kDeviceUnlock, la), kNoError);
    EXPECT_EQ(a->OnLink(kDeviceUnlock, la), kNoLockHeldByThisLink);
    ASSERT_EQ(b->Lock(lb), kNoError);
    // The roles are now swapped: the lock has passed to b, and the former holder is refused like
    // any other link.
    EXPECT_EQ(a->Lock(la), kDeviceLockedByAnotherLink);
    // The holder's connection ends without a word: its lock goes with it.
    b.reset();
    // The server notices the closed connection in its own time, so the lock is asked for again
    // until it is granted. The attempt that succeeds leaves it with a.
    EXPECT_TRUE(Eventually([&] { return a->Lock(la) == kNoError; }));
    ASSERT_EQ(a->Write(la, "VAL 3\n"), kNoError);
    EXPECT_EQ(a->Query(la, "VAL?\n"), "3\n");
}

TEST_F(Vxi11Test, TheAbortChannelAnswers)
{
    Start();
    Vxi11Client core(Core());
    const CreateLinkResp link = core.CreateLink("inst0");
    // The abort channel is a connection of its own, on the port the create_link reply names, but
    // it takes link ids handed out on the core channel.
    Vxi11Client abort(link.abort_port, kAbortProgram);
    ASSERT_TRUE(abort.Valid());
    EXPECT_EQ(abort.OnLink(kDeviceAbort, link.lid), kNoError);
    EXPECT_EQ(abort.OnLink(kDeviceAbort, link.lid + 100), kInvalidLinkIdentifier);
    // An abort with nothing in progress leaves the link usable.
    EXPECT_EQ(core.Query(link.lid, "*IDN?\n"), "ORVANE,FAKE,DAC000,0\n");
    // Each channel speaks its own program only.
    Vxi11Client core_on_abort(link.abort_port, kCoreProgram);
    // The client reports a failed call as kCallFailed minus the RPC status, which keeps RPC
    // failures apart from the device errors a server returns.
    EXPECT_EQ(core_on_abort.CreateLink("inst0").error, Vxi11Client::kCallFailed - RPC_PROGUNAVAIL);
    Vxi11Client abort_on_core(Core(), kAbortProgram);
    EXPECT_EQ(abort_on_core.OnLink(kDeviceAbort, link.lid), Vxi11Client::kCallFailed - RPC_PROGUNAVAIL);
}

TEST_F(Vxi11Test, ALinkBelongsToItsConnectionUntilDestroyed)
{
    Start();
    Vxi11Client a(Core()), b(Core());
    // The id is valid, but only on a's connection. Each use of it through b below must look the
    // same as an id that does not exist.
    const int32_t lid = a.CreateLink("inst0").lid;
    EXPECT_EQ(b.Write(lid, "VAL 9\n"), kInvalidLinkIdentifier);
    EXPECT_EQ(b.Read(lid).error, kInvalidLinkIdentifier);
    EXPECT_EQ(b.Lock(lid), kInvalidLinkIdentifier);
    EXPECT_EQ(b.OnLink(kDestroyLink, lid), kInvalidLinkIdentifier);
    // Still the initial value: b's refused write did not reach the instrument.
    EXPECT_EQ(a.Query(lid, "VAL?\n"), "0\n");
    ASSERT_EQ(a.OnLink(kDestroyLink, lid), kNoError);
    EXPECT_EQ(a.Write(lid, "*IDN?\n"), kInvalidLinkIdentifier);
    EXPECT_EQ(a.OnLink(kDestroyLink, lid), kInvalidLinkIdentifier);
    // Destroying the link also closed its side at the instrument, with the connection itself still
    // open.
    EXPECT_EQ(instruments->OpenLinks(), 0u);
}

TEST_F(Vxi11Test, LinksAreBounded)
{
    // Two links for the transport, three for the instruments, so that the transport's bound is the
    // one met first.
    Start([](Config& c) { c.max_links = 2; }, 3);
    Vxi11Client a(Core()), b(Core());
    const CreateLinkResp first = a.CreateLink("inst0");
    ASSERT_EQ(first.error, kNoError);
    const int32_t second = b.CreateLink("inst1").lid;
    // The bound counts links over all connections: a holds one and b the other.
    EXPECT_EQ(a.CreateLink("inst0").error, kOutOfResources);
    ASSERT_EQ(b.OnLink(kDestroyLink, second), kNoError);
    EXPECT_EQ(a.CreateLink("inst0").error, kNoError);

    // A link that breaks a bound of the instrument's (a line too long) goes.
    const CreateLinkResp big = Vxi11Client(Core()).CreateLink("inst0");
    EXPECT_EQ(big.error, kOutOfResources) << "the transport's bound is full";
    // Makes room for the link that is to be broken.
    ASSERT_EQ(a.OnLink(kDestroyLink, first.lid), kNoError);
    const int32_t lid = a.CreateLink("inst0").lid;
    const std::string line(scpi::kMaxLineBytes / 2, 'a');
    // Half the longest line, without END: accepted and kept as the start of a message.
    ASSERT_EQ(a.Write(lid, line, 0), kNoError);
    // Adds two more halves, making one and a half times the limit. The write fails and takes the
    // link with it, which is why the next read finds no such link.
    EXPECT_EQ(a.Write(lid, line + line, 0), kIoError);
    EXPECT_EQ(a.Read(lid).error, kInvalidLinkIdentifier);
}

TEST_F(Vxi11Test, AnInstrumentWithoutRoomRefusesTheLink)
{
    // Here the instruments have the smaller bound. It counts over all boards, so one link to inst0
    // leaves no room for inst1 either.
    Start({}, 1);
    Vxi11Client client(Core());
    ASSERT_EQ(client.CreateLink("inst0").error, kNoError);
    EXPECT_EQ(client.CreateLink("inst1").error, kOutOfResources);
}

TEST_F(Vxi11Test, CallsWithoutEffectAndCallsNotOffered)
{
    Start();
    Vxi11Client client(Core());
    const int32_t lid = client.CreateLink("inst0").lid;
    for (uint32_t procedure : {kDeviceTrigger, kDeviceRemote, kDeviceLocal})
        EXPECT_EQ(client.Generic(procedure, lid), kNoError) << procedure;
    // Even a call without effect checks its link.
    EXPECT_EQ(client.Generic(kDeviceTrigger, lid + 1), kInvalidLinkIdentifier);

    RemoteFunc intr;
    DeviceError e;
    // The call itself succeeds and the refusal travels in its result. An unknown procedure number,
    // such as 99 below, fails at the RPC level instead.
    ASSERT_EQ(client.Call(kCreateIntrChan, XdrRemoteFunc, intr, XdrDeviceError, e), RPC_SUCCESS);
    EXPECT_EQ(e.error, kOperationNotSupported);
    ASSERT_EQ(client.Call(kDestroyIntrChan, XdrNothingOf, nothing, XdrDeviceError, e), RPC_SUCCESS);
    EXPECT_EQ(e.error, kChannelNotEstablished);
    // Switching service requests off is accepted, since they are never on; switching them on is
    // refused below.
    EnableSrqParms srq{lid, 0, {}};
    ASSERT_EQ(client.Call(kDeviceEnableSrq, XdrEnableSrqParms, srq, XdrDeviceError, e), RPC_SUCCESS);
    EXPECT_EQ(e.error, kNoError);
    srq.enable = 1;
    ASSERT_EQ(client.Call(kDeviceEnableSrq, XdrEnableSrqParms, srq, XdrDeviceError, e), RPC_SUCCESS);
    EXPECT_EQ(e.error, kOperationNotSupported);
    DocmdParms docmd;
    docmd.lid = lid;
    DocmdResp docmd_r;
    ASSERT_EQ(client.Call(kDeviceDocmd, XdrDocmdParms, docmd, XdrDocmdResp, docmd_r), RPC_SUCCESS);
    EXPECT_EQ(docmd_r.error, kOperationNotSupported);

    EXPECT_EQ(client.Call(kNull, XdrNothingOf, nothing, XdrNothingOf, nothing), RPC_SUCCESS);
    EXPECT_EQ(client.Call(99, XdrNothingOf, nothing, XdrNothingOf, nothing), RPC_PROCUNAVAIL);
    Vxi11Client version2(Core(), kCoreProgram, 2);
    EXPECT_EQ(version2.CreateLink("inst0").error, Vxi11Client::kCallFailed - RPC_PROGVERSMISMATCH);
    // Arguments that do not decode.
    int32_t short_args = lid;
    // Sends just the link id where device_write expects more fields. The server answers that the
    // arguments are garbage, which the client library reports as this status.
    EXPECT_EQ(client.Call(kDeviceWrite, XdrLink, short_args, XdrDeviceError, e), RPC_CANTDECODEARGS);
    // None of the refusals above cost the client its connection or its link.
    EXPECT_EQ(client.Query(lid, "*IDN?\n"), "ORVANE,FAKE,DAC000,0\n");
}

TEST_F(Vxi11Test, StalledOversizedOrGarbledConnectionsHoldUpNobody)
{
    Start([](Config& c) { c.stall_seconds = 1; });
    TestClient stalled(Core()), oversized(Core()), garbled(Core());
    // Half a record, then nothing.
    ASSERT_TRUE(stalled.Send(Record(std::string(1000, 'x')).substr(0, 300)));
    // A fragment longer than any call may be.
    ASSERT_TRUE(oversized.Send(Record(std::string(16, 'x')).replace(0, 4, "\x80\xff\x00\x00", 4)));
    // A whole record that is no RPC call.
    ASSERT_TRUE(garbled.Send(Record(std::string(40, '\x07'))));

    Vxi11Client client(Core());
    const int32_t lid = client.CreateLink("inst0").lid;
    EXPECT_EQ(client.Query(lid, "*IDN?\n"), "ORVANE,FAKE,DAC000,0\n");
    // Closed on the strength of the mark, without waiting for the bytes it announces.
    EXPECT_TRUE(oversized.Closed(1));
    EXPECT_TRUE(garbled.Closed(1));
    // Allowed longer than the others: this one ends only when the one-second stall limit runs out.
    EXPECT_TRUE(stalled.Closed(3));
    EXPECT_EQ(server->Dropped(), 3u);
    EXPECT_EQ(client.Query(lid, "ECHO? after\n"), "after\n");
    // Just the well-behaved client is left.
    EXPECT_TRUE(Eventually([&] { return server->Connections() == 1; }));
}

TEST_F(Vxi11Test, ACallInFragmentsAndPiecesIsOneCall)
{
    Start();
    TestClient raw(Core());
    const std::string call = CreateLinkCall(77, "inst1");
    // Cut after 10 and 13 bytes, inside XDR's four-byte units, so fragments must be joined before
    // decoding. The second call follows in the same stream and must not be swallowed with the
    // first.
    const std::string bytes = Record(call.substr(0, 10), false) + Record(call.substr(10, 3), false) +
                              Record(call.substr(13), true) + Record(CreateLinkCall(78, "inst0"));
    // One byte per send, so that even a record mark may arrive in pieces.
    for (char byte : bytes)
        ASSERT_TRUE(raw.Send(std::string_view(&byte, 1)));
    // Replies are expected in the order of the calls, told apart by their transaction ids.
    for (uint32_t expected : {77u, 78u}) {
        const std::string mark = raw.Bytes(4);
        ASSERT_EQ(mark.size(), 4u);
        // Each byte goes through uint8_t first, or a negative char would spread its sign over the
        // higher bits. The mask takes off the last-fragment flag.
        const uint32_t length = (uint32_t(uint8_t(mark[0])) << 24 | uint32_t(uint8_t(mark[1])) << 16 |
                                 uint32_t(uint8_t(mark[2])) << 8 | uint32_t(uint8_t(mark[3]))) &
                                0x7fffffffu;
        // The flag must be set: the reply is read here as a single fragment.
        ASSERT_TRUE(uint8_t(mark[0]) & 0x80);
        uint32_t xid = 0;
        const CreateLinkResp r = CreateLinkReply(raw.Bytes(length), xid);
        EXPECT_EQ(xid, expected);
        EXPECT_EQ(r.error, kNoError);
        EXPECT_NE(r.lid, 0);
    }
    EXPECT_EQ(instruments->OpenLinks(), 2u);
}

TEST_F(Vxi11Test, StopEndsEveryLink)
{
    Start();
    Vxi11Client a(Core()), b(Core());
    ASSERT_EQ(a.CreateLink("inst0").error, kNoError);
    ASSERT_EQ(b.Lock(b.CreateLink("inst1").lid), kNoError);
    // Both links are open and one holds a lock. The checks after it do not poll, so Stop() must
    // have closed everything by the time it returns.
    server->Stop();
    EXPECT_EQ(instruments->OpenLinks(), 0u);
    EXPECT_EQ(sessions->Open(), 0u);
}

// Both transports under one session limit and one allow-list.
TEST(NetServerTest, SessionsAreCountedAcrossTransports)
{
    FakeInstruments instruments;
    Config config;
    config.listen.port = 0;
    config.register_rpcbind = false;
    // One raw client and one VXI-11 client fill this limit.
    config.max_sessions = 2;
    Server server(config, instruments);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    EXPECT_NE(server.Describe(instruments).find("VXI-11 core channel 127.0.0.1:"), std::string::npos);

    auto raw = std::make_unique<TestClient>(server.Raw().Port(0));
    Vxi11Client vxi11(server.Vxi11().CorePort());
    ASSERT_EQ(vxi11.CreateLink("inst0").error, kNoError);
    // The exchange proves that the raw session has been admitted before the next connection is
    // tried; connecting alone would not.
    ASSERT_TRUE(raw->Send("*IDN?\n"));
    ASSERT_EQ(raw->Line(), "ORVANE,FAKE,DAC000,0");
    // The third, on either transport, is closed at once.
    TestClient third_raw(server.Raw().Port(1));
    EXPECT_TRUE(third_raw.Closed());
    Vxi11Client third_vxi11(server.Vxi11().CorePort());
    // No exact status, because a connection closed by the server can surface as more than one RPC
    // failure. All of them lie at or below kCallFailed.
    EXPECT_LE(third_vxi11.CreateLink("inst0").error, Vxi11Client::kCallFailed);
    raw.reset();
    // The place becomes free only when the server has noticed the close, so the fourth client must
    // not connect earlier.
    EXPECT_TRUE(Eventually([&] { return server.Raw().Clients() == 0; }));
    Vxi11Client fourth(server.Vxi11().CorePort());
    EXPECT_EQ(fourth.CreateLink("inst1").error, kNoError);
}

TEST(NetServerTest, VxiElevenRefusesClientsOutsideTheAllowList)
{
    FakeInstruments instruments;
    Config config;
    config.listen.port = 0;
    config.raw_socket = false;
    config.register_rpcbind = false;
    std::string error;
    // The tests connect over loopback, which is not in this network.
    ASSERT_TRUE(ParseAllowList("192.0.2.0/24", config.allow, error));
    Server server(config, instruments);
    ASSERT_TRUE(server.Start(error)) << error;
    Vxi11Client outsider(server.Vxi11().CorePort());
    EXPECT_LE(outsider.CreateLink("inst0").error, Vxi11Client::kCallFailed);
    EXPECT_EQ(instruments.OpenLinks(), 0u);
    // The connection was turned away before any link could open, and was counted once.
    EXPECT_EQ(server.Vxi11().Refused(), 1u);
}

TEST(NetServerTest, ABadConfigurationStartsNothing)
{
    FakeInstruments instruments;
    Config config;
    std::string error;
    // Listens on every interface with no allow-list set, a combination Start() refuses.
    ASSERT_TRUE(ParseEndpoint("0.0.0.0:5025", config.listen, error));
    Server server(config, instruments);
    EXPECT_FALSE(server.Start(error));
    EXPECT_NE(error.find("allow-list"), std::string::npos) << error;
    // The refusal comes before any board gets its socket.
    EXPECT_EQ(server.Raw().Boards(), 0u);
}

} // namespace
} // namespace orvane::net
