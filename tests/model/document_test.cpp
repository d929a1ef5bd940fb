#include <gtest/gtest.h>

#include "model/document.h"

using namespace orvane;

TEST(Document, FreshRecords)
{
    DocumentRecords doc;
    EXPECT_EQ(doc.mode, 0);
    EXPECT_EQ(doc.running, 0);
    EXPECT_EQ(doc.automation_open, 0);
    EXPECT_EQ(doc.run_result, 0);
    // The buffer holds its capacity of zeros, of which nothing is stored yet.
    EXPECT_EQ(doc.output.Length(), static_cast<size_t>(kBufferSamples));
    EXPECT_TRUE(doc.output.samples.empty());
    EXPECT_EQ(doc.output.Sample(kBufferSamples - 1), 0.0f);
    EXPECT_FLOAT_EQ(doc.output.wave_count, 1.0f);
}
