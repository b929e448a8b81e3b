// String deserialization over outside bytes: both string classes, read with
// their own count and from a fixed-size section.
#include "string/str_class.h"
#include "string/string_template.h"
#include "support/fuzz_input.h"
#include "support/memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const unsigned fixedSection = input.byte();
    const std::string bytes = input.rest();

    checkSerialForm<CString>(bytes, ISerializable::OwnCount);
    checkSerialForm<CString>(bytes, fixedSection);
    checkSerialForm<CStringTemplate<char>>(bytes, ISerializable::OwnCount);
    checkSerialForm<CStringTemplate<char>>(bytes, fixedSection);
    return 0;
}
