#pragma once
// The terminal behind standard output.

namespace Platform {

// Columns of the terminal on standard output; 0 when it is not a terminal.
int consoleColumns();

} // namespace Platform
