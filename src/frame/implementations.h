// Declarations of the q4_ implementations of every export, from the modules that own them.
#pragma once

#include "frame/version.h"

#if __has_include("raytrace/raytrace.h")
#include "raytrace/raytrace.h"
#endif
#if __has_include("raytrace/intersect_any.h")
#include "raytrace/intersect_any.h"
#endif
#if __has_include("raytrace/intersect_multiple.h")
#include "raytrace/intersect_multiple.h"
#endif
#if __has_include("raytrace/shading.h")
#include "raytrace/shading.h"
#endif
#if __has_include("sh/sh.h")
#include "sh/sh.h"
#endif
#if __has_include("volume/filter/filter.h")
#include "volume/filter/filter.h"
#endif
#if __has_include("volume/resize/resize.h")
#include "volume/resize/resize.h"
#endif
#if __has_include("volume/remap/remap.h")
#include "volume/remap/remap.h"
#endif
#if __has_include("volume/warp/warp.h")
#include "volume/warp/warp.h"
#endif
