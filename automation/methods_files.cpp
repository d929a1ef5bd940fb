// The file methods: settings file export and import, and the data CSV.
#include "automation/method_steps.h"
#include "automation/methods.h"
#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/result_codes.h"
#include "synthesis/synthesis.h"

namespace orvane::automation {

using namespace steps;

int32_t Methods::ExportSettingFile(const std::string& file_path)
{
    if (!Opened(host_))
        return result::kNotOpened;
    if (file_path.empty())
        return result::kFilePath;
    const DocumentRecords& doc = host_.Records();
    const int32_t code = WriteSettingsFile(WithExtension(file_path, ".ini"), doc.settings, doc.mode);
    // The document keeps the path as the client gave it, extension or not.
    if (code == result::kOk)
        host_.SetPath(file_path);
    return code;
}

int32_t Methods::ImportSettingFile(const std::string& file_path)
{
    if (!Opened(host_))
        return result::kNotOpened;
    if (const int32_t code = AdoptionStatus(host_); code != result::kOk)
        return code;
    if (file_path.empty())
        return result::kFilePath;

    DocumentRecords& doc = host_.Records();
    const std::string path = WithExtension(file_path, ".ini");
    Data loaded;
    int16_t file_mode = doc.mode;
    const int32_t read = ReadSettingsFile(path, loaded, file_mode);
    doc.staged_settings = std::move(loaded);
    if (read != result::kOk)
        return read;

    host_.SetPath(path);
    if (file_mode != doc.mode && (file_mode == 0 || file_mode == 1))
        doc.mode = file_mode;
    int32_t answer = result::kOk;
    if (doc.mode == 0)
        answer = CoerceToBasic(doc.staged_settings);
    doc.request_result = answer;
    return host_.RunRequest(Request::kAdoptStaged);
}

int32_t Methods::SaveDataFile(const std::string& file_path, int16_t param1, int16_t param2)
{
    if (!Opened(host_))
        return result::kNotOpened;
    // No empty-path test: an empty path writes ".csv" in the working folder.
    const std::string path = WithExtension(file_path, ".csv");
    DocumentRecords& doc = host_.Records();
    if (!BuildOutput(doc.settings, doc.output))
        return result::kBuildFailed;
    if (param1 == 0) {
        if (!ValidChannel(doc.settings, param2))
            return result::kChannelNumber;
        return WriteChannelCsv(path, doc.settings, doc.output, param2);
    }
    const int32_t code = WriteAllChannelsCsv(path, doc.settings, doc.output);
    if (param1 == 1 || code != result::kOk)
        return code;
    // Any other Param1 still writes every channel, and says it was not understood.
    return result::kFileType;
}

} // namespace orvane::automation
