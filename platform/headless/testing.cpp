// The test controls of the headless backend.
#include "platform/core/internal.h"

namespace plat_test {

void Reset() {
    plat::userReset();
    plat::gdiReset();
    plat::sysinfoReset();
    plat::profileReset();
}

}  // namespace plat_test
