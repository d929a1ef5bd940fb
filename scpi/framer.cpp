/*
 * Cuts a byte stream into units at ';' and newlines, moving block data out of the text into
 * separate buffers. Feed is a state machine that survives any split of the input: it handles block
 * data and skipping in bulk and passes other bytes singly to TextByte. Both hand finished units to
 * the sink through Finish, which readies the state for the next unit. Text is bounded per message
 * and block data per unit, and end_marks_ decides whether breaking a bound drops the client or
 * skips input. After Feed returns false the state is not reset.
 */
#include "scpi/framer.h"

#include <algorithm>

#include "scpi/link.h"

namespace orvane::scpi {

// The end-mark setting and block bound survive. The quote, digit and remaining counters need no
// reset, as each is set on entering the mode that uses it.
void Framer::Clear()
{
    mode_ = Mode::kText;
    message_bytes_ = 0;
    block_bytes_ = 0;
    unit_ = Unit{};
}

size_t Framer::BlockRoom() const
{
    return max_block_ > block_bytes_ ? max_block_ - block_bytes_ : 0;
}

// The sink gets the unit by reference and must take what it needs during the call, as the unit is
// emptied afterwards. message_bytes_ is reset only at a message end, so units joined by ';' share
// one text bound.
void Framer::Finish(UnitSink& sink, bool message_end)
{
    sink.OnUnit(unit_, message_end);
    unit_.text.clear();
    unit_.blocks.clear();
    unit_.too_long = false;
    mode_ = Mode::kText;
    block_bytes_ = 0;
    if (message_end)
        message_bytes_ = 0;
}

// Units of the same message already ended by a ';' have reached the sink by now; only the current
// unit carries too_long.
bool Framer::Overflow()
{
    if (!end_marks_)
        return false;
    // Keep nothing of the message: it is not run, only reported.
    unit_.text.clear();
    unit_.blocks.clear();
    unit_.too_long = true;
    mode_ = Mode::kSkip;
    skip_at_newline_ = true;
    return true;
}

bool Framer::TextByte(char c, UnitSink& sink)
{
    // Every byte outside block data counts toward the message's bound; the
    // newline does not, as it ends the message in every text mode.
    if (c != '\n' && ++message_bytes_ > kMaxLineBytes)
        return Overflow();
    switch (mode_) {
    case Mode::kText:
        if (c == '\n') {
            Finish(sink, true);
            return true;
        }
        if (c == ';') {
            Finish(sink, false);
            return true;
        }
        // Inside quotes, ';' and '#' are plain text. A doubled quote needs no special case: the
        // first closes the string and the second reopens it at once.
        if (c == '"' || c == '\'') {
            quote_ = c;
            mode_ = Mode::kQuote;
        } else if (c == '#') {
            mode_ = Mode::kHash;
        }
        unit_.text.push_back(c);
        return true;
    case Mode::kQuote:
        // A newline ends the message even inside a string, so that a lost
        // quote costs one message and not the rest of the stream.
        if (c == '\n') {
            Finish(sink, true);
            return true;
        }
        if (c == quote_)
            mode_ = Mode::kText;
        unit_.text.push_back(c);
        return true;
    case Mode::kHash:
        if (c >= '0' && c <= '9') {
            Block block;
            // The '#' was the last byte added, so size - 1 is its offset. The header digits are
            // not added to the text, which leaves the lone '#'.
            block.at = unit_.text.size() - 1;
            unit_.blocks.push_back(std::move(block));
            if (c == '0') {
                mode_ = Mode::kIndefinite;
            } else {
                // For "#210" the '2' announces two digits, which then give a length of 10. At most
                // nine digits can follow, so length_ stays below 1,000,000,000.
                digits_wanted_ = static_cast<size_t>(c - '0');
                digits_seen_ = 0;
                length_ = 0;
                mode_ = Mode::kLengthDigits;
            }
            return true;
        }
        // "#H", "#Q", "#B" numbers and plain mistakes are text.
        --message_bytes_;
        mode_ = Mode::kText;
        return TextByte(c, sink);
    case Mode::kLengthDigits: {
        Block& block = unit_.blocks.back();
        if (c < '0' || c > '9') {
            block.state = Block::State::kInvalid;
            --message_bytes_;
            mode_ = Mode::kText;
            return TextByte(c, sink);
        }
        length_ = length_ * 10 + static_cast<size_t>(c - '0');
        if (++digits_seen_ < digits_wanted_)
            return true;
        // Checked before any data is reserved, so an announced length alone cannot claim memory
        // beyond the bound.
        if (length_ > BlockRoom()) {
            block.state = Block::State::kTooLarge;
            // Inside block data no newline can be trusted: only an end
            // mark finds the next message.
            if (!end_marks_)
                return false;
            mode_ = Mode::kSkip;
            skip_at_newline_ = false;
            return true;
        }
        block_bytes_ += length_;
        // "#10" announces no data. The block is complete already, and kDefinite would wait for a
        // byte that is not part of it.
        if (length_ == 0) {
            mode_ = Mode::kText;
        } else {
            block.bytes.reserve(length_);
            remaining_ = length_;
            mode_ = Mode::kDefinite;
        }
        return true;
    }
    default:
        return true;
    }
}

// Bytes may arrive in any split; a half-read unit stays in the members until the next call. Each
// pass either consumes input or switches to kSkip, which does, so the loop ends.
bool Framer::Feed(std::string_view bytes, bool end, UnitSink& sink)
{
    size_t i = 0;
    while (i < bytes.size()) {
        switch (mode_) {
        case Mode::kDefinite: {
            const size_t n = std::min(remaining_, bytes.size() - i);
            unit_.blocks.back().bytes.append(bytes.data() + i, n);
            i += n;
            remaining_ -= n;
            if (remaining_ == 0)
                mode_ = Mode::kText;
            break;
        }
        case Mode::kIndefinite: {
            Block& block = unit_.blocks.back();
            size_t stop = bytes.size();
            if (!end_marks_) {
                const size_t nl = bytes.find('\n', i);
                if (nl != std::string_view::npos)
                    stop = nl;
            }
            const size_t n = stop - i;
            // block_bytes_ counts only definite blocks, so this block's own bytes are subtracted
            // as well. With a bound of 100, 40 in an earlier block and 50 here, 10 more fit. The
            // inner min keeps the subtraction from wrapping.
            if (n > BlockRoom() - std::min(BlockRoom(), block.bytes.size())) {
                block.state = Block::State::kTooLarge;
                block.bytes = std::string();
                // The terminator that ends the block still comes.
                mode_ = Mode::kSkip;
                // `i` has not moved, so kSkip starts on these same bytes and finds a newline among
                // them.
                skip_at_newline_ = !end_marks_;
                break;
            }
            block.bytes.append(bytes.data() + i, n);
            i = stop;
            if (i < bytes.size()) { // at the newline that ends block and message
                ++i;
                Finish(sink, true);
            }
            break;
        }
        case Mode::kSkip: {
            if (!skip_at_newline_) {
                i = bytes.size();
                break;
            }
            const size_t nl = bytes.find('\n', i);
            if (nl == std::string_view::npos) {
                i = bytes.size();
            } else {
                i = nl + 1;
                Finish(sink, true);
            }
            break;
        }
        default:
            if (!TextByte(bytes[i++], sink))
                return false;
            break;
        }
    }
    if (!end)
        return true;
    // The end mark has come while a header or block may still be open; its state is settled before
    // the unit goes out.
    switch (mode_) {
    case Mode::kLengthDigits:
        unit_.blocks.back().state = Block::State::kInvalid;
        break;
    case Mode::kDefinite:
        unit_.blocks.back().state = Block::State::kTruncated;
        unit_.blocks.back().bytes = std::string();
        break;
    case Mode::kIndefinite: {
        // NL^END: the newline is the terminator, not data.
        std::string& data = unit_.blocks.back().bytes;
        if (!data.empty() && data.back() == '\n')
            data.pop_back();
        break;
    }
    default:
        break;
    }
    // After "*IDN?\n" nothing is pending, so an end mark adds no empty unit. After "*CLS;" the
    // text is empty but message_bytes_ is 5, so an empty unit still tells the sink that the
    // message ended.
    if (mode_ != Mode::kText || !unit_.text.empty() || !unit_.blocks.empty() || message_bytes_ > 0)
        Finish(sink, true);
    return true;
}

} // namespace orvane::scpi
