// A tiny CPU-time sampler built into the hotspots program: each thread that holds a SampledThread
// gets a timer on its own CPU clock, and every tick records the interrupted program counter.
// writeSamples() writes the sample file that brisel-make-result turns into a result.
#pragma once

#include <memory>
#include <string>

namespace hotspots {

// Installs the SIGPROF handler. Threads are sampled only while they hold a SampledThread, and
// only after this succeeded. Answers false (with errno set) when the handler cannot be installed.
bool startSampling(long intervalMicroseconds);

// Samples the calling thread for as long as it lives. Construct it first thing in a thread and
// keep it until the thread's work ends; the name goes into the sample file.
class SampledThread {
public:
    explicit SampledThread(const char* name);
    ~SampledThread();
    SampledThread(const SampledThread&) = delete;
    SampledThread& operator=(const SampledThread&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Stops sampling and writes every sample taken so far. Call it once, after every other sampled
// thread ended. Answers false when the file cannot be written.
bool writeSamples(const std::string& path, std::string& error);

// How many samples were taken and how many did not fit their thread's buffer.
unsigned long sampleCount();
unsigned long droppedSampleCount();

} // namespace hotspots
