// The every-class rows of the items subsystem.

#define ZEMTEST_SUBSYSTEM_items(row) row
#include "every_class_rows.h"
