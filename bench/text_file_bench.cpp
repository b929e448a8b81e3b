// Reading commented text files and writing logs, against the standard
// library doing the plain job:
// - CStringFile line reading with comment removal (trace log on, as the
//   viewer runs it, and off) against std::getline on an ifstream;
// - CLog writes, which reach the file at once, against fwrite with a flush
//   after every write, as the log does.

#include "io/log.h"
#include "io/string_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const char* const InputName = "input.ini";

// About 1 MB of configuration-like text with both comment kinds.
void writeInput() {
    std::ofstream out(InputName, std::ios::binary);
    for (int i = 0; i < 20000; ++i) {
        out << "key" << i << " = value " << i << " // line comment " << i << "\r\n";
        if (i % 10 == 0)
            out << "/* block comment\r\n   over two lines */ section" << i << "\r\n";
    }
}

void readCommented(benchmark::State& state, bool traced) {
    if (!traced)
        StringFile::logfile().close();
    std::size_t lines = 0;
    for (auto _ : state) {
        if (traced)
            StringFile::logfile().create("stringfile.log", true);
        StringFile::CStringFile file(CString(InputName), 0x13);
        CString line;
        while (file >> line)
            ++lines;
        benchmark::DoNotOptimize(line.c_str());
    }
    state.SetItemsProcessed(std::int64_t(lines));
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::filesystem::file_size(InputName)));
}

void BM_StringFileTraced(benchmark::State& state) {
    readCommented(state, true);
}
BENCHMARK(BM_StringFileTraced)->Unit(benchmark::kMillisecond);

void BM_StringFileUntraced(benchmark::State& state) {
    readCommented(state, false);
}
BENCHMARK(BM_StringFileUntraced)->Unit(benchmark::kMillisecond);

void BM_StdGetline(benchmark::State& state) {
    std::size_t lines = 0;
    for (auto _ : state) {
        std::ifstream in(InputName, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(std::int64_t(lines));
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::filesystem::file_size(InputName)));
}
BENCHMARK(BM_StdGetline)->Unit(benchmark::kMillisecond);

const char* const LogLine = "glBindTexture(GL_TEXTURE_2D, 17) for the skill-tree atlas";

void BM_CLogWrite(benchmark::State& state) {
    CLog log("bench.log", true);
    for (auto _ : state)
        log << LogLine << StrStream::nl;
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_CLogWrite);

// The log flushes after the text and again after the line end.
void BM_FwriteFlushEachWrite(benchmark::State& state) {
    std::FILE* file = std::fopen("baseline.log", "wb");
    const std::size_t length = std::char_traits<char>::length(LogLine);
    for (auto _ : state) {
        std::fwrite(LogLine, 1, length, file);
        std::fflush(file);
        std::fwrite("\n", 1, 1, file);
        std::fflush(file);
    }
    std::fclose(file);
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_FwriteFlushEachWrite);

} // namespace

int main(int argc, char** argv) {
    // Work in a temporary directory: the reader traces into the working
    // directory's stringfile.log.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    std::filesystem::current_path(pattern);
    writeInput();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    StringFile::logfile().close();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    return 0;
}
