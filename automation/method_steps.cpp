/*
 * Stateless helpers over a host's records and device, or over bare settings. The status checks
 * turn the device's status word into a result code before a change, and BuildOrRestore follows a
 * change and undoes it when no output can be built from it.
 */
#include "automation/method_steps.h"

#include <cmath>

#include "device/cdac.h"
#include "model/result_codes.h"
#include "synthesis/synthesis.h"

namespace orvane::automation::steps {

bool Opened(MethodHost& host)
{
    return host.Records().automation_open != 0;
}

int32_t SetterStatus(MethodHost& host, int32_t& status)
{
    status = host.Device().Status();
    if (status < 0) {
        // Zeroed so that a caller testing bits does not take an error code for status flags.
        status = 0;
        return result::kStatusFailed;
    }
    return (status & 1) != 0 ? result::kDeviceBusy : result::kOk;
}

int32_t AdoptionStatus(MethodHost& host)
{
    const int32_t status = host.Device().Status();
    if (status < 0)
        return host.Records().running == 1 ? result::kStatusFailed : result::kOk;
    return (status & 1) != 0 ? result::kDeviceBusy : result::kOk;
}

bool ValidChannel(const Data& s, int channel)
{
    return channel >= 0 && channel < s.channels && channel < static_cast<int>(s.channel_list.size());
}

std::string WithExtension(const std::string& path, std::string_view extension)
{
    // The size test comes first, or the subtraction would wrap. "a.csv" stays as it is, while
    // "a.CSV" becomes "a.CSV.csv".
    const bool has = path.size() >= extension.size() &&
                     std::string_view(path).substr(path.size() - extension.size()) == extension;
    return has ? path : path + std::string(extension);
}

int32_t BuildOrRestore(MethodHost& host, const std::function<void()>& restore)
{
    DocumentRecords& doc = host.Records();
    if (BuildOutput(doc.settings, doc.output))
        return result::kOk;
    // Has to precede the second build, which reads the settings again.
    restore();
    BuildOutput(doc.settings, doc.output);
    return result::kBuildFailed;
}

bool Within(float value, float reference, double tolerance)
{
    const double d = std::fabs(static_cast<double>(value) - static_cast<double>(reference));
    return d <= tolerance;
}

bool WithinDecimals(float value, float reference, int decimals)
{
    // With 2 decimals the tolerance is 10^-5.
    return Within(value, reference, std::pow(10.0, -(decimals + 3)));
}

float FrequencyInHz(Data& s, float value, int16_t frequency_type, int16_t frequency_unit)
{
    const float frequency = s.frequency;
    const int16_t type = s.frequency_type;
    const int16_t unit = s.frequency_unit;
    s.frequency = value;
    s.frequency_type = frequency_type;
    s.frequency_unit = frequency_unit;
    // FrequencyHz reads its input from the settings, so the trial values stand in s during this
    // call and the saved ones go back afterwards.
    const float hz = FrequencyHz(s);
    s.frequency = frequency;
    s.frequency_type = type;
    s.frequency_unit = unit;
    return hz;
}

} // namespace orvane::automation::steps
