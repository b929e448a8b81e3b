// Reading commented text files and writing logs, against the standard
// library doing the plain job:
// - CStringFile line reading with comment removal (trace log on, as the
//   viewer runs it, and off) against std::getline on an ifstream;
// - the same reading, untraced, of that file and of one whose lines hold
//   2000 block comments each, against the baseline of the earlier reader
//   kept here, which rebuilt a line after each comment it removed and
//   searched it again from its start;
// - CLog writes, which reach the file at once, against fwrite with a flush
//   after every write, as the log does.

#include "io/log.h"
#include "io/string_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Input files are written relative to the working directory, which main has already moved to a
// fresh temporary directory.
const char* const InputName = "input.ini";

// About 1 MB of configuration-like text with both comment kinds.
void writeInput() {
    std::ofstream out(InputName, std::ios::binary);
    // 20000 key lines, plus a block comment over two lines after every tenth one, make 24000 lines
    // in all, each ended by CR LF.
    for (int i = 0; i < 20000; ++i) {
        out << "key" << i << " = value " << i << " // line comment " << i << "\r\n";
        if (i % 10 == 0)
            out << "/* block comment\r\n   over two lines */ section" << i << "\r\n";
    }
}

const char* const PiecesName = "pieces.ini";

// 50 lines of 2000 block comments between words, about 600 KB.
void writePieces() {
    std::ofstream out(PiecesName, std::ios::binary);
    for (int i = 0; i < 50; ++i) {
        out << "key" << i;
        for (int k = 0; k < 2000; ++k)
            out << "/*c*/a";
        out << " = 1\r\n";
    }
}

// The earlier reader without its trace: a line's text from earlier buffer
// fills and the comments were appended to texts of their exact size, and
// each removed block comment rebuilt the line.
class BaselineReader {
public:
    BaselineReader(const char* name, unsigned options) : file(std::fopen(name, "rb")), options(options) {}
    ~BaselineReader() {
        if (file)
            std::fclose(file);
    }

    // Holds the comments removed from the last line returned, each piece preceded by a space. It
    // is filled only when option bit 0x10 is set and is reset at the start of every read.
    CString comments;

    // Returns the next line that still has text after comment removal; empty lines and lines
    // holding only comment are skipped. A line that crosses a buffer fill waits in fragment until
    // its end is found.
    bool operator>>(CString& line) {
        comments = CString();
        for (;;) {
            if (readPos == dataEnd && !fill()) {
                line = fragment;
                fragment = CString();
                if (line.Length() != 0)
                    removeComments(line);
                return line.Length() != 0;
            }
            char* p = readPos;
            while (p < dataEnd) {
                const char c = *p;
                // A '\n' right after a '\r' belongs to the same line end, so CR LF gives one line;
                // afterCR survives a refill, which covers a pair split across two fills.
                if (c == '\n' && afterCR) {
                    afterCR = false;
                    readPos = ++p;
                    continue;
                }
                if (c == '\r' || c == '\n')
                    break;
                afterCR = false;
                ++p;
            }
            // With no line end in the rest of the buffer, the partial text is kept and the buffer
            // refilled; the append stops at the zero that fill wrote at dataEnd.
            if (p == dataEnd) {
                fragment += readPos;
                readPos = dataEnd;
                continue;
            }
            // The line end is overwritten with a zero so that readPos..p reads as a C string;
            // afterCR records whether a following '\n' must be skipped.
            afterCR = *p == '\r';
            *p = 0;
            line = fragment + readPos;
            readPos = p + 1;
            fragment = CString();
            if (line.Length() != 0)
                removeComments(line);
            if (line.Length() != 0)
                return true;
        }
    }

private:
    bool fill() {
        const std::size_t got = file ? std::fread(buffer, 1, sizeof buffer - 1, file) : 0;
        readPos = buffer;
        dataEnd = buffer + got;
        *dataEnd = 0;
        return got > 0;
    }

    void appendComment(const char* text, std::size_t length) {
        if (!(options & 0x10))
            return;
        comments += ' ';
        comments += CString(text, unsigned(length));
    }

    void removeComments(CString& line) {
        std::size_t commentText = 0;
        std::size_t start = 0;
        for (;;) {
            if (inBlockComment) {
                const char* text = line.c_str();
                const char* end = std::strstr(text + commentText, "*/");
                if (!end) {
                    appendComment(text + commentText, line.Length() - commentText);
                    line = CString(text, unsigned(start));
                    break;
                }
                const std::size_t endPos = std::size_t(end - text);
                appendComment(text + commentText, endPos - commentText);
                line = CString(text, unsigned(start)) + CString(text + endPos + 2);
                inBlockComment = false;
            }
            // Each rebuilt line is searched again from offset 0. On a pieces line that means 2000
            // copies and searches over up to about 12000 bytes each, so the work grows with the
            // square of the comment count.
            const char* text = line.c_str();
            const char* lineComment = (options & 0x01) ? std::strstr(text, "//") : nullptr;
            const char* blockComment = (options & 0x02) ? std::strstr(text, "/*") : nullptr;
            if (!lineComment && !blockComment)
                break;
            if (lineComment && (!blockComment || lineComment < blockComment)) {
                const char* after = lineComment + 2;
                appendComment(after, std::strlen(after));
                line = CString(text, unsigned(lineComment - text));
                break;
            }
            inBlockComment = true;
            start = std::size_t(blockComment - text);
            commentText = start + 2;
        }
    }

    std::FILE* file;
    unsigned options;
    CString fragment;
    char buffer[4096 + 1];
    char* readPos = buffer;
    char* dataEnd = buffer;
    bool afterCR = false;
    bool inBlockComment = false;
};

// Runs Reader over the file with the trace log closed. Reader must take (name, options), read with
// >> and expose comments. In BaselineReader's terms, 0x13 turns on both comment kinds and comment
// collection. lines sums over all iterations.
template <typename Reader> void readUntraced(benchmark::State& state, const char* name) {
    StringFile::logfile().close();
    std::size_t lines = 0;
    for (auto _ : state) {
        Reader file(name, 0x13);
        CString line;
        while (file >> line)
            ++lines;
        benchmark::DoNotOptimize(line.c_str());
        benchmark::DoNotOptimize(file.comments.c_str());
    }
    state.SetItemsProcessed(std::int64_t(lines));
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::filesystem::file_size(name)));
}

struct Reader : StringFile::CStringFile {
    Reader(const char* name, unsigned options) : CStringFile(CString(name), options) {}
};

void BM_CommentedLines(benchmark::State& state) {
    readUntraced<Reader>(state, InputName);
}
BENCHMARK(BM_CommentedLines)->Unit(benchmark::kMillisecond);

void BM_CommentedLines_Baseline_Rescan(benchmark::State& state) {
    readUntraced<BaselineReader>(state, InputName);
}
BENCHMARK(BM_CommentedLines_Baseline_Rescan)->Unit(benchmark::kMillisecond);

void BM_ManyCommentsPerLine(benchmark::State& state) {
    readUntraced<Reader>(state, PiecesName);
}
BENCHMARK(BM_ManyCommentsPerLine)->Unit(benchmark::kMillisecond);

void BM_ManyCommentsPerLine_Baseline_Rescan(benchmark::State& state) {
    readUntraced<BaselineReader>(state, PiecesName);
}
BENCHMARK(BM_ManyCommentsPerLine_Baseline_Rescan)->Unit(benchmark::kMillisecond);

// When traced, stringfile.log is recreated at the start of every iteration, so each pass's tracing
// is timed; when untraced, the log is closed once before timing.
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
        // Binary mode keeps the '\r' on each line and splits only at '\n'. Every line counts,
        // 24000 per pass, while BaselineReader returns 22000 because it drops the lines holding
        // only comment.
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
    // mkdtemp replaces the XXXXXX in pattern with a unique suffix and creates the directory, and
    // pattern then names it for the change of directory and the later removal.
    if (!mkdtemp(pattern.data()))
        return 1;
    std::filesystem::current_path(pattern);
    writeInput();
    writePieces();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // After a traced run the log can still be open on stringfile.log inside the temporary
    // directory, so it is closed before the directory is removed.
    StringFile::logfile().close();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    return 0;
}
