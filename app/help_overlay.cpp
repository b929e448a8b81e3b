/*
 * Builds and prints the on-screen help. helpLines picks each line's wording from the pause,
 * cluster and extended-help flags. writeOverlayText prints those lines from the top left, then the
 * selected skill's name and description near the bottom, in white on a dark background and black
 * otherwise.
 */
#include "app/help_overlay.h"

#include "app/startup.h"
#include "app/viewer_globals.h"

namespace Viewer {

std::vector<const char*> helpLines(bool paused, bool clustersShown, bool extended) {
    // The Space and C lines name what the key would do now, so their wording flips with the
    // current state.
    std::vector<const char*> lines = {
        "Controls:",
        " Escape: Quit",
        paused ? " Space: Unpause simulation" : " Space: Pause simulation",
        clustersShown ? " C: Hide skill clusters" : " C: Show skill clusters",
    };
    if (extended) {
        lines.insert(lines.end(), {
                                      " Return: Re-randomize skill positions",
                                      " R: Full reset",
                                      " B: Toggle black background",
                                      " Left mouse button: Select/deselect skill node",
                                      " Right mouse button: Drag to rotate camera",
                                      " Mouse wheel: zoom",
                                      " Up/Down keys: alternative zoom",
                                      " H: hide this list",
                                  });
    } else {
        // The short list ends with a hint that leads to the full one.
        lines.push_back(" H: show all controls");
    }
    return lines;
}

void writeOverlayText() {
    if (dark_background)
        textout.color(1, 1, 1);
    else
        textout.color(0, 0, 0);
    textout.locate(0.01f, 0.96f, 0);
    for (const char* line : helpLines(freeze, show_clusters, show_extended_help))
        textout.println(line);

    if (!selected_skill)
        return;
    // Six font lines above the bottom edge leave room for a description of
    // a few lines.
    textout.locate(0.01f, textout.getFont().getHeight() * 6 * textout.state.scale[1], 0);
    textout.println(selected_skill->name);
    textout.println(selected_skill->description);
}

} // namespace Viewer
