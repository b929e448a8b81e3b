#pragma once
// The program entry. A program built on the library links quill_main,
// whose main() is the process's entry: it keeps a copy of the command line
// in the argument store (general/root.h), calls the application's Main(),
// raises application_shutting_down and returns Main()'s result as the exit
// status. An exception that escapes Main() is shown in an "error" message
// box and gives status 1; the flag then stays down.

// Supplied by the application.
int Main();
