// Splits a client's byte stream into program message units, keeping block
// data out of the text: the only part of the layer that sees raw bytes, so
// that every bound on input is kept in one place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::scpi {

struct Block {
    enum class State {
        kComplete,  // all announced bytes arrived
        kInvalid,   // the header is not #<n><n digits>
        kTruncated, // the message ended before the announced bytes
        kTooLarge,  // more than the bound: the bytes were not kept
    };
    size_t at = 0; // offset of its '#' in the unit's text
    State state = State::kComplete;
    std::string bytes;
};

// One program message unit: its text (a block stands there as a lone '#')
// and its blocks in order.
struct Unit {
    std::string text;
    std::vector<Block> blocks;
    bool too_long = false; // the message went beyond kMaxLineBytes: the rest of it is not run
};

class UnitSink {
  public:
    virtual ~UnitSink() = default;
    // A unit is complete; `message_end` when a terminator (newline or the
    // end mark) ended it rather than a ';'.
    virtual void OnUnit(Unit& unit, bool message_end) = 0;
};

class Framer {
  public:
    // `max_block_bytes`: block bytes one unit may hold.
    explicit Framer(size_t max_block_bytes) : max_block_(max_block_bytes) {}

    // With end marks (VXI-11) an indefinite block runs to the end mark,
    // newlines included, and a unit that breaks a bound is skipped to the
    // end mark. Without them (the raw socket) a newline ends an indefinite
    // block, and a bound broken where no newline can be trusted to come
    // drops the client.
    void UseEndMarks(bool on) { end_marks_ = on; }

    // False when the client must be dropped: a line longer than
    // kMaxLineBytes or a definite block beyond the bound, without end marks.
    bool Feed(std::string_view bytes, bool end, UnitSink& sink);

    // Forget everything half-received.
    void Clear();

  private:
    enum class Mode { kText, kQuote, kHash, kLengthDigits, kDefinite, kIndefinite, kSkip };

    bool Append(char c, UnitSink& sink);
    bool TextByte(char c, UnitSink& sink);
    void Finish(UnitSink& sink, bool message_end);
    bool Overflow();
    size_t BlockRoom() const;

    size_t max_block_;
    bool end_marks_ = false;
    Mode mode_ = Mode::kText;
    char quote_ = 0;
    size_t digits_wanted_ = 0;
    size_t length_ = 0;
    size_t digits_seen_ = 0;
    size_t remaining_ = 0;
    bool skip_at_newline_ = false;
    size_t message_bytes_ = 0; // text bytes of the whole message so far
    size_t block_bytes_ = 0;   // block bytes of the current unit
    Unit unit_;
};

} // namespace orvane::scpi
