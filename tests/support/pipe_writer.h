#pragma once
// A writer at a named pipe, for tests that a reader never blocks on one.

#include <string>
#include <thread>

// Makes a pipe at path, then starts a thread that opens it for writing and
// writes text. The open waits for a reader: when the code under test opened
// the pipe, the thread writes to it; otherwise release() lets it go on. The
// write always finds a reader, so its result is checked.
class PipeWriter {
public:
    PipeWriter(const char* path, std::string text);
    ~PipeWriter();
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    bool made() const { return made_; }
    // Opens a reader of its own so that a writer still waiting can go on,
    // then waits for the thread.
    void release();

private:
    std::string path_;
    bool made_ = false;
    std::thread writer_;
};
