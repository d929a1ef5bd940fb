/*
 * Builds a fixed list of instruments from backends and opens links to them, within a limit on open
 * sessions shared by the whole set. The constructor fills in the configuration defaults and
 * creates the list, which then stays unchanged, so the lookups read it without a lock. What
 * changes later is a session counter and an id counter, both atomic because Open may run on
 * several threads. Find gives the index that Name and Open take.
 */
#include "scpi/instruments.h"

#include <atomic>

#include "model/settings.h"
#include "orvane_version.h"
#include "scpi/session.h"

namespace orvane::scpi {

namespace {

// Folds only ASCII letters, independent of the locale; other bytes must match exactly.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

class InstrumentSet final : public Instruments {
  public:
    InstrumentSet(std::vector<std::shared_ptr<Backend>> backends, Config config)
        : sessions_(std::make_shared<std::atomic<size_t>>(0))
    {
        if (config.manufacturer.empty())
            config.manufacturer = "KORVEL";
        if (config.firmware.empty())
            config.firmware = ORVANE_VERSION;
        // Made const once the defaults are in, as all instruments share this one object.
        config_ = std::make_shared<const Config>(std::move(config));
        for (size_t i = 0; i < backends.size(); ++i) {
            auto inst = std::make_shared<Instrument>();
            inst->backend = std::move(backends[i]);
            inst->index = i;
            // The name is read through inst->backend, since backends[i] was emptied by the move
            // above.
            inst->name = inst->backend->BoardName();
            inst->config = config_;
            instruments_.push_back(std::move(inst));
        }
    }

    size_t Count() const override { return instruments_.size(); }

    std::string Name(size_t index) const override
    {
        return index < instruments_.size() ? instruments_[index]->name : std::string();
    }

    int Find(std::string_view device_name) const override
    {
        // A list position wins over a board name of the same form. With two instruments, "inst1"
        // gives 1 and "inst5" gives -1 without a look at the names, while "instA" goes on to the
        // name search.
        if (device_name.size() > 4 && SameText(device_name.substr(0, 4), "inst")) {
            size_t k = 0;
            bool digits = true;
            for (char c : device_name.substr(4)) {
                // Stopping once k exceeds the count keeps a long digit string from overflowing k;
                // the name search then decides.
                if (c < '0' || c > '9' || k > instruments_.size()) {
                    digits = false;
                    break;
                }
                k = k * 10 + static_cast<size_t>(c - '0');
            }
            if (digits)
                return k < instruments_.size() ? static_cast<int>(k) : -1;
        }
        for (size_t i = 0; i < instruments_.size(); ++i)
            if (SameText(instruments_[i]->name, device_name))
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<Link> Open(size_t index, std::string_view peer) override
    {
        if (index >= instruments_.size())
            return nullptr;
        // The slot is taken before the test, so two threads cannot both get the last one.
        // fetch_add returns the old count: with a limit of 64, the caller that sees 63 passes and
        // the one that sees 64 gives its slot back.
        if (sessions_->fetch_add(1) >= config_->max_sessions) {
            sessions_->fetch_sub(1);
            return nullptr;
        }
        const std::shared_ptr<Instrument>& inst = instruments_[index];
        // An upload holds at most one output of the board: float32 points.
        int samples = inst->backend->MaxSamples();
        if (samples <= 0)
            samples = kBufferSamples;
        // A board with 4096 samples gives 4096 * 4 = 16384 bytes.
        const size_t max_block = static_cast<size_t>(samples) * sizeof(float);
        // The link gets the shared counter itself, not a copy of its value. Ids start at 1 and are
        // taken only after a slot is won, so refused calls use none up.
        return OpenLink(inst, sessions_, next_id_.fetch_add(1), std::string(peer), max_block);
    }

  private:
    std::shared_ptr<const Config> config_;
    std::vector<std::shared_ptr<Instrument>> instruments_;
    std::shared_ptr<std::atomic<size_t>> sessions_;
    std::atomic<uint64_t> next_id_{1};
};

} // namespace

std::unique_ptr<Instruments> MakeInstruments(std::vector<std::shared_ptr<Backend>> backends, Config config)
{
    return std::make_unique<InstrumentSet>(std::move(backends), std::move(config));
}

} // namespace orvane::scpi
