// Granularity views: one record per source line (from the file on disk, else the stored text),
// one record per instruction in address order with typed fields, and every "no data" answer.
#include "provider_test_util.h"

using namespace brisel_test;
using namespace quor4_2;

namespace {

class Views : public ProviderCase {};

TEST_F(Views, SourceViewOfTheStoredTextHasOneRecordPerLine)
{
    const auto records = view(target(*m_first, L"function:add"), kSourceLineLevel);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->getRecordCount(), std::size_t(tiny::kSourceLineCount));
    EXPECT_EQ(fieldNames(records), (std::vector<std::string>{"line", "text"}));
    EXPECT_EQ(fieldType(records, 0), FT_INTEGER);
    EXPECT_EQ(fieldType(records, 1), FT_TEXT);
    const auto all = rows(records);
    EXPECT_EQ(all.front(), "u1 sint add(int a, int b)");
    EXPECT_EQ(all[4], "u5 s");
    EXPECT_EQ(all.back(), "u10 s}");
}

TEST_F(Views, SourceViewReadsTheFileOnDiskFirst)
{
    // Twelve lines, CR LF ends, and a last line without an end; the disk copy differs from the
    // stored text, so the records show which one was read.
    std::string text;
    for (int i = 1; i <= 11; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    text += "\tlast";
    const std::wstring path = writeFile("kernels.c", text);
    const auto t = target(*m_first, L"function:spin");
    auto properties = bag(t);
    properties.put(kSourceFileProperty, path);
    sptr_t<IDataProvider> p;
    ASSERT_EQ(factory().createDataProvider(p, properties), QR_OK);
    EXPECT_EQ(p->getProperties().getText(kSourceFileProperty), path);
    sptr_t<IGranularityView> v;
    ASSERT_EQ(p->createView(v, kSourceLineLevel), QR_OK);
    ASSERT_EQ(v->init(bag(t)), QR_OK);
    sptr_t<IRecordSet> records;
    ASSERT_EQ(v->getRecordSet(records), QR_OK);
    const auto all = rows(records);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[0], "u1 sline 1");
    EXPECT_EQ(all[11], "u12 s\tlast");
}

// The lines of a file are kept as the bytes they are where they are UTF-8; a byte that cannot be
// read becomes U+FFFD, as the conversion to wide text makes it. Line ends as above: "\n", with one
// "\r" before it, or the end of the file.
TEST_F(Views, SourceViewKeepsValidLinesAndReplacesUnreadableBytes)
{
    const std::string replaced = "\xef\xbf\xbd";
    const std::wstring path =
        writeFile("mixed.c", "a\r\nb\xc3\n\xe2\x82\xac ok \xf0\x9f\x98\x80\r\n\xed\xa0\x80x\r\r\n\n\x80\nlast\r");
    const auto t = target(*m_first, L"function:spin");
    auto properties = bag(t);
    properties.put(kSourceFileProperty, path);
    sptr_t<IDataProvider> p;
    ASSERT_EQ(factory().createDataProvider(p, properties), QR_OK);
    sptr_t<IGranularityView> v;
    ASSERT_EQ(p->createView(v, kSourceLineLevel), QR_OK);
    ASSERT_EQ(v->init(bag(t)), QR_OK);
    sptr_t<IRecordSet> records;
    ASSERT_EQ(v->getRecordSet(records), QR_OK);
    // The column's own bytes: the wide values would show the same replacements either way.
    const std::shared_ptr<const detail::Table> table = detail::tableOf(records.get());
    ASSERT_TRUE(table);
    const detail::Column& text = table->columns[1];
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < table->recordCount; ++i) {
        const std::size_t begin = i ? text.textEnds[i - 1] : 0;
        lines.emplace_back(text.text().substr(begin, text.textEnds[i] - begin));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b" + replaced, "\xe2\x82\xac ok \xf0\x9f\x98\x80",
                                               replaced + replaced + replaced + "x\r", "", replaced, "last"}));
}

TEST_F(Views, ProviderPropertiesNameTheFilesAndEchoTheClient)
{
    const auto p = provider(target(*m_first, L"function:add"));
    const auto properties = p->getProperties();
    EXPECT_EQ(properties.getText(kBinaryFileProperty), tiny::kModulePath);
    // Not on disk: the recorded path, read from the stored text.
    EXPECT_EQ(properties.getText(kSourceFileProperty), tiny::kSourcePath);
    EXPECT_EQ(properties.getText(kResultDirProperty), L"/results/r1");
    EXPECT_EQ(properties.getText(kClientNameProperty), L"quor.7");
    const olmix2::variant_t* binary = properties.find(kBinaryFileProperty);
    ASSERT_TRUE(binary);
    EXPECT_TRUE(binary->tag() == olmix2::VT_WSTR || binary->tag() == olmix2::VT_WSTR_REF);
}

TEST_F(Views, AssemblyRecordsAscendByAddressWithTypedFields)
{
    const auto records = view(target(*m_first, L"function:spin"), kInstructionLevel);
    ASSERT_TRUE(records);
    EXPECT_EQ(fieldNames(records), (std::vector<std::string>{"rva", "size", "line", "jump_target", "label", "text"}));
    const int types[] = {FT_INTEGER, FT_INTEGER, FT_INTEGER, FT_INTEGER, FT_TEXT, FT_TEXT};
    for (std::size_t f = 0; f < 6; ++f)
        EXPECT_EQ(fieldType(records, f), types[f]) << f;
    EXPECT_EQ(rows(records), (std::vector<std::string>{
                                 "u4128 u4 u7 u18446744073709551615 sspin smov rax, rdi",
                                 "u4132 u3 u8 u18446744073709551615 s.L2 smov eax, dword ptr [rax]",
                                 "u4135 u2 u8 u18446744073709551615 s stest eax, eax",
                                 "u4137 u2 u8 u4132 s sje .L2",
                                 "u4139 u1 u10 u18446744073709551615 s sret",
                                 "u4140 u8 u0 u18446744073709551615 s snop dword ptr [rax+rax]",
                             }));
}

TEST_F(Views, ViewInitPollsTheProgressAndStopsWhenCancelled)
{
    const auto t = target(*m_first, L"function:add");
    sptr_t<IGranularityView> v;
    ASSERT_EQ(provider(t)->createView(v, kInstructionLevel), QR_OK);
    sptr_t<TestProgress> progress(new TestProgress);
    progress->cancel = true;
    EXPECT_EQ(v->init(bag(t, progress)), QR_CANCELLED);
    EXPECT_GT(progress->polls.load(), 0);
    progress->cancel = false;
    EXPECT_EQ(v->init(bag(t, progress)), QR_OK);
    sptr_t<IRecordSet> records;
    ASSERT_EQ(v->getRecordSet(records), QR_OK);
    EXPECT_EQ(records->getRecordCount(), 6u);
}

struct NoDataCase {
    const char* name;
    const wchar_t* path;
    const wchar_t* granularity;
    int code;
};

// Every "no data for this view" answer, and the codes the layouts treat as failures.
TEST_F(Views, NoDataCodes)
{
    const NoDataCase cases[] = {
        {"instance without ranges", L"function:noranges", kInstructionLevel, QR_NO_CODE},
        {"function without source", L"function:nosource", kSourceLineLevel, QR_NO_SOURCE_FILE},
        {"source neither on disk nor stored", L"function:lost", kSourceLineLevel, QR_SOURCE_UNAVAILABLE},
        {"code without lines", L"function:nolines", kSourceLineLevel, QR_NO_LINE_INFORMATION},
        {"unknown granularity", L"function:nolines", L".code_loc.mod_seg", QR_UNKNOWN_LEVEL},
    };
    for (const NoDataCase& c : cases) {
        int code = 0;
        const auto records = view(target(*m_edges, c.path), c.granularity, &code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_FALSE(records) << c.name;
    }
    // The same functions still have the other view where they have code.
    int code = -100;
    EXPECT_EQ(view(target(*m_edges, L"function:nosource"), kInstructionLevel, &code)->getRecordCount(), 1u);
    EXPECT_EQ(view(target(*m_edges, L"function:nolines"), kInstructionLevel, &code)->getRecordCount(), 1u);
    // An address outside every function has no code view.
    view(target(*m_first, L"address:demo:0x2000"), kInstructionLevel, &code);
    EXPECT_EQ(code, QR_NO_CODE);
    view(target(*m_first, L"address:demo:0x2000"), kSourceLineLevel, &code);
    EXPECT_EQ(code, QR_NO_SOURCE_FILE);
}

TEST_F(Views, ProviderNeedsATypedTargetOfItsOwn)
{
    sptr_t<IDataProvider> p;
    olmix2::variant_bag_t empty;
    EXPECT_EQ(factory().createDataProvider(p, empty), QR_MISSING_PROPERTY);
    auto properties = bag(target(*m_first, L"function:add"));
    // The target stored under the progress object's type id is refused.
    olmix2::notype_ptr_t typed;
    ASSERT_TRUE(properties.get(kTargetProperty, typed));
    properties.put(kTargetProperty, olmix2::notype_ptr_t(typed.get(), m_types.progress()));
    EXPECT_EQ(factory().createDataProvider(p, properties), QR_MISSING_PROPERTY);
    properties.put(kTargetProperty, std::wstring(L"function:add"));
    EXPECT_EQ(factory().createDataProvider(p, properties), QR_MISSING_PROPERTY);
    EXPECT_FALSE(p);
}

} // namespace
