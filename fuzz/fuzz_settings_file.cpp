// ReadSettingsFile on any bytes: no crash, no sanitizer report, bounded memory,
// and whatever it accepts is a set-up the model can hold and write out.
#include <cstdint>
#include <cstdlib>

#include "files/settings_file.h"
#include "fuzz/fuzz_input.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::InputFolder& folder = fuzz::Folder();
    if (!folder.Put("in.ini", data, size))
        return 0;
    Data settings;
    int16_t mode = 0;
    if (ReadSettingsFile(folder.File("in.ini"), settings, mode) != 0)
        return 0;
    if (settings.channels < 1 || settings.channels > kMaxChannels ||
        settings.channel_list.size() != static_cast<size_t>(settings.channels))
        std::abort();
    for (const ChannelSetting& c : settings.channel_list)
        if (c.data_filepath.back() != '\0')
            std::abort();
    // Whatever was read can be written, however odd its values.
    if (WriteSettingsFile(folder.File("out.ini"), settings, mode) != 0)
        std::abort();
    return 0;
}
