#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <stdlib.h>

#include "automation/methods.h"
#include "method_cases.h"
#include "method_host.h"
#include "model/result_codes.h"

namespace orvane::testing {
namespace {

// The methods themselves as the client.
class DirectClient final : public MethodClient {
  public:
    explicit DirectClient(automation::Methods& m) : m_(m) {}
    int32_t OpenApplication(int16_t mode, const std::string& name) override
    {
        return m_.OpenApplication(mode, name);
    }
    int32_t CloseApplication() override { return m_.CloseApplication(); }
    int32_t StartOperation() override { return m_.StartOperation(); }
    int32_t StopOperation() override { return m_.StopOperation(); }
    int32_t GetApplicationStatus(int32_t& status) override { return m_.GetApplicationStatus(status); }
    int32_t ExportSettingFile(const std::string& path) override { return m_.ExportSettingFile(path); }
    int32_t ImportSettingFile(const std::string& path) override { return m_.ImportSettingFile(path); }
    int32_t SaveDataFile(const std::string& path, int16_t p1, int16_t p2) override
    {
        return m_.SaveDataFile(path, p1, p2);
    }
    int32_t SetDeviceName(const std::string& name) override { return m_.SetDeviceName(name); }
    int32_t GetDeviceName(std::string& name) override { return m_.GetDeviceName(name); }
    int32_t SetDeviceSetting(int16_t channels, float frequency, int16_t type, int16_t unit) override
    {
        return m_.SetDeviceSetting(channels, frequency, type, unit);
    }
    int32_t GetDeviceSetting(int16_t& channels, float& frequency, int16_t& type, int16_t& unit) override
    {
        return m_.GetDeviceSetting(channels, frequency, type, unit);
    }
    int32_t SetOscilation(int16_t type, int16_t start, float stop) override
    {
        return m_.SetOscilation(type, start, stop);
    }
    int32_t GetOscilation(int16_t& type, int16_t& start, float& stop) override
    {
        return m_.GetOscilation(type, start, stop);
    }
    int32_t SetChannelSetting(int16_t ch, float a, float o, int16_t type, int16_t unit, float d,
                              float p) override
    {
        return m_.SetChannelSetting(ch, a, o, type, unit, d, p);
    }
    int32_t GetChannelSetting(int16_t ch, float& a, float& o, int16_t& type, int16_t& unit, float& d,
                              float& p) override
    {
        return m_.GetChannelSetting(ch, a, o, type, unit, d, p);
    }
    int32_t SetWaveType(int16_t ch, int16_t wave) override { return m_.SetWaveType(ch, wave); }
    int32_t GetWaveType(int16_t ch, int16_t& wave) override { return m_.GetWaveType(ch, wave); }
    int32_t SetArbitraryDataFile(int16_t ch, const std::string& path) override
    {
        return m_.SetArbitraryDataFile(ch, path);
    }
    int32_t GetArbitraryDataFile(int16_t ch, std::string& path) override
    {
        return m_.GetArbitraryDataFile(ch, path);
    }
    int32_t SetAoSweep(int16_t ch, int16_t type, int16_t times, float start, float stop) override
    {
        return m_.SetAoSweep(ch, type, times, start, stop);
    }
    int32_t GetAoSweep(int16_t ch, int16_t& type, int16_t& times, float& start, float& stop) override
    {
        return m_.GetAoSweep(ch, type, times, start, stop);
    }

  private:
    automation::Methods& m_;
};

class CaseFolder {
  public:
    CaseFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-methods.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~CaseFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// One document on the board of the case, in a folder of its own.
struct Document {
    explicit Document(const std::string& board_text) : board(folder.path()) { board.Describe(board_text); }
    CaseFolder folder;
    BoardFile board;
    NoBusHost host;
    automation::Methods methods{host};
    DirectClient client{methods};
};

class MethodTable : public ::testing::TestWithParam<size_t> {};

TEST_P(MethodTable, AnswersAndLeavesTheDocumentAsListed)
{
    const MethodCase& c = MethodCases()[GetParam()];
    SCOPED_TRACE(c.name);
    Document d(c.board);
    for (const auto& [name, text] : c.files)
        std::ofstream(d.folder.path() + "/" + name, std::ios::binary) << text;
    for (const std::string& fault : RunCase(d.client, c, d.folder.path(), [&d] { d.host.Pump(); }))
        ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Cases, MethodTable, ::testing::Range<size_t>(0, MethodCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = MethodCases()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return std::to_string(info.param) + "_" + name.substr(0, 60);
                         });

} // namespace
} // namespace orvane::testing
