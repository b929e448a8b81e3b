#pragma once
// The overlay text of the viewer: the list of controls in the top left
// corner and the selected skill's name and description near the bottom.

#include <vector>

namespace Viewer {

// The lines of the controls list for the given state, top first: five
// lines in the short form, twelve with the extended list.
std::vector<const char*> helpLines(bool paused, bool clustersShown, bool extended);

// Writes the controls list and the selected skill's text through the
// viewer's text output, with the overlay aspect current.
void writeOverlayText();

} // namespace Viewer
