// The POP3 connection shared by the retrieval and the reader of a
// message's lines: one socket from the greeting to QUIT, and receiving
// with a bounded wait.
#pragma once
#include <stdint.h>

// The connection, or -1.
extern int32_t g_Pop3Socket;
// Set when the last wait for the server ended because it said nothing for
// too long.
extern bool g_Pop3TimedOut;

// Closes the connection when it is open.
void Pop3Close(void);
// Bytes received (> 0); 0 when the server closed the connection; negative
// when the connection failed, the user cancelled or the server fell silent
// (the connection is closed in every case but the first).
int32_t Pop3Receive(char* buffer, int32_t room);
// A message box: text n of the message table under title t.
void Pop3ShowBox(uint32_t text, uint32_t title);
