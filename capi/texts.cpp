#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "capi/internal.h"

namespace orvane::capi {
namespace {

// Server codes the library answers with codes of its own; any other passes unchanged.
constexpr struct {
    int32_t server;
    int library;
} kServerCodes[] = {
    {1, 3},         // memory allocation failed
    {2, 4},         // registry access failed
    {20000, 10007}, // the device could not be opened or changed
    {24002, 24002}, // relay error
    {24003, 10008}, // operation start error
    {24004, 10009}, // operation stop error
    {27000, 20011}, // Basic mode changed the set-up
};

struct Text {
    int id;
    const char* english;
    const char* japanese;
};

constexpr Text kTexts[] = {
#define TEXT(id, english, japanese) {id, english, japanese},
#include "capi/error_texts.def"
#undef TEXT
};

constexpr int kReservedText = 9999;

// Codes that show another id's text. 22012 is only reached through 20012; asked
// for itself it is an unknown code.
constexpr struct {
    int code;
    int text;
} kBorrowedTexts[] = {
    {20012, 22012}, {22012, kReservedText}, {24003, 10008}, {24004, 10009}, {27000, 20011},
};

} // namespace

int MapServerCode(int32_t server_code)
{
    for (const auto& entry : kServerCodes) {
        if (entry.server == server_code)
            return entry.library;
    }
    return server_code;
}

bool JapaneseMessages()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}

const char* ErrorText(int code, bool japanese)
{
    int id = code;
    for (const auto& entry : kBorrowedTexts) {
        if (entry.code == code)
            id = entry.text;
    }
    const Text* reserved = nullptr;
    for (const Text& text : kTexts) {
        if (text.id == id)
            return japanese ? text.japanese : text.english;
        if (text.id == kReservedText)
            reserved = &text;
    }
    return japanese ? reserved->japanese : reserved->english;
}

size_t Utf8Prefix(const char* text, size_t length, size_t max_bytes)
{
    if (length <= max_bytes)
        return length;
    size_t n = max_bytes;
    // Back up over continuation bytes so the cut lands before a character's lead byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void CopyCut(const std::string& text, char* buffer, size_t capacity)
{
    size_t n = Utf8Prefix(text.data(), text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool HasControlCharacter(const char* path)
{
    for (const char* p = path; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

bool AbsolutePath(const char* path, std::string& absolute)
{
    if (path[0] == '\0' || path[0] == '/') {
        absolute = path;
        return true;
    }
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return false;
    absolute = cwd;
    std::free(cwd);
    if (absolute.empty() || absolute.back() != '/')
        absolute += '/';
    absolute += path;
    return true;
}

} // namespace orvane::capi
