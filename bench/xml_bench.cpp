// The XML document reader against pugixml and libxml2 loading the same
// generated skill document from memory into a tree, and the streaming
// scanner against expat reading the same file through a 4096-byte buffer
// and counting the same elements. Throughput is in bytes per second; the
// "heap_MB" counter is the heap a loaded document holds (malloc's in-use
// bytes after the load minus before).
#include "io/xml/node.h"
#include "io/xml/scanner.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>

namespace {

// Row sets of skill groups, each holding a row set of skills with three
// attributes and description and rank children, like the real document.
const std::string& skillDocument() {
    // Built on the first call and kept for the process, so every benchmark reads the same text.
    static std::string text;
    if (!text.empty())
        return text;
    text = "<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <result>\n"
           "    <rowset name=\"skillGroups\" key=\"groupID\" columns=\"groupName,groupID\">\n";
    // typeID keeps counting across groups, so every skill row has its own id.
    unsigned typeID = 3300;
    // Whole groups of 40 skills are added until the text reaches 6 MiB (6,291,456 bytes), so the
    // last group carries it somewhat past that size.
    for (unsigned group = 0; text.size() < (6u << 20); ++group) {
        text += "      <row groupName=\"Group " + std::to_string(group) + "\" groupID=\"" +
                std::to_string(200 + group) + "\">\n        <rowset name=\"skills\" key=\"typeID\">\n";
        for (unsigned skill = 0; skill < 40; ++skill, ++typeID) {
            // &amp; here, and &lt; and &gt; in the description, make each reader decode entities
            // in both attributes and text.
            text += "          <row typeName=\"Skill &amp; Training " + std::to_string(typeID) +
                    "\" groupID=\"" + std::to_string(200 + group) + "\" typeID=\"" + std::to_string(typeID) +
                    "\">\n";
            text +=
                "            <description>Skill at operating the systems of level " + std::to_string(skill) +
                ". 5% bonus to &lt;rate&gt; of fire per skill level; requires careful study.</description>\n";
            text += "            <rank>" + std::to_string(skill % 16 + 1) + "</rank>\n";
            text += "            <rowset name=\"requiredSkills\" key=\"typeID\" "
                    "columns=\"typeID,skillLevel\"/>\n";
            text += "          </row>\n";
        }
        text += "        </rowset>\n      </row>\n";
    }
    text += "    </rowset>\n  </result>\n</eveapi>\n";
    return text;
}

// Writes the document to the working directory once per process; both scan benchmarks read this
// file.
const char* skillFile() {
    static bool written = false;
    static const char* name = "xml_bench_skills.xml";
    if (!written) {
        std::FILE* file = std::fopen(name, "wb");
        std::fwrite(skillDocument().data(), 1, skillDocument().size(), file);
        std::fclose(file);
        written = true;
    }
    return name;
}

std::size_t heapInUse() {
    // glibc's count of bytes malloc has handed out and not yet freed.
    return mallinfo2().uordblks;
}

void reportHeap(benchmark::State& state, std::size_t before, std::size_t after) {
    // Reported in MiB, so 12,582,912 bytes gives 12. Only the last iteration's before and after
    // reach this point.
    state.counters["heap_MB"] = double(after - before) / (1 << 20);
}

void BM_Load_Ours(benchmark::State& state) {
    // Copied into a CString once, outside the timed loop.
    const CString text(skillDocument().c_str());
    std::size_t before = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        before = heapInUse();
        // Built and destroyed inside the loop, so tearing down the tree is timed along with the
        // load; after is read before that teardown.
        XML::CContainer document;
        if (!document.loadFromString(text))
            state.SkipWithError("load failed");
        after = heapInUse();
        // Looking up a path keeps the loaded tree in use.
        benchmark::DoNotOptimize(document.find("eveapi/result/rowset"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(skillDocument().size()));
    reportHeap(state, before, after);
}
BENCHMARK(BM_Load_Ours)->Unit(benchmark::kMillisecond);

void BM_Load_Pugixml(benchmark::State& state) {
    const std::string& text = skillDocument();
    std::size_t before = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        before = heapInUse();
        pugi::xml_document document;
        if (!document.load_buffer(text.data(), text.size()))
            state.SkipWithError("load failed");
        after = heapInUse();
        benchmark::DoNotOptimize(document.first_element_by_path("eveapi/result/rowset"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    reportHeap(state, before, after);
}
BENCHMARK(BM_Load_Pugixml)->Unit(benchmark::kMillisecond);

void BM_Load_Libxml2(benchmark::State& state) {
    const std::string& text = skillDocument();
    std::size_t before = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        before = heapInUse();
        // libxml2 only records the name as the document's URL; options of 0 keep its default
        // parsing.
        xmlDocPtr document = xmlReadMemory(text.data(), int(text.size()), "skills.xml", nullptr, 0);
        if (!document)
            state.SkipWithError("load failed");
        after = heapInUse();
        // Freed inside the timed loop, just as the other loads destroy their trees there.
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    reportHeap(state, before, after);
}
BENCHMARK(BM_Load_Libxml2)->Unit(benchmark::kMillisecond);

// Both scanners count skill rows and collect description text.
unsigned rows = 0;
// Globals shared by the callbacks of both scanners; each iteration resets them.
std::size_t textBytes = 0;

void countRow(XML::TScannerNode*) {
    ++rows;
}
void takeText(XML::TScannerNode* node) {
    textBytes += node->text.Length();
}

void BM_Scan_Ours(benchmark::State& state) {
    const char* file = skillFile();
    XML::CScanner scanner;
    // The rules nest the way the document does: rowset inside result inside the root element.
    XML::CScannerRule* rowset = scanner.map("eveapi", false, nullptr, nullptr)
                                    ->map("result", false, nullptr, nullptr)
                                    ->map("rowset", false, nullptr, nullptr);
    // Through the map below, this rule serves group rows and skill rows alike, just as expatStart
    // counts every row element.
    XML::CScannerRule* row = rowset->map("row", false, countRow, nullptr);
    // A row's nested rowset reuses the same rule, so the rules recurse from group rows into their
    // skill rows.
    row->map(rowset);
    row->map("description", true, takeText, nullptr);
    for (auto _ : state) {
        rows = 0;
        textBytes = 0;
        if (!scanner.scan(file))
            state.SkipWithError(scanner.getError().c_str());
        benchmark::DoNotOptimize(rows + textBytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(skillDocument().size()));
    // The count from the last iteration; it should equal expat's count if both scans read the same
    // elements.
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Scan_Ours)->Unit(benchmark::kMillisecond);

struct ExpatCount {
    // Set to 1 inside a description and back to 0 after it; descriptions hold no nested elements,
    // so a flag is enough.
    unsigned depthInDescription = 0;
};

void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char**) {
    if (std::strcmp(name, "row") == 0)
        ++rows;
    else if (std::strcmp(name, "description") == 0)
        static_cast<ExpatCount*>(data)->depthInDescription = 1;
}
void XMLCALL expatEnd(void* data, const XML_Char* name) {
    if (std::strcmp(name, "description") == 0)
        static_cast<ExpatCount*>(data)->depthInDescription = 0;
}
// expat can split one text across several calls, at buffer ends and at entities, so lengths are
// summed.
void XMLCALL expatText(void* data, const XML_Char*, int length) {
    if (static_cast<ExpatCount*>(data)->depthInDescription)
        textBytes += std::size_t(length);
}

void BM_Scan_Expat(benchmark::State& state) {
    const char* name = skillFile();
    for (auto _ : state) {
        rows = 0;
        textBytes = 0;
        ExpatCount count;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &count);
        XML_SetElementHandler(parser, expatStart, expatEnd);
        XML_SetCharacterDataHandler(parser, expatText);
        std::FILE* file = std::fopen(name, "rb");
        char buffer[4096];
        for (;;) {
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
            // When fread returns nothing, the call is flagged final, so expat checks that the
            // document is complete. A parse error ends the loop early.
            if (XML_Parse(parser, buffer, int(got), got == 0) == XML_STATUS_ERROR) {
                state.SkipWithError("parse failed");
                break;
            }
            if (!got)
                break;
        }
        std::fclose(file);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(rows + textBytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(skillDocument().size()));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Scan_Expat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
