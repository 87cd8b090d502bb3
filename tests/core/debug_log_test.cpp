#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <thread>

#include "core/debug_log.h"
#include "olmix/environ.h"
#include "support/test_files.h"

using brisel_2_9::DebugLog;

TEST(DebugLog, TruncatesAtOpenAndWritesUtf8WithCrLf)
{
    brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("log.txt"), "old content\n");
    {
        DebugLog log(dir.wfile("log.txt"));
        ASSERT_TRUE(log.isOn());
        EXPECT_EQ(brisel_test::readBytes(dir.file("log.txt")), "");
        log.write(L"[brisel] manager 0: created\n");
        log.write(L"[brisel] \u00e4\U0001F600\n");
        // Flushed at once: readable before the log closes.
        EXPECT_EQ(brisel_test::readBytes(dir.file("log.txt")),
                  "[brisel] manager 0: created\r\n[brisel] \xc3\xa4\xf0\x9f\x98\x80\r\n");
    }
}

TEST(DebugLog, StaysOffWithoutAUsableFile)
{
    brisel_test::TempDir dir;
    DebugLog missingFolder(dir.wfile("no/such/folder/log.txt"));
    EXPECT_FALSE(missingFolder.isOn());
    missingFolder.write(L"dropped\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));

    DebugLog empty(L"");
    EXPECT_FALSE(empty.isOn());
}

TEST(DebugLog, ReadsBriselDebugWhenBuilt)
{
    brisel_test::TempDir dir;
    const std::wstring path = dir.wfile("env.log");
    auto previous = olmix2::set_environ_function(
        [&](const std::wstring& name) { return name == L"BRISEL_DEBUG" ? path : std::wstring(); });
    {
        DebugLog log;
        EXPECT_TRUE(log.isOn());
        log.write(L"x\n");
    }
    olmix2::set_environ_function(previous);
    EXPECT_EQ(brisel_test::readBytes(dir.file("env.log")), "x\r\n");
}

TEST(DebugLog, LinesOfTwoThreadsStayWhole)
{
    brisel_test::TempDir dir;
    constexpr int kLines = 2000;
    {
        DebugLog log(dir.wfile("t.log"));
        auto writer = [&](wchar_t c) {
            const std::wstring line = L"[brisel] " + std::wstring(200, c) + L"\n";
            for (int i = 0; i < kLines; ++i)
                log.write(line);
        };
        std::thread t1(writer, L'a'), t2(writer, L'b');
        t1.join();
        t2.join();
    }
    const std::string text = brisel_test::readBytes(dir.file("t.log"));
    int a = 0, b = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        ASSERT_EQ(line.size(), 209u);
        ASSERT_EQ(line.substr(0, 9), "[brisel] ");
        const char c = line[9];
        ASSERT_EQ(line.find_first_not_of(c, 9), std::string::npos) << "mixed line";
        (c == 'a' ? a : b)++;
        pos = end + 2;
    }
    EXPECT_EQ(a, kLines);
    EXPECT_EQ(b, kLines);
}

TEST(DebugLog, AFailedWriteDropsLaterLines)
{
    DebugLog full(L"/dev/full");
    ASSERT_TRUE(full.isOn());
    full.write(L"line\n"); // must neither throw nor crash
    full.write(L"line\n");

    // A file that stops growing for a while (the file-size limit stands in for a full disk): once
    // a line failed, no later line reaches the file, not even after the space came back.
    brisel_test::TempDir dir;
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
    {
        DebugLog log(dir.wfile("limited.log"));
        ASSERT_TRUE(log.isOn());
        log.write(L"before\n");
        rlimit limited = previous;
        limited.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        log.write(L"[brisel] this line does not fit\n");
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
        log.write(L"after\n");
    }
    std::signal(SIGXFSZ, previousSignal);
    const std::string text = brisel_test::readBytes(dir.file("limited.log"));
    EXPECT_EQ(text.rfind("before\r\n", 0), 0u) << text;
    EXPECT_EQ(text.find("after"), std::string::npos) << text;
}
