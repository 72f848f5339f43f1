// Every benchmark runs with the time zone read once, as the application does.
#include "utils/local_zone.h"

namespace {
const bool kPinned = (pinSystemTimeZone(), true);
}
