// The viewer's login and the clearing of what held its secret: shared by
// the connection steps only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "rdv.h"

// Clears a buffer so that the clearing cannot be left out by the compiler.
void RdvWipe(void* block, size_t length);

// The challenge-response login on the viewer's open socket: true when the
// host accepted the user and proved it knows the secret. On false the
// socket is closed (connection -1). Every copy of the secret is cleared
// before it returns, whatever the way out.
bool RdvLogin(ViewerElement* viewer);
