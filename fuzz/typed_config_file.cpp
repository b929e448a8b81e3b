// Fuzzes the typed configuration file reader with its includes. The first
// byte of the input is a separator, and the rest holds up to four files
// separated by it, so that a file can hold any byte, NULs too; they are
// written as "0" to "3" into a temporary folder that is the working
// directory, and "0" is imported. Inputs with a '/' outside the comment markers "//", "/*" and
// "*/" are skipped, so no include can name a path outside the folder.
// Every template found is then set up as a data cell and listed.
#include "container/exception.h"
#include "io/string_file.h"
#include "io/typed_config/typed_config.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string folder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool staysInFolder(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '/')
            continue;
        const bool marker = (i + 1 < size && (data[i + 1] == '/' || data[i + 1] == '*')) ||
                            (i > 0 && (data[i - 1] == '/' || data[i - 1] == '*'));
        if (!marker)
            return false;
    }
    return true;
}

void listTemplates(Lists::CPolyTree& level, unsigned depth) {
    if (depth > 64)
        return;
    for (unsigned i = 0; i < unsigned(level); ++i) {
        Lists::CTreeNode* node = level.get(i);
        if (node->type == "Template") {
            Config::CDataNode* shape = static_cast<Config::CDataNode*>(node);
            Config::CDataCell cell(shape);
            cell.listFull();
            cell.format();
            for (unsigned row = 0; row < cell.rowCount(); ++row)
                cell.listRow(row);
            try {
                shape->list("");
            } catch (CException* error) {
                delete error;
            }
        } else if (node->subtree) {
            listTemplates(*node->subtree, depth + 1);
        }
    }
}

// The fault messages that the lines of the top-level file "0" holding a NUL
// byte must give, its lines counted as the text-file reader counts them (CR,
// LF or CR LF ends one).
std::vector<std::string> nulFaults(const std::uint8_t* file, std::size_t size) {
    std::vector<std::string> faults;
    unsigned line = 1;
    bool afterCR = false;
    bool reported = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = file[i];
        if (c == '\n' && afterCR) {
            afterCR = false;
            continue;
        }
        afterCR = c == '\r';
        if (c == '\r' || c == '\n') {
            ++line;
            reported = false;
        } else if (!c && !reported) {
            faults.push_back("line holds a NUL byte in line " + std::to_string(line) + " of '0' ");
            reported = true;
        }
    }
    return faults;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "typed_config_XXXXXX").string();
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0)
        std::abort();
    folder = pattern;
    std::atexit(removeFolder);
    // The text-file trace would grow with every input read.
    StringFile::logfile().close();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (folder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    if (!size || !staysInFolder(data, size))
        return 0;
    const std::uint8_t separator = data[0];
    std::size_t start = 1;
    std::vector<std::string> expectedNulFaults;
    for (int file = 0; file < 4; ++file) {
        std::size_t end = start;
        while (end < size && data[end] != separator)
            ++end;
        if (file == 0)
            expectedNulFaults = nulFaults(data + start, end - start);
        const std::string name = std::to_string(file);
        if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
            if (end > start)
                std::fwrite(data + start, 1, end - start, f);
            std::fclose(f);
        }
        start = end < size ? end + 1 : size;
    }

    Config::CConfigFile config;
    config.import("0");
    // "0" is read once, as a whole: no include can name it again. Each of
    // its lines holding a NUL is reported, in order.
    std::vector<std::string> nulFaultsOfFile0;
    for (unsigned i = 0; i < unsigned(config.errors); ++i) {
        const std::string message(config.errors.get(i).c_str());
        if (message.rfind("line holds a NUL byte in line ", 0) == 0 && message.size() >= 5 &&
            message.compare(message.size() - 5, 5, " '0' ") == 0)
            nulFaultsOfFile0.push_back(message);
    }
    if (nulFaultsOfFile0 != expectedNulFaults) {
        std::fprintf(stderr, "lines holding a NUL reported as:\n%s\n", config.listErrors().c_str());
        std::abort();
    }
    config.listErrors();
    try {
        config.list(""); // a template without its definition refuses to list
    } catch (CException* error) {
        delete error;
    }
    listTemplates(config, 0);
    config.getInt("a.b", 0);
    config.getKey("KEY.value", Key::Undefined);
    config.getIndexOfSubGroup("a", "b", "c", "d", "e", "f");
    config.select("a", 1);
    return 0;
}
