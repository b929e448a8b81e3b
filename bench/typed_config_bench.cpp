// Typed configuration files against a plain reference doing the same job:
// - reading a file of sections with keys and integer lists: import (trace
//   log off) against std::getline with "//" removal, header detection, a
//   split at the operator, integer lists parsed into vectors, and every
//   entry stored in a std::unordered_map under its dotted path;
// - typed lookups by dotted path: getInt against a find in that map and
//   std::strtol.

#include "io/string_file.h"
#include "io/typed_config/config_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// main writes this file in the temporary working directory before any benchmark runs.
const char* const InputName = "input.cfg";
// Each section holds 6 entries (5 keys and a list), so a pass stores 12000.
constexpr int Sections = 2000;

void writeInput() {
    std::ofstream out(InputName, std::ios::binary);
    for (int s = 0; s < Sections; ++s) {
        out << "[section" << s << "]\n";
        for (int k = 0; k < 5; ++k)
            out << "key" << k << " = " << s * 10 + k << " // comment\n";
        out << "list = {1, 2, 3, " << s << "}\n";
    }
}

struct PlainConfig {
    std::unordered_map<std::string, std::string> keys;
    std::unordered_map<std::string, std::vector<int>> lists;
};

std::string trim(const std::string& text) {
    // Strips spaces, tabs and CRs from both ends; text made only of those characters gives an
    // empty string.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

void readPlain(PlainConfig& config) {
    std::ifstream in(InputName, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
        // Everything from the first "//" is dropped before trimming, so a line holding only
        // comment becomes empty and is skipped.
        const std::size_t comment = line.find("//");
        const std::string t = trim(comment == std::string::npos ? line : line.substr(0, comment));
        if (t.empty())
            continue;
        // A bracketed line only sets the section for later entries, and entries before any header
        // get paths that start with ".".
        if (t.front() == '[' && t.back() == ']') {
            section = t.substr(1, t.size() - 2);
            continue;
        }
        const std::size_t op = t.find('=');
        if (op == std::string::npos)
            continue;
        const std::string name = trim(t.substr(0, op));
        const std::string value = trim(t.substr(op + 1));
        // The line is split at the first '=' and both sides are trimmed: "key3 = 73" in section 7
        // gives path "section7.key3" and value "73".
        const std::string path = section + "." + name;
        // Only a value of at least 3 characters inside braces is parsed as a list, so "{}" stays a
        // plain value.
        if (value.size() >= 3 && value.front() == '{' && value.back() == '}') {
            std::vector<int>& list = config.lists[path];
            const char* p = value.c_str() + 1;
            char* end;
            // strtol with base 0 reads each number, and the commas and spaces after it are
            // skipped. The loop ends when strtol reads nothing, here at '}', so "{1, 2, 3, 7}"
            // yields 1, 2, 3, 7; a repeated list path appends to its earlier numbers.
            for (long v = std::strtol(p, &end, 0); end != p; v = std::strtol(p, &end, 0)) {
                list.push_back(int(v));
                p = end;
                while (*p == ',' || *p == ' ')
                    ++p;
            }
        } else {
            config.keys[path] = value;
        }
    }
}

// Each pass builds a fresh CConfigFile and imports the whole file; main closed the log, so no
// trace is written.
void BM_TypedImport(benchmark::State& state) {
    for (auto _ : state) {
        Config::CConfigFile config;
        if (!config.import(InputName))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(config.count());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Sections * 6);
}
BENCHMARK(BM_TypedImport)->Unit(benchmark::kMillisecond);

void BM_PlainParseBaseline(benchmark::State& state) {
    for (auto _ : state) {
        PlainConfig config;
        readPlain(config);
        benchmark::DoNotOptimize(config.keys.size());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Sections * 6);
}
BENCHMARK(BM_PlainParseBaseline)->Unit(benchmark::kMillisecond);

std::vector<std::string> lookupPaths() {
    std::vector<std::string> paths;
    // s = 0, 97, ..., 1940 gives 21 paths, each to key3, whose value is s * 10 + 3.
    for (int s = 0; s < Sections; s += 97)
        paths.push_back("section" + std::to_string(s) + ".key3");
    return paths;
}

// The import happens once, outside the timing, and each pass makes 21 lookups.
void BM_TypedGetInt(benchmark::State& state) {
    Config::CConfigFile config;
    config.import(InputName);
    const std::vector<std::string> paths = lookupPaths();
    long sum = 0;
    for (auto _ : state)
        for (const std::string& path : paths)
            sum += config.getInt(path.c_str(), 0);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(state.iterations() * paths.size()));
}
BENCHMARK(BM_TypedGetInt);

void BM_MapLookupBaseline(benchmark::State& state) {
    PlainConfig config;
    readPlain(config);
    const std::vector<std::string> paths = lookupPaths();
    long sum = 0;
    for (auto _ : state)
        for (const std::string& path : paths) {
            const auto found = config.keys.find(path);
            // A missing path adds 0, and a found value is parsed with strtol base 0, as readPlain
            // does for lists.
            sum += found == config.keys.end() ? 0 : std::strtol(found->second.c_str(), nullptr, 0);
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(state.iterations() * paths.size()));
}
BENCHMARK(BM_MapLookupBaseline);

} // namespace

int main(int argc, char** argv) {
    // A temporary working directory holds the input.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    std::filesystem::current_path(pattern);
    writeInput();
    // The log is closed before any benchmark runs, so every import in this run is untraced.
    StringFile::logfile().close();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    return 0;
}
