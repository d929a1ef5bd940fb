/*
 * Supplies the list entries and result texts of the dialogs and turns typed text back into
 * numbers. List entries are matched by position, so their order is part of the contract with the
 * code that sends a row index as a value.
 */
#include "sample_texts.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace sample {

QStringList ScreenSizeNames()
{
    return {"最小化", "通常", "最大化"};
}

QStringList WaveTypeNames()
{
    return {"正弦", "固定", "三角", "のこぎり", "矩形", "ノイズ", "任意"};
}

QStringList NumberNames(int first, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString::number(first + i);
    return names;
}

QString ResultLine(const char* method, int code)
{
    return QString::asprintf("%s = %d ", method, code);
}

QString StatusText(int status)
{
    static const char* const kTexts[] = {"00H(停止中)", "01H(動作中)", "02H(開始トリガ待ち)",
                                         "03H(動作中、開始トリガ待ち)"};
    // A status outside 0 to 3 has no text in the table and is shown as a bare number.
    if (status >= 0 && status < 4)
        return QString::fromUtf8(kTexts[status]);
    return QString::asprintf("%d ", status);
}

namespace {

// The text from its first non-blank character, without a leading '+' (which
// from_chars does not take).
std::string Leading(const QString& text)
{
    std::string s = text.trimmed().toStdString();
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    return s;
}

} // namespace

double ParseNumber(const QString& text)
{
    const std::string s = Leading(text);
    double value = 0;
    // Parsing stops at the first character that does not fit, so "12.5abc" gives 12.5.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0;
}

short ParseWhole(const QString& text)
{
    const std::string s = Leading(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    (void)end;
    // from_chars leaves value at 0 on overflow, so the sign character picks the limit. A number
    // that fits long long but not short, such as 40000, is cut to 32767 by the clamp below.
    if (error == std::errc::result_out_of_range)
        value = s[0] == '-' ? INT16_MIN : INT16_MAX;
    else if (error != std::errc())
        return 0;
    return static_cast<short>(std::clamp<long long>(value, INT16_MIN, INT16_MAX));
}

} // namespace sample
