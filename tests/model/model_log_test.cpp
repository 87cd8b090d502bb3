// Runs with BRISEL_DEBUG naming a file, so the process-wide log is on: the entries the tabular
// model writes when it loads data and when it is given a DOI descriptor.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/debug_log.h"
#include "model/model_test_support.h"
#include "support/test_files.h"

using namespace brisel_test;

namespace {

std::string logText()
{
    return readBytes(std::getenv("BRISEL_DEBUG"));
}

} // namespace

// The entry ends with its last table row, without a line break.
TEST(ModelLog, EveryLoadWritesOneDataTableEntry)
{
    ASSERT_TRUE(brisel_2_9::g_debugLog.isOn());
    TestModel model;
    vantri_1_4::ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_COUNT);
    model.setColumnHierarchy(columns);
    MemoryRecordSet* data = new MemoryRecordSet;
    data->add(L"A", quor4_2::FT_COUNT, ints({5, 6}));
    model.m_rows = 2;

    const std::size_t start = logText().size();
    model.loadData(share(data), nullptr);
    const std::string first = logText().substr(start);
    EXPECT_EQ(first, "[brisel] Data table:\r\ncolumn hierarchy: [0]A:%SelfTime,3\r\nrecordSet: [0]A,3\r\n"
                     "mapping: 0->0\r\ntable:\r\n\t5\r\n\t6");

    model.loadData(nullptr, nullptr);
    EXPECT_EQ(logText().substr(start + first.size()),
              "[brisel] Data table:\r\ncolumn hierarchy: [0]A:%SelfTime,3\r\nno recordSet");
}

TEST(ModelLog, SetDoiWritesTheDescriptorBeforeItFallsBack)
{
    ASSERT_TRUE(brisel_2_9::g_debugLog.isOn());
    TestModel model;
    const std::size_t start = logText().size();
    model.setDoi(vantri_1_4::DoiDescriptor());
    EXPECT_EQ(logText().substr(start), "[brisel] setting doi:doi {\r\nm_bValid = 0\r\nm_columnType = 0\r\n"
                                       "m_currentExpansionLevel = -1\r\nm_expansionsLevels.size() = 0\r\n}\r\n");
    EXPECT_EQ(model.getDoiColumn(), 0);
}
