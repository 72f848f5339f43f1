// Typed search text read as a street address.
#include "api/efa_parse.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    Fuzz::guarded([&] { (void)EfaParse::parseAddress(Fuzz::text(data, size)); });
    return 0;
}
