#pragma once
// The thread system: trace, threads, synchronisation objects, job queues
// and thread pools, each in a header of its own.

#include "general/blocking_queue.h"
#include "general/sync_objects.h"
#include "general/thread_pool.h"
#include "general/thread_trace.h"
#include "general/threads.h"
