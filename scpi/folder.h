// The one folder whose files a network client may load and store: a
// client's file name becomes an absolute path inside it, or is refused.
#pragma once

#include <string>
#include <string_view>

namespace orvane::scpi {

struct FolderPath {
    int error = 0;    // SCPI number; 0 when `path` is usable
    std::string info; // why, for the error's information part
    std::string path; // absolute, symbolic links resolved
};

// `folder`: the configured folder ("" refuses every name). `name`: the
// client's, relative to the folder or absolute inside it; no ".."
// component. `extension` (".ini", ".csv") is appended unless the name ends
// in it, as the file methods would, so that the name checked is the name
// written. `must_exist`: the file must be there (loading); otherwise it may
// be missing (storing). What exists must be a regular file and, every link
// followed, lie inside the folder; a missing file's folder must.
FolderPath ResolveInFolder(const std::string& folder, std::string_view name, std::string_view extension,
                           bool must_exist);

} // namespace orvane::scpi
