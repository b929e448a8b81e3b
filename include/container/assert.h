#pragma once
// Preconditions that cost a comparison on every call, such as an index
// inside its array: checked in builds that define QUILL_CHECKED_BUILD (the
// sanitizer build does), where a failure takes the fatal road like
// QUILL_ASSERT; compiled away elsewhere, where the condition is not even
// evaluated.

#include "container/exception.h"

#ifdef QUILL_CHECKED_BUILD
#define QUILL_ASSERT_CHECKED(condition) QUILL_ASSERT(condition)
#else
#define QUILL_ASSERT_CHECKED(condition)                                                                      \
    do {                                                                                                     \
    } while (0)
#endif
