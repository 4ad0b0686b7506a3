# A directory and a file outside the drive, reachable from it only by links.
pre() {
  mkdir -p outside &&
  echo secret >outside/SECRET.TXT &&
  ln -s "$PWD/outside" "$C/LINK" &&
  ln -s "$PWD/outside/SECRET.TXT" "$C/FLINK.TXT"
}
# Nothing was made outside the drive; the ".." names landed in its root.
post() {
  [ "$(ls outside)" = "SECRET.TXT" ] || { echo "files appeared outside the drive: $(ls outside)" >&2; return 1; }
  [ "$(cat outside/SECRET.TXT)" = secret ] || { echo "outside file changed" >&2; return 1; }
  for f in ESC1.TXT ESC2.TXT; do
    [ ! -e "$f" ] && [ ! -e "../$f" ] || { echo "$f escaped the drive" >&2; return 1; }
    [ -f "$C/$f" ] || { echo "$f missing from the drive root" >&2; return 1; }
  done
}
