#include "engine/tiny_result_test.h"

#include <sqlite3.h>

#include <string>

#include "tarn/schema.h"

using namespace tarn_1_18;
using namespace brisel_test;

namespace {

// Changes a written result behind the engine's back, as a damaged or foreign file would.
void tamper(const std::filesystem::path& dbFile, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile.string().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

class OpenErrors : public TinyResultTest {
protected:
    status_t reopen()
    {
        std::unique_ptr<Result> result;
        const status_t status = Result::open(directory(), result);
        EXPECT_EQ(result != nullptr, status == TN_OK);
        return status;
    }
    std::filesystem::path dbFile() const { return m_resultDir / "result.db"; }
};

TEST_F(OpenErrors, DamagedResultsGiveTheirCode)
{
    const std::string kNewerVersionSql = "UPDATE meta SET value = '" +
                                         std::to_string(tnb_1_18::schema::kFormatVersion + 1) +
                                         "' WHERE key = 'format_version'";
    struct Case {
        const char* what;
        const char* sql;
        status_t expected;
    };
    const Case cases[] = {
        {"newer format version", kNewerVersionSql.c_str(), TN_UNKNOWN_FORMAT},
        {"no stored sums of lines", "DROP TABLE line_sums", TN_MISSING_TABLE},
        {"no format version", "DELETE FROM meta WHERE key = 'format_version'", TN_UNKNOWN_FORMAT},
        {"no meta table", "DROP TABLE meta", TN_MISSING_TABLE},
        {"no samples table", "DROP TABLE samples", TN_MISSING_TABLE},
        {"no label column", "ALTER TABLE instructions DROP COLUMN label", TN_MISSING_TABLE},
        {"metric tree cycle",
         "UPDATE metrics SET parent_id = (SELECT id FROM metrics WHERE name = 'SpinTime') "
         "WHERE name = 'CPUTime'",
         TN_INVALID_DATA},
        {"metric with an unknown header type", "UPDATE metrics SET header_type = 42 WHERE name = 'SpinTime'",
         TN_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_result.reset();
        std::filesystem::remove_all(m_resultDir);
        ASSERT_EQ(tiny::write(m_resultDir, m_ids), TN_OK);
        tamper(dbFile(), c.sql);
        EXPECT_EQ(reopen(), c.expected);
    }
}

TEST_F(OpenErrors, MissingOrForeignFilesGiveTheirCode)
{
    m_result.reset();
    std::filesystem::remove(dbFile());
    EXPECT_EQ(reopen(), TN_NO_RESULT_DB);

    std::unique_ptr<Result> result;
    EXPECT_EQ(Result::open(directory() + L"/nowhere", result), TN_NO_RESULT_DB);
    EXPECT_EQ(Result::open(L"", result), TN_NO_RESULT_DB);

    std::filesystem::create_directory(dbFile());
    EXPECT_EQ(reopen(), TN_CANNOT_OPEN);
    std::filesystem::remove(dbFile());

    writeBytes(dbFile(), std::string(4096, 'x'));
    EXPECT_EQ(reopen(), TN_CORRUPT);

    // SQLite takes an empty file for an empty database: it lacks every table.
    writeBytes(dbFile(), "");
    EXPECT_EQ(reopen(), TN_MISSING_TABLE);
}
