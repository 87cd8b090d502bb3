// The source and assembly models on the bundled sample result (samples/hotspots-a): a
// configuration is loaded on the demo's function with the real layouts and provider, and the
// model gets what the layout hands it when it fills the pane.
#include <gtest/gtest.h>

#include <filesystem>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "layout/layout_quintor.h"
#include "model/model_assembly.h"
#include "model/model_source.h"
#include "pane/manager.h"
#include "sova/strings.h"
#include "stavro/session_storage.h"
#include "support/fake_grid_control.h"
#include "support/task_recorder.h"
#include "support/test_files.h"
#include "trovel/file_finder.h"

using namespace brisel_2_9;
using namespace brisel_test;

namespace {

const wchar_t* const kFunction =
    L"function:hotspots::multiplyRows(double const*, double const*, double*, int, int, int)";

ConfigurationQuintor::KeyState noKeys()
{
    return ConfigurationQuintor::KeyState{false, false};
}

ConfigurationQuintor::KeyState controlHeld()
{
    return ConfigurationQuintor::KeyState{false, true};
}

// hotspots-a loaded on the demo's function: the source view, or with Ctrl held the assembly view.
// The sample's source folder is a search folder, so the source is found wherever the build put
// the recorded path.
class SampleLoad : public ::testing::Test {
protected:
    void load(bool assembly)
    {
        const std::filesystem::path directory = std::filesystem::path(BRISEL_SAMPLE_RESULTS_DIR) / "hotspots-a";
        ASSERT_EQ(tarn_1_18::Result::open(directory.wstring(), m_result), tarn_1_18::TN_OK)
            << directory << " (built by the hotspots_results target)";
        TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> finder = TV_2_8::createSearchManipulator();
        finder->getSearchDirContainer()->addDirectory(TV_2_8::FILE_TYPE_SOURCE, kSourcesDir.c_str(), 0, 0);
        m_manager->addResult(m_result.get(), finder);
        m_manager->setResultDescriptor(m_result.get(), vantri_1_4::ResultDescriptor(m_result->getDisplayName()));

        sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
        session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(kFunction));
        session->storage(L"internal")->setValue(L"name", std::wstring(L"view model tests"));
        const auto previousKeys = ConfigurationQuintor::setKeyStateFunction(assembly ? &controlHeld : &noKeys);
        TaskRecorder tasks(*m_manager);
        m_configuration = m_manager->createConfigurationQuintor();
        const init_result_t initialised =
            m_configuration->init(sptr_t<stavro::ISessionStorageAccessor>(session), L"hotspots", false, DoiDescriptor(),
                                  path_mapping_t(), nullptr);
        ConfigurationQuintor::setKeyStateFunction(previousKeys);
        ASSERT_EQ(initialised, init_success) << SOVA_2_9::strings::utf16_to_utf8(m_configuration->getLastError());
        m_pane = m_manager->createPane(nullptr, nullptr, L"view model tests");
        m_configuration->fillPane(m_pane);
        tasks.runAll();
        ASSERT_EQ(derived().fillStatus, init_success)
            << SOVA_2_9::strings::utf16_to_utf8(m_configuration->getLastError());
        ASSERT_TRUE(derived().layout && derived().layout->baseRecordSet && derived().layout->recordSet);
        ASSERT_EQ(derived().getDesc().getMode(), assembly ? MODE_ASSEMBLY : MODE_SOURCE);
    }

    void TearDown() override
    {
        if (m_pane)
            m_manager->deletePane(m_pane);
    }

    ConfigurationDataDerived& derived()
    {
        return *static_cast<ConfigurationQuintor*>(m_configuration.get())->getDataDerived();
    }

    // The fill as the layouts do it: context, the view's data (done by the caller in between),
    // then the column set and the metric records.
    void setContext(ModelTabular& model)
    {
        ModelContext context;
        context.owner = new FakeGridControl;
        context.storageParser = &derived().parser;
        context.firstResult = m_manager->getResult(0);
        context.firstDescriptor = &m_manager->getResultDescriptor(0);
        model.setContext(context);
    }
    void setColumnsAndMetrics(ModelTabular& model)
    {
        model.setColumnHierarchy(derived().columns);
        model.loadData(sptr_t<quor4_2::IRecordSet>(derived().layout->recordSet.get()), derived().totals);
        model.rebuildRows();
    }

    const std::wstring kSourcesDir = SOVA_2_9::strings::utf8_to_utf16(BRISEL_SAMPLE_SOURCES_DIR);
    std::unique_ptr<tarn_1_18::Result> m_result;
    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
    sptr_t<Configuration> m_configuration;
    sptr_t<Pane> m_pane;
};

// The metric columns of the model: every column that is not the view's own.
std::vector<int> metricColumns(const ModelTabular& model)
{
    std::vector<int> out;
    for (int c = 0; c < model.GetColumnCount(); ++c)
        if (!model.isNonMetricColumn(c))
            out.push_back(c);
    return out;
}

bool anyMetricText(const ModelTabular& model, int row)
{
    for (int c : metricColumns(model))
        if (!model.GetCellText(row, c).empty())
            return true;
    return false;
}

} // namespace

TEST_F(SampleLoad, TheAssemblyOfAFunctionHasItsLabelsAndJumpLinks)
{
    load(true);
    ModelAssembly model;
    setContext(model);
    model.setData(derived().layout->baseRecordSet,
                  static_cast<ConfigurationQuintor*>(m_configuration.get())->getDataInput()->target1);
    setColumnsAndMetrics(model);

    const std::size_t records = derived().layout->baseRecordSet->getRecordCount();
    ASSERT_GT(records, 10u);
    ASSERT_FALSE(metricColumns(model).empty());
    EXPECT_EQ(model.GetRowCount(), model.getDataRowCount());

    // One code range starting at the function's first instruction: a separator, the function's
    // own label, then its first instruction.
    ASSERT_EQ(model.getCodeRanges().size(), 1u);
    EXPECT_TRUE(model.isCodeRangeRow(0));
    EXPECT_TRUE(model.isLabelRow(1));
    EXPECT_EQ(model.GetCellText(1, model.getAssemblyColumn()),
              L"hotspots::multiplyRows(double const*, double const*, double*, int, int, int):");
    EXPECT_EQ(model.getRowAddress(0), model.getCodeRanges()[0].startAddress);
    EXPECT_EQ(model.GetCellText(0, model.getAssemblyColumn()).rfind(L"; ---- ", 0), 0u);

    int labels = 0, links = 0, instructions = 0;
    for (int row = 0; row < model.getDataRowCount(); ++row) {
        const std::wstring text = model.GetCellText(row, model.getAssemblyColumn());
        std::wostringstream hex;
        hex << L"0x" << std::hex << std::uppercase << model.getRowAddress(row);
        EXPECT_EQ(model.GetCellText(row, model.getAddressColumn()), hex.str()) << row;
        if (model.isLabelRow(row)) {
            ++labels;
            EXPECT_EQ(text.back(), L':') << row;
            EXPECT_FALSE(anyMetricText(model, row)) << row;
            continue;
        }
        if (model.isCodeRangeRow(row))
            continue;
        ++instructions;
        EXPECT_EQ(text.rfind(L"    ", 0), 0u) << row;
        if (!model.hasJumpLink(row))
            continue;
        ++links;
        // The compiler names a jump's target by the label of the instruction it jumps to; that
        // label row stands right before the target's instruction row.
        const std::uint64_t target = model.getRowJumpTarget(row);
        int targetRow = -1;
        for (int r = 0; r < model.getDataRowCount() && targetRow < 0; ++r)
            if (!model.isLabelRow(r) && !model.isCodeRangeRow(r) && model.getRowAddress(r) == target)
                targetRow = r;
        ASSERT_GT(targetRow, 0) << row;
        ASSERT_TRUE(model.isLabelRow(targetRow - 1)) << row;
        std::wstring label = model.GetCellText(targetRow - 1, model.getAssemblyColumn());
        label.pop_back();
        EXPECT_EQ(text.substr(text.size() - label.size()), label) << row;
    }
    EXPECT_EQ(std::size_t(instructions), records);
    EXPECT_EQ(model.getDataRowCount(), instructions + labels + 1);
    EXPECT_GE(labels, 4); // the function's name and the loop labels
    EXPECT_GE(links, 4);

    // The hottest instruction is an instruction row, and the metrics count for instructions only.
    model.setRowWindow(0, 0);
    model.selectDoiColumn(metricColumns(model).front());
    model.computeHotspotRows();
    const int hottest = model.getLargestHotspot();
    ASSERT_GE(hottest, 0);
    EXPECT_FALSE(model.isLabelRow(hottest) || model.isCodeRangeRow(hottest));
}

TEST_F(SampleLoad, TheSourceOfAFileFromLineOneToTheEnd)
{
    load(false);
    ModelSource model;
    setContext(model);
    model.setSourceData(derived().layout->baseRecordSet);
    setColumnsAndMetrics(model);

    // The file as the sample's source folder holds it, line by line.
    const std::wstring text =
        SOVA_2_9::strings::utf8_to_utf16(readBytes(std::filesystem::path(BRISEL_SAMPLE_SOURCES_DIR) / "main.cpp"));
    std::vector<std::wstring> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_GT(lines.size(), 100u);
    ASSERT_EQ(model.getDataRowCount(), int(lines.size()));
    EXPECT_EQ(model.GetRowCount(), int(lines.size()));
    for (int row = 0; row < model.getDataRowCount(); ++row) {
        EXPECT_EQ(model.GetCellText(row, model.getLineColumn()), std::to_wstring(row + 1)) << row;
        EXPECT_EQ(model.GetCellText(row, model.getSourceColumn()), brisel_2_9::expandTabs(lines[std::size_t(row)]))
            << row;
    }

    // The first lines are a comment; the multiply's inner loop holds samples.
    EXPECT_FALSE(anyMetricText(model, 0));
    int innerLoop = -1;
    for (int row = 0; row < model.getDataRowCount() && innerLoop < 0; ++row)
        if (lines[std::size_t(row)].find(L"sum += a[i * n + k] * b[k * n + j];") != std::wstring::npos)
            innerLoop = row;
    ASSERT_GE(innerLoop, 0);
    EXPECT_TRUE(anyMetricText(model, innerLoop));
}
