// Every benchmark runs with the time zone read once, as the application does, and starts
// with the vector registers' upper halves clear, which loading the QML library left in use.
#include "utils/local_zone.h"
#include "utils/vector_state.h"

namespace {
const bool kPinned = (pinSystemTimeZone(), true);
const bool kCleared = (clearUpperVectorState(), true);
}
