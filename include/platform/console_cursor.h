#pragma once
// The cursor of the terminal on standard output.

namespace Platform {

// Moves the cursor to a 0-based column and row. False when standard output
// is not a terminal, a coordinate is negative or the write fails.
bool setConsoleCursorPosition(int column, int row);

} // namespace Platform
