// NIMBROPR.EXE and NIMBROST.EXE: the browser, full and reduced. The page to
// open instead of the home page is the argument, or the environment variable
// NQSTART (the network stub starts the browser without arguments;
// C:\NIMBRO.BAT sets the variable). The engines the program has are
// installed into the document engine first: the reduced build has the mail
// client alone, no page scripts and no remote-desktop viewer.
#include <pc/dosrt.h>

#include "br_main.h"
#include "mail.h"
#ifndef NIMBRO_REDUCED_BUILD
#include "js.h"
#include "rdv.h"
#endif

int dos_main(int argc, char** argv) {
#ifndef NIMBRO_REDUCED_BUILD
    JsInstall();
#endif
    MailInstall();
#ifndef NIMBRO_REDUCED_BUILD
    RdvInstall();
#endif
    return BrRunProgram(argc > 1 ? argv[1] : dos_getenv("NQSTART"));
}
