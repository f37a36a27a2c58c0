/*
 * Fills one constant version record at compile time and hands out its address.
 */
#include "frame/version.h"

#include "zvqr_version_info.h"

#define ZVQR_STR2(x) #x
// Expands x before ZVQR_STR2 quotes it; direct quoting would give the macro's name.
#define ZVQR_STR(x) ZVQR_STR2(x)

namespace {

constexpr ZvqLibVersionInfo s_libVer = {
    ZVQR_VERSION_MAJOR,
    ZVQR_VERSION_MINOR,
    ZVQR_VERSION_UPDATE,
    ZVQR_VERSION_REVISION,
    {'q', '4', 0, 0},
    "zvqQM AVX (q4)",
    ZVQR_STR(ZVQR_VERSION_MAJOR) "." ZVQR_STR(ZVQR_VERSION_MINOR) "." ZVQR_STR(
        ZVQR_VERSION_UPDATE) " (r" ZVQR_STR(ZVQR_VERSION_REVISION) ")",
    ZVQR_BUILD_DATE,
};

}  // namespace

const ZvqLibVersionInfo* q4_zvqrGetLibVersion(void) { return &s_libVer; }
