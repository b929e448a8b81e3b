/*
 * Makes a uniquely named directory with mkdtemp, enters it and publishes its path in an
 * environment variable, so a death test's child nests its own folder inside the parent's. The
 * constructor saves the working folder and the variable's earlier value. The destructor puts both
 * back before removing the tree, so objects must end in reverse order of creation. Failures are
 * reported through gtest instead of thrown, and an empty path_ tells the destructor that nothing
 * was changed.
 */
#include "test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder the innermost live TestFolder of this process (or of the
// parent of a death test's child) is.
constexpr const char* ParentVariable = "QUILLMERE_TEST_FOLDER";

// Gives every folder under root (root included) to its owner for reading,
// writing and searching, so that what a test closed can be removed.
void openFolders(const fs::path& root) {
    ::chmod(root.c_str(), S_IRWXU);
    std::error_code error;
    // Errors end the walk instead of throwing; symlinked directories are skipped so chmod never
    // reaches a target outside root.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            ::chmod(it->path().c_str(), S_IRWXU);
    }
}

} // namespace

TestFolder::TestFolder() : TestFolder(std::string::npos) {}

TestFolder::TestFolder(std::size_t maximumLength) {
    // mkdtemp replaces the six trailing X's in place, so the pattern must end with them.
    static const std::string Name = "quillmere-test-XXXXXX";
    std::error_code noWorkingFolder, error;
    previousWorkingFolder_ = fs::current_path(noWorkingFolder).string();
    const char* parent = std::getenv(ParentVariable);
    hadParent_ = parent != nullptr;
    if (hadParent_)
        previousParent_ = parent;
    // Only a death test's child nests inside the parent's folder; an ordinary test that inherits
    // the variable still starts under the temporary directory.
    fs::path base = testing::internal::InDeathTestChild() && hadParent_ ? fs::path(previousParent_)
                                                                        : fs::temp_directory_path(error);
    // Example: with maximumLength 107 and a long TMPDIR, the joined pattern is over the limit, so
    // it is rebuilt under /tmp; if even that is too long, the next check fails the test.
    if (!error && (base / Name).string().size() > maximumLength)
        base = "/tmp";
    std::string pattern = (base / Name).string();
    if (pattern.size() > maximumLength) {
        ADD_FAILURE() << "no test folder fits in " << maximumLength << " bytes";
        return;
    }
    // error is still the one from temp_directory_path here; mkdtemp writes the unique name into
    // pattern's own buffer.
    if (error || !mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a test folder in " << base;
        return;
    }
    path_ = pattern;
    // Set only after mkdtemp succeeded, so a failed construction leaves the variable alone and
    // path_ empty.
    setenv(ParentVariable, path_.c_str(), 1);
    fs::current_path(path_, error);
    if (error)
        ADD_FAILURE() << "cannot enter the test folder " << path_ << ": " << error.message();
}

TestFolder::~TestFolder() {
    // An empty path means construction failed before changing anything, so there is nothing to
    // undo.
    if (path_.empty())
        return;
    std::error_code error;
    // The working folder is left first so the process is no longer inside the tree when it is
    // removed.
    if (!previousWorkingFolder_.empty())
        fs::current_path(previousWorkingFolder_, error);
    if (hadParent_)
        setenv(ParentVariable, previousParent_.c_str(), 1);
    else
        unsetenv(ParentVariable);
    // If removal fails, opening every folder and retrying once covers folders the test left
    // without write or search permission; the second call resets error.
    fs::remove_all(path_, error);
    if (error) {
        openFolders(path_);
        fs::remove_all(path_, error);
    }
    if (error)
        ADD_FAILURE() << "the test folder " << path_ << " could not be removed: " << error.message();
}
