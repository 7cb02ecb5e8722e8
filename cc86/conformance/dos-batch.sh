#!/usr/bin/env bash
# dos-batch.sh DIR PROGRAM...: runs each program (a .COM or .EXE in DIR)
# under DOSBox, its output into NAME.OUT and its exit status into NAME.RC
# ("0", "1" for any error level, or "hang" when it never came back).
# Programs go in chunks, one DOSBox each; a chunk that hangs is run again
# from the program after the one that hung.
set -u
dir=$1
shift
here=$(dirname "$0")
chunk=${DOS_BATCH_CHUNK:-60}
pending=("$@")
while [ ${#pending[@]} -gt 0 ]; do
  part=("${pending[@]:0:$chunk}")
  {
    printf '@echo off\r\n'
    for p in "${part[@]}"; do
      n=${p%.*}
      # (DOSBox opens an IF's redirection even when the IF is false.)
      printf '%s > %s.OUT\r\nif errorlevel 1 goto e%s\r\necho 0> %s.RC\r\ngoto n%s\r\n' "$p" "$n" "$n" "$n" "$n"
      printf ':e%s\r\necho 1> %s.RC\r\n:n%s\r\n' "$n" "$n" "$n"
    done
  } > "$dir/RUN.BAT"
  DOSBOX_TIMEOUT=$((15 + ${#part[@]} / 2)) bash "$here/dosbox-run.sh" "$dir" >/dev/null 2>&1
  next=()
  hung=0
  for p in "${part[@]}"; do
    n=${p%.*}
    if [ ! -f "$dir/$n.RC" ]; then
      if [ $hung -eq 0 ]; then
        echo hang > "$dir/$n.RC"
        hung=1
      else
        next+=("$p")
      fi
    fi
  done
  pending=("${next[@]}" "${pending[@]:$chunk}")
done
