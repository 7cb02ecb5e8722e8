#!/bin/bash
# run_dosbox.sh DIR NAME... : runs DIR/NAME.COM for each NAME under one
# headless DOSBox, its output to DIR/NAME.OUT (emptied first).
set -u
dir=$1; shift
tmp=$(mktemp -d /tmp/cc86-dosbox-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home"
{
  printf '[sdl]\nfullscreen=false\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n'
  printf '[gus]\ngus=false\n[speaker]\npcspeaker=false\n[autoexec]\nmount c "%s"\nc:\n' "$dir"
  for n in "$@"; do
    rm -f "$dir/$n.OUT"
    printf '%s.COM > %s.OUT\n' "$n" "$n"
  done
  printf 'exit\n'
} > "$tmp/dosbox.conf"
HOME="$tmp/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 240 dosbox -conf "$tmp/dosbox.conf" \
  > "$tmp/dosbox.log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then
  echo "dosbox failed ($rc):" >&2
  cat "$tmp/dosbox.log" >&2
  exit 1
fi
for n in "$@"; do
  [ -f "$dir/$n.OUT" ] || { echo "$n.COM wrote no output" >&2; exit 1; }
done
