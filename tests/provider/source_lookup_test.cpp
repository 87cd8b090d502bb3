// Where the source view reads its file: the client's file finder is asked when the source view is
// asked for, once, and never when a provider is made (a configuration's clone makes one on the
// GUI thread) nor for the assembly view; a bare file name is never looked up in the working
// directory.
#include "provider_test_util.h"
#include "trovel/file_finder.h"

using namespace brisel_test;
using namespace quor4_2;

namespace {

// The client's two callbacks: takes the first file found, and counts the questions that nothing
// usable was found, answering each as a user who skips.
class Client : public TV_2_8::IFilesFoundCallback, public TV_2_8::INoFilesFoundCallback {
public:
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onModuleFound(const wchar_t*, TV_2_8::IValidFileIterator* found) override
    {
        return first(found);
    }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSymbolFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                                        TV_2_8::IValidFileIterator* found) override
    {
        return first(found);
    }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSourceFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                                        TV_2_8::IValidFileIterator* found) override
    {
        return first(found);
    }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onModuleNotFound(const wchar_t* name, TV_2_8::IFileValidator*,
                                                           TV_2_8::IInvalidFileIterator*,
                                                           TV_2_8::IValidFileIterator*) override
    {
        return skip(name);
    }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSymbolNotFound(const wchar_t* name, const wchar_t*, const wchar_t*,
                                                           TV_2_8::IFileValidator*, TV_2_8::IInvalidFileIterator*,
                                                           TV_2_8::IValidFileIterator*) override
    {
        return skip(name);
    }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSourceNotFound(const wchar_t* name, const wchar_t*, const wchar_t*,
                                                           TV_2_8::IFileValidator*, TV_2_8::IInvalidFileIterator*,
                                                           TV_2_8::IValidFileIterator*) override
    {
        return skip(name);
    }

    std::vector<std::wstring> questions;
    std::vector<std::wstring> offered;

private:
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> first(TV_2_8::IValidFileIterator* found)
    {
        found->reset();
        TV_2_8::ObjectPtr<TV_2_8::IValidFile> file = found->next();
        if (file)
            offered.push_back(file->getPath());
        return file;
    }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> skip(const wchar_t* name)
    {
        questions.push_back(name ? name : L"");
        return TV_2_8::ObjectPtr<TV_2_8::IValidFile>();
    }
};

class SourceLookup : public ProviderCase {
protected:
    void SetUp() override
    {
        ProviderCase::SetUp();
        m_finder->setFilesFoundCallback(L"quor.7", &m_client); // the client name bag() passes
        m_finder->setNoFilesFoundCallback(L"quor.7", &m_client);
    }
    void TearDown() override { m_finder->removeClient(L"quor.7"); }

    std::string firstLine(const sptr_t<IDataProvider>& p)
    {
        sptr_t<IGranularityView> v;
        EXPECT_EQ(p->createView(v, kSourceLineLevel), QR_OK);
        sptr_t<IRecordSet> records;
        if (!v || v->getRecordSet(records) != QR_OK)
            return "";
        const auto all = rows(records);
        return all.empty() ? "" : all.front();
    }

    Client m_client;
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
};

} // namespace

TEST_F(SourceLookup, TheFinderIsAskedOnceAndOnlyForTheSourceView)
{
    // The recorded source of add is not on disk; the result stores its text.
    const auto t = target(*m_first, L"function:add");
    const sptr_t<IDataProvider> p = provider(t);
    const sptr_t<IDataProvider> another = provider(t); // as a configuration's clone makes one
    EXPECT_TRUE(m_client.questions.empty());
    sptr_t<IGranularityView> v;
    EXPECT_EQ(p->createView(v, kInstructionLevel), QR_OK);
    EXPECT_TRUE(m_client.questions.empty()) << "the assembly view needs no source file";

    EXPECT_EQ(firstLine(p), "u1 sint add(int a, int b)"); // the user skipped: the stored text
    EXPECT_EQ(m_client.questions, std::vector<std::wstring>{tiny::kSourcePath});
    EXPECT_EQ(firstLine(p), "u1 sint add(int a, int b)");
    EXPECT_EQ(m_client.questions.size(), 1u);
    EXPECT_EQ(p->getProperties().getText(kSourceFileProperty), tiny::kSourcePath);
}

TEST_F(SourceLookup, AFileTheFinderFindsIsReadAndNamed)
{
    const std::wstring found = writeFile("kernels.c", "found in a search folder\n");
    m_finder->getSearchDirContainer()->addDirectory(TV_2_8::FILE_TYPE_SOURCE, m_dir.path().wstring().c_str(), 0, 0);
    const sptr_t<IDataProvider> p = provider(target(*m_first, L"function:add"));
    EXPECT_EQ(p->getProperties().getText(kSourceFileProperty), tiny::kSourcePath); // not looked for yet
    EXPECT_EQ(firstLine(p), "u1 sfound in a search folder");
    EXPECT_EQ(m_client.offered, std::vector<std::wstring>{found});
    EXPECT_TRUE(m_client.questions.empty());
    EXPECT_EQ(p->getProperties().getText(kSourceFileProperty), found);
}

TEST_F(SourceLookup, ABareFileNameIsNeverReadFromTheWorkingDirectory)
{
    // "source:kernels.c:3" names the tiny result's file by its name alone; a stray file of that
    // name sits in the working directory.
    writeFile("kernels.c", "a stray file\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.path());
    for (bool withFinder : {true, false}) {
        SCOPED_TRACE(withFinder ? "with the client's file finder" : "without a file finder");
        if (!withFinder)
            m_finder->removeClient(L"quor.7");
        const sptr_t<IDataProvider> p = provider(target(*m_first, L"source:kernels.c:3"));
        EXPECT_EQ(firstLine(p), "u1 sint add(int a, int b)");
        EXPECT_EQ(p->getProperties().getText(kSourceFileProperty), tiny::kSourcePath);
        EXPECT_TRUE(m_client.offered.empty());
    }
    std::filesystem::current_path(previous);
}
