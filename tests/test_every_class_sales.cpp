// The every-class rows of the sales subsystem.

#define ZEMTEST_SUBSYSTEM_sales(row) row
#include "every_class_rows.h"
