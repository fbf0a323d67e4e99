// Benchmarks. Each reports its time as a ratio to BM_Limit, the unavoidable work of a
// frame: clearing the back buffer and one opaque full-screen copy.
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
