#include "trovel/file_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "sova/strings.h"
#include "trovel/counted.h"

namespace TV_2_8 {
namespace {

namespace fs = std::filesystem;
using SOVA_2_9::strings::utf16_to_utf8;
using SOVA_2_9::strings::utf8_to_utf16;

std::wstring text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

// The file-name part of a path recorded on any system.
std::wstring baseName(const std::wstring& path)
{
    const auto pos = path.find_last_of(L"/\\");
    return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

// The recorded path's components, for trying its tails below a search folder.
std::vector<std::wstring> components(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    std::wstring cur;
    for (wchar_t c : path) {
        if (c == L'/' || c == L'\\') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// A path that names a file without the working directory's help. A recorded path is read only
// when it is one: a bare name would pick up whatever stray file the process happens to sit beside.
bool isAbsolutePath(const std::wstring& path)
{
    return !path.empty() && path.front() == L'/';
}

enum file_state_t { FILE_MISSING, FILE_UNREADABLE, FILE_READABLE };

// Whether the path names a regular file this process can open for reading; for one that is there
// but cannot be read, reason gets the system's text. The file is opened rather than asked about:
// access() answers for the real user, while reading is done as the effective one.
file_state_t fileState(const std::wstring& path, std::wstring* reason = nullptr)
{
    if (path.empty())
        return FILE_MISSING;
    const std::string native = utf16_to_utf8(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FILE_MISSING;
    const int fd = ::open(native.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = utf8_to_utf16(std::strerror(errno));
        return FILE_UNREADABLE;
    }
    ::close(fd);
    return FILE_READABLE;
}

class ValidFile : public Counted<IValidFile> {
public:
    explicit ValidFile(std::wstring path) : m_path(std::move(path)) {}
    const wchar_t* getPath() override { return m_path.c_str(); }

private:
    std::wstring m_path;
};

class InvalidFile : public Counted<IInvalidFile> {
public:
    InvalidFile(std::wstring path, int status, std::wstring statusText)
        : m_path(std::move(path)), m_status(status), m_statusText(std::move(statusText))
    {
    }
    const wchar_t* getPath() override { return m_path.c_str(); }
    int getStatus() override { return m_status; }
    const wchar_t* getStatusText() override { return m_statusText.c_str(); }
    ObjectPtr<IValidFile> getValidFile() override
    {
        return m_status == STATUS_WARNING ? ObjectPtr<IValidFile>(new ValidFile(m_path)) : ObjectPtr<IValidFile>();
    }

private:
    std::wstring m_path;
    int m_status;
    std::wstring m_statusText;
};

class ValidatedFile : public Counted<IValidatedFile> {
public:
    ValidatedFile(ObjectPtr<IValidFile> valid, ObjectPtr<IInvalidFile> invalid)
        : m_valid(std::move(valid)), m_invalid(std::move(invalid))
    {
    }
    ObjectPtr<IValidFile> getValidFile() override { return m_valid; }
    ObjectPtr<IInvalidFile> getInvalidFile() override { return m_invalid; }

private:
    ObjectPtr<IValidFile> m_valid;
    ObjectPtr<IInvalidFile> m_invalid;
};

class FileValidator : public Counted<IFileValidator> {
public:
    FileValidator(int fileType, std::wstring wanted) : m_fileType(fileType), m_wantedName(baseName(wanted)) {}

    ObjectPtr<IValidatedFile> validate(const wchar_t* path) override
    {
        const std::wstring p = text(path);
        std::wstring reason;
        const file_state_t state = fileState(p, &reason);
        if (state == FILE_UNREADABLE) {
            return ObjectPtr<IValidatedFile>(new ValidatedFile(
                ObjectPtr<IValidFile>(),
                ObjectPtr<IInvalidFile>(new InvalidFile(p, IInvalidFile::STATUS_UNREADABLE, reason))));
        }
        if (state == FILE_MISSING) {
            return ObjectPtr<IValidatedFile>(new ValidatedFile(
                ObjectPtr<IValidFile>(),
                ObjectPtr<IInvalidFile>(
                    new InvalidFile(p, IInvalidFile::STATUS_REJECTED, L"The file does not exist or cannot be read."))));
        }
        if (!m_wantedName.empty() && baseName(p) != m_wantedName) {
            return ObjectPtr<IValidatedFile>(new ValidatedFile(
                ObjectPtr<IValidFile>(),
                ObjectPtr<IInvalidFile>(new InvalidFile(p, IInvalidFile::STATUS_WARNING,
                                                        L"The file name differs from " + m_wantedName + L"."))));
        }
        return ObjectPtr<IValidatedFile>(
            new ValidatedFile(ObjectPtr<IValidFile>(new ValidFile(p)), ObjectPtr<IInvalidFile>()));
    }

private:
    int m_fileType;
    std::wstring m_wantedName;
};

template <class I, class Item> class ListIterator : public Counted<I> {
public:
    explicit ListIterator(std::vector<ObjectPtr<Item>> items) : m_items(std::move(items)) {}
    void reset() override { m_pos = 0; }
    ObjectPtr<Item> next() override { return m_pos < m_items.size() ? m_items[m_pos++] : ObjectPtr<Item>(); }

private:
    std::vector<ObjectPtr<Item>> m_items;
    std::size_t m_pos = 0;
};

using ValidIterator = ListIterator<IValidFileIterator, IValidFile>;
using InvalidIterator = ListIterator<IInvalidFileIterator, IInvalidFile>;

class SearchDirContainer : public Counted<IEditableSearchDirContainer> {
public:
    void addDirectory(int fileType, const wchar_t* directory, int, int) override
    {
        const std::wstring dir = text(directory);
        if (dir.empty())
            return;
        std::lock_guard lock(m_mutex);
        auto& list = m_dirs[fileType];
        if (std::find(list.begin(), list.end(), dir) == list.end())
            list.push_back(dir);
    }
    std::vector<std::wstring> getDirectories(int fileType) override
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::wstring> out = m_dirs[fileType];
        if (fileType != 0)
            for (const auto& d : m_dirs[0])
                if (std::find(out.begin(), out.end(), d) == out.end())
                    out.push_back(d);
        return out;
    }

private:
    std::mutex m_mutex;
    std::map<int, std::vector<std::wstring>> m_dirs;
};

class FileAssociation : public Counted<IFileAssociation> {
public:
    FileAssociation(std::wstring name, std::wstring path) : m_name(std::move(name)), m_path(std::move(path)) {}
    const wchar_t* getName() override { return m_name.c_str(); }
    const wchar_t* getPath() override { return m_path.c_str(); }

private:
    std::wstring m_name, m_path;
};

class SearchHistory : public Counted<ISearchHistory> {
public:
    ObjectPtr<IFileAssociation> addModuleAssociation(const wchar_t* name, const wchar_t* path) override
    {
        return add(FILE_TYPE_MODULE, name, path);
    }
    ObjectPtr<IFileAssociation> addSymbolAssociation(const wchar_t* name, const wchar_t*, const wchar_t*,
                                                     const wchar_t* path) override
    {
        return add(FILE_TYPE_SYMBOL, name, path);
    }
    ObjectPtr<IFileAssociation> addSourceAssociation(const wchar_t* name, const wchar_t*, const wchar_t*,
                                                     const wchar_t* path) override
    {
        return add(FILE_TYPE_SOURCE, name, path);
    }
    std::wstring lookup(int fileType, const wchar_t* name) override
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find({fileType, text(name)});
        return it == m_entries.end() ? std::wstring() : it->second;
    }

private:
    ObjectPtr<IFileAssociation> add(int fileType, const wchar_t* name, const wchar_t* path)
    {
        {
            std::lock_guard lock(m_mutex);
            m_entries[{fileType, text(name)}] = text(path);
        }
        return ObjectPtr<IFileAssociation>(new FileAssociation(text(name), text(path)));
    }

    std::mutex m_mutex;
    std::map<std::pair<int, std::wstring>, std::wstring> m_entries;
};

struct Client {
    bool useRecordedPath = true;
    bool recursive = false;
    bool quiet = false;
    IFilesFoundCallback* found = nullptr;
    INoFilesFoundCallback* notFound = nullptr;
};

class SearchManipulator;

// Live manipulators, so the provider can reach a client's by the client's name.
struct Registry {
    std::mutex mutex;
    std::set<SearchManipulator*> manipulators;
};

Registry& registry()
{
    static Registry* r = new Registry; // outlives every manipulator
    return *r;
}

class SearchManipulator : public Counted<ISearchManipulator> {
public:
    SearchManipulator() : m_dirs(new SearchDirContainer), m_history(new SearchHistory)
    {
        std::lock_guard lock(registry().mutex);
        registry().manipulators.insert(this);
    }
    ~SearchManipulator() override
    {
        std::lock_guard lock(registry().mutex);
        registry().manipulators.erase(this);
    }

    void setUseRecordedPath(const wchar_t* client, bool use) override
    {
        edit(client, [&](Client& c) { c.useRecordedPath = use; });
    }
    void setRecursiveSearch(const wchar_t* client, bool recursive) override
    {
        edit(client, [&](Client& c) { c.recursive = recursive; });
    }
    void setFilesFoundCallback(const wchar_t* client, IFilesFoundCallback* callback) override
    {
        edit(client, [&](Client& c) { c.found = callback; });
    }
    void setQuiet(const wchar_t* client, bool quiet) override
    {
        edit(client, [&](Client& c) { c.quiet = quiet; });
    }
    void setNoFilesFoundCallback(const wchar_t* client, INoFilesFoundCallback* callback) override
    {
        edit(client, [&](Client& c) { c.notFound = callback; });
    }

    void removeClient(const wchar_t* client) override
    {
        const std::wstring name = text(client);
        std::unique_lock lock(m_mutex);
        m_clients.erase(name);
        // A callback that findFile called before the client went may still run on another thread:
        // the client's owner frees the callbacks once this returns. A callback that removes its own
        // client is the one exception, since it cannot wait for itself.
        m_callEnded.wait(lock, [&] {
            return std::none_of(m_calls.begin(), m_calls.end(), [&](const RunningCall& call) {
                return call.client == name && call.thread != std::this_thread::get_id();
            });
        });
    }
    bool hasClient(const wchar_t* client) override
    {
        std::lock_guard lock(m_mutex);
        return m_clients.count(text(client)) != 0;
    }

    ObjectPtr<IEditableSearchDirContainer> getSearchDirContainer() override
    {
        return ObjectPtr<IEditableSearchDirContainer>(m_dirs.get());
    }
    ObjectPtr<ISearchHistory> getSearchHistory() override { return ObjectPtr<ISearchHistory>(m_history.get()); }

    ObjectPtr<IValidFile> findFile(const wchar_t* clientName, int fileType, const wchar_t* name, const wchar_t* second,
                                   const wchar_t* third) override
    {
        Client client;
        const CallScope call(*this, text(clientName), client);
        const std::wstring wanted = text(name);
        ObjectPtr<IFileValidator> validator(new FileValidator(fileType, wanted));
        std::vector<ObjectPtr<IValidFile>> valid;
        std::vector<ObjectPtr<IInvalidFile>> invalid;
        std::set<std::wstring> seen;
        const auto consider = [&](const std::wstring& path) {
            if (path.empty() || !seen.insert(path).second)
                return;
            ObjectPtr<IValidatedFile> checked = validator->validate(path.c_str());
            if (ObjectPtr<IValidFile> ok = checked->getValidFile())
                valid.push_back(ok);
            else if (ObjectPtr<IInvalidFile> bad = checked->getInvalidFile();
                     bad && bad->getStatus() != IInvalidFile::STATUS_REJECTED)
                invalid.push_back(bad); // only files that exist are worth showing
        };
        if (client.useRecordedPath && isAbsolutePath(wanted))
            consider(wanted);
        consider(m_history->lookup(fileType, name));
        for (const std::wstring& dir : m_dirs->getDirectories(fileType))
            searchFolder(dir, wanted, client.recursive, consider);

        ObjectPtr<IValidFileIterator> validIt(new ValidIterator(valid));
        if (!valid.empty()) {
            if (!client.found)
                return valid.front();
            ObjectPtr<IValidFile> chosen;
            switch (fileType) {
            case FILE_TYPE_MODULE:
                chosen = client.found->onModuleFound(name, validIt.get());
                break;
            case FILE_TYPE_SYMBOL:
                chosen = client.found->onSymbolFound(name, second, third, validIt.get());
                break;
            default:
                chosen = client.found->onSourceFound(name, second, third, validIt.get());
                break;
            }
            if (chosen)
                return chosen;
        }
        if (client.quiet || !client.notFound)
            return ObjectPtr<IValidFile>();
        ObjectPtr<IInvalidFileIterator> invalidIt(new InvalidIterator(invalid));
        validIt->reset();
        switch (fileType) {
        case FILE_TYPE_MODULE:
            return client.notFound->onModuleNotFound(name, validator.get(), invalidIt.get(), validIt.get());
        case FILE_TYPE_SYMBOL:
            return client.notFound->onSymbolNotFound(name, second, third, validator.get(), invalidIt.get(),
                                                     validIt.get());
        default:
            return client.notFound->onSourceNotFound(name, second, third, validator.get(), invalidIt.get(),
                                                     validIt.get());
        }
    }

private:
    struct RunningCall {
        std::wstring client;
        std::thread::id thread;
    };

    // One findFile for a registered client, from copying its settings until the callbacks are
    // done: removeClient waits for it.
    class CallScope {
    public:
        CallScope(SearchManipulator& owner, std::wstring clientName, Client& client) : m_owner(owner)
        {
            std::lock_guard lock(m_owner.m_mutex);
            auto it = m_owner.m_clients.find(clientName);
            if (it == m_owner.m_clients.end())
                return;
            client = it->second;
            m_owner.m_calls.push_back(RunningCall{std::move(clientName), std::this_thread::get_id()});
            m_entry = std::prev(m_owner.m_calls.end());
            m_registered = true;
        }
        ~CallScope()
        {
            if (!m_registered)
                return;
            {
                std::lock_guard lock(m_owner.m_mutex);
                m_owner.m_calls.erase(m_entry);
            }
            m_owner.m_callEnded.notify_all();
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        SearchManipulator& m_owner;
        std::list<RunningCall>::iterator m_entry;
        bool m_registered = false;
    };

    template <class Edit> void edit(const wchar_t* client, Edit&& e)
    {
        std::lock_guard lock(m_mutex);
        e(m_clients[text(client)]);
    }

    // Tries every tail of the recorded path below the folder (a/b/c.c, b/c.c, c.c); with recursive
    // also the file name in every subfolder. A tail is joined and normalised as text, and one whose
    // "." and ".." lead out of the folder is not tried: the user's folders bound the search.
    template <class Consider>
    static void searchFolder(const std::wstring& dir, const std::wstring& wanted, bool recursive, Consider& consider)
    {
        const std::vector<std::wstring> parts = components(wanted);
        const fs::path folder = fs::path(utf16_to_utf8(dir)).lexically_normal();
        for (std::size_t first = 0; first < parts.size(); ++first) {
            fs::path candidate = folder;
            for (std::size_t i = first; i < parts.size(); ++i)
                candidate /= utf16_to_utf8(parts[i]);
            candidate = candidate.lexically_normal();
            const fs::path inside = candidate.lexically_relative(folder);
            if (inside.empty() || *inside.begin() == ".." || inside == ".")
                continue;
            consider(utf8_to_utf16(candidate.string()));
        }
        if (!recursive || parts.empty() || parts.back() == L"." || parts.back() == L"..")
            return;
        std::error_code ec;
        const std::string leaf = utf16_to_utf8(parts.back());
        for (auto it = fs::recursive_directory_iterator(utf16_to_utf8(dir),
                                                        fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().filename() == leaf)
                consider(utf8_to_utf16(it->path().string()));
        }
    }

    std::mutex m_mutex;
    std::map<std::wstring, Client> m_clients;
    std::list<RunningCall> m_calls;
    std::condition_variable m_callEnded;
    ObjectPtr<SearchDirContainer> m_dirs;
    ObjectPtr<SearchHistory> m_history;
};

} // namespace

ObjectPtr<ISearchManipulator> createSearchManipulator()
{
    return ObjectPtr<ISearchManipulator>(new SearchManipulator);
}

ObjectPtr<ISearchManipulator> findManipulatorOfClient(const wchar_t* client)
{
    // A manipulator whose count has reached zero stays listed until its destructor takes the
    // registry lock: only those still referenced are taken, and every reference is given back
    // outside the lock, since the last one runs that destructor.
    std::vector<ObjectPtr<ISearchManipulator>> live;
    {
        std::lock_guard lock(registry().mutex);
        live.reserve(registry().manipulators.size());
        for (SearchManipulator* m : registry().manipulators) {
            if (!m->tryAddRef())
                continue;
            live.emplace_back(m);
            m->releaseRef(); // the holder keeps its own
        }
    }
    for (ObjectPtr<ISearchManipulator>& m : live) {
        if (m->hasClient(client))
            return m;
    }
    return ObjectPtr<ISearchManipulator>();
}

ObjectPtr<IFileValidator> createFileValidator(int fileType, const wchar_t* wantedName)
{
    return ObjectPtr<IFileValidator>(new FileValidator(fileType, text(wantedName)));
}

} // namespace TV_2_8
