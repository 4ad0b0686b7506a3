# A program file naming a host program not built for the PC.
pre() {
  printf 'NIMBRO-PC PROGRAM\r\nHOST=/bin/sh\r\n' >"$C/SHELL.EXE"
}
