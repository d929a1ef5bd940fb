/*
 * Turns a name sent by a client into an absolute file path inside one configured folder, or into
 * an error number with a reason. ResolveInFolder first resolves the folder itself, then checks the
 * name as text, then resolves the parent folder and finally the file, testing each resolved path
 * against the resolved root. The order matters: the text checks cannot see symbolic links, so
 * containment is judged only on what realpath returns. Nothing is kept between calls, and the file
 * system is only read.
 */
#include "scpi/folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "scpi/errors.h"

namespace orvane::scpi {

namespace {

constexpr size_t kMaxName = 1024;

// realpath needs the whole path to exist, so false also covers a missing file or a dangling link.
// It allocates the result, which is freed here after the copy.
bool Canonical(const std::string& path, std::string& out)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return false;
    out = resolved;
    std::free(resolved);
    return true;
}

// Both paths must already be canonical, as this compares text only. The slash test stops a sibling
// from matching: with root /data/waves, the path /data/waves2/x has '2' at index 11 and is
// refused. Root "/" needs its own case because its slash is already part of the prefix.
bool Inside(const std::string& root, const std::string& path)
{
    if (path == root)
        return true;
    if (root == "/")
        return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// The components of `path`, "" and "." left out; false on a "..".
bool Components(std::string_view path, std::vector<std::string_view>& out)
{
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(begin, end - begin);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            out.push_back(part);
        begin = end + 1;
    }
    return true;
}

// Joins the first `count` parts, each with a leading slash; a count of 0 gives "", so the result
// can be appended straight to a root.
std::string Join(const std::vector<std::string_view>& parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += '/';
        out += parts[i];
    }
    return out;
}

FolderPath Refuse(int error, std::string info)
{
    return {error, std::move(info), {}};
}

} // namespace

FolderPath ResolveInFolder(const std::string& folder, std::string_view name, std::string_view extension,
                           bool must_exist)
{
    if (folder.empty())
        return Refuse(err::kMassStorage, "no file folder is configured");
    std::string root;
    struct stat st {};
    if (!Canonical(folder, root) || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Refuse(err::kMassStorage, "the file folder is not available");
    // The system calls take C strings, so an embedded NUL would end the path early and a different
    // name would be checked than the one given.
    if (name.empty() || name.size() > kMaxName || name.find('\0') != std::string_view::npos)
        return Refuse(err::kFileName, "empty or unusable name");
    if (name.back() == '/')
        return Refuse(err::kFileName, "a folder is not a file");

    // The parts are views into `name`, which must outlive them.
    std::vector<std::string_view> parts;
    if (!Components(name, parts) || parts.empty())
        return Refuse(err::kFileName, "'..' is not allowed");
    if (name.front() == '/') {
        // An absolute name must lie in the folder, spelt either as
        // configured or as its resolved form.
        std::vector<std::string_view> folder_parts, root_parts;
        Components(folder, folder_parts);
        Components(root, root_parts);
        bool inside = false;
        for (const auto* prefix : {&root_parts, &folder_parts}) {
            // The prefix must be strictly shorter, so that at least the file's own name remains.
            // With root /data/waves, the name /data/waves/a/b.csv is reduced to a and b.csv, and
            // from there is treated like a relative name.
            if (prefix->size() < parts.size() && std::equal(prefix->begin(), prefix->end(), parts.begin())) {
                parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(prefix->size()));
                inside = true;
                break;
            }
        }
        if (!inside)
            return Refuse(err::kFileName, "outside the file folder");
    }
    std::string leaf(parts.back());
    // The comparison is case-sensitive: with ".csv", both "x" and "x.CSV" get the extension added,
    // while "x.csv" stays. The length test comes first because it keeps the offset from wrapping
    // below zero.
    if (leaf.size() < extension.size() ||
        leaf.compare(leaf.size() - extension.size(), extension.size(), extension))
        leaf += extension;
    if (leaf.size() > NAME_MAX)
        return Refuse(err::kFileName, "name too long");

    std::string parent;
    const std::string parent_lexical = root + Join(parts, parts.size() - 1);
    if (!Canonical(parent_lexical, parent))
        return Refuse(err::kFileNotFound, "no such folder");
    // A folder below the root may be a link that leads out of it, which shows only after
    // resolving.
    if (!Inside(root, parent))
        return Refuse(err::kFileName, "outside the file folder");
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Refuse(err::kFileName, "not a folder");

    const std::string candidate = (parent == "/" ? std::string() : parent) + "/" + leaf;
    // lstat does not follow a final link, so a dangling link counts as existing and is refused
    // below. With stat it would look like a missing file, and storing could then create the link's
    // target.
    if (lstat(candidate.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Refuse(err::kFileName, "cannot be looked at");
        if (must_exist)
            return Refuse(err::kFileNotFound, leaf);
        return {0, {}, candidate};
    }
    // It exists: follow every link and look at what it ends in.
    std::string target;
    if (!Canonical(candidate, target))
        return Refuse(err::kFileName, "a link that leads nowhere");
    if (!Inside(root, target))
        return Refuse(err::kFileName, "outside the file folder");
    if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Refuse(err::kFileName, "not a regular file");
    // Returns the resolved target rather than the candidate, so the caller opens the path that was
    // checked.
    return {0, {}, target};
}

} // namespace orvane::scpi
