// The string list's splitter on a generated 10,000-line configuration, set
// up as the configuration reader sets it for value lines, against a plain
// std::string_view splitter that applies the same rules (operators longest
// first, brackets and quotes kept together, blanks trimmed). Both produce
// owned copies of the entries: the list its strings, the baseline a
// std::string for each.
#include "container/lists.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Five line shapes in turn: a plain assignment, a value with inner blanks, a quoted path with an
// escaped quote, tabs around nested brackets that hold an '=', and an operator with no blanks
// around it.
std::vector<std::string> makeConfiguration() {
    std::vector<std::string> lines;
    lines.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 5) {
        case 0:
            lines.push_back("width" + n + " = " + std::to_string(i * 7));
            break;
        case 1:
            lines.push_back("title" + n + " = a b  c of line " + n);
            break;
        case 2:
            lines.push_back("path" + n + " := 'data/it\\'s/" + n + ".png'");
            break;
        case 3:
            lines.push_back("\tcolour" + n + "\t+=\t(1, 2, [3 = 4])");
            break;
        default:
            lines.push_back("x" + n + "+=5");
            break;
        }
    }
    return lines;
}

// Generated once, on first use, and shared by both benchmarks.
const std::vector<std::string>& configuration() {
    static const std::vector<std::string> lines = makeConfiguration();
    return lines;
}

void configureForValueLines(Lists::CStringList& list) {
    list.config.separators = "";
    list.config.openBrackets = "([{";
    list.config.closeBrackets = ")]}";
    // The same six operators as the baseline's array.
    list.config.operators = "= := += -= *= /=";
    list.config.quotes = "\"'";
    // Backslash escapes, so the quote in "it\'s" stays inside the quoted path.
    list.config.escapes = "\\";
    list.config.trimChars = " \t";
}

void BM_StringListSplitConfiguration(benchmark::State& state) {
    const std::vector<std::string>& lines = configuration();
    Lists::CStringList list;
    configureForValueLines(list);
    std::size_t entries = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            // Each line is split on its own into an emptied list.
            list.clear();
            // A split state sized from the line's length plus 20.
            Lists::CStringList::State split(unsigned(line.size()) + 20);
            list.split(split, line.c_str());
            // finalize follows split, before the entry count is read.
            list.finalize(split);
            // The list converts to its number of entries.
            entries += unsigned(list);
        }
    }
    benchmark::DoNotOptimize(entries);
    // Entries per pass: the same for both splitters.
    state.counters["entries"] = double(entries) / double(state.iterations());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(lines.size()));
}
BENCHMARK(BM_StringListSplitConfiguration)->Unit(benchmark::kMillisecond);

// The baseline: the same rules over std::string_view, entries copied into
// strings.
class PlainSplitter {
public:
    void split(std::string_view line, std::vector<std::string>& out) const {
        // Longest first, so ":=" and "+=" are tried before "="; "x4+=5" then gives "x4", "+=", "5"
        // instead of splitting at "=".
        static const std::string_view operators[] = {":=", "+=", "-=", "*=", "/=", "="};
        std::size_t start = 0;
        int level = 0;
        char openStack[64];
        bool quoted = false;
        bool escaped = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Inside quotes, a backslash makes the next character literal, and a quote of either
            // kind ends the quoted run; no operator or bracket counts there, so "path2 :=
            // 'data/it\'s/2.png'" gives "path2", ":=" and the whole quoted text.
            if (quoted) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"' || c == '\'')
                    quoted = false;
                continue;
            }
            if (c == '"' || c == '\'') {
                quoted = true;
                continue;
            }
            if (c == '(' || c == '[' || c == '{') {
                // Only 64 openers are remembered; deeper levels are still counted, and a closer
                // there finds open 0 and matches nothing.
                if (level < 64)
                    openStack[level] = c;
                ++level;
                continue;
            }
            if (level > 0) {
                const char open = level <= 64 ? openStack[level - 1] : 0;
                // A closer leaves a level only when it matches the opener on top; every other
                // character, operators included, stays in the bracketed text, so "(1, 2, [3 = 4])"
                // is one entry.
                if ((c == ')' && open == '(') || (c == ']' && open == '[') || (c == '}' && open == '{'))
                    --level;
                continue;
            }
            // Operators start with one of "=:+-*/".
            if (c != '=' && c != ':' && c != '+' && c != '-' && c != '*' && c != '/')
                continue;
            for (std::string_view op : operators) {
                if (line.compare(i, op.size(), op) == 0) {
                    push(line.substr(start, i - start), out);
                    out.emplace_back(op);
                    // Moves i to the operator's last character; the loop's ++i then steps past it,
                    // and the next entry starts there.
                    i += op.size() - 1;
                    start = i + 1;
                    break;
                }
            }
        }
        // Text after the last operator is the final entry, for example "5" in "x4+=5".
        if (start < line.size())
            push(line.substr(start), out);
    }

private:
    // Trims spaces and tabs at both ends and drops text that is all blanks, so two adjacent
    // operators give no empty entry.
    static void push(std::string_view text, std::vector<std::string>& out) {
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return;
        const auto last = text.find_last_not_of(" \t");
        out.emplace_back(text.substr(first, last - first + 1));
    }
};

void BM_StringListSplitConfiguration_Baseline_std_string(benchmark::State& state) {
    const std::vector<std::string>& lines = configuration();
    PlainSplitter splitter;
    // out is reused across lines; clear empties it before each line.
    std::vector<std::string> out;
    std::size_t entries = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            out.clear();
            splitter.split(line, out);
            entries += out.size();
        }
    }
    benchmark::DoNotOptimize(entries);
    // Entries per pass: the same for both splitters.
    state.counters["entries"] = double(entries) / double(state.iterations());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(lines.size()));
}
BENCHMARK(BM_StringListSplitConfiguration_Baseline_std_string)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
