#!/usr/bin/env bash
# dosbox-run.sh DIR [CYCLES]: runs DIR/RUN.BAT under headless DOSBox with
# DIR as drive C, and fails when DOSBox does not come back in time.
# What the programs print they write to files of DIR themselves
# (RUN.BAT redirects).
set -eu
dir=$(cd "$1" && pwd)
cycles=${2:-max}
timeout_s=${DOSBOX_TIMEOUT:-600}
mkdir -p "$dir/.home"
cat > "$dir/.dosbox.conf" <<CONF
[sdl]
fullscreen=false
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
[cpu]
core=normal
cputype=auto
cycles=$cycles
[autoexec]
mount c "$dir"
c:
call RUN.BAT
exit
CONF
HOME="$dir/.home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout "$timeout_s" dosbox -conf "$dir/.dosbox.conf" > "$dir/.dosbox.log" 2>&1 || {
  echo "dosbox-run.sh: DOSBox failed or timed out after ${timeout_s}s" >&2
  tail -5 "$dir/.dosbox.log" >&2
  exit 1
}
