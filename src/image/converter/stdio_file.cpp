/*
 * Measures, reads and closes a held stdio handle, each call reporting failure through its return
 * value.
 */
#include "image/converter/stdio_file.h"

// On success the position is left at the file's start; a null handle or failed seek or tell gives
// -1.
std::int64_t CStdioFile::length() {
    if (!file_ || std::fseek(file_, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file_);
    if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0)
        return -1;
    return end;
}

bool CStdioFile::read(void* destination, std::size_t count) {
    return count == 0 || (file_ && std::fread(destination, 1, count, file_) == count);
}

bool CStdioFile::close() {
    if (!file_)
        return true;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}
