// The viewer program: reads config.ini and SkillTree.xml from the working
// directory and shows the skill tree until Escape or the window is closed.

#include "app/startup.h"
#include "engine/entry.h"
#include "general/root.h"

// Keeps the library's entry unit in the link.
static const int entry_linked = rootCallMeToLinkMe();

int Main() {
    (void)entry_linked;
    return Viewer::runViewer();
}
