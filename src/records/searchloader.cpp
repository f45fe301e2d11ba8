/*
 * Defines the logging category under which failed searches log their warnings.
 */
#include "records/searchloader.h"

Q_LOGGING_CATEGORY(lcSearch, "shop.search")
