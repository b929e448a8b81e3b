/*
 * Wraps the bzip2 library's one-shot buffer calls. compress and decompress return the length
 * written to dst, or 0 on failure, and on failure keep the library's code in last_code, which
 * errorStr turns into a message. last_code is not cleared on success, so it always tells of the
 * latest failure.
 */
#include "io/bz2.h"

#include <bzlib.h>

namespace BZ2 {

std::int32_t last_code = 0;

namespace {

// 9 is the library's largest block size, 900 kB per block.
constexpr int BlockSize = 9;
constexpr int WorkFactor = 30;

// length is the in/out value the library filled in: the capacity on entry, the bytes produced on
// return.
unsigned int finish(int code, unsigned int length) {
    if (code != BZ_OK) {
        last_code = code;
        return 0;
    }
    return length;
}

} // namespace

unsigned int compress(const void* src, unsigned int srcLength, void* dst, unsigned int dstCapacity) {
    unsigned int length = dstCapacity;
    // The library takes the source as non-const but does not change it.
    int code = BZ2_bzBuffToBuffCompress(static_cast<char*>(dst), &length,
                                        const_cast<char*>(static_cast<const char*>(src)), srcLength,
                                        BlockSize, 0, WorkFactor);
    // An output that does not fit in dstCapacity comes back as BZ_OUTBUFF_FULL, giving 0.
    return finish(code, length);
}

unsigned int decompress(const void* src, unsigned int srcLength, void* dst, unsigned int dstCapacity) {
    unsigned int length = dstCapacity;
    // The two zeros choose the normal-memory decoder and no diagnostic output.
    int code = BZ2_bzBuffToBuffDecompress(static_cast<char*>(dst), &length,
                                          const_cast<char*>(static_cast<const char*>(src)), srcLength, 0, 0);
    return finish(code, length);
}

namespace {

// Any code not listed, including BZ_OK, gives the unknown text.
const char* errorText(std::int32_t code) {
    switch (code) {
    case BZ_SEQUENCE_ERROR:
        return "BZ2_error: 'BZ_SEQUENCE_ERROR'";
    case BZ_PARAM_ERROR:
        return "BZ2_error: 'BZ_PARAM_ERROR'";
    case BZ_MEM_ERROR:
        return "BZ2_error: 'BZ_MEM_ERROR'";
    case BZ_DATA_ERROR:
        return "BZ2_error: 'BZ_DATA_ERROR'";
    case BZ_DATA_ERROR_MAGIC:
        return "BZ2_error: 'BZ_DATA_ERROR_MAGIC'";
    case BZ_IO_ERROR:
        return "BZ2_error: 'BZ_IO_ERROR'";
    case BZ_UNEXPECTED_EOF:
        return "BZ2_error: 'BZ_UNEXPECTED_EOF'";
    case BZ_OUTBUFF_FULL:
        return "BZ2_error: 'BZ_OUTBUFF_FULL'";
    case BZ_CONFIG_ERROR:
        return "BZ2_error: 'BZ_CONFIG_ERROR'";
    default:
        return "BZ2_error: unknown error";
    }
}

} // namespace

CString errorStr() {
    return CString(errorText(last_code));
}

} // namespace BZ2
