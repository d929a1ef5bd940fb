/*
 * Checks the lookup of texts by id and language, the current language used when none is passed,
 * and the messages for result codes, several of which share one text.
 */
#include <gtest/gtest.h>

#include "model/texts.h"

using namespace orvane;

TEST(Texts, LookupByIdInBothLanguages)
{
    EXPECT_EQ(LoadText(41001, kLcidEnglish), "Running");
    EXPECT_EQ(LoadText(41001, kLcidJapanese), "動作中");
    EXPECT_EQ(LoadText(1, kLcidEnglish), "");
    SetLanguage(kLcidJapanese);
    EXPECT_EQ(LoadText(41003), "停止中");
    // This also leaves English current, which the calls without a language in ResultCodeMapping
    // rely on when they run after this test.
    SetLanguage(4242); // anything else is English
    EXPECT_EQ(Language(), kLcidEnglish);
    EXPECT_EQ(LoadText(41003), "Stopped");
}

TEST(Texts, ResultCodeMapping)
{
    EXPECT_EQ(ResultText(27000), ResultText(20011));
    EXPECT_EQ(ResultText(20012), "Data file is not set when waveform type is arbitrary");
    const std::string reserved = "Reserved error code which isn't being used at present";
    for (int code : {22012, 10004, 20000, 24005, -7})
        EXPECT_EQ(ResultText(code), reserved) << code;
    EXPECT_EQ(ResultText(102), "Cannot use Orvane because other application is using");
    EXPECT_EQ(ResultText(24003), ResultText(10008));
    EXPECT_EQ(ResultText(10002, kLcidJapanese), "指定したファイルパスが無効です");
}
