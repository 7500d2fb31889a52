// The every-class rows of the items and sales subsystems.

#define ZEMTEST_SUBSYSTEM_items(row) row
#define ZEMTEST_SUBSYSTEM_sales(row) row
#include "every_class_rows.h"
