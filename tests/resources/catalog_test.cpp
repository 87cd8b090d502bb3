#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/messages.h"
#include "sova/strings.h"
#include "stavro/stavro.h"
#include "vantri/common_messages.h"

namespace {

// Every key the module looks up in its own catalog.
const wchar_t* const moduleKeys[] = {L"loadingHeaderText",
                                     L"errorHeaderText",
                                     L"drillDownCancelledMessage",
                                     L"binariesDoNotMatchText",
                                     L"internalError",
                                     L"sourceSubPaneTitle",
                                     L"assemblySubPaneTitle",
                                     L"lineColumnName",
                                     L"sourceColumnName",
                                     L"addressColumnName",
                                     L"assemblyColumnName",
                                     L"codeRangeText",
                                     L"targetMarkText",
                                     L"goToEditorMenuItem",
                                     L"hexMenuItem",
                                     L"decimalMenuItem",
                                     L"largestHotspotToolTip",
                                     L"previousHotspotToolTip",
                                     L"nextHotspotToolTip",
                                     L"smallestHotspotToolTip",
                                     L"goToEditorToolTip",
                                     L"lineInfoMissingMessage",
                                     L"lineInfoMissingSuppMessage",
                                     L"cannotFindModuleFileMessage",
                                     L"cannotFindSymbolFileMessage",
                                     L"cannotFindSourceFileMessage",
                                     L"cannotReadModuleFileMessage",
                                     L"cannotReadSymbolFileMessage",
                                     L"cannotReadSourceFileMessage",
                                     L"specifyLocationText",
                                     L"addToSearchListText",
                                     L"browseText",
                                     L"showAssemblyButtonText",
                                     L"skipButtonText",
                                     L"closeButtonText",
                                     L"specifyFilePathDialogText",
                                     L"allFilesText",
                                     L"sourceFileMissedText",
                                     L"noSourceFileHeaderText",
                                     L"sourceFileSkippedText",
                                     L"chosenSourceFileUnreadableText",
                                     L"exportToHTMLDialogTitle",
                                     L"exportToCSVDialogTitle",
                                     L"exportedHTMLTitle",
                                     L"sourceFileNameText",
                                     L"binaryFileNameText",
                                     L"functionNameText",
                                     L"saveFileError",
                                     L"saveFileReasonError",
                                     L"noDataForViewText",
                                     L"layoutNoTargetError",
                                     L"layoutNoProviderError",
                                     L"layoutNoRecordsError",
                                     L"layoutViewError",
                                     L"layoutTargetFileError",
                                     L"layoutMetricQueryError",
                                     L"resultDamagedError"};

// The keys whose callers give an argument for the text's "%1" (the reason a file cannot be read
// or saved, or the file).
const wchar_t* const keysWithAnArgument[] = {L"cannotReadModuleFileMessage", L"cannotReadSymbolFileMessage",
                                             L"cannotReadSourceFileMessage", L"saveFileReasonError",
                                             L"chosenSourceFileUnreadableText"};

// Every key the grids and sub-panes look up in the pane helpers' common catalog.
const char* const commonKeys[] = {"%CopyToClipboardMenuItem",
                                  "%SelectAllMenuItem",
                                  "%SetColumnAsDOIMenuItem",
                                  "%HideColumnMenuItem",
                                  "%ShowAllColumnsMenuItem",
                                  "%ShowDataAsMenuItem",
                                  "%SelectedInfoText",
                                  "%LongDOITooltip",
                                  "%SelfTime",
                                  "%TotalTime",
                                  "%FormatterUnknown",
                                  "%Result 1",
                                  "%Result 2",
                                  "%Bar",
                                  "%TimeAndBar",
                                  "%CountsAndBar",
                                  "%PercentsAndBar",
                                  "%DynamicCode",
                                  "%UnknownFrames",
                                  "%SkippedFrames",
                                  "%GuessedFrames"};

const SOVA_2_9::catalog_t* metricCatalog()
{
    return stavro::getMessageCatalog(stavro::IConfigDescriptorRegistry::get()->getMessageCatalogName(2));
}

} // namespace

TEST(Catalogs, EveryModuleKeyHasAText)
{
    const SOVA_2_9::catalog_t* catalog = brisel_2_9::getModuleCatalog();
    ASSERT_FALSE(catalog->isNil()) << "the built catalog brisel.cat is missing or does not parse";
    for (const wchar_t* key : moduleKeys) {
        EXPECT_GT(catalog->message(key).size(), 0u) << SOVA_2_9::strings::utf16_to_utf8(key);
        EXPECT_NE(brisel_2_9::getMessage(key), key);
    }
    // A text nobody can fill in would show its placeholder; one that is given an argument must have
    // its place.
    for (const std::wstring& key : catalog->keys()) {
        const bool takesAnArgument = std::find(std::begin(keysWithAnArgument), std::end(keysWithAnArgument), key) !=
                                     std::end(keysWithAnArgument);
        EXPECT_EQ(catalog->message(key).raw().find(L"%1") != std::wstring::npos, takesAnArgument)
            << SOVA_2_9::strings::utf16_to_utf8(key);
    }
    EXPECT_EQ(brisel_2_9::getMessage(L"cannotReadSourceFileMessage", L"Permission denied"),
              L"Cannot read the source file: Permission denied");
}

TEST(Catalogs, EveryCommonKeyHasAText)
{
    for (const char* key : commonKeys)
        EXPECT_NE(vantri_1_4::getCommonMessage(key), SOVA_2_9::strings::utf8_to_utf16(key)) << key;
}

TEST(Catalogs, MetricCatalogAgreesWithTheCommonResultDesignations)
{
    // The grids put the result's name in place of ":" + the common text of "%Result 1", after each
    // caption part went through the metric catalog; the two catalogs must give the same text.
    const SOVA_2_9::catalog_t* metrics = metricCatalog();
    ASSERT_FALSE(metrics->isNil());
    for (const char* designation : {"Result 1", "Result 2"}) {
        const std::wstring key = SOVA_2_9::strings::utf8_to_utf16(designation);
        EXPECT_EQ(metrics->message(key).as_ustring(), vantri_1_4::getCommonMessage("%" + std::string(designation)));
    }
    EXPECT_EQ(metrics->message(L"%SelfTime").as_ustring(), vantri_1_4::getCommonMessage("%SelfTime"));
    EXPECT_EQ(metrics->message(L"CPU Time").as_ustring(), L"CPU Time");
}
