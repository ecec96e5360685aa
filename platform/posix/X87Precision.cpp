/*
 * Reads the x87 control word, clears its precision bits and sets the extended value, leaving the
 * rounding mode and exception masks as they were.
 */
#include "platform/posix/X87Precision.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace kestrel::platform {

void selectX87ExtendedPrecision() {
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    word = static_cast<fpu_control_t>((word & ~static_cast<fpu_control_t>(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE)) | _FPU_EXTENDED);
    _FPU_SETCW(word);
#endif
}

}  // namespace kestrel::platform
