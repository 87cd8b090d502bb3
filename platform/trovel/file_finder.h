// The file finder: locates the binaries, symbol files and sources that a result names on the
// machine that shows it. Each result has a search manipulator (search directories, the history of
// the user's choices, and the clients registered with it); a client is a configuration, which
// registers two callbacks: one chooses among found candidates, the other asks the user when
// nothing usable was found. The data-view provider asks the finder on the client's behalf.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "trovel/object_ptr.h"

namespace TV_2_8 {

enum file_type_t {
    FILE_TYPE_MODULE = 1,
    FILE_TYPE_SYMBOL = 2,
    FILE_TYPE_SOURCE = 3,
};

class ILock {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    ~ILock() = default;
};

// Root of the callback interfaces; the finder's own bookkeeping lives here.
class EventGenerator {
public:
    EventGenerator() = default;
    EventGenerator(const EventGenerator&) = default;
    EventGenerator& operator=(const EventGenerator&) = default;
    virtual ~EventGenerator() = default;

private:
    std::list<void*> m_listeners;
    void* m_owner = nullptr;
};

class FilesFoundEventGenerator : public EventGenerator {
public:
    // The lock the finder holds while it calls this callback (null: none).
    virtual ILock* getLock() { return nullptr; }
};

class NoFilesFoundEventGenerator : public EventGenerator {
public:
    virtual ILock* getLock() { return nullptr; }
};

class IValidFile : public IReferenced {
public:
    virtual const wchar_t* getPath() = 0;

protected:
    ~IValidFile() = default;
};

class IInvalidFile : public IReferenced {
public:
    // STATUS_UNREADABLE: the file is there but cannot be read; its status text is the system's
    // reason ("Permission denied").
    enum { STATUS_WARNING = 1, STATUS_REJECTED = 2, STATUS_UNREADABLE = 3 };
    virtual const wchar_t* getPath() = 0;
    // 1: usable with a warning; anything else: rejected.
    virtual int getStatus() = 0;
    virtual const wchar_t* getStatusText() = 0;
    // The usable file behind a warning; null for a rejected one.
    virtual ObjectPtr<IValidFile> getValidFile() = 0;

protected:
    ~IInvalidFile() = default;
};

class IValidatedFile : public IReferenced {
public:
    virtual ObjectPtr<IValidFile> getValidFile() = 0;
    virtual ObjectPtr<IInvalidFile> getInvalidFile() = 0;

protected:
    ~IValidatedFile() = default;
};

class IValidFileIterator : public IReferenced {
public:
    virtual void reset() = 0;
    // Null after the last file.
    virtual ObjectPtr<IValidFile> next() = 0;

protected:
    ~IValidFileIterator() = default;
};

class IInvalidFileIterator : public IReferenced {
public:
    virtual void reset() = 0;
    virtual ObjectPtr<IInvalidFile> next() = 0;

protected:
    ~IInvalidFileIterator() = default;
};

class IFileValidator : public IReferenced {
public:
    // Checks a path against the file that is wanted; never null.
    virtual ObjectPtr<IValidatedFile> validate(const wchar_t* path) = 0;

protected:
    ~IFileValidator() = default;
};

class IFileAssociation : public IReferenced {
public:
    virtual const wchar_t* getName() = 0;
    virtual const wchar_t* getPath() = 0;

protected:
    ~IFileAssociation() = default;
};

// Chooses among found candidates; null means "none of these" (the user is then asked).
class IFilesFoundCallback : public FilesFoundEventGenerator {
public:
    virtual ObjectPtr<IValidFile> onModuleFound(const wchar_t* name, IValidFileIterator* found) = 0;
    virtual ObjectPtr<IValidFile> onSymbolFound(const wchar_t* name, const wchar_t* second, const wchar_t* third,
                                                IValidFileIterator* found) = 0;
    virtual ObjectPtr<IValidFile> onSourceFound(const wchar_t* name, const wchar_t* second, const wchar_t* third,
                                                IValidFileIterator* found) = 0;
};

// Told that nothing usable was found; answers the file the user chose, or null.
class INoFilesFoundCallback : public NoFilesFoundEventGenerator {
public:
    virtual ObjectPtr<IValidFile> onModuleNotFound(const wchar_t* name, IFileValidator* validator,
                                                   IInvalidFileIterator* invalid, IValidFileIterator* valid) = 0;
    virtual ObjectPtr<IValidFile> onSymbolNotFound(const wchar_t* name, const wchar_t* second, const wchar_t* third,
                                                   IFileValidator* validator, IInvalidFileIterator* invalid,
                                                   IValidFileIterator* valid) = 0;
    virtual ObjectPtr<IValidFile> onSourceNotFound(const wchar_t* name, const wchar_t* second, const wchar_t* third,
                                                   IFileValidator* validator, IInvalidFileIterator* invalid,
                                                   IValidFileIterator* valid) = 0;
};

class IEditableSearchDirContainer : public IReferenced {
public:
    // Adds a folder searched for files of that type (0: every type); the last two are reserved.
    virtual void addDirectory(int fileType, const wchar_t* directory, int reserved1, int reserved2) = 0;
    virtual std::vector<std::wstring> getDirectories(int fileType) = 0;

protected:
    ~IEditableSearchDirContainer() = default;
};

class ISearchHistory : public IReferenced {
public:
    virtual ObjectPtr<IFileAssociation> addModuleAssociation(const wchar_t* name, const wchar_t* path) = 0;
    virtual ObjectPtr<IFileAssociation> addSymbolAssociation(const wchar_t* name, const wchar_t* second,
                                                             const wchar_t* third, const wchar_t* path) = 0;
    virtual ObjectPtr<IFileAssociation> addSourceAssociation(const wchar_t* name, const wchar_t* second,
                                                             const wchar_t* third, const wchar_t* path) = 0;
    // The path last chosen for that file, or empty text.
    virtual std::wstring lookup(int fileType, const wchar_t* name) = 0;

protected:
    ~ISearchHistory() = default;
};

class ISearchManipulator : public IReferenced {
public:
    // Client settings (by client name): look at the path the result recorded first (an absolute
    // one: a bare name is not looked up in the working directory); search the search folders'
    // subfolders too; never ask the user.
    virtual void setUseRecordedPath(const wchar_t* client, bool use) = 0;
    virtual void setRecursiveSearch(const wchar_t* client, bool recursive) = 0;
    virtual void setFilesFoundCallback(const wchar_t* client, IFilesFoundCallback* callback) = 0;
    virtual void setQuiet(const wchar_t* client, bool quiet) = 0;
    virtual void setNoFilesFoundCallback(const wchar_t* client, INoFilesFoundCallback* callback) = 0;
    // Forgets a client: its callbacks are never called again, and a call of them already running
    // on another thread has ended when this returns. A client removes itself before its callbacks
    // go.
    virtual void removeClient(const wchar_t* client) = 0;
    virtual bool hasClient(const wchar_t* client) = 0;

    virtual ObjectPtr<IEditableSearchDirContainer> getSearchDirContainer() = 0;
    virtual ObjectPtr<ISearchHistory> getSearchHistory() = 0;

    // Finds the file of that type recorded under name (a path from the result) for the client:
    // the candidates that validate go to the client's files-found callback; when it takes none, or
    // none validates, the no-files-found callback asks the user. Null when nothing was chosen.
    // Below a search folder the tails of the recorded path are tried, longest first, and none
    // whose "." and ".." components lead out of the folder.
    // second and third identify symbol and source files further (may be null).
    virtual ObjectPtr<IValidFile> findFile(const wchar_t* client, int fileType, const wchar_t* name,
                                           const wchar_t* second = nullptr, const wchar_t* third = nullptr) = 0;

protected:
    ~ISearchManipulator() = default;
};

// A new manipulator with no folders, no history and no clients (one per loaded result).
ObjectPtr<ISearchManipulator> createSearchManipulator();
// The live manipulator that has this client registered, or null.
ObjectPtr<ISearchManipulator> findManipulatorOfClient(const wchar_t* client);
// A validator that accepts readable regular files; a file whose name differs from the wanted
// file's name is usable with a warning, and one that is there but cannot be read is rejected with
// the reason.
ObjectPtr<IFileValidator> createFileValidator(int fileType, const wchar_t* wantedName);

} // namespace TV_2_8
