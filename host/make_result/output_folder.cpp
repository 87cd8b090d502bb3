#include "make_result/output_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "make_result/stop_cleanup.h"

namespace brisel_make_result {

namespace fs = std::filesystem;

namespace {

const std::string kResultFile = "result.db";

// What SQLite keeps beside a database: the journal of an unfinished write and the write-ahead log
// with its index. SQLite applies them to whatever file has the database's name.
const char* const kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

// The run's scratch folder in the output folder is <prefix>-XXXXXX.
const std::string kScratchPrefix = ".brisel-make-result";
// In the scratch folder: "PID BOOT HOST START" of the run that made it, for a later run to tell
// whether that run is gone; START is when its process started, in clock ticks since boot (a run
// that cannot read it, and a run of an older version, writes "PID BOOT HOST"). The run holds it
// locked while it works.
const std::string kRunNote = "run";

// The stop records hold the new folders and the run's scratch folders (one in the output
// folder, one for a debug file) at once.
constexpr std::size_t kMaxNewFolders = stop_cleanup::kRecords - 4;

std::string bootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    return std::getline(in, id) && !id.empty() ? id : "-";
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    return gethostname(name, sizeof name - 1) == 0 && name[0] ? name : "-";
}

// When process pid ("self" for this one) started, in clock ticks since boot: the 22nd field of
// its stat line, counted after the command name, which may hold spaces and parentheses itself.
// The same from every pid namespace, so it tells a process from another that has its id since.
std::optional<unsigned long long> startOf(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    const std::size_t name = line.rfind(')');
    if (name == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(name + 1));
    std::string field;
    for (int skipped = 3; skipped < 22 && fields >> field; ++skipped) {
    }
    unsigned long long start = 0;
    if (fields >> start)
        return start;
    return std::nullopt;
}

std::string thisRun()
{
    const std::optional<unsigned long long> start = startOf("self");
    return std::to_string(getpid()) + " " + bootId() + " " + hostName() +
           (start ? " " + std::to_string(*start) : std::string()) + "\n";
}

// When this machine last started, in seconds since the epoch; -1 where it cannot be told.
time_t bootTime()
{
    std::ifstream in("/proc/stat");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("btime ", 0) == 0)
            return static_cast<time_t>(std::atoll(line.c_str() + 6));
    return -1;
}

// RUN_LIVE: the run holds its note locked, or its process still runs. RUN_UNKNOWN: this machine
// cannot tell whether it has ended.
enum run_state_t { RUN_ENDED, RUN_LIVE, RUN_UNKNOWN };

struct RunNote {
    long pid = 0;
    std::string boot, host;
    std::optional<unsigned long long> start; // none in the note of a run of an older version
};

// The run a note names; false where it names none or was not written whole.
bool readNote(const std::string& note, RunNote& run)
{
    const std::size_t end = note.find('\n');
    if (end == std::string::npos)
        return false;
    std::istringstream fields(note.substr(0, end));
    if (!(fields >> run.pid >> run.boot >> run.host) || run.pid <= 0)
        return false;
    // No start time: the note of a run of an older version.
    unsigned long long start = 0;
    if (fields >> start)
        run.start = start;
    else if (!fields.eof())
        return false;
    return true;
}

// Whether the run of this machine and this boot that a note names (its lock free) has ended. A
// free lock alone does not say so: a lock is seen only through the file system it was taken
// through, so a run that writes through another view of the folder (a FUSE view such as bindfs,
// sshfs to this machine, an overlay and its upper folder) holds its note locked where this run
// does not see it; and a run of an older version wrote its note without a lock. The run's
// process tells: the run has ended where no process has its id, or the one that has it started at
// another time (a later process given the id, or this machine's own where the run was in a pid
// namespace of its own, as in a container with this machine's name). Of a note without a start
// time, a live process with the id may be the run; where the start time cannot be read, nothing
// is told.
run_state_t stateOfThisBoot(const RunNote& run)
{
    if (run.pid > std::numeric_limits<pid_t>::max() || (kill(static_cast<pid_t>(run.pid), 0) != 0 && errno == ESRCH))
        return RUN_ENDED;
    if (!run.start)
        return RUN_UNKNOWN;
    const std::optional<unsigned long long> start = startOf(std::to_string(run.pid));
    if (!start)
        return RUN_UNKNOWN;
    return *start == *run.start ? RUN_LIVE : RUN_ENDED;
}

// Whether the run a note (written at written, its lock free) names has ended: it ran on this
// machine in this boot, and its process is gone (see stateOfThisBoot), or the note is of another
// boot and older than this one. A note of another boot written since this machine started is of a
// run on another machine of this name that shares the folder, where this machine's locks do not
// reach (sshfs; NFS mounted nolock or local_lock=flock): that run may work still, or have been
// killed. A note that names no run on this machine says nothing either.
run_state_t stateOf(const RunNote& run, const timespec& written)
{
    if (run.host != hostName())
        return RUN_UNKNOWN;
    if (run.boot == bootId())
        return stateOfThisBoot(run);
    const time_t started = bootTime();
    return started > 0 && written.tv_sec < started ? RUN_ENDED : RUN_UNKNOWN;
}

// The run a note (written at written) names, for the user who has to tell whether it has ended:
// "host H, pid P, its note written T", T in local time.
std::string describedRun(const RunNote& run, const timespec& written)
{
    std::string described = "host " + run.host + ", pid " + std::to_string(run.pid);
    struct tm local;
    char when[64];
    if (localtime_r(&written.tv_sec, &local) && strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %Z", &local) > 0)
        described += std::string(", its note written ") + when;
    return described;
}

// The note of a run that has ended, open and locked, for the caller to remove the run's folder
// before any other run judges it; -1 where the run works (state says RUN_LIVE) or may still work,
// or the note cannot be read (RUN_UNKNOWN). A lock held says more than the note's text: a run in
// another pid namespace (a container with this machine's name) or on another machine of that
// name sharing the folder has an id and a boot that tell nothing here, but it holds its note
// locked. A free lock says less: the note's text is judged then (see stateOf). run names the run
// as the note does, where it could be read.
int lockIfEnded(const fs::path& note, run_state_t& state, std::string& run)
{
    state = RUN_UNKNOWN;
    run.clear();
    // For writing too: on NFS the lock is a byte-range lock, which needs it.
    const int fd = open(note.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The note must be the file at its place: a run that locked it before has removed it with
    // its folder, and a note that is a link was not made by a run.
    struct stat opened, named;
    char text[512];
    ssize_t size = -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        state = errno == EWOULDBLOCK ? RUN_LIVE : RUN_UNKNOWN;
    else if (fstat(fd, &opened) == 0 && lstat(note.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
             named.st_ino == opened.st_ino)
        size = pread(fd, text, sizeof text, 0);
    RunNote said;
    if (size > 0 && readNote(std::string(text, static_cast<std::size_t>(size)), said)) {
        state = stateOf(said, opened.st_mtim);
        run = describedRun(said, opened.st_mtim);
    }
    if (state == RUN_ENDED)
        return fd;
    close(fd);
    return -1;
}

// Removes a run's folder whose note, open and locked, is noteFd: the note goes first, while it is
// still locked, so that no other run takes the folder for its own meanwhile, and it is closed
// before the rest goes (where the file system keeps a removed file that is open under a hidden
// name in its folder, the folder could not go otherwise). Answers why the folder is still there,
// or nothing.
std::error_code removeRunFolder(const fs::path& folder, int noteFd)
{
    std::error_code ec;
    fs::remove(folder / kRunNote, ec);
    close(noteFd);
    fs::remove_all(folder, ec);
    return ec;
}

// Moves from to to, without replace never over a file that is there, also where the file
// system refuses to be asked so (NFS and 9p refuse RENAME_NOREPLACE): there the file gets its
// new name as a second one, which fails when the name is taken, and loses the old. Where hard
// links are refused as well (VirtualBox's shared folders, FUSE file systems), the name is first
// claimed with an empty file, which only one run can make, and the file renamed over it.
bool putInPlace(const fs::path& from, const fs::path& to, bool replace)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE) == 0)
        return true;
    if (replace || (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
        return false;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    const int claim = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return false;
    if (rename(from.c_str(), to.c_str()) == 0) {
        close(claim);
        return true;
    }
    // The claimed file goes again, unless a run with --force has put its result there meanwhile.
    const int error = errno;
    struct stat claimed, named;
    if (fstat(claim, &claimed) == 0 && lstat(to.c_str(), &named) == 0 && named.st_dev == claimed.st_dev &&
        named.st_ino == claimed.st_ino)
        unlink(to.c_str());
    close(claim);
    errno = error;
    return false;
}

} // namespace

OutputFolder::~OutputFolder()
{
    if (m_scratch && m_note >= 0) {
        // The note goes while it is locked, so that no other run takes the folder for a leftover.
        stop_cleanup::SignalsHeld held;
        std::error_code ec;
        fs::remove(m_scratch->path() / kRunNote, ec);
        stop_cleanup::forget(m_noteRecord);
    }
    // Closed before the folder goes: see removeRunFolder().
    if (m_note >= 0)
        close(m_note);
    m_scratch.reset();
    if (!m_finished)
        removeMadeFolders();
    forgetMadeFolders();
}

bool OutputFolder::prepare(const std::string& directory, bool force, std::string& error)
{
    if (directory.empty()) {
        error = "no output folder given";
        return false;
    }
    m_output = directory;
    m_force = force;
    // On failure the destructor removes what was made.
    if (!makeFolders(error))
        return false;
    std::error_code ec;
    if (!fs::is_directory(m_output, ec)) {
        error = m_output.string() + " exists and is not a folder";
        return false;
    }
    const std::vector<OtherRunFolder> others = removeLeftovers();
    if (!force && !fs::is_empty(m_output, ec)) {
        // Where only other runs' scratch folders stand, there is no result to replace. Of a run
        // that this machine cannot tell to have ended, the user may know more: it is named, with
        // the ways on.
        std::size_t entries = 0;
        for (fs::directory_iterator entry(m_output, ec), end; !ec && entry != end; entry.increment(ec))
            ++entries;
        const auto working =
            std::find_if(others.begin(), others.end(), [](const OtherRunFolder& other) { return other.working; });
        if (others.empty() || entries != others.size()) {
            error = m_output.string() + " already exists and is not empty; pass --force to replace the result in it";
        } else if (working != others.end()) {
            error = "another run is writing a result into " + m_output.string() + " (in " +
                    working->folder.filename().string() + ")";
        } else {
            const std::string first = others.front().folder.string();
            const std::string more =
                others.size() > 1 ? " (and " + std::to_string(others.size() - 1) + " more like it)" : "";
            const std::string run =
                others.front().run.empty() ? "its note does not say which run made it" : others.front().run;
            error = m_output.string() + " holds no result, only the scratch folder " + first + more +
                    " of another run that this machine cannot tell to have ended (" + run +
                    "): once that run has ended, remove " + first + "; or pass --force to write the result beside it";
        }
        return false;
    }
    if (!m_scratch.emplace().create(m_output / kScratchPrefix)) {
        m_scratch.reset();
        error = "cannot create a scratch folder in " + m_output.string();
        return false;
    }
    // Locked before it says anything, so that another run finds it locked, or empty (which it
    // keeps too). Kept open (not by the programs the run starts) until the folder is gone. A note
    // that cannot be written or locked only keeps other runs from removing the folder.
    // On a stop it goes first, before the run's files are closed and its folders removed.
    const fs::path note = m_scratch->path() / kRunNote;
    {
        stop_cleanup::SignalsHeld held;
        m_note = open(note.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_note >= 0)
            m_noteRecord = stop_cleanup::remember(note, stop_cleanup::REMOVE_FILE);
    }
    if (m_note >= 0 && flock(m_note, LOCK_EX) == 0) {
        const std::string run = thisRun();
        [[maybe_unused]] const ssize_t written = write(m_note, run.data(), run.size());
    }
    m_target = m_scratch->path();
    return true;
}

bool OutputFolder::makeFolders(std::string& error)
{
    // One folder at a time along the path as given (a ".." in it goes through the folder before
    // it), each recorded once this run made it: one that was there, or that another run made
    // meanwhile, is not the run's to remove. A symbolic link is there, whether it leads anywhere
    // or not.
    const std::string cannot = "cannot create the output folder " + m_output.string() + ": ";
    fs::path folder;
    for (const fs::path& part : m_output) {
        if (part.empty())
            continue; // after a trailing slash
        folder /= part;
        struct stat status;
        if (lstat(folder.c_str(), &status) == 0) {
            if (S_ISLNK(status.st_mode) && stat(folder.c_str(), &status) != 0 && errno == ENOENT) {
                std::error_code ec;
                error = folder.string() + " is a symbolic link to " + fs::read_symlink(folder, ec).string() +
                        ", which is not there";
                return false;
            }
            continue;
        }
        if (errno != ENOENT) {
            error = cannot + strerror(errno);
            return false;
        }
        stop_cleanup::SignalsHeld held;
        if (mkdir(folder.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            error = cannot + strerror(errno);
            return false;
        }
        const int record =
            m_made.size() < kMaxNewFolders ? stop_cleanup::remember(folder, stop_cleanup::REMOVE_IF_EMPTY) : -1;
        if (record < 0) {
            rmdir(folder.c_str());
            error = cannot + "it needs more than " + std::to_string(kMaxNewFolders) +
                    " new folders; make some of them first";
            return false;
        }
        m_made.push_back(folder);
        m_records.push_back(record);
    }
    return true;
}

std::vector<OutputFolder::OtherRunFolder> OutputFolder::removeLeftovers()
{
    // A run that was killed (SIGKILL leaves it no time) leaves its scratch folder with the result
    // it was writing. Such a folder goes once the run that made it is gone; one that holds the
    // journal or log of the result in the output folder (the run was killed while it moved them)
    // stays: they are the result's.
    std::vector<fs::path> leftovers;
    std::error_code ec;
    for (fs::directory_iterator entry(m_output, ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        std::error_code typeError;
        // mkdtemp's name: the prefix, '-' and six characters.
        if (name.size() == kScratchPrefix.size() + 7 && name.rfind(kScratchPrefix + "-", 0) == 0 &&
            entry->symlink_status(typeError).type() == fs::file_type::directory)
            leftovers.push_back(entry->path());
    }
    std::sort(leftovers.begin(), leftovers.end());
    std::vector<OtherRunFolder> others;
    for (const fs::path& leftover : leftovers) {
        run_state_t state = RUN_UNKNOWN;
        std::string run;
        const int note = lockIfEnded(leftover / kRunNote, state, run);
        if (note < 0) {
            others.push_back({leftover, state == RUN_LIVE, run});
            continue;
        }
        bool holdsSideFiles = false;
        for (const char* suffix : kSideFileSuffixes)
            holdsSideFiles = holdsSideFiles || fs::exists(fs::symlink_status(leftover / (kResultFile + suffix), ec));
        if (holdsSideFiles) {
            close(note);
            continue;
        }
        if (const std::error_code why = removeRunFolder(leftover, note))
            fprintf(stderr,
                    "brisel-make-result: warning: cannot remove %s, left by an earlier run that did not finish: %s\n",
                    leftover.c_str(), why.message().c_str());
        else
            fprintf(stderr, "brisel-make-result: removed %s, left by an earlier run that did not finish\n",
                    leftover.c_str());
    }
    return others;
}

bool OutputFolder::finish(std::string& error)
{
    // Held, so that a stop never comes while the old result's side files wait in the scratch
    // folder (they would go with it, and the old result stay without them).
    stop_cleanup::SignalsHeld held;
    if (m_scratch) {
        // The side files go with the result they belong to, out of the way before the new file
        // takes its name (after it, a reader could apply them to the new file), and back if it
        // cannot take it.
        std::vector<std::string> moved;
        const auto putBack = [&] {
            std::error_code ec;
            for (const std::string& name : moved)
                fs::rename(m_scratch->path() / name, m_output / name, ec);
        };
        for (const char* suffix : kSideFileSuffixes) {
            const std::string name = kResultFile + suffix;
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(m_output / name, ec)))
                continue;
            fs::rename(m_output / name, m_scratch->path() / name, ec);
            if (ec) {
                error = "cannot move " + (m_output / name).string() +
                        " away with the result it belongs to: " + ec.message();
                putBack();
                return false;
            }
            moved.push_back(name);
        }
        // Without force the folder was empty: a result that another run put there meanwhile stays.
        if (!putInPlace(m_scratch->path() / kResultFile, m_output / kResultFile, m_force)) {
            error = "cannot move the new result into " + m_output.string() + ": " + strerror(errno);
            putBack();
            return false;
        }
    }
    m_finished = true;
    forgetMadeFolders();
    return true;
}

void OutputFolder::removeMadeFolders()
{
    // Each only when empty, the output first, then the parents made for it.
    for (auto folder = m_made.rbegin(); folder != m_made.rend(); ++folder)
        rmdir(folder->c_str());
}

void OutputFolder::forgetMadeFolders()
{
    stop_cleanup::SignalsHeld held;
    for (int record : m_records)
        stop_cleanup::forget(record);
    m_records.clear();
}

} // namespace brisel_make_result
