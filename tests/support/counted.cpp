/*
 * Storage for the counters that Counted's constructors and destructor update.
 */
#include "counted.h"

int Counted::constructed = 0;
int Counted::destroyed = 0;
