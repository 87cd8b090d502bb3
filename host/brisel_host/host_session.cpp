#include "host_session.h"

#include <filesystem>
#include <system_error>

#include "sova/strings.h"
#include "target_check.h"

namespace brisel_host {
namespace {

const std::wstring kPaneStorage = L"briselPane";
const std::wstring kCallsitePathKey = L"dataCallsitePath";
const std::wstring kInternalStorage = L"internal";
const std::wstring kNameKey = L"name";
const std::wstring kDefaultSessionFile = L"session.ini";

std::wstring storedText(const olmix2::sptr_t<stavro::IPropertyStorage>& storage, const std::wstring& key)
{
    if (!storage)
        return {};
    const olmix2::variant_t value = storage->getValue(key, olmix2::variant_t());
    const wchar_t* text = value.wide();
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

olmix2::sptr_t<stavro::SessionStorage> makeHostSession(const HostOptions& options, std::wstring& source,
                                                       std::wstring& error)
{
    using SOVA_2_9::strings::utf16_to_utf8;
    using SOVA_2_9::strings::utf8_to_utf16;
    error.clear();
    olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);

    std::wstring file = options.sessionFile;
    if (file.empty() && !options.resultDirs.empty()) {
        // Through UTF-8: the wide forms of std::filesystem convert by the C locale and throw on
        // any letter outside ASCII.
        const std::filesystem::path beside =
            std::filesystem::path(utf16_to_utf8(options.resultDirs.front())) / utf16_to_utf8(kDefaultSessionFile);
        std::error_code ec;
        if (std::filesystem::is_regular_file(beside, ec))
            file = utf8_to_utf16(beside.string());
    }
    if (!file.empty()) {
        std::wstring why;
        if (!session->load(utf16_to_utf8(file), &why)) {
            error = L"session file " + file + L": " + why;
            return nullptr;
        }
        source = file;
    } else {
        source = L"built-in defaults";
    }

    // The command line's target wins over the file's.
    const olmix2::sptr_t<stavro::PropertyStorage> pane = session->storage(kPaneStorage);
    if (!options.callsitePath.empty())
        pane->setValue(kCallsitePathKey, olmix2::variant_t(options.callsitePath));
    if (getSessionCallsitePath(session).empty()) {
        error = L"no target: give --function NAME, --address BINARY:RVA, --instance ID or --source PATH:LINE "
                L"(or a session file whose [briselPane] holds dataCallsitePath)";
        return nullptr;
    }
    if (!session->getStorage(kInternalStorage))
        session->storage(kInternalStorage)->setValue(kNameKey, olmix2::variant_t(kHostClientName));
    return session;
}

bool settleSessionTarget(const olmix2::sptr_t<stavro::SessionStorage>& session,
                         const std::vector<std::unique_ptr<tarn_1_18::Result>>& results, std::wstring& error)
{
    std::wstring path = getSessionCallsitePath(session);
    if (!session || !settleTarget(results, path, error))
        return false;
    session->storage(kPaneStorage)->setValue(kCallsitePathKey, olmix2::variant_t(path));
    return true;
}

std::wstring getSessionCallsitePath(const olmix2::sptr_t<stavro::SessionStorage>& session)
{
    return session ? storedText(session->getStorage(kPaneStorage), kCallsitePathKey) : std::wstring();
}

} // namespace brisel_host
