#include "io/typed_config/config_file.h"

#include "support/temp_dir.h"
#include "typed_support.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <map>

using namespace Config;
using namespace TypedTest;

namespace {

class ConfigFileTest : public TempDirTest {};

std::vector<std::string> errorsOf(const CConfigFile& file) {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < unsigned(file.errors); ++i)
        texts.push_back(file.errors.get(i).c_str());
    return texts;
}

// Names of the nodes of a level, in order.
std::vector<std::string> namesAt(Lists::CPolyTree& level) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < unsigned(level); ++i)
        names.push_back(level.get(i)->name.c_str());
    return names;
}

// Counts how often watched files were opened and let go again, by their
// close events; inotify queues them inside the close call, so all are there
// once the read returns. An event identical to the one queued just before it
// is merged into it, so the reads are watched as well: they keep apart the
// closes of two opens that each read the file.
class CloseCounter {
public:
    CloseCounter() : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~CloseCounter() {
        if (fd >= 0)
            close(fd);
    }
    CloseCounter(const CloseCounter&) = delete;
    CloseCounter& operator=(const CloseCounter&) = delete;

    bool watch(const std::string& path) {
        const int wd = fd < 0 ? -1 : inotify_add_watch(fd, path.c_str(), IN_ACCESS | IN_CLOSE);
        if (wd < 0)
            return false;
        names[wd] = path;
        return true;
    }

    // Closes per watched file since the last call.
    std::map<std::string, int> closes() {
        std::map<std::string, int> counts;
        alignas(inotify_event) char events[4096];
        ssize_t got;
        while ((got = read(fd, events, sizeof events)) > 0) {
            for (char* p = events; p < events + got;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(p);
                if (event->mask & IN_CLOSE)
                    ++counts[names[event->wd]];
                p += sizeof(inotify_event) + event->len;
            }
        }
        return counts;
    }

private:
    int fd;
    std::map<int, std::string> names;
};

} // namespace

TEST_F(ConfigFileTest, SectionsEntriesAndNodes) {
    writeFile("a.cfg", "// settings\r\n"
                       "[display]\r\n"
                       "width = 800\r\n"
                       "\ttitle = \"Main // view\"\r\n" // comments go first, quotes or not
                       "modes = {1, 2, 4}\r\n"
                       "/* a block\r\n comment */ label := '{x}'\n"
                       "[DEFINITIONS]\n"
                       "(COLORS) = {\"red\", \"green\"}\n"
                       "[key]\n"
                       "name = \" Jump \"\n"
                       "value = [selection from {(COLORS)}]\n"
                       "[a.b]\n"
                       "c += 1");
    CConfigFile file;
    EXPECT_TRUE(file.import("a.cfg")) << file.listErrors().c_str();
    EXPECT_EQ(namesAt(file), (std::vector<std::string>{"display", "definitions", "key", "a"}));
    EXPECT_STREQ(file.getType("display.width"), "Key");
    EXPECT_EQ(std::string(file.getString("display.width", "").c_str()), "800");
    EXPECT_EQ(std::string(file.getString("display.title", "?").c_str()), "\"Main");
    EXPECT_EQ(std::string(file.getString("display.label", "").c_str()), "{x}");
    EXPECT_EQ(std::string(file.getOperator("display.label").c_str()), ":=");
    EXPECT_EQ(file.getGroup("display.modes")->count(), 3u);
    EXPECT_EQ(std::string(file.getString("key.name", "").c_str()), "Jump");
    ASSERT_TRUE(file.getData("key.value"));
    EXPECT_EQ(file.getData("key.value")->definition->count(), 2u);
    EXPECT_EQ(std::string(file.getOperator("a.b.c").c_str()), "+=");
    EXPECT_EQ(std::string(file.listErrors().c_str()), "(no errors)");
    // The configuration's own log is never written.
    EXPECT_FALSE(fileExists("configuration.log"));
}

TEST_F(ConfigFileTest, HeaderKinds) {
    CConfigFile file;
    feed(file, {"[External]", "[ EXTERNAL ]", "[definitions]", "[DEFINITIONS]", "[ KEY ]", "[x]", "[x]",
                "[x.y]", "[q.external]"});
    // One shared group each for the include and definition sections; a
    // padded word is an ordinary section; ordinary names repeat.
    EXPECT_EQ(namesAt(file),
              (std::vector<std::string>{"external", "EXTERNAL", "definitions", "KEY", "x", "x", "q"}));
    EXPECT_TRUE(file.inExternal); // the last component decides
    file.parseLine("[ KEY ]");
    EXPECT_FALSE(file.inExternal);
    file.parseLine("name = \"n\"");
    EXPECT_EQ(file.getError(), 0); // still a key section
    EXPECT_EQ(file.count("x"), 2u);
    EXPECT_EQ(file.count("x.y"), 1u); // the later x got the y
}

TEST_F(ConfigFileTest, FaultMessagesAndCodes) {
    struct Case {
        std::initializer_list<const char*> lines;
        int code;
        const char* message; // the last one, behind which " in line 0 of '<>' " follows
    };
    const Case cases[] = {
        {{"x = 1"}, -3, "CONTEXT UNDEFINED (x = 1)"},
        {{"[s]", "justaword"}, -2, "unable to parse \"justaword\""},
        {{"[s]", "a = 1 = 2"}, -2, "unable to parse \"a = 1 = 2\""},
        {{"[EXTERNAL]", "path = \"x\""},
         -4,
         "got undefined expression in External \"path\". 'file' expected"},
        {{"[EXTERNAL]", "file = x"}, -2, "Dequotation of include-filename 'x' failed"},
        {{"[DEFINITIONS]", "C = {1}"}, -4, "definition-name invalid: \"C\". '(' / ')' expected"},
        {{"[DEFINITIONS]", "(C) = 1"}, -4, "definition invalid ('1'). '{' / '}' expected"},
        {{"[DEFINITIONS]", "(C) = {x}"}, -5, "creation-error"},
        {{"[KEY]", "value = [int]"}, -4, "value_entry is not second element of key"},
        {{"[KEY]", "name = \"a\"", "name = \"b\""}, -4, "name_entry is not first element in key"},
        {{"[KEY]", "name = \"  \""}, -4, "value is no valid string (\"\")"},
        {{"[KEY]", "name = \"a\"", "value = int"}, -4, "invalid template \"int\". '[' / ']' expected"},
        {{"[KEY]", "name = \"a\"", "value = [real]"}, -5, "creation-error"},
        {{"[KEY]", "other = 1"},
         -4,
         "got invalid field in key (\"other\"). Key only accepts 'name' and 'value'"},
        {{"[s]", "g = {1, x}"}, -5, "creation-error"},
    };
    for (const Case& c : cases) {
        CConfigFile file;
        int last = 0;
        for (const char* line : c.lines)
            last = file.parseLine(line);
        SCOPED_TRACE(*(c.lines.end() - 1));
        EXPECT_EQ(last, c.code);
        EXPECT_EQ(file.getError(), c.code);
        EXPECT_EQ(std::string(file.errors.last().c_str()), std::string(c.message) + " in line 0 of '<>' ");
    }
}

TEST_F(ConfigFileTest, MalformedLinesStillAddTheirNodes) {
    CConfigFile file;
    feed(file, {"[s]", "justaword", "a = 1 = 2", "q = \"{1}\""});
    Lists::CPolyTree& section = *file.get(0)->subtree;
    ASSERT_EQ(unsigned(section), 3u);
    const Lists::CKeyNode* whole = file.getKey("s.justaword");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->operatorText.Length() + whole->value.Length(), 0u);
    EXPECT_EQ(std::string(file.getString("s.a", "").c_str()), "1");
    EXPECT_STREQ(file.getType("s.q"), "Key"); // quoted braces are a text
    EXPECT_EQ(std::string(file.getString("s.q", "").c_str()), "{1}");
}

TEST_F(ConfigFileTest, LineNumbersFileNamesAndListing) {
    writeFile("a", "[s]\n\n// note\nbad\n[t]\nworse"); // last line without a break
    CConfigFile file;
    EXPECT_FALSE(file.import("a"));
    EXPECT_EQ(std::string(file.listErrors().c_str()), " (0) unable to parse \"bad\" in line 4 of 'a' \n"
                                                      " (1) unable to parse \"worse\" in line 6 of 'a' ");
    EXPECT_EQ(std::string(file.getErrorContext().c_str()), "a");
    EXPECT_FALSE(file.primaryFileNotFound());

    // A refusing object reads nothing more until reset.
    writeFile("b", "[u]\nx = 1");
    EXPECT_FALSE(file.import("b"));
    EXPECT_FALSE(file.defined("u"));
    file.reset();
    EXPECT_TRUE(file.import("b"));
    EXPECT_TRUE(file.defined("u.x"));

    CConfigFile fresh;
    EXPECT_FALSE(fresh.import("missing"));
    EXPECT_EQ(fresh.getError(), -1);
    EXPECT_TRUE(fresh.primaryFileNotFound());
    EXPECT_EQ(std::string(fresh.errors.last().c_str()), "Unable to open file \"missing\" in line 0 of '<>' ");
}

// Many faulty lines: the listing holds one line per message, by its rule.
TEST_F(ConfigFileTest, ListingOfManyFaults) {
    std::string text = "[s]\n", listing;
    for (unsigned i = 0; i < 30000; ++i) {
        const std::string word = "bad" + std::to_string(i);
        text += word + "\n";
        listing += (i ? "\n (" : " (") + std::to_string(i) + ") unable to parse \"" + word + "\" in line " +
                   std::to_string(i + 2) + " of 'a' ";
    }
    writeFile("a", text);
    CConfigFile file;
    EXPECT_FALSE(file.import("a"));
    EXPECT_EQ(std::string(file.listErrors().c_str()), listing);
}

TEST_F(ConfigFileTest, IncludesReadAtTheirPlace) {
    writeFile("a", "[EXTERNAL]\nfile = \"b\"\nfile = \"c\"\n[t]\nz = 4");
    // b goes on in a's include section until its first header.
    writeFile("b", "file = \"c\"\n[u]\nv = 5");
    writeFile("c", "[w]\nq = 1");
    CConfigFile file;
    EXPECT_TRUE(file.import("a")) << file.listErrors().c_str();
    // After b, a goes on in its own section again.
    EXPECT_EQ(namesAt(*file.getType("external", "Default")->subtree),
              (std::vector<std::string>{"file", "file", "file"}));
    EXPECT_EQ(file.count("w"), 2u);
    EXPECT_TRUE(file.defined("u.v"));
    EXPECT_TRUE(file.defined("t.z"));
    EXPECT_EQ(unsigned(file.includeChain), 0u);
    EXPECT_EQ(std::string(file.fileName.c_str()), "a");
}

TEST_F(ConfigFileTest, IncludeFaults) {
    struct Case {
        const char* a;
        const char* b;
        std::vector<std::string> errors;
        unsigned externalEntries; // nodes in a's include section
    };
    const Case cases[] = {
        // A missing include names the including line and file.
        {"[s]\n\n[EXTERNAL]\nfile = \"nothere\"",
         "",
         {"Unable to open file \"nothere\" in line 4 of 'a' (included from 'a')"},
         1},
        // A file including itself is read once.
        {"[EXTERNAL]\nfile = \"a\"", "", {"file-loop detected: 'a' already imported in line 2 of 'a' "}, 1},
        // Two files including each other: each is read once.
        {"[EXTERNAL]\nfile = \"b\"",
         "file = \"a\"",
         {"file-loop detected: 'a' already imported in line 1 of 'b' (included from 'a')"},
         2},
        // After a fault nothing more is included, but loops are still told.
        {"[EXTERNAL]\nbad\nfile = \"b\"\nfile = \"a\"",
         "[v]",
         {"unable to parse \"bad\" in line 2 of 'a' ",
          "got undefined expression in External \"bad\". 'file' expected in line 2 of 'a' ",
          "file-loop detected: 'a' already imported in line 4 of 'a' "},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        writeFile("a", c.a);
        writeFile("b", c.b);
        CConfigFile file;
        EXPECT_FALSE(file.import("a"));
        std::vector<std::string> expected = c.errors;
        EXPECT_EQ(errorsOf(file), expected);
        EXPECT_EQ(unsigned(*file.getType("external", "Default")->subtree), c.externalEntries);
        EXPECT_FALSE(file.defined("v"));
    }
}

TEST_F(ConfigFileTest, IncludeDepthIsLimited) {
    // f0 includes f1 includes f2 ..., each with a section s of its own.
    const unsigned depth = CConfigFile::MaxIncludeDepth;
    for (unsigned i = 0; i < depth + 3; ++i)
        writeFile("f" + std::to_string(i),
                  "[s]\nk = 1\n[EXTERNAL]\nfile = \"f" + std::to_string(i + 1) + "\"");
    CConfigFile file;
    EXPECT_FALSE(file.import("f0"));
    EXPECT_EQ(errorsOf(file), std::vector<std::string>{"include of 'f" + std::to_string(depth) +
                                                       "' exceeds the include depth of 32 in line 4 of 'f" +
                                                       std::to_string(depth - 1) + "' (included from 'f" +
                                                       std::to_string(depth - 2) + "')"});
    EXPECT_EQ(file.count("s"), depth);
}

TEST_F(ConfigFileTest, HeadersAreLimitedInComponents) {
    const auto dotted = [](unsigned components) {
        std::string header = "[a";
        for (unsigned i = 1; i < components; ++i)
            header += ".a";
        return header + "]";
    };
    const unsigned limit = CConfigFile::MaxHeaderComponents;
    writeFile("fits", dotted(limit) + "\nk = 1\n[a. .a.]\nj = 2");
    CConfigFile fits;
    EXPECT_TRUE(fits.import("fits")) << fits.listErrors().c_str();
    EXPECT_TRUE(fits.defined("a.a.j"));

    for (unsigned components : {limit + 1, 300000u}) {
        SCOPED_TRACE(components);
        writeFile("deep", "[s]\n" + dotted(components) + "\nk = 1\n[t]\nj = 2");
        CConfigFile file;
        EXPECT_FALSE(file.import("deep"));
        // The refused header opens no section, so its entries have none.
        EXPECT_EQ(errorsOf(file),
                  (std::vector<std::string>{"header of more than 1000 dotted components in line 2 of 'deep' ",
                                            "CONTEXT UNDEFINED (k = 1) in line 3 of 'deep' "}));
        EXPECT_EQ(namesAt(file), (std::vector<std::string>{"s", "t"}));
        EXPECT_TRUE(file.defined("t.j"));
    }
}

// The text-file reader ends a line at a NUL; the line must not count as
// read in full.
TEST_F(ConfigFileTest, LinesHoldingANulAreFaulty) {
    using namespace std::string_literals;
    writeFile("a", "[s]\nname = abc\0def\r\nx = 1\r\0\n// note \0 */\nlast = 2\n\0"s);
    CConfigFile file;
    EXPECT_FALSE(file.import("a"));
    EXPECT_EQ(errorsOf(file), (std::vector<std::string>{"line holds a NUL byte in line 2 of 'a' ",
                                                        "line holds a NUL byte in line 4 of 'a' ",
                                                        "line holds a NUL byte in line 5 of 'a' ",
                                                        "line holds a NUL byte in line 7 of 'a' "}));
    EXPECT_EQ(namesAt(*file.get(0)->subtree), (std::vector<std::string>{"x", "last"}));

    // A NUL in the second buffer fill of a long line, and in a last line
    // without a line break that holds only a comment.
    writeFile("long", "[s]\n" + std::string(5000, ' ') + "y = 1\0z\nw = 2\n// tail \0"s);
    CConfigFile longLine;
    EXPECT_FALSE(longLine.import("long"));
    EXPECT_EQ(errorsOf(longLine), (std::vector<std::string>{"line holds a NUL byte in line 2 of 'long' ",
                                                            "line holds a NUL byte in line 4 of 'long' "}));
    EXPECT_EQ(namesAt(*longLine.get(0)->subtree), std::vector<std::string>{"w"});

    CConfigFile fed;
    feed(fed, {"[s]"});
    EXPECT_EQ(fed.parseLine(CString("name = abc\0def", 14)), -2);
    EXPECT_EQ(errorsOf(fed), std::vector<std::string>{"line holds a NUL byte in line 0 of '<>' "});
    EXPECT_FALSE(fed.defined("s.name"));
}

// The lines holding a NUL are found in the same read that parses the file:
// a second open by name could meet another file, or a pipe that blocks.
TEST_F(ConfigFileTest, EachFileIsOpenedOnce) {
    using namespace std::string_literals;
    writeFile("a", "[EXTERNAL]\nfile = \"b\"\n[s]\nx = 1\0\ny = 2\n"s);
    writeFile("b", "[t]\nz\0 = 3\nw = 4\n"s);
    CloseCounter counter;
    ASSERT_TRUE(counter.watch("a"));
    ASSERT_TRUE(counter.watch("b"));
    CConfigFile file;
    EXPECT_FALSE(file.import("a"));
    EXPECT_EQ(counter.closes(), (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
    EXPECT_EQ(errorsOf(file),
              (std::vector<std::string>{"line holds a NUL byte in line 2 of 'b' (included from 'a')",
                                        "line holds a NUL byte in line 4 of 'a' "}));
    EXPECT_TRUE(file.defined("t.w"));
    EXPECT_TRUE(file.defined("s.y"));
    EXPECT_FALSE(file.defined("t.z"));
    EXPECT_FALSE(file.defined("s.x"));
}

TEST_F(ConfigFileTest, ResetEmptiesTreeErrorsAndContextStack) {
    CConfigFile file;
    feed(file, {"[s]", "x"});
    ASSERT_TRUE(file.push());
    file.reset();
    EXPECT_EQ(unsigned(file), 0u);
    EXPECT_EQ(unsigned(file.errors), 0u);
    EXPECT_EQ(file.getError(), 0);
    EXPECT_EQ(std::string(file.fileName.c_str()), "<>");
    // Nothing saved before the reset can come back into use.
    EXPECT_FALSE(file.pop());
    EXPECT_EQ(file.parseLine("y = 1"), -3);
}

TEST(ConfigFileHelpers, PathAndTabs) {
    Lists::CStringList chain;
    EXPECT_EQ(makePath(chain).Length(), 0u);
    chain.add("a");
    chain.add("b");
    EXPECT_EQ(std::string(makePath(chain).c_str()), "(included from 'b')");
    EXPECT_EQ(std::string(killTabs("\ta\tb").c_str()), " a b");
}

TEST(ConfigFileHelpers, GlobalConfigurationIsOneEmptyObject) {
    EXPECT_EQ(&config(), &config());
    EXPECT_EQ(unsigned(config()), 0u);
    EXPECT_EQ(config().getError(), 0);
}
