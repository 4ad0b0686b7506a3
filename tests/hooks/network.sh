# The setup program's start-up files for a dial-up machine, the protocol
# binding program where they name it, and an HTTP server on a free loopback
# port that the DOS program finds in TESTS\PORT.TXT.
pre() {
  mkdir -p "$C/NTSDOS/BIN" www &&
  cp "$(dirname "$pc")/C/NETBIND.COM" "$C/NTSDOS/BIN/NETBIND.COM" &&
  printf 'DEVICE=C:\\NTSDOS\\BIN\\PROTMAN.DOS /I:C:\\NTSDOS\nDEVICE=C:\\NTSDOS\\BIN\\ZODAVA.EXE\nDEVICE=C:\\NTSDOS\\BIN\\DARAR.URI\n' >"$C/CONFIG.SYS" &&
  printf 'SET SOCKET=0\r\nC:\\NTSDOS\\BIN\\NETBIND\r\n' >"$C/AUTOEXEC.BAT" &&
  printf '<html>served on loopback</html>\n' >www/PAGE.HTM || return 1
  python3 -u -m http.server --bind 127.0.0.1 --directory www 0 >server.log 2>&1 &
  echo $! >server.pid
  local port= i
  for i in $(seq 100); do
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' server.log | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "http.server did not start" >&2; cat server.log >&2; return 1; }
  echo "$port" >"$C/TESTS/PORT.TXT"
}
post() {
  kill "$(cat server.pid)" 2>/dev/null
  wait 2>/dev/null
  return 0
}
