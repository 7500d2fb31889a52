// The every-class rows of the purchases subsystem.

#define ZEMTEST_SUBSYSTEM_purchases(row) row
#include "every_class_rows.h"
