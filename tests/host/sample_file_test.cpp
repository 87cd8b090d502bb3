#include <gtest/gtest.h>

#include "host/make_result_test_util.h"
#include "make_result/sample_file.h"

using namespace brisel_make_result;
using namespace brisel_test;

TEST(SampleFile, ReadsModulesThreadsAndSamples)
{
    SampleFile file;
    std::string error;
    ASSERT_TRUE(parseSampleFile(readBytes(makeResultData("kernels.samples")), file, error)) << error;
    EXPECT_EQ(file.intervalNanoseconds, 1000000u);
    ASSERT_EQ(file.modules.size(), 2u);
    EXPECT_EQ(file.modules[0].path, "/opt/demo/bin/kernels");
    EXPECT_EQ(file.modules[1].path, "/lib/x86_64-linux-gnu/libc.so.6");
    ASSERT_EQ(file.threads.size(), 3u);
    EXPECT_EQ(file.threads[2].osId, 102);
    EXPECT_EQ(file.threads[2].name, "idle");
    ASSERT_EQ(file.samples.size(), 9u);
    EXPECT_EQ(file.samples[7].threadOsId, 101);
    EXPECT_EQ(file.samples[7].module, 1);
    EXPECT_EQ(file.samples[7].rva, 0x8a3f0u);
    EXPECT_EQ(file.samples[7].cpuNanoseconds, 1000000u);
}

TEST(SampleFile, BuildIdsAreTheirModulesAndMayBeLeftOut)
{
    SampleFile file;
    std::string error;
    ASSERT_TRUE(parseSampleFile("samples 1\nmodule 0 /bin/p\nmodule 1 /lib/libc.so.6\nmodule 2 /lib/libm.so.6\n"
                                "build-id 1 93AC61ec\nbuild-id 0 0a\n",
                                file, error))
        << error;
    ASSERT_EQ(file.modules.size(), 3u);
    EXPECT_EQ(file.modules[0].buildId, "0a");
    EXPECT_EQ(file.modules[1].buildId, "93ac61ec");
    EXPECT_EQ(file.modules[2].buildId, "");
}

TEST(SampleFile, BadRecordsNameTheLine)
{
    const std::string head = "samples 1\nmodule 0 /bin/p\nthread 7 main\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "not a sample file: the \"samples 1\" record is missing"},
        {"module 0 /bin/p\n", "line 1: not a sample file: it must start with \"samples 1\""},
        {"# comment\nsamples 2\n", "line 2: sample file format \"2\" is not known (1 is)"},
        {"samples 1\n", "the sample file names no module"},
        {head + "sample 7 0 0x1000\n",
         "line 4: a sample record reads \"sample <os id> <module> 0x<address> <cpu ns>\""},
        {head + "sample 7 0 1000 5\n",
         "line 4: a sample record reads \"sample <os id> <module> 0x<address> <cpu ns>\""},
        {head + "sample 7 0 0x1000 -5\n",
         "line 4: a sample record reads \"sample <os id> <module> 0x<address> <cpu ns>\""},
        {head + "sample 8 0 0x1000 5\n", "line 4: sample of thread 8, which no thread record names"},
        {head + "sample 7 1 0x1000 5\n", "line 4: sample in module 1, which no module record names"},
        {head + "module 2 /lib/x.so\n", "line 4: module 2 is out of order (expected 1)"},
        {head + "thread 7 again\n", "line 4: thread 7 is listed twice"},
        {head + "interval-ns 0\n", "line 4: interval-ns needs a positive whole number"},
        {head + "frobnicate 1\n", "line 4: unknown record \"frobnicate\""},
        {head + "build-id 1 abcd\n", "line 4: build id of module 1, which no module record before it names"},
        {head + "build-id 0 abcd\nbuild-id 0 abcd\n", "line 5: module 0 has a build id already"},
        {head + "build-id 0 abc\n", "line 4: a build-id record reads \"build-id <module index> <hexadecimal id>\""},
        {head + "build-id 0 ab cd\n", "line 4: a build-id record reads \"build-id <module index> <hexadecimal id>\""},
        {head + "build-id 0\n", "line 4: a build-id record reads \"build-id <module index> <hexadecimal id>\""},
        {head + "build-id x abcd\n", "line 4: a build-id record reads \"build-id <module index> <hexadecimal id>\""},
    };
    for (const Case& c : cases) {
        SampleFile file;
        std::string error;
        EXPECT_FALSE(parseSampleFile(c.text, file, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(file.samples.empty());
    }
}
