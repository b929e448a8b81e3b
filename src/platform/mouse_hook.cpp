// The low-level mouse hook chain. Backends call runMouseHooks for every
// mouse event before they queue the window message.

#include "platform/mouse_hook.h"

#include "platform/last_error.h"
#include "window_layer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Platform {

struct HookRecord {
    HookProcedure procedure;
    bool installed;
};

namespace {

using HookChain = std::vector<std::shared_ptr<HookRecord>>;

// Newest first, the order the procedures are called in.
HookChain& chain() {
    static HookChain* instance = new HookChain;
    return *instance;
}

// One event on its way down the chain: the hooks installed when it started
// and the index of the next one to call. Nested when a hook procedure
// makes another event run (it cannot on X, but the scripted backend could).
struct ChainRun {
    HookChain hooks;
    std::size_t next;
};
std::vector<ChainRun*>& runs() {
    static std::vector<ChainRun*>* instance = new std::vector<ChainRun*>;
    return *instance;
}

LResult callFrom(ChainRun& run, int code, WParam wParam, LParam lParam) {
    // Hooks removed after the event started are skipped.
    while (run.next < run.hooks.size() && !run.hooks[run.next]->installed)
        ++run.next;
    if (run.next >= run.hooks.size())
        return 0;
    HookRecord& hook = *run.hooks[run.next++];
    return hook.procedure(code, wParam, lParam);
}

} // namespace

void clearHookChain() {
    for (auto& hook : chain())
        hook->installed = false;
    chain().clear();
}

Hook setWindowsHook(int kind, HookProcedure procedure, ModuleHandle, unsigned) {
    if (kind != WH_MOUSE_LL || !procedure) {
        setLastErrorText("only low-level mouse hooks with a procedure are supported");
        return nullptr;
    }
    auto hook = std::make_shared<HookRecord>(HookRecord{procedure, true});
    chain().insert(chain().begin(), hook);
    return hook.get();
}

bool unhookWindowsHook(Hook hook) {
    HookChain& hooks = chain();
    auto found =
        std::find_if(hooks.begin(), hooks.end(), [hook](const auto& entry) { return entry.get() == hook; });
    if (!hook || found == hooks.end()) {
        setLastErrorText("hook not installed");
        return false;
    }
    (*found)->installed = false;
    hooks.erase(found);
    return true;
}

LResult callNextHook(Hook, int code, WParam wParam, LParam lParam) {
    if (runs().empty())
        return 0;
    return callFrom(*runs().back(), code, wParam, lParam);
}

int installedHookCount() {
    return static_cast<int>(chain().size());
}

bool runMouseHooks(unsigned message, Point screenPoint, std::uint32_t mouseData) {
    if (chain().empty())
        return true;
    MouseHookEvent event{screenPoint, mouseData, 0, layerTime()};
    ChainRun run{chain(), 0};
    struct Running {
        explicit Running(ChainRun& run) { runs().push_back(&run); }
        ~Running() { runs().pop_back(); }
    } running(run);
    return callFrom(run, HC_ACTION, message, reinterpret_cast<LParam>(&event)) == 0;
}

} // namespace Platform
