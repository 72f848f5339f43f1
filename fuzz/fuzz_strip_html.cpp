// Operator HTML (notice texts) turned into plain text.
#include "fuzz_common.h"
#include "utils/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    (void)stripHtml(Fuzz::text(data, size));
    return 0;
}
