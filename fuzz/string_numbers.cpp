// The number readers over outside text: validators, readers and the
// convertTo family. A conversion that fails must leave its target as it was.
#include "string/converter.h"
#include "support/fuzz_input.h"

#include <cstring>
#include <string>

namespace {

// The target is filled with a 0x5A byte pattern and compared byte by byte after a failed
// conversion, so any write is caught, even one that leaves a value comparing equal.
template <typename T> void convertKeeps(bool (*convert)(const char*, T&), const char* text) {
    T target;
    std::memset(static_cast<void*>(&target), 0x5A, sizeof target);
    unsigned char before[sizeof target];
    std::memcpy(before, static_cast<void*>(&target), sizeof target);
    if (!convert(text, target))
        FUZZ_CHECK(std::memcmp(static_cast<void*>(&target), before, sizeof target) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string bytes = input.rest();
    const char* text = bytes.c_str(); // read up to the first NUL

    // Results are ignored; the validators and readers only have to get through any text without a
    // crash or sanitizer fault, in both sign modes.
    for (bool negative : {false, true}) {
        isDec(text, negative);
        isHex(text, negative);
        isInt(text, negative);
    }
    isFloat(text);
    isBool(text);
    extractDec(text);
    extractHex(text);
    extractInt(text);
    extractDec64(text);
    extractHex64(text);
    extractInt64(text);
    extractFloat(text);
    extractDouble(text);
    extractLongDouble(text);

    convertKeeps<unsigned char>(convertToByte, text);
    convertKeeps<unsigned short>(convertToUnsignedShort, text);
    convertKeeps<unsigned int>(convertToUnsigned, text);
    convertKeeps<char>(convertToChar, text);
    convertKeeps<short>(convertToShort, text);
    convertKeeps<int>(convertToInt, text);
    convertKeeps<long long>(convertToInt64, text);
    // convertToLong writes a 32-bit target here, whatever the platform's long is.
    convertKeeps<std::int32_t>(convertToLong, text);
    convertKeeps<float>(convertToFloat, text);
    convertKeeps<double>(convertToDouble, text);
    convertKeeps<long double>(convertToLongDouble, text);
    // Bool is checked by value from both starting values instead of through the byte pattern,
    // because a bool holding bytes other than 0 or 1 is not a valid value to read.
    for (bool start : {false, true}) {
        bool target = start;
        if (!convertToBool(text, target))
            FUZZ_CHECK(target == start);
    }
    return 0;
}
