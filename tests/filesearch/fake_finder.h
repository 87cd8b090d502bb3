// Scripted file-finder objects for the file-search tests: files, iterators over given lists, and a
// validator that answers each path as the test says and counts its calls.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "trovel/counted.h"
#include "trovel/file_finder.h"

namespace brisel_test {

// Every fake below derives from Counted over its finder interface and is handed out inside a
// TV_2_8::ObjectPtr.
template <class I> using FinderCounted = TV_2_8::Counted<I>;

// A valid file that is nothing but a path. getPath returns a pointer into the stored string, so
// that pointer stays usable only while this object lives.
class FakeValidFile : public FinderCounted<TV_2_8::IValidFile> {
public:
    explicit FakeValidFile(std::wstring path) : m_path(std::move(path)) {}
    const wchar_t* getPath() override { return m_path.c_str(); }

private:
    std::wstring m_path;
};

// An invalid file whose status and text are fixed when it is made. Each call to getValidFile
// builds a new FakeValidFile with the same path when withFile is set, and returns an empty pointer
// otherwise.
class FakeInvalidFile : public FinderCounted<TV_2_8::IInvalidFile> {
public:
    // withFile: a warning that still stands for a usable file.
    FakeInvalidFile(std::wstring path, int status, std::wstring statusText, bool withFile)
        : m_path(std::move(path)), m_status(status), m_statusText(std::move(statusText)), m_withFile(withFile)
    {
    }
    const wchar_t* getPath() override { return m_path.c_str(); }
    int getStatus() override { return m_status; }
    const wchar_t* getStatusText() override { return m_statusText.c_str(); }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> getValidFile() override
    {
        return m_withFile ? TV_2_8::ObjectPtr<TV_2_8::IValidFile>(new FakeValidFile(m_path))
                          : TV_2_8::ObjectPtr<TV_2_8::IValidFile>();
    }

private:
    std::wstring m_path;
    int m_status;
    std::wstring m_statusText;
    bool m_withFile;
};

// Pairs the two possible results of one validation. Either pointer may be empty, and the NEITHER
// outcome leaves both empty.
class FakeValidatedFile : public FinderCounted<TV_2_8::IValidatedFile> {
public:
    FakeValidatedFile(TV_2_8::ObjectPtr<TV_2_8::IValidFile> valid, TV_2_8::ObjectPtr<TV_2_8::IInvalidFile> invalid)
        : m_valid(std::move(valid)), m_invalid(std::move(invalid))
    {
    }
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> getValidFile() override { return m_valid; }
    TV_2_8::ObjectPtr<TV_2_8::IInvalidFile> getInvalidFile() override { return m_invalid; }

private:
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> m_valid;
    TV_2_8::ObjectPtr<TV_2_8::IInvalidFile> m_invalid;
};

// Hands out the given items in order and then an empty pointer on every later call. For example,
// with two items next returns item 0, item 1, and then empty. reset rewinds to the first item so
// the same list can be walked again.
template <class I, class Item> class FakeIterator : public FinderCounted<I> {
public:
    explicit FakeIterator(std::vector<TV_2_8::ObjectPtr<Item>> items) : m_items(std::move(items)) {}
    void reset() override { m_pos = 0; }
    TV_2_8::ObjectPtr<Item> next() override
    {
        return m_pos < m_items.size() ? m_items[m_pos++] : TV_2_8::ObjectPtr<Item>();
    }

private:
    std::vector<TV_2_8::ObjectPtr<Item>> m_items;
    std::size_t m_pos = 0;
};

using FakeValidIterator = FakeIterator<TV_2_8::IValidFileIterator, TV_2_8::IValidFile>;
using FakeInvalidIterator = FakeIterator<TV_2_8::IInvalidFileIterator, TV_2_8::IInvalidFile>;

inline TV_2_8::ObjectPtr<TV_2_8::IValidFile> validFile(const std::wstring& path)
{
    return TV_2_8::ObjectPtr<TV_2_8::IValidFile>(new FakeValidFile(path));
}

// With only a path and a status, the text is "why" and withFile is true, so the result still
// yields a usable file through getValidFile.
inline TV_2_8::ObjectPtr<TV_2_8::IInvalidFile> invalidFile(const std::wstring& path, int status,
                                                           const std::wstring& text = L"why", bool withFile = true)
{
    return TV_2_8::ObjectPtr<TV_2_8::IInvalidFile>(new FakeInvalidFile(path, status, text, withFile));
}

// Validates by looking the exact path up in script. It keeps no other state than the call count.
class FakeValidator : public FinderCounted<TV_2_8::IFileValidator> {
public:
    enum outcome_t { VALID, WARNING, WARNING_WITHOUT_FILE, REJECTED, NEITHER };

    // Paths the test did not script are rejected.
    std::map<std::wstring, outcome_t> script;
    // Raised on every validate call, including calls for unscripted or null paths. Tests read it
    // before and after an action to count how many validations that action caused.
    std::atomic<int> calls{0};

    TV_2_8::ObjectPtr<TV_2_8::IValidatedFile> validate(const wchar_t* path) override
    {
        ++calls;
        // A null path is looked up as the empty string.
        const std::wstring p = path ? path : L"";
        const auto it = script.find(p);
        // Any path missing from script falls to REJECTED, so a test only has to script the paths
        // it expects to pass.
        const outcome_t outcome = it == script.end() ? REJECTED : it->second;
        TV_2_8::ObjectPtr<TV_2_8::IValidFile> valid;
        TV_2_8::ObjectPtr<TV_2_8::IInvalidFile> invalid;
        switch (outcome) {
        case VALID:
            valid = validFile(p);
            break;
        case WARNING:
            invalid = invalidFile(p, TV_2_8::IInvalidFile::STATUS_WARNING, L"usable with a warning");
            break;
        case WARNING_WITHOUT_FILE:
            // The status is a warning, yet the invalid file gives no valid file back, so nothing
            // behind this path can be sent.
            invalid = invalidFile(p, TV_2_8::IInvalidFile::STATUS_WARNING, L"a warning without a file", false);
            break;
        case REJECTED:
            invalid = invalidFile(p, TV_2_8::IInvalidFile::STATUS_REJECTED, L"rejected", false);
            break;
        // NEITHER returns a result with both pointers empty, which is neither valid nor invalid.
        case NEITHER:
            break;
        }
        // A new result is made on each call, so no two calls share one.
        return TV_2_8::ObjectPtr<TV_2_8::IValidatedFile>(new FakeValidatedFile(valid, invalid));
    }
};

} // namespace brisel_test
