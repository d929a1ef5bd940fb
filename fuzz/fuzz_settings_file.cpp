// The settings reader on any bytes: no crash, no sanitizer report, bounded
// memory, and whatever it accepts is a set-up the model can hold and write
// out, and that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/settings_file.h"

using namespace orvane;

namespace {

// True when every line of `text` fits what the reader takes of a line.
bool LinesFit(std::string_view text)
{
    for (size_t begin = 0, end; begin < text.size(); begin = end + 2) {
        end = text.find("\r\n", begin);
        if (end - begin > Line::kMaxLineChars)
            return false;
    }
    return true;
}

// Fresh defaults for each input, as the reader wants them; assigned into
// records kept from input to input, so that the period tables are not
// allocated anew each time.
GenerationSettings& Fresh(GenerationSettings& kept)
{
    static const GenerationSettings defaults;
    kept = defaults;
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GenerationSettings first, again;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GenerationSettings& settings = Fresh(first);
    int16_t mode = 0;
    FileReport report;
    if (ReadSettingsText(text, settings, mode, &report) != 0) {
        if (report.failure.empty())
            std::abort();
        return 0;
    }
    if (settings.channels < 1 || settings.channels > kMaxChannels ||
        settings.channel_list.size() != static_cast<size_t>(settings.channels))
        std::abort();
    for (const ChannelSetting& c : settings.channel_list)
        if (c.data_filepath.back() != '\0')
            std::abort();
    // Whatever was read can be written, however odd its values, and what is
    // written reads back as the same text, unless a value read under a short
    // key makes its written line longer than a line holds.
    const std::string written = SettingsText(settings, mode);
    int16_t again_mode = 0;
    if (ReadSettingsText(written, Fresh(again), again_mode) != 0 ||
        (LinesFit(written) && SettingsText(again, again_mode) != written))
        std::abort();
    return 0;
}
