// The SCPI suites run over any Backend: the fake of this folder, or a board's
// document session. A BackendKind makes fresh backends for two boards,
// "DAC000" and "DAC001" of type "AO-1616-SIM", in their default set-up;
// ORVANE_SCPI_SUITES(Name, kind) in a test program linked with the
// scpi_suites objects runs every suite over it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/backend.h"
#include "scpi/instruments.h"
#include "scpi/link.h"

namespace orvane::scpi::test {

struct BackendKind {
    std::string name;
    std::function<std::vector<std::shared_ptr<Backend>>()> make;
    // The points last uploaded to `channel` of a backend `make` gave; may be
    // empty when the backend cannot tell (those checks are then skipped).
    std::function<std::vector<float>(Backend&, int16_t channel)> points;
};

inline void PrintTo(const BackendKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class ScpiTest : public ::testing::TestWithParam<BackendKind> {
  protected:
    // The instruments over fresh backends, made on first use so that a test
    // can set `config` before.
    Instruments& Set();
    std::unique_ptr<Link> Open(size_t index = 0, std::string_view peer = "127.0.0.1:40000");
    Backend& BackendOf(size_t index) { return *backends_.at(index); }
    // Forget the instruments and their backends: the next Set() starts
    // afresh. Every link must be gone.
    void Fresh()
    {
        instruments_.reset();
        backends_.clear();
    }

    Config config = [] {
        Config c;
        c.firmware = "9.9.9";
        return c;
    }();

  private:
    std::vector<std::shared_ptr<Backend>> backends_;
    std::unique_ptr<Instruments> instruments_;
};

// Sends `text` as the raw socket does (no end marks) and answers every byte
// the link then has waiting. A Feed that answers false fails the test.
std::string Talk(Link& link, std::string_view text);
// The error queue's numbers, read with SYSTem:ERRor? until it is empty.
std::vector<int> Errors(Link& link);
// SYSTem:ERRor? once, as the client reads it.
std::string NextError(Link& link);
// Little-endian (or big-endian) float32 bytes of `points` in a definite
// block "#<n><len><bytes>".
std::string FloatBlock(const std::vector<float>& points, bool big_endian = false);

// A folder of its own under /tmp, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The suites with a files folder configured (and one beside it, outside).
class ScpiFolderTest : public ScpiTest {
  protected:
    ScpiFolderTest();
    TempDir files, outside;
};

} // namespace orvane::scpi::test

// Every suite over the BackendKind `kind`.
#define ORVANE_SCPI_SUITES(prefix, kind)                                                                     \
    INSTANTIATE_TEST_SUITE_P(prefix, ScpiTest, ::testing::Values(kind));                                     \
    INSTANTIATE_TEST_SUITE_P(prefix, ScpiFolderTest, ::testing::Values(kind))

namespace orvane::scpi::test {

} // namespace orvane::scpi::test
