// The every-class rows of the framework, lists and names subsystems.

#define ZEMTEST_SUBSYSTEM_framework(row) row
#define ZEMTEST_SUBSYSTEM_lists(row) row
#define ZEMTEST_SUBSYSTEM_names(row) row
#include "every_class_rows.h"
