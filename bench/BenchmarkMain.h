#pragma once

#include "JuceEnvironment.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace quillop::bench
{

/** Prints as the console reporter does and keeps, for a summary, the seconds per iteration of
    every run by its name ("function/arguments"): the median when the runs are repeated. */
class SecondsReporter : public benchmark::ConsoleReporter
{
public:
    SecondsReporter()
        : benchmark::ConsoleReporter (OO_None)
    {
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

            if (! run.error_occurred && (run.run_type == Run::RT_Iteration || isMedian))
                seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);
        }

        benchmark::ConsoleReporter::ReportRuns (runs);
    }

protected:
    /** The seconds of the run, 0 when it did not run. */
    double find (const std::string& function, const std::string& arguments = {}) const
    {
        const auto it = seconds.find (function + "/" + arguments);
        return it == seconds.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> seconds;
};

/** The main of a benchmark that builds processors: a temporary HOME and a message manager while
    the benchmarks run, and a reporter (a SecondsReporter with printSummary()) that prints its
    summary at the end. */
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
