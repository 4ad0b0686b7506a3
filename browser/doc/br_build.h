// The one switch between the full browser and its reduced build (no script
// engine, no remote-desktop viewer, no page printing). A macro, so that
// records can leave fields out with #if as well as code with if.
#pragma once

#ifdef NIMBRO_REDUCED_BUILD
#define BR_REDUCED 1
#else
#define BR_REDUCED 0
#endif
