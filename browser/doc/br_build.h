// The one switch between the full browser and its reduced build (no script
// engine, no remote-desktop viewer, no page printing).
#pragma once

#ifdef NIMBRO_REDUCED_BUILD
enum : int { BR_REDUCED = 1 };
#else
enum : int { BR_REDUCED = 0 };
#endif
