#pragma once
// Resource ids of the executable.
#define KOLVANE_ICON 101
