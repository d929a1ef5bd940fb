// Placeholder bodies: every method answers "not opened" until the checks land.
#include "automation/methods.h"

#include "model/result_codes.h"

namespace orvane::automation {

namespace {
constexpr int32_t kNotOpen = 50;
}

int32_t Methods::OpenApplication(int16_t, const std::string&) { return kNotOpen; }
int32_t Methods::CloseApplication() { return kNotOpen; }
int32_t Methods::StartOperation() { return kNotOpen; }
int32_t Methods::StopOperation() { return kNotOpen; }
int32_t Methods::GetApplicationStatus(int32_t& status) { status = 0; return kNotOpen; }
int32_t Methods::ExportSettingFile(const std::string&) { return kNotOpen; }
int32_t Methods::ImportSettingFile(const std::string&) { return kNotOpen; }
int32_t Methods::SaveDataFile(const std::string&, int16_t, int16_t) { return kNotOpen; }
int32_t Methods::SetDeviceName(const std::string&) { return kNotOpen; }
int32_t Methods::GetDeviceName(std::string&) { return kNotOpen; }
int32_t Methods::SetDeviceSetting(int16_t, float, int16_t, int16_t) { return kNotOpen; }
int32_t Methods::GetDeviceSetting(int16_t&, float&, int16_t&, int16_t&) { return kNotOpen; }
int32_t Methods::SetOscilation(int16_t, int16_t, float) { return kNotOpen; }
int32_t Methods::GetOscilation(int16_t&, int16_t&, float&) { return kNotOpen; }
int32_t Methods::SetChannelSetting(int16_t, float, float, int16_t, int16_t, float, float) { return kNotOpen; }
int32_t Methods::GetChannelSetting(int16_t, float&, float&, int16_t&, int16_t&, float&, float&) { return kNotOpen; }
int32_t Methods::SetWaveType(int16_t, int16_t) { return kNotOpen; }
int32_t Methods::GetWaveType(int16_t, int16_t&) { return kNotOpen; }
int32_t Methods::SetArbitraryDataFile(int16_t, const std::string&) { return kNotOpen; }
int32_t Methods::GetArbitraryDataFile(int16_t, std::string&) { return kNotOpen; }
int32_t Methods::SetAoSweep(int16_t, int16_t, int16_t, float, float) { return kNotOpen; }
int32_t Methods::GetAoSweep(int16_t, int16_t&, int16_t&, float&, float&) { return kNotOpen; }

}  // namespace orvane::automation
