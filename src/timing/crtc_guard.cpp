#include "timing/crtc_guard.h"

CrtcGuard crtc_guard = {0, 0, 0};
