# A directory and a file outside the drive, reachable from it only by links
# (one named by the lone Shift-JIS lead byte 81h), a program-file record
# outside that names a real program of the PC, and named pipes on the drive.
pre() {
  mkdir -p outside &&
  echo secret >outside/SECRET.TXT &&
  cp "$C/TESTS/EXITCODE.EXE" outside/RUN.EXE &&
  ln -s "$PWD/outside" "$C/LINK" &&
  ln -s "$PWD/outside" "$C/"$'\x81' &&
  ln -s "$PWD/outside/SECRET.TXT" "$C/FLINK.TXT" &&
  mkfifo "$C/PIPE.TXT" "$C/PIPE.EXE" &&
  (cd outside && sha256sum SECRET.TXT RUN.EXE >../outside.sum)
}
# Nothing was made outside the drive; the ".." names landed in its root.
post() {
  [ "$(ls -A outside | tr '\n' ' ')" = "RUN.EXE SECRET.TXT " ] || { echo "files appeared outside the drive: $(ls -A outside)" >&2; return 1; }
  (cd outside && sha256sum --quiet -c ../outside.sum) || { echo "outside file changed" >&2; return 1; }
  [ -f "$C/ESC1.TXT" ] || { echo "ESC1.TXT was moved" >&2; return 1; }
  # With 5Ch after the lead byte the names are the drive's own.
  grep -q pwned "$C/"$'\x81\\SECRET.TXT' || { echo "<81h>\\SECRET.TXT not written in the drive" >&2; return 1; }
  [ -f "$C/"$'\x81\\MOVED.TXT' ] && [ ! -e "$C/MOVE.TXT" ] || { echo "MOVE.TXT not renamed in the drive" >&2; return 1; }
  [ -d "$C/"$'\x81\\D' ] || { echo "<81h>\\D not made in the drive" >&2; return 1; }
  for f in ESC1.TXT ESC2.TXT; do
    [ ! -e "$f" ] && [ ! -e "../$f" ] || { echo "$f escaped the drive" >&2; return 1; }
    [ -f "$C/$f" ] || { echo "$f missing from the drive root" >&2; return 1; }
  done
}
