#pragma once

#include "JuceEnvironment.h"

#include <benchmark/benchmark.h>

namespace quillop::bench
{

/** The main of a benchmark that builds processors: a temporary HOME and a message manager while
    the benchmarks run, and a reporter (a benchmark::ConsoleReporter with printSummary()) that
    prints its summary at the end. */
template <typename Reporter>
int runBenchmarks (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    {
        quillop::test::JuceEnvironment environment;
        Reporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
        reporter.printSummary();
    }

    benchmark::Shutdown();
    return 0;
}

}  // namespace quillop::bench
