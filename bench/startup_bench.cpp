// Time from starting the program to its first painted frame, against the smallest Qt Widgets
// window, each a fresh process (so the loading of every library counts), with the memory each
// holds at that frame. Needs a display: run it under xvfb-run. Each run starts a new process;
// --benchmark_repetitions gives several.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Probe {
    double seconds = 0.0;
    long rssKb = -1;
    long peakKb = -1;
};

// The probes lie beside this benchmark.
std::string besideMe(const char* name) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

bool runProbe(const std::string& program, Probe& probe) {
    int out[2];
    if (pipe(out) != 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    probe.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return std::sscanf(line.c_str(), "painted %ld %ld", &probe.rssKb, &probe.peakKb) == 2;
}

void firstFrame(benchmark::State& state, const char* probeName) {
    const std::string program = besideMe(probeName);
    Probe probe;
    for (auto _ : state) {
        if (!runProbe(program, probe)) {
            state.SkipWithError("the probe painted no frame (is there a display?)");
            return;
        }
        state.SetIterationTime(probe.seconds);
    }
    state.counters["rss_MB"] = double(probe.rssKb) / 1024.0;
    state.counters["peak_MB"] = double(probe.peakKb) / 1024.0;
}

void BM_FirstFrame_MinimalQtWindow(benchmark::State& state) { firstFrame(state, "startup_probe_minimal"); }
void BM_FirstFrame_Kestrix(benchmark::State& state) { firstFrame(state, "startup_probe_app"); }

BENCHMARK(BM_FirstFrame_MinimalQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstFrame_Kestrix)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
