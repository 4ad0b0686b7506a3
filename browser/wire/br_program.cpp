// NIMBROPR.EXE: the browser. The page to open instead of the home page is
// the argument, or the environment variable NQSTART (the network stub starts
// the browser without arguments; C:\NIMBRO.BAT sets the variable). The page
// scripts' engine and the mail client are installed into the document
// engine first.
#include <pc/dosrt.h>

#include "br_main.h"
#include "js.h"
#include "mail.h"
#include "rdv.h"

int dos_main(int argc, char** argv) {
    JsInstall();
    MailInstall();
    RdvInstall();
    return BrRunProgram(argc > 1 ? argv[1] : dos_getenv("NQSTART"));
}
