#pragma once
// Gives a machine-wide kernel setting (a file under /proc/sys) a value for
// as long as the object lives. The setting is the machine's, not the test's:
// a test that changes it runs alone (RUN_SERIAL), and a watcher process
// writes the old value back when the object ends, and also when the test
// process dies without ending it (a crash, a kill), because the watcher
// waits for the end of a pipe only this process holds.

#include <string>
#include <sys/types.h>

class KernelSettingOverride {
public:
    KernelSettingOverride(const char* setting, const std::string& value);
    // Calls restore().
    ~KernelSettingOverride();
    KernelSettingOverride(const KernelSettingOverride&) = delete;
    KernelSettingOverride& operator=(const KernelSettingOverride&) = delete;

    // Whether the setting holds the value; why not, when it does not.
    bool applied() const { return applied_; }
    const std::string& reason() const { return reason_; }

    // Has the watcher write the old value back and waits for it; whether the
    // setting holds its old value again (true when nothing was changed).
    // Only the first call acts.
    bool restore();

private:
    bool applied_ = false;
    bool restored_ = true;
    std::string reason_;
    int release_ = -1; // closing it tells the watcher to restore
    pid_t watcher_ = -1;
};
