# The TCP/IP driver, an HTTP server and dante as a SOCKS 4 proxy on free
# loopback ports, which the DOS programs find in TESTS\PORT.TXT.
pre() {
  mkdir -p www &&
  printf 'DEVICE=C:\\NET\\DARAR.URI\r\n' >"$C/CONFIG.SYS" &&
  printf '<html>served on loopback</html>\n' >www/PAGE.HTM &&
  head -c 200000 /dev/urandom >www/BIG.BIN || return 1
  python3 -u -m http.server --bind 127.0.0.1 --directory www 0 >server.log 2>&1 &
  echo $! >server.pid
  local port= socks i
  socks=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  local user=
  # As root, dante serves as an unprivileged user.
  if [ "$(id -u)" = 0 ]; then user='user.unprivileged: nobody'; fi
  printf 'logoutput: %s/danted.log\ninternal: 127.0.0.1 port = %s\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n%s\nclient pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\nsocks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n' \
    "$PWD" "$socks" "$user" >danted.conf
  danted -f danted.conf -N 1 -p "$PWD/danted.pid" >/dev/null 2>&1 &
  echo $! >danted.ppid
  for i in $(seq 100); do
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' server.log | head -1)
    [ -n "$port" ] && grep -q running danted.log 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "http.server did not start" >&2; cat server.log >&2; return 1; }
  grep -q running danted.log || { echo "danted did not start" >&2; cat danted.log >&2; return 1; }
  echo "$port $socks" >"$C/TESTS/PORT.TXT"
}
post() {
  kill "$(cat server.pid)" "$(cat danted.ppid)" 2>/dev/null
  wait 2>/dev/null
  return 0
}
