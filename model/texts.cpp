/*
 * Two constant tables, filled by expanding .def lists through a macro, are searched front to back
 * by id. Lookups without a language argument read g_language, which SetLanguage holds to English
 * or Japanese. Result codes have a table of their own, and their lookup takes the language from
 * the caller instead of g_language.
 */
#include "model/texts.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace orvane {
namespace {

struct TextRow {
    int id;
    const char* en;
    const char* ja;
};

constexpr TextRow kTexts[] = {
#define TEXT(id, en, ja) {id, en, ja},
#include "model/texts.def"
#undef TEXT
};

constexpr TextRow kResults[] = {
#define RESULT(id, en, ja) {id, en, ja},
#include "model/result_texts.def"
#undef RESULT
};

std::atomic<int> g_language{kLcidEnglish};

template <size_t N> const TextRow* Find(const TextRow (&rows)[N], int id)
{
    auto it = std::find_if(std::begin(rows), std::end(rows), [id](const TextRow& r) { return r.id == id; });
    return it == std::end(rows) ? nullptr : it;
}

} // namespace

void SetLanguage(int lcid)
{
    g_language = lcid == kLcidJapanese ? kLcidJapanese : kLcidEnglish;
}
int Language()
{
    return g_language;
}

std::string LoadText(int id)
{
    return LoadText(id, g_language);
}

std::string LoadText(int id, int lcid)
{
    const TextRow* r = Find(kTexts, id);
    if (!r)
        return {};
    return lcid == kLcidJapanese ? r->ja : r->en;
}

bool HasText(int id)
{
    return Find(kTexts, id) != nullptr;
}

std::string ResultText(int code, int lcid)
{
    // Codes with a text of their own speak for themselves; a few server codes
    // share the text of the code the library maps them to.
    int id = code;
    // The mapping is applied once and does not chain: 20012 shows row 22012, while code 22012
    // itself shows row 9999.
    switch (code) {
    case 20012:
        id = 22012;
        break;
    case 24003:
        id = 10008;
        break;
    case 24004:
        id = 10009;
        break;
    case 27000:
        id = 20011;
        break;
    case 22012:
        id = 9999;
        break;
    default:
        break;
    }
    // Row 9999 must stay in the result table, because the fallback pointer is used as it comes.
    const TextRow* r = Find(kResults, id);
    if (!r)
        r = Find(kResults, 9999);
    return lcid == kLcidJapanese ? r->ja : r->en;
}

} // namespace orvane
