// The every-class rows of the company and integration subsystems.

#define ZEMTEST_SUBSYSTEM_company(row) row
#define ZEMTEST_SUBSYSTEM_integration(row) row
#include "every_class_rows.h"
