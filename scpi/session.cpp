/*
 * Runs the program messages of one connection against an instrument and collects their answers.
 * Bytes given to Feed go through the framer, which calls back OnUnit; a unit is parsed, Run finds
 * its command, checks it and calls the handler, and Respond gathers the answer. EndMessage turns
 * the gathered answers into one output message, which Take hands out in pieces. The current path,
 * the skip and discard marks and the partial response last for one program message. The
 * instrument's mutex covers the lock and most handlers but not the link's own members, so calls on
 * one link must not overlap.
 */
#include "scpi/session.h"

#include <deque>

#include "scpi/commands.h"
#include "scpi/framer.h"
#include "scpi/parser.h"

namespace orvane::scpi {

namespace {

// Writes a header for error texts. The mnemonics come separately so that the inherited path can be
// shown: "VOLT?" sent under SOUR reads "SOUR:VOLT?".
std::string HeaderText(const Header& h, const std::vector<std::string>& mnemonics)
{
    std::string s = h.common ? "*" : "";
    for (size_t i = 0; i < mnemonics.size(); ++i) {
        if (i)
            s += ':';
        s += mnemonics[i];
    }
    if (h.query)
        s += '?';
    return s;
}

class LinkImpl final : public Link, private UnitSink {
  public:
    // Does not raise the session count although the destructor lowers it, so the caller must have
    // counted this link already. The id must not be 0, which stands for no lock holder.
    LinkImpl(std::shared_ptr<Instrument> inst, std::shared_ptr<std::atomic<size_t>> sessions, uint64_t id,
             std::string peer, size_t max_block_bytes)
        : inst_(std::move(inst)), sessions_(std::move(sessions)), framer_(max_block_bytes)
    {
        state_.id = id;
        state_.peer = std::move(peer);
    }

    ~LinkImpl() override
    {
        {
            std::lock_guard lock(inst_->mutex);
            // A connection that goes away gives up its lock, or the other links would stay shut
            // out.
            if (inst_->lock_holder == state_.id) {
                inst_->lock_holder = 0;
                inst_->lock_peer.clear();
            }
        }
        sessions_->fetch_sub(1);
    }

    bool Feed(std::string_view bytes, bool end) override
    {
        if (framer_.Feed(bytes, end, *this))
            return true;
        QueueError(state_, *inst_->backend, err::kTooMuchData, "the input cannot be followed: dropped");
        return false;
    }

    // With `message_end` given, stops after one message; without it, runs on through several. For
    // "1\n" and "2\n" and a large `max`, the first way returns "1\n" and sets the flag, the second
    // returns "1\n2\n". A message cut by `max` stays at the front, with out_front_ marking where
    // to go on, and the flag is false.
    std::string Take(size_t max, bool* message_end) override
    {
        std::string r;
        bool ended = false;
        while (!out_.empty() && r.size() < max) {
            const std::string& m = out_.front();
            const size_t n = std::min(max - r.size(), m.size() - out_front_);
            r.append(m, out_front_, n);
            out_front_ += n;
            pending_ -= n;
            if (out_front_ < m.size())
                break;
            out_.pop_front();
            out_front_ = 0;
            if (message_end) {
                ended = true;
                break;
            }
        }
        if (message_end)
            *message_end = ended;
        return r;
    }

    size_t Pending() const override { return pending_; }

    // Drops input, finished output and the response being built, but leaves the error queue, the
    // status registers and the instrument lock as they are.
    void Clear() override
    {
        framer_.Clear();
        out_.clear();
        out_front_ = 0;
        pending_ = 0;
        EndMessage(false);
    }

    uint8_t StatusByte() override { return StatusByteOf(state_, *inst_->backend, pending_); }

    // Locking again as the holder succeeds and is not counted, so one Unlock releases it.
    LockResult Lock() override
    {
        std::lock_guard lock(inst_->mutex);
        if (inst_->lock_holder != 0 && inst_->lock_holder != state_.id)
            return LockResult::kHeldByOther;
        inst_->lock_holder = state_.id;
        inst_->lock_peer = state_.peer;
        return LockResult::kLocked;
    }

    bool Unlock() override
    {
        std::lock_guard lock(inst_->mutex);
        if (inst_->lock_holder != state_.id)
            return false;
        inst_->lock_holder = 0;
        inst_->lock_peer.clear();
        return true;
    }

    void UseEndMarks() override { framer_.UseEndMarks(true); }

  private:
    void OnUnit(Unit& unit, bool message_end) override
    {
        // Cleared for each unit so that the test below sees this unit's errors and not an earlier
        // one's.
        state_.command_error = false;
        if (unit.too_long) {
            QueueError(state_, *inst_->backend, err::kTooMuchData, "program message longer than 64 KiB");
        } else if (!skip_) {
            ParsedUnit parsed;
            const SyntaxError e = ParseUnit(unit, parsed);
            if (e.number)
                QueueError(state_, *inst_->backend, e.number, e.info);
            else if (!parsed.empty)
                Run(parsed);
        }
        // After a command error the rest of the message is not run (IEEE
        // 488.2): what follows may depend on what was refused.
        if (state_.command_error || unit.too_long)
            skip_ = true;
        // Reached for skipped units as well, since the marks must be reset before the next
        // message. Answers gathered before the error are still sent.
        if (message_end)
            EndMessage(true);
    }

    void Run(const ParsedUnit& parsed)
    {
        const Header& h = parsed.header;
        std::vector<std::string> full;
        // A relative header continues from the current path: in "SOUR:VOLT 1;CURR 2" the first
        // unit leaves SOUR as the path and the second is looked up as SOUR:CURR.
        if (!h.common && !h.absolute)
            full = path_;
        full.insert(full.end(), h.mnemonics.begin(), h.mnemonics.end());
        const Found found = FindCommand(h, full);
        // Set before the command is known to exist, so even an unknown header moves the path.
        // Common commands leave it alone. The pop is valid because a parsed header has at least
        // one mnemonic.
        if (!h.common) {
            // The current path: the header's nodes but its last.
            path_ = full;
            path_.pop_back();
        }
        Backend& be = *inst_->backend;
        if (!found.command) {
            std::string info = HeaderText(h, full);
            if (*found.info)
                info += std::string(" ") + found.info;
            QueueError(state_, be, found.error, info);
            return;
        }
        const Command& c = *found.command;
        if (found.suffix < 1 || found.suffix > c.suffix_max) {
            QueueError(state_, be, err::kHeaderSuffix, HeaderText(h, full));
            return;
        }
        const size_t n = parsed.params.size();
        if (n > (h.query ? c.query_max : c.set_max)) {
            QueueError(state_, be, err::kParameterNotAllowed, HeaderText(h, full));
            return;
        }
        // Queries have no minimum here; one with too few parameters still reaches its handler.
        if (!h.query && n < c.set_min) {
            QueueError(state_, be, err::kMissingParameter, HeaderText(h, full));
            return;
        }
        Exec x(*inst_, state_, parsed.params, found.suffix, pending_ + response_.size());
        const Handler handler = h.query ? c.query : c.set;
        // Handlers without this flag run with the instrument's mutex held. It is not recursive, so
        // such a handler must not take it again, for instance through Lock or Unlock.
        if (c.flags & cmd::kLinkOnly) {
            handler(x);
        } else {
            std::lock_guard lock(inst_->mutex);
            const uint64_t holder = inst_->lock_holder;
            // Another link's lock stops just the set forms of commands flagged as changing
            // something; queries and the rest still run.
            if ((c.flags & cmd::kChanges) && !h.query && holder != 0 && holder != state_.id) {
                x.Error(err::kCommandProtected, "locked by another connection (" + inst_->lock_peer + ")");
                return;
            }
            handler(x);
        }
        if (h.query && !x.answer.empty())
            Respond(x.answer);
    }

    // The answers of one program message form one response message,
    // separated by ';'. Answers beyond the bound are dropped with -430.
    void Respond(const std::string& answer)
    {
        if (discard_)
            return;
        // Finished output, the response so far, the new answer and one separator must fit. With a
        // bound of 100, 90 pending and 4 gathered, an answer of 5 bytes fits and one of 6 does
        // not. On overflow the whole response of this message is lost, and later answers too until
        // EndMessage, but messages already finished stay.
        if (pending_ + response_.size() + answer.size() + 1 > inst_->config->max_output_bytes) {
            discard_ = true;
            response_.clear();
            answered_ = false;
            QueueError(state_, *inst_->backend, err::kQueryDeadlocked, "answers are not being read");
            return;
        }
        if (answered_)
            response_ += ';';
        response_ += answer;
        answered_ = true;
    }

    void EndMessage(bool send)
    {
        if (send && answered_) {
            response_ += '\n';
            // The size is added before the move, which may leave response_ empty. With no answer
            // gathered, nothing is queued, not even a newline.
            pending_ += response_.size();
            out_.push_back(std::move(response_));
        }
        response_.clear();
        answered_ = false;
        discard_ = false;
        skip_ = false;
        path_.clear();
    }

    std::shared_ptr<Instrument> inst_;
    std::shared_ptr<std::atomic<size_t>> sessions_;
    LinkState state_;
    Framer framer_;
    std::vector<std::string> path_; // the current path (SCPI's rule after ';')
    bool skip_ = false;
    bool discard_ = false;
    // Whether response_ holds an answer, and so needs a ';' before the next.
    bool answered_ = false;
    std::string response_;
    std::deque<std::string> out_;
    size_t out_front_ = 0;
    // Bytes in out_ not yet taken; a response still being built is not included.
    size_t pending_ = 0;
};

} // namespace

std::unique_ptr<Link> OpenLink(std::shared_ptr<Instrument> inst,
                               std::shared_ptr<std::atomic<size_t>> sessions, uint64_t id, std::string peer,
                               size_t max_block_bytes)
{
    return std::make_unique<LinkImpl>(std::move(inst), std::move(sessions), id, std::move(peer),
                                      max_block_bytes);
}

} // namespace orvane::scpi
