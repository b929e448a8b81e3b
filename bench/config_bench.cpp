// The configuration reader on a 10,000-line file against a plain reader that
// takes each line with std::getline, skips comments, tracks [section]
// headers and stores "name = value" pairs by full path in a hash map. Ours
// also traces every line to stringfile.log, as the text-file reader does.
#include "io/config/container.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>

namespace {

// Writes config_bench.ini into the working directory on the first call and reuses it afterwards.
// Every section adds a header plus up to 19 keys, so 20 lines. Counting the leading comment line,
// the loop stops at exactly 10,000 lines: 1 + 499 × 20 + 1 + 18, with the 500th section holding 18
// keys. Keys that are not multiples of 3 get key × 1.5 as a number, multiples of 3 get quoted
// text, and multiples of 4 get a trailing comment.
const char* configFile() {
    static const char* name = "config_bench.ini";
    static bool written = false;
    if (!written) {
        std::string text = "// generated\n";
        unsigned lines = 1;
        for (unsigned section = 0; lines < 10000; ++section) {
            text += "[section" + std::to_string(section) + "]\n";
            ++lines;
            for (unsigned key = 0; key < 19 && lines < 10000; ++key, ++lines)
                text += "\tkey" + std::to_string(key) + " = " +
                        (key % 3 ? std::to_string(key * 1.5) : "\"text value " + std::to_string(key) + "\"") +
                        (key % 4 ? "" : " // comment") + "\n";
        }
        std::FILE* file = std::fopen(name, "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        written = true;
    }
    return name;
}

void BM_Config_Ours(benchmark::State& state) {
    const char* name = configFile();
    for (auto _ : state) {
        Config::CContainer config;
        // A failed load marks the run as errored and uses the container's report as the message.
        if (!config.loadFromFile(name))
            state.SkipWithError(config.report().c_str());
        // section7/key4 holds 4 × 1.5, written as 6.000000. Reading it adds one lookup and keeps
        // the load's result in use.
        benchmark::DoNotOptimize(config.getFloat("section7/key4", 0));
    }
}
BENCHMARK(BM_Config_Ours)->Unit(benchmark::kMillisecond);

// Strips spaces, tabs and carriage returns from both ends; a line that is all blanks becomes
// empty.
std::string trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

void BM_Config_Getline(benchmark::State& state) {
    const char* name = configFile();
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> values;
        std::ifstream in(name);
        std::string line;
        std::string section;
        while (std::getline(in, line)) {
            // Comments are cut before trimming, so a line holding only a comment becomes empty and
            // is skipped.
            const std::size_t comment = line.find("//");
            if (comment != std::string::npos)
                line.erase(comment);
            line = trim(line);
            if (line.empty())
                continue;
            if (line.front() == '[') {
                // The section name is the trimmed text between the opening bracket and the first
                // ].
                section = trim(line.substr(1, line.find(']') - 1));
                continue;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            std::string value = trim(line.substr(equals + 1));
            // Surrounding double quotes are dropped, so "text value 0" is stored as text value 0.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // Stores values under section/name paths, for example section7/key4, the same form the
            // other benchmark queries.
            values[section + "/" + trim(line.substr(0, equals))] = value;
        }
        benchmark::DoNotOptimize(values.find("section7/key4"));
    }
}
BENCHMARK(BM_Config_Getline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
