// The viewer's login: used by the connection steps only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "rdv.h"

// The challenge-response login on the viewer's open socket: true when the
// host accepted the user and proved it knows the secret. On false the
// socket is closed (connection -1). Every copy of the secret is cleared
// before it returns, whatever the way out.
bool RdvLogin(ViewerElement* viewer);
