/*
 * Samples the program counter of each registered thread on a CPU-time timer and writes the samples
 * to a text file. startSampling installs the SIGPROF handler and chooses between per-thread timers
 * and one process timer. Each SampledThread then gives its thread a buffer in a fixed slot table
 * and, with per-thread timers, a timer of its own. The handler appends the interrupted PC and the
 * CPU time since the previous sample to the current thread's buffer. writeSamples stops sampling,
 * lists the loaded objects with their build ids, and writes each sample as a module index and an
 * offset in it, after the thread names.
 */
#include "sampler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <link.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

namespace hotspots {

namespace {

// Room for about a minute of one thread's CPU time at 1 ms; later samples are counted as dropped.
constexpr std::size_t kCapacity = 1 << 16;
// Threads beyond this many still take a slot number but get no buffer, so they are never sampled.
constexpr int kMaxThreads = 64;

struct Sample {
    std::uintptr_t pc;
    std::int64_t cpuNanoseconds; // the thread's CPU time since its previous sample
};

// Written only by the signal handler of its own thread, read by writeSamples() once that thread
// ended, so the count is the only shared word.
struct ThreadBuffer {
    pid_t tid = 0;
    char name[32] = {};
    std::int64_t lastCpuNanoseconds = 0;
    // The handler stores count with release after writing the sample, so a reader that acquires n
    // sees n complete samples.
    std::atomic<std::size_t> count{0};
    std::atomic<unsigned long> dropped{0};
    Sample samples[kCapacity];
};

// Slots fill in the order in which SampledThread objects are built. A slot can be null between
// taking its number and storing the buffer, and readers skip null slots.
std::atomic<ThreadBuffer*> g_buffers[kMaxThreads];
std::atomic<int> g_bufferCount{0};
std::atomic<bool> g_sampling{false};
long g_intervalNanoseconds = 1000000;
// Per-thread CPU timers need SIGEV_THREAD_ID; without them one process-wide ITIMER_PROF timer
// signals whichever thread is running when it expires.
bool g_processTimer = false;

// The executable's own thread-local storage is static, so the handler may read it.
thread_local ThreadBuffer* t_buffer = nullptr;

std::int64_t threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For 3 s and 5 ns this gives 3000000005.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::uintptr_t interruptedPc(const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
#error "the sampler reads the program counter on x86-64 and AArch64 only"
#endif
}

void onProfilingSignal(int, siginfo_t*, void* context)
{
    // The signal can land in the middle of code that is about to read errno, so the handler
    // restores errno before returning.
    const int savedErrno = errno;
    ThreadBuffer* buffer = t_buffer;
    // Nothing is recorded on a thread without a buffer (unregistered, ended, or beyond the slots),
    // nor once writeSamples has cleared g_sampling.
    if (buffer && g_sampling.load(std::memory_order_relaxed)) {
        const std::int64_t now = threadCpuNanoseconds();
        const std::size_t n = buffer->count.load(std::memory_order_relaxed);
        if (n < kCapacity) {
            // The first sample's CPU time counts from the moment the SampledThread constructor set
            // lastCpuNanoseconds.
            buffer->samples[n] = {interruptedPc(context), now - buffer->lastCpuNanoseconds};
            buffer->count.store(n + 1, std::memory_order_release);
        } else {
            buffer->dropped.fetch_add(1, std::memory_order_relaxed);
        }
        buffer->lastCpuNanoseconds = now;
    }
    errno = savedErrno;
}

// One loaded object (the program, a shared library, the vDSO) and where its segments lie.
struct LoadedModule {
    std::string path;
    std::uintptr_t bias = 0;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> segments; // [start, end)
    int index = -1;                                                  // in the sample file; -1 until a sample uses it
    std::string buildId; // lower-case hexadecimal, from its GNU build-id note; empty when it has none
};

// The build id of a loaded object, from the GNU build-id note in its note segments: it tells
// brisel-make-result which build was sampled, whatever happens to the file at path afterwards.
std::string buildIdOf(const dl_phdr_info* info)
{
    // Note names and descriptors are padded to four bytes: a size of 4 takes 4 and a size of 5
    // takes 8.
    const auto aligned = [](std::size_t size) { return (size + 3) & ~std::size_t(3); };
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        // The note segment is read in place in memory, at its address shifted by the object's load
        // bias.
        const auto* notes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        for (std::size_t at = 0; at + sizeof(ElfW(Nhdr)) <= header.p_memsz;) {
            ElfW(Nhdr) note;
            std::memcpy(&note, notes + at, sizeof(note));
            const std::size_t name = at + sizeof(note), desc = name + aligned(note.n_namesz);
            // A note that would run past the segment ends the scan of that segment.
            if (desc + note.n_descsz > header.p_memsz)
                break;
            // The name length of 4 counts the terminating null of "GNU".
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0 &&
                note.n_descsz > 0) {
                static const char digits[] = "0123456789abcdef";
                std::string id;
                // Each descriptor byte becomes two lower-case hex digits, high nibble first, so
                // 0x3f gives 3f.
                for (std::size_t b = 0; b < note.n_descsz; ++b)
                    id += {digits[notes[desc + b] >> 4], digits[notes[desc + b] & 15]};
                return id;
            }
            at = desc + aligned(note.n_descsz);
        }
    }
    return {};
}

std::string programPath()
{
    char path[4096];
    // readlink writes no terminating null; the returned length bounds the string, and one byte of
    // the buffer is left spare.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return "[program]";
    return std::string(path, static_cast<std::size_t>(n));
}

int collectModule(dl_phdr_info* info, size_t, void* data)
{
    auto* modules = static_cast<std::vector<LoadedModule>*>(data);
    LoadedModule module;
    // The first object is the program itself, which the loader lists without a name.
    module.path = modules->empty() ? programPath() : info->dlpi_name;
    if (module.path.empty())
        module.path = "[unnamed]";
    // Segment addresses are p_vaddr plus this bias, and writeSamples subtracts it to get offsets
    // inside the object.
    module.bias = info->dlpi_addr;
    module.buildId = buildIdOf(info);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        // Only loadable segments count, each with its size in memory.
        if (header.p_type == PT_LOAD) {
            const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
            module.segments.emplace_back(start, start + header.p_memsz);
        }
    }
    modules->push_back(std::move(module));
    return 0;
}

LoadedModule* moduleAt(std::vector<LoadedModule>& modules, std::uintptr_t pc)
{
    // A linear search over every segment, in which the first module that matches wins.
    for (LoadedModule& module : modules)
        for (const auto& [start, end] : module.segments)
            if (pc >= start && pc < end)
                return &module;
    return nullptr;
}

template <class Field> unsigned long sumOverThreads(Field field)
{
    unsigned long total = 0;
    // g_bufferCount keeps counting for threads that got no slot, so it is capped at the table
    // size.
    const int threads = std::min(g_bufferCount.load(), kMaxThreads);
    for (int i = 0; i < threads; ++i)
        if (const ThreadBuffer* buffer = g_buffers[i].load(std::memory_order_acquire))
            total += field(*buffer);
    return total;
}

} // namespace

struct SampledThread::State {
    ThreadBuffer* buffer = nullptr;
    timer_t timer{};
    bool hasTimer = false;
};

bool startSampling(long intervalMicroseconds)
{
    // An interval of zero or less fails with EINVAL before anything is installed.
    if (intervalMicroseconds <= 0) {
        errno = EINVAL;
        return false;
    }
    g_intervalNanoseconds = intervalMicroseconds * 1000;
    struct sigaction action {};
    action.sa_sigaction = onProfilingSignal;
    // SA_RESTART lets system calls interrupted by the frequent signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGPROF, &action, nullptr) != 0)
        return false;

    // Probe for per-thread CPU timers once, so every thread is sampled the same way.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = gettid();
    timer_t probe{};
    // The probe timer is deleted at once; all it shows is whether timer_create accepts a thread-id
    // target.
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &probe) == 0) {
        timer_delete(probe);
    } else {
        g_processTimer = true;
        itimerval interval{};
        // An interval of 1500 µs gives 0 s and 1500 µs, and the first expiry comes after one such
        // interval.
        interval.it_interval.tv_sec = intervalMicroseconds / 1000000;
        interval.it_interval.tv_usec = intervalMicroseconds % 1000000;
        interval.it_value = interval.it_interval;
        if (setitimer(ITIMER_PROF, &interval, nullptr) != 0)
            return false;
    }
    // Set only after the handler and any timer are in place; the handler records nothing until
    // then.
    g_sampling.store(true);
    return true;
}

SampledThread::SampledThread(const char* name) : m_state(std::make_unique<State>())
{
    // Threads built before startSampling succeeded get no buffer and are never sampled.
    if (!g_sampling.load())
        return;
    // Slot numbers are handed out atomically, so threads that start at the same time each get
    // their own.
    const int slot = g_bufferCount.fetch_add(1);
    if (slot >= kMaxThreads)
        return;
    // Never freed: writeSamples() reads it after the thread ended.
    auto* buffer = new ThreadBuffer;
    buffer->tid = gettid();
    std::snprintf(buffer->name, sizeof(buffer->name), "%s", name);
    buffer->lastCpuNanoseconds = threadCpuNanoseconds();
    // Published with release so that readers loading the slot with acquire see its tid and name
    // filled in.
    g_buffers[slot].store(buffer, std::memory_order_release);
    m_state->buffer = buffer;
    // The handler runs on this same thread and finds the buffer through this thread-local.
    t_buffer = buffer;

    // With the process timer already running, taking a buffer is all a thread needs.
    if (g_processTimer)
        return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = buffer->tid;
    // If the timer cannot be made, the thread keeps its buffer but is never signalled, so it
    // records no samples.
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &m_state->timer) != 0)
        return;
    m_state->hasTimer = true;
    itimerspec spec{};
    // 1 ms becomes 0 s and 1000000 ns, counted in this thread's CPU time.
    spec.it_interval.tv_sec = g_intervalNanoseconds / 1000000000;
    spec.it_interval.tv_nsec = g_intervalNanoseconds % 1000000000;
    spec.it_value = spec.it_interval;
    timer_settime(m_state->timer, 0, &spec, nullptr);
}

SampledThread::~SampledThread()
{
    if (m_state->hasTimer)
        timer_delete(m_state->timer);
    // A signal already on its way finds no buffer and records nothing.
    t_buffer = nullptr;
}

unsigned long sampleCount()
{
    return sumOverThreads([](const ThreadBuffer& buffer) -> unsigned long { return buffer.count.load(); });
}

unsigned long droppedSampleCount()
{
    return sumOverThreads([](const ThreadBuffer& buffer) { return buffer.dropped.load(); });
}

bool writeSamples(const std::string& path, std::string& error)
{
    // Recording stops first, and a process timer is disarmed as well.
    g_sampling.store(false);
    if (g_processTimer) {
        itimerval off{};
        setitimer(ITIMER_PROF, &off, nullptr);
    }

    std::vector<LoadedModule> modules;
    // Objects are listed when the samples are written, and each PC is matched against the objects
    // loaded at that point.
    dl_iterate_phdr(collectModule, &modules);
    // Samples that fall in no listed segment share this module, and their raw PC is written.
    LoadedModule unknown;
    unknown.path = "[unknown]";
    std::vector<const LoadedModule*> order;
    // The program is module 0 even when no sample lands in it.
    if (!modules.empty()) {
        modules[0].index = 0;
        order.push_back(&modules[0]);
    }

    struct Line {
        pid_t tid;
        const LoadedModule* module;
        std::uintptr_t rva;
        std::int64_t cpuNanoseconds;
    };
    std::vector<Line> lines;
    std::vector<const ThreadBuffer*> threads;
    const int threadCount = std::min(g_bufferCount.load(), kMaxThreads);
    for (int i = 0; i < threadCount; ++i) {
        const ThreadBuffer* buffer = g_buffers[i].load(std::memory_order_acquire);
        if (!buffer)
            continue;
        threads.push_back(buffer);
        const std::size_t n = buffer->count.load(std::memory_order_acquire);
        for (std::size_t s = 0; s < n; ++s) {
            const Sample& sample = buffer->samples[s];
            LoadedModule* module = moduleAt(modules, sample.pc);
            if (!module)
                module = &unknown;
            // Modules are numbered in order of first use, so only the program and the modules that
            // have samples appear in the file.
            if (module->index < 0) {
                module->index = static_cast<int>(order.size());
                order.push_back(module);
            }
            // With bias 0x555555554000, the PC 0x555555555234 is written as 0x1234.
            const std::uintptr_t rva = module == &unknown ? sample.pc : sample.pc - module->bias;
            lines.push_back({buffer->tid, module, rva, sample.cpuNanoseconds});
        }
    }

    // The file is closed through fclose on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), std::fclose);
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    FILE* out = file.get();
    std::fprintf(out, "# CPU-time samples of one run: the thread's CPU time since its previous sample, in ns\n");
    std::fprintf(out, "samples 1\n");
    std::fprintf(out, "interval-ns %ld\n", g_intervalNanoseconds);
    std::fprintf(out, "# dropped %lu\n", droppedSampleCount());
    for (const LoadedModule* module : order) {
        std::fprintf(out, "module %d %s\n", module->index, module->path.c_str());
        if (!module->buildId.empty())
            std::fprintf(out, "build-id %d %s\n", module->index, module->buildId.c_str());
    }
    // Every registered thread is listed, including threads that recorded no samples.
    for (const ThreadBuffer* thread : threads)
        std::fprintf(out, "thread %d %s\n", static_cast<int>(thread->tid), thread->name);
    for (const Line& line : lines)
        std::fprintf(out, "sample %d %d 0x%llx %lld\n", static_cast<int>(line.tid), line.module->index,
                     static_cast<unsigned long long>(line.rva), static_cast<long long>(line.cpuNanoseconds));
    // The flush pushes out buffered lines so that a write error shows up here; a flush failure or
    // any earlier stream error fails the whole write.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace hotspots
