#include "engine/tiny_result_test.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/as_other_user.h"
#include "support/damaged_journal.h"
#include "support/first_format.h"
#include "tarn/schema.h"
#include "tarn/side_files.h"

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

namespace {

namespace fs = std::filesystem;

// What a reader sees of the result in directory: the open's code, then the result's name and
// how many binaries hold samples.
std::string seen(const fs::path& directory)
{
    std::unique_ptr<Result> result;
    const status_t status = Result::open(SOVA_2_9::strings::utf8_to_utf16(directory.string()), result);
    std::string text = std::to_string(int(status));
    if (result) {
        GroupedMetrics answer;
        const status_t read = result->queryMetrics({GB_MODULE, {}, 0, {}, {}}, answer);
        text += " \"" + utf8(result->getDisplayName()) + "\" " + std::to_string(int(read)) + " " +
                std::to_string(answer.rows.size());
    }
    return text;
}

} // namespace

// Files that SQLite keeps beside result.db, as writers leave them. A log only counts where it holds
// frames and the file is in that mode; the frames are then read.
TEST_F(OpenErrors, ALogIsReadOnlyWhereItHoldsChangesOfTheFile)
{
    m_result.reset();
    const fs::path logged = m_dir.file("logged"), stray = m_dir.file("stray"), headerOnly = m_dir.file("header-only"),
                   emptyLog = m_dir.file("empty-log");
    ASSERT_EQ(copyWithLogFrames(m_resultDir, m_dir.file("scratch"), logged), "");
    const std::string log = readBytes(logged / "result.db-wal");
    ASSERT_GT(log.size(), 32u + 24u);
    for (const fs::path& copy : {stray, headerOnly, emptyLog})
        fs::copy(m_resultDir, copy, fs::copy_options::recursive);
    writeBytes(stray / "result.db-wal", log);
    writeBytes(headerOnly / "result.db-wal", log.substr(0, 32));
    writeBytes(emptyLog / "result.db-wal", "");
    const std::string written = seen(m_resultDir);
    ASSERT_EQ(written.substr(0, 2), "0 ");
    const std::string changed = "0 \"Changed in the log\"" + written.substr(written.rfind('"') + 1);
    struct Case {
        const char* what;
        fs::path directory;
        std::string expected;
    } const cases[] = {
        {"a log of changes beside a file in that mode", logged, changed},
        // Most likely another result's log, left in the folder.
        {"a log of changes beside a file in rollback mode", stray, std::to_string(int(TN_STRAY_LOG))},
        {"a log of no frames beside a file in rollback mode", headerOnly, written},
        {"an empty log beside a file in rollback mode", emptyLog, written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(seen(c.directory), c.expected);
        EXPECT_FALSE(fs::exists(c.directory / "result.db-journal"));
    }
    // The reader changed none of the files.
    EXPECT_EQ(readBytes(stray / "result.db-wal"), log);
}

// A result in write-ahead-log mode in a folder its reader may not write, as a shared result or
// another user's is once its last writer has checkpointed the log away: SQLite cannot make the
// log's index (result.db-shm) there, and the result opens without one, under any folder name.
// Where the log still holds changes (or may hold them: it cannot be read), they cannot be read
// without the index: that is said.
TEST_F(OpenErrors, AResultInAFolderItsReaderMayNotWriteOpensUnlessItsLogHoldsChanges)
{
    m_result.reset();
    const std::string written = seen(m_resultDir);
    ASSERT_EQ(written.substr(0, 2), "0 ");
    fs::permissions(m_dir.path(), fs::perms(0755));
    struct Case {
        std::string folder;
        std::string expected;
    };
    std::vector<Case> cases;
    for (const char* name : {"shared", "100% sure", "what?", "#1", "%41", "r\xC3\xA9sultat", "a?b=c#d%2"}) {
        ASSERT_EQ(changedCopy(m_resultDir, m_dir.file(name), "PRAGMA journal_mode = WAL"), "") << name;
        ASSERT_FALSE(fs::exists(m_dir.file(name) / "result.db-wal")) << name;
        cases.push_back({name, written});
    }
    ASSERT_EQ(changedCopy(m_resultDir, m_dir.file("empty-log"), "PRAGMA journal_mode = WAL"), "");
    writeBytes(m_dir.file("empty-log") / "result.db-wal", "");
    cases.push_back({"empty-log", written});
    ASSERT_EQ(copyWithLogFrames(m_resultDir, m_dir.file("scratch"), m_dir.file("logged")), "");
    cases.push_back({"logged", std::to_string(int(TN_UNREADABLE_LOG))});
    // A log its reader may not read could hold anything.
    ASSERT_EQ(copyWithLogFrames(m_resultDir, m_dir.file("scratch2"), m_dir.file("unreadable-log")), "");
    fs::permissions(m_dir.file("unreadable-log") / "result.db-wal", fs::perms(0600));
    cases.push_back({"unreadable-log", std::to_string(int(TN_UNREADABLE_LOG))});
    // Not even their owner may write the folders, whoever runs the tests.
    for (const Case& c : cases)
        fs::permissions(m_dir.file(c.folder), fs::perms(0555));
    const OtherUserRun run = runAsOtherUser([&] {
        std::string text;
        for (const Case& c : cases)
            text += c.folder + ": " + seen(m_dir.file(c.folder)) + "\n";
        return text;
    });
    for (const Case& c : cases)
        fs::permissions(m_dir.file(c.folder), fs::perms(0755));
    ASSERT_TRUE(run.ran) << run.whyNot;
    std::string expected;
    for (const Case& c : cases)
        expected += c.folder + ": " + c.expected + "\n";
    EXPECT_EQ(run.answer, expected);
    for (const Case& c : cases)
        EXPECT_FALSE(fs::exists(m_dir.file(c.folder) / "result.db-shm")) << c.folder;
}

// A journal beside result.db stops the open where SQLite would roll it back, which a reader may
// not do, and there only: what the side-file check says of each journal is what SQLite does.
TEST_F(OpenErrors, AJournalStopsTheOpenExactlyWhereItIsSaidToBeHot)
{
    m_result.reset();
    const std::string magic = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    const struct {
        const char* what;
        std::string journal;
        bool hot;
    } cases[] = {
        {"a journal with its header", magic + std::string(504, '\0'), true},
        {"a journal whose header is damaged", damagedJournal(), true},
        {"a journal of other bytes", std::string(512, 'j'), true},
        {"a journal shorter than its header", magic.substr(0, 4), true},
        {"a journal kept for reuse, its header zeroed", std::string(512, '\0'), false},
        {"a journal whose first byte is zero", '\0' + damagedJournal().substr(1), false},
    };
    int copies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path copy = m_dir.file("journal" + std::to_string(++copies));
        fs::copy(m_resultDir, copy, fs::copy_options::recursive);
        writeBytes(copy / "result.db-journal", c.journal);
        EXPECT_EQ(tnb_1_18::side_files::hasHotJournal(copy / "result.db"), c.hot);
        const std::string opened = seen(copy);
        EXPECT_EQ(opened.substr(0, 2) != "0 ", c.hot) << opened;
        // The reader left both files as they were.
        EXPECT_EQ(readBytes(copy / "result.db-journal"), c.journal);
        EXPECT_EQ(readBytes(copy / "result.db"), readBytes(dbFile()));
    }
}

namespace {

// Which of SQLite's locks on file another process finds held: "held" or "free" (SQLite's unix
// locks lie in the 512 bytes from 1 GiB on). A process never sees its own locks, so a child asks.
std::string lockOnFile(const fs::path& file)
{
    const OtherUserRun run = runAsOtherUser([&] {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0)
            return std::string("cannot open");
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000;
        lock.l_len = 512;
        const int asked = ::fcntl(fd, F_GETLK, &lock);
        ::close(fd);
        return std::string(asked != 0 ? "cannot ask" : lock.l_type == F_UNLCK ? "free" : "held");
    });
    return run.ran ? run.answer : run.whyNot;
}

} // namespace

// An open result keeps SQLite's shared lock on result.db, so that no program writes the file under
// it. Opening the same result again (a result compared with itself) and closing it leave that lock
// held: a process gives up all its POSIX locks on a file with any descriptor of it it closes.
TEST_F(OpenErrors, AnotherOpenOfTheSameResultLeavesTheFirstOnesLockHeld)
{
    fs::permissions(m_dir.path(), fs::perms(0755));
    ASSERT_EQ(lockOnFile(dbFile()), "held");
    {
        std::unique_ptr<Result> again;
        ASSERT_EQ(Result::open(directory(), again), TN_OK);
        EXPECT_EQ(lockOnFile(dbFile()), "held");
    }
    EXPECT_EQ(lockOnFile(dbFile()), "held");
    // And so does the host's look for a journal left from a write (which asks whether a writer
    // holds its lock), asked when an open fails.
    writeBytes(m_resultDir / "result.db-journal", "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7" + std::string(504, '\0'));
    EXPECT_TRUE(tnb_1_18::side_files::hasHotJournal(dbFile()));
    EXPECT_EQ(lockOnFile(dbFile()), "held");
    m_result.reset();
    EXPECT_EQ(lockOnFile(dbFile()), "free");
}

// In a folder its reader may not write, a result in write-ahead-log mode that SQLite cannot read as
// usual is read as it stands (immutable, without locks) only while no other program has it open:
// one that reads it through a log this reader may not read, or one that holds it alone in
// exclusive locking mode (without an index), could change it unseen. Once they have closed it, it
// opens.
TEST_F(OpenErrors, AResultInAFolderItsReaderMayNotWriteIsRefusedWhileAnotherProgramHoldsIt)
{
    m_result.reset();
    const std::string written = seen(m_resultDir);
    ASSERT_EQ(written.substr(0, 2), "0 ");
    fs::permissions(m_dir.path(), fs::perms(0755));
    const fs::path shared = m_dir.file("shared"), alone = m_dir.file("alone");
    for (const fs::path& folder : {shared, alone})
        ASSERT_EQ(changedCopy(m_resultDir, folder, "PRAGMA journal_mode = WAL"), "");
    sqlite3* reader = nullptr;
    sqlite3* exclusive = nullptr;
    ASSERT_EQ(sqlite3_open((shared / "result.db").c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_open((alone / "result.db").c_str(), &exclusive), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "SELECT count(*) FROM meta", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(exclusive, "PRAGMA locking_mode = EXCLUSIVE; SELECT count(*) FROM meta", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_TRUE(fs::exists(shared / "result.db-shm"));
    ASSERT_FALSE(fs::exists(alone / "result.db-shm"));
    // The log as another user's program may make it: not for others to read (SQLite reads a log
    // whose index it cannot open, but not one it cannot read).
    ASSERT_FALSE(tnb_1_18::side_files::logHoldsFrames(shared / "result.db"));
    fs::permissions(shared / "result.db-wal", fs::perms(0600));
    auto seenByOtherUser = [&] {
        for (const fs::path& folder : {shared, alone})
            fs::permissions(folder, fs::perms(0555));
        const OtherUserRun run = runAsOtherUser([&] { return seen(shared) + ", " + seen(alone); });
        for (const fs::path& folder : {shared, alone})
            fs::permissions(folder, fs::perms(0755));
        return run.ran ? run.answer : run.whyNot;
    };
    const std::string refused = std::to_string(int(TN_UNREADABLE_LOG));
    EXPECT_EQ(seenByOtherUser(), refused + ", " + refused);
    sqlite3_close(reader);
    sqlite3_close(exclusive);
    EXPECT_EQ(seenByOtherUser(), written + ", " + written);
}

// A result in write-ahead-log mode that another program has open, in a folder its reader may
// write: the log holds no frames (the other program's open made it, empty). The result is read
// with SQLite's usual locks, so a change that the other program makes and checkpoints into the
// file is read whole by the next query, as by a result opened after it.
TEST_F(OpenErrors, AResultThatAnotherProgramHoldsInWriteAheadLogModeIsReadAsItStandsAtEachQuery)
{
    m_result.reset();
    const fs::path shared = m_dir.file("shared");
    ASSERT_EQ(changedCopy(m_resultDir, shared, "PRAGMA journal_mode = WAL"), "");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((shared / "result.db").c_str(), &other), SQLITE_OK);
    auto run = [&](const char* sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(other, sql, nullptr, nullptr, &error);
        const std::string text = rc == SQLITE_OK ? "" : error ? error : "failed";
        sqlite3_free(error);
        return text;
    };
    ASSERT_EQ(run("SELECT count(*) FROM meta"), "");
    ASSERT_TRUE(fs::exists(shared / "result.db-wal"));
    ASSERT_FALSE(tnb_1_18::side_files::logHoldsFrames(shared / "result.db"));

    const CodeRange add{m_ids.module, tiny::kAddStart, tiny::kAddEnd};
    auto instructions = [&](const Result& result) {
        std::vector<Instruction> read;
        std::string text = std::to_string(int(result.getInstructions(add, read)));
        for (const Instruction& instruction : read)
            text += "\n" + utf8(instruction.text);
        return text;
    };
    std::unique_ptr<Result> result;
    ASSERT_EQ(Result::open(SOVA_2_9::strings::utf8_to_utf16(shared.string()), result), TN_OK);
    const std::string before = instructions(*result);
    ASSERT_NE(before.find("\n"), std::string::npos) << before;

    ASSERT_EQ(run("UPDATE instructions SET text = 'changed ' || text"), "");
    ASSERT_EQ(run("PRAGMA wal_checkpoint(TRUNCATE)"), "");
    const std::string after = instructions(*result);
    std::unique_ptr<Result> reopened;
    ASSERT_EQ(Result::open(SOVA_2_9::strings::utf8_to_utf16(shared.string()), reopened), TN_OK);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, instructions(*reopened));
    result.reset();
    reopened.reset();
    sqlite3_close(other);
}

// A journal is a write that did not finish only where SQLite would roll it back: its first byte is
// not zero, the file has pages, and no program still holds the writer's lock.
TEST(SideFiles, AJournalIsHotOnlyWhereSQLiteWouldRollItBack)
{
    TempDir dir;
    const std::string magic = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    const std::string page(4096, 'p');
    struct Case {
        const char* what;
        std::string database, journal;
        bool hot;
    } const cases[] = {
        {"a journal with its header", page, magic + std::string(504, '\0'), true},
        {"a journal kept for reuse, its header zeroed", page, std::string(512, '\0'), false},
        {"a journal whose first byte is zero", page, '\0' + std::string(511, 'j'), false},
        {"a journal of other bytes", page, std::string(512, 'j'), true},
        {"a journal shorter than its header", page, magic.substr(0, 4), true},
        {"an empty journal", page, "", false},
        {"a journal beside an empty file", "", magic + std::string(504, '\0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir.file("result.db"), c.database);
        writeBytes(dir.file("result.db-journal"), c.journal);
        EXPECT_EQ(tnb_1_18::side_files::hasHotJournal(dir.file("result.db")), c.hot);
    }
    std::filesystem::remove(dir.file("result.db-journal"));
    EXPECT_FALSE(tnb_1_18::side_files::hasHotJournal(dir.file("result.db")));

    // A writer still at work holds the lock after the pending byte: its journal is not left over.
    // (Another process asks: a process never sees its own locks.)
    writeBytes(dir.file("result.db"), page);
    writeBytes(dir.file("result.db-journal"), magic + std::string(504, '\0'));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    auto askOtherProcess = [&] {
        const OtherUserRun run = runAsOtherUser(
            [&] { return tnb_1_18::side_files::hasHotJournal(dir.file("result.db")) ? "hot" : "not hot"; });
        return run.ran ? run.answer : run.whyNot;
    };
    EXPECT_EQ(askOtherProcess(), "hot");
    const int fd = ::open(dir.file("result.db").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000001;
    lock.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
    EXPECT_EQ(askOtherProcess(), "not hot");
    ::close(fd);
}
