// A small stand-in for the SCPI layer behind the transports: a few commands,
// enough to see bytes, messages, blocks, persistence and locks go through.
//
//   *IDN?              ORVANE,FAKE,<board>,0
//   ECHO? <text>       <text>
//   FILL? <n>          n times 'x' (one long answer)
//   VAL <text>         keeps <text> for the board (refused while another link holds the lock)
//   VAL?               the board's kept text
//   FREQ <text>, FREQ? a second kept text, "1000" at first (the query the benchmark times)
//   DATA #<n><len>...  a definite-length block; DATA? answers "<len>,<sum of its bytes>"
//   SYST:ERR?          the oldest error, or 0,"No error"
//   *CLS, *OPC?        clear the errors; answer 1
//   anything else      error -113
//
// A line over kMaxLineBytes or a block over the board's bound makes Feed
// answer false. Plain C++; the tests, the test server and the benchmark use it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/link.h"

namespace orvane::testing {

// Declared ahead because each link keeps a reference to its owner, while the owner creates links.
// The FakeLink methods that touch the owner's members are defined after both classes.
class FakeInstruments;

// One client's connection to one board. Input, answers and errors belong to the link and have no
// lock, so calls on one link must not overlap; what links share sits in the owner under its mutex.
// The owner must outlive its links, as the destructor still uses it.
class FakeLink : public scpi::Link {
  public:
    FakeLink(FakeInstruments& owner, size_t index) : owner_(owner), index_(index) {}
    ~FakeLink() override;

    // Parses by state, kept between calls, so a message may be split at any byte. For "DATA
    // #15hello\n" the text stops at '#', the 1 says one length digit follows, the 5 sets the block
    // size, five bytes are summed, and the newline runs the line. After false the parser stays
    // where it stopped until Clear resets it.
    bool Feed(std::string_view bytes, bool end) override
    {
        size_t i = 0;
        while (i < bytes.size()) {
            if (state_ == State::kBlock) {
                const size_t n = std::min(block_left_, bytes.size() - i);
                block_sum_ = Sum(block_sum_, bytes.substr(i, n));
                block_size_ += n;
                block_left_ -= n;
                i += n;
                if (block_left_ == 0)
                    state_ = State::kText;
            } else if (state_ == State::kCount) {
                // "#<n>" then n digits of the length
                const char c = bytes[i++];
                // Zero is refused too, so at least one length digit follows.
                if (c < '1' || c > '9')
                    return false;
                digits_left_ = static_cast<size_t>(c - '0');
                length_ = 0;
                state_ = State::kLength;
            } else if (state_ == State::kLength) {
                const char c = bytes[i++];
                if (c < '0' || c > '9')
                    return false;
                length_ = length_ * 10 + static_cast<size_t>(c - '0');
                // Tested after each digit, so an oversized block is refused before its data is
                // taken in.
                if (length_ > max_block_)
                    return false;
                if (--digits_left_ == 0) {
                    in_block_ = true;
                    block_left_ = length_;
                    block_size_ = 0;
                    block_sum_ = 0;
                    // An empty block must skip kBlock: if "#10" were the last bytes fed, the state
                    // would stay kBlock and the end check below would not run the message.
                    state_ = length_ > 0 ? State::kBlock : State::kText;
                }
            } else {
                // npos is the largest size_t, so the minimum is the nearer of the two marks, and
                // npos only when neither is found.
                const size_t stop = std::min(bytes.find('\n', i), bytes.find('#', i));
                line_.append(bytes.substr(i, std::min(stop, bytes.size()) - i));
                if (line_.size() > scpi::kMaxLineBytes)
                    return false;
                if (stop == std::string_view::npos)
                    break;
                i = stop + 1;
                if (bytes[stop] == '\n')
                    Run();
                else
                    state_ = State::kCount;
            }
        }
        // Runs a message that ended without a newline. After a newline both conditions are already
        // cleared, so nothing runs twice, and an end inside a block or its length waits for the
        // rest.
        if (end && state_ == State::kText && (!line_.empty() || in_block_))
            Run();
        return true;
    }

    // With message_end given, a read stops at the end of the oldest answer; with null it may run
    // across several. With "1\n" and "0\n" waiting, ends_ holds 2 and 4, so Take(10, &end) returns
    // "1\n" and sets end to true.
    std::string Take(size_t max, bool* message_end) override
    {
        size_t n = std::min(max, out_.size());
        if (message_end && ends_.empty()) {
            *message_end = false;
        } else if (message_end) {
            n = std::min(n, ends_.front() - taken_);
            *message_end = taken_ + n == ends_.front();
        }
        std::string part = out_.substr(0, n);
        out_.erase(0, n);
        taken_ += n;
        while (!ends_.empty() && ends_.front() <= taken_)
            ends_.pop_front();
        return part;
    }
    size_t Pending() const override { return out_.size(); }

    // Drops unfinished input and unread answers. The count in taken_ restarts together with ends_,
    // which is measured against it. Queued errors, the last block's figures and a held lock stay.
    void Clear() override
    {
        line_.clear();
        state_ = State::kText;
        in_block_ = false;
        block_left_ = 0;
        out_.clear();
        ends_.clear();
        taken_ = 0;
    }
    uint8_t StatusByte() override
    {
        // 0x10 says an answer is waiting and 0x04 that an error is queued; both together give
        // 0x14.
        return static_cast<uint8_t>((out_.empty() ? 0 : 0x10) | (errors_.empty() ? 0 : 0x04));
    }
    LockResult Lock() override;
    bool Unlock() override;

    // The bound is consulted only while a length is being read, so a block already under way is
    // not affected.
    void SetMaxBlock(size_t bytes) { max_block_ = bytes; }

  private:
    static uint32_t Sum(uint32_t sum, std::string_view bytes)
    {
        // Read as unsigned, so bytes above 127 add their full value; the sum wraps at 32 bits.
        for (unsigned char c : bytes)
            sum += c;
        return sum;
    }
    void Answer(std::string text)
    {
        out_ += text;
        out_ += '\n';
        // Taken after the newline is added, so the newline counts as part of the answer.
        ends_.push_back(taken_ + out_.size());
    }
    void Run();

    FakeInstruments& owner_;
    const size_t index_;
    enum class State { kText, kCount, kLength, kBlock };
    State state_ = State::kText;
    std::string line_;
    size_t digits_left_ = 0;
    size_t length_ = 0;
    bool in_block_ = false;
    size_t block_left_ = 0;
    size_t block_size_ = 0;
    uint32_t block_sum_ = 0;
    size_t max_block_ = 4 * 1024 * 1024;
    std::string out_;
    std::deque<size_t> ends_; // where each answer ends, counted from the first byte ever answered
    size_t taken_ = 0;
    std::deque<std::string> errors_;
    size_t last_block_size_ = 0;
    uint32_t last_block_sum_ = 0;
};

// Owns the boards and counts the open links. The mutex guards the count, the last peer and each
// board's values and lock holder; names are set in the constructor and then only read, so Count,
// Name and Find take no lock.
class FakeInstruments : public scpi::Instruments {
  public:
    explicit FakeInstruments(std::vector<std::string> boards = {"DAC000", "DAC001"},
                             size_t max_open = SIZE_MAX)
        : boards_(boards.size()), max_open_(max_open)
    {
        for (size_t i = 0; i < boards.size(); ++i)
            boards_[i].name = boards[i];
    }

    size_t Count() const override { return boards_.size(); }
    std::string Name(size_t index) const override
    {
        return index < boards_.size() ? boards_[index].name : "";
    }
    // Accepts "inst" plus the index, or the board's name, in either case: with the default boards
    // "INST1" gives 1 and "dac000" gives 0. The first match wins, and -1 means none.
    int Find(std::string_view device_name) const override
    {
        const auto lower = [](std::string_view s) {
            std::string l(s);
            for (char& c : l)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return l;
        };
        const std::string name = lower(device_name);
        for (size_t i = 0; i < boards_.size(); ++i) {
            if (name == "inst" + std::to_string(i) || name == lower(boards_[i].name))
                return static_cast<int>(i);
        }
        return -1;
    }
    std::unique_ptr<scpi::Link> Open(size_t index, std::string_view peer) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The limit is on links over all boards together, not per board.
        if (index >= boards_.size() || open_ >= max_open_)
            return nullptr;
        ++open_;
        last_peer_ = std::string(peer);
        return std::make_unique<FakeLink>(*this, index);
    }

    size_t OpenLinks() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return open_;
    }
    std::string LastPeer() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return last_peer_;
    }

  private:
    friend class FakeLink;
    struct Board {
        std::string name;
        std::string value = "0";
        std::string frequency = "1000";
        // The link holding the board's lock, or null when it is free.
        const FakeLink* holder = nullptr;
    };
    mutable std::mutex mutex_;
    std::vector<Board> boards_;
    const size_t max_open_;
    size_t open_ = 0;
    std::string last_peer_;
};

// Gives back the place counted by Open and frees a lock the link still holds, so the board is not
// left locked to a link that is gone. It takes the owner's mutex, so a link must not be destroyed
// by code already holding it.
inline FakeLink::~FakeLink()
{
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    --owner_.open_;
    if (owner_.boards_[index_].holder == this)
        owner_.boards_[index_].holder = nullptr;
}

// Doesn't wait: a board held by another link is reported at once. Locking again by the holder
// succeeds but is not counted, so one Unlock frees the board.
inline scpi::Link::LockResult FakeLink::Lock()
{
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    auto& holder = owner_.boards_[index_].holder;
    if (holder && holder != this)
        return LockResult::kHeldByOther;
    holder = this;
    return LockResult::kLocked;
}

inline bool FakeLink::Unlock()
{
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    auto& holder = owner_.boards_[index_].holder;
    // Covers both a free board and one held by another link.
    if (holder != this)
        return false;
    holder = nullptr;
    return true;
}

// Executes the collected line, leaving answers and errors in the link's own queues.
inline void FakeLink::Run()
{
    std::string line = std::move(line_);
    line_.clear();
    // The flag is read and cleared together, so the next message doesn't inherit this one's block.
    const bool block = in_block_;
    in_block_ = false;
    if (block) {
        last_block_size_ = block_size_;
        last_block_sum_ = block_sum_;
    }
    // Lets lines end in "\r\n", and turns the "DATA " left in front of a block into a bare header.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    // Without a space this is npos, and the whole line becomes the header. Only the header is
    // upper-cased; the argument keeps its case.
    const size_t space = line.find(' ');
    std::string header = line.substr(0, space);
    for (char& c : header)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);

    // Held to the end of the command, so the lock check and the write that follows it can't be
    // separated by another link.
    std::unique_lock<std::mutex> guard(owner_.mutex_);
    FakeInstruments::Board& board = owner_.boards_[index_];
    if (header == "*IDN?") {
        Answer("ORVANE,FAKE," + board.name + ",0");
    } else if (header == "ECHO?") {
        Answer(argument);
    } else if (header == "FILL?") {
        // At most 1 << 24 (16777216) characters; an argument that isn't a number counts as 0 and
        // gives an empty answer.
        Answer(std::string(std::min<size_t>(std::strtoul(argument.c_str(), nullptr, 10), 1 << 24), 'x'));
    } else if (header == "VAL") {
        // The lock stops writes only; VAL? and FREQ? still answer for other links.
        if (board.holder && board.holder != this)
            errors_.push_back("-203,\"Command protected; locked by another link\"");
        else
            board.value = argument;
    } else if (header == "VAL?") {
        Answer(board.value);
    } else if (header == "FREQ") {
        if (board.holder && board.holder != this)
            errors_.push_back("-203,\"Command protected; locked by another link\"");
        else
            board.frequency = argument;
    } else if (header == "FREQ?") {
        Answer(board.frequency);
    } else if (header == "DATA" && block) {
        // Kept by the link: enough to see the bytes arrived.
    } else if (header == "DATA?") {
        // Describes the last block run on this link, whatever header it came with: "DATA #13abc"
        // gives "3,294", and "0,0" is the answer before the first block.
        Answer(std::to_string(last_block_size_) + "," + std::to_string(last_block_sum_));
    } else if (header == "*CLS") {
        errors_.clear();
    } else if (header == "*OPC?") {
        Answer("1");
    } else if (header == "SYST:ERR?") {
        if (errors_.empty()) {
            Answer("0,\"No error\"");
        } else {
            Answer(errors_.front());
            errors_.pop_front();
        }
    } else if (!header.empty()) {
        // DATA without a block ends up here too. With 32 errors queued, further unknown headers
        // are dropped and the older errors stay.
        if (errors_.size() < 32)
            errors_.push_back("-113,\"Undefined header\"");
    }
}

} // namespace orvane::testing
