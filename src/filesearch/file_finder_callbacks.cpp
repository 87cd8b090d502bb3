#include "filesearch/file_finder_callbacks.h"

#include "configuration/configuration.h"
#include "core/messages.h"

namespace brisel_2_9 {

using TV_2_8::ObjectPtr;

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::choose(TV_2_8::IValidFileIterator* found)
{
    if (m_forceAsk || !found)
        return ObjectPtr<TV_2_8::IValidFile>();
    found->reset();
    return found->next();
}

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::onModuleFound(const wchar_t*, TV_2_8::IValidFileIterator* found)
{
    return choose(found);
}

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::onSymbolFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                                                TV_2_8::IValidFileIterator* found)
{
    return choose(found);
}

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::onSourceFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                                                TV_2_8::IValidFileIterator* found)
{
    return choose(found);
}

void FileSearchCallback::setContext(ConfigurationBase* configuration, wxWindow* dialogParent,
                                    ObjectPtr<TV_2_8::IEditableSearchDirContainer> searchDirectories,
                                    ObjectPtr<TV_2_8::ISearchHistory> searchHistory)
{
    m_configuration = configuration;
    m_dialogParent = dialogParent;
    m_searchDirectories = std::move(searchDirectories);
    m_searchHistory = std::move(searchHistory);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::onModuleNotFound(const wchar_t* name,
                                                                   TV_2_8::IFileValidator* validator,
                                                                   TV_2_8::IInvalidFileIterator* invalid,
                                                                   TV_2_8::IValidFileIterator* valid)
{
    return askAndRecord(name, nullptr, nullptr, validator, invalid, valid, TV_2_8::FILE_TYPE_MODULE);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::onSymbolNotFound(const wchar_t* name, const wchar_t* second,
                                                                   const wchar_t* third,
                                                                   TV_2_8::IFileValidator* validator,
                                                                   TV_2_8::IInvalidFileIterator* invalid,
                                                                   TV_2_8::IValidFileIterator* valid)
{
    return askAndRecord(name, second, third, validator, invalid, valid, TV_2_8::FILE_TYPE_SYMBOL);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::onSourceNotFound(const wchar_t* name, const wchar_t* second,
                                                                   const wchar_t* third,
                                                                   TV_2_8::IFileValidator* validator,
                                                                   TV_2_8::IInvalidFileIterator* invalid,
                                                                   TV_2_8::IValidFileIterator* valid)
{
    return askAndRecord(name, second, third, validator, invalid, valid, TV_2_8::FILE_TYPE_SOURCE);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::askAndRecord(const wchar_t* name, const wchar_t* second,
                                                               const wchar_t* third, TV_2_8::IFileValidator* validator,
                                                               TV_2_8::IInvalidFileIterator* invalid,
                                                               TV_2_8::IValidFileIterator* valid, int fileType)
{
    struct Kind {
        const wchar_t* messageKey;
        file_kind_t kind;
    };
    const Kind kind = fileType == TV_2_8::FILE_TYPE_MODULE   ? Kind{L"cannotFindModuleFileMessage", FILE_KIND_BINARY}
                      : fileType == TV_2_8::FILE_TYPE_SYMBOL ? Kind{L"cannotFindSymbolFileMessage", FILE_KIND_SYMBOL}
                                                             : Kind{L"cannotFindSourceFileMessage", FILE_KIND_SOURCE};
    ObjectPtr<TV_2_8::IValidFile> chosen =
        askUser(name, validator, invalid, valid, fileType, getMessage(kind.messageKey), kind.kind);
    if (!m_searchHistory || !chosen)
        return chosen;
    // The association answered is not kept.
    if (fileType == TV_2_8::FILE_TYPE_MODULE)
        m_searchHistory->addModuleAssociation(name, chosen->getPath());
    else if (fileType == TV_2_8::FILE_TYPE_SYMBOL)
        m_searchHistory->addSymbolAssociation(name, second, third, chosen->getPath());
    else
        m_searchHistory->addSourceAssociation(name, second, third, chosen->getPath());
    return chosen;
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::askUser(const wchar_t*, TV_2_8::IFileValidator*,
                                                          TV_2_8::IInvalidFileIterator*, TV_2_8::IValidFileIterator*,
                                                          int, const std::wstring&, file_kind_t)
{
    // The question in the pane arrives with the file-search panel; until then a missing file is
    // answered as the user skipping it.
    m_showAssembly = false;
    return ObjectPtr<TV_2_8::IValidFile>();
}

} // namespace brisel_2_9
