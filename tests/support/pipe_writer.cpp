#include "support/pipe_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PipeWriter::PipeWriter(const char* path, std::string text) : path_(path) {
    made_ = mkfifo(path, 0600) == 0;
    EXPECT_TRUE(made_) << std::strerror(errno);
    if (!made_)
        return;
    writer_ = std::thread([path = path_, text = std::move(text)] {
        sigset_t broken;
        sigemptyset(&broken);
        sigaddset(&broken, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &broken, nullptr);
        const int fd = open(path.c_str(), O_WRONLY);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd < 0)
            return;
        // A read end of its own, so that the write finds a reader even when
        // the one that let the open through has closed again.
        const int own = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(own, 0) << std::strerror(errno);
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size())) << std::strerror(errno);
        close(own);
        close(fd);
    });
}

PipeWriter::~PipeWriter() {
    release();
}

void PipeWriter::release() {
    if (!writer_.joinable())
        return;
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    writer_.join();
    if (reader >= 0)
        close(reader);
}
