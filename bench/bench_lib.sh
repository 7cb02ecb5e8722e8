# Shared by the bench scripts: run two sides alternately, A B A B ...,
# and print the median wall time of each and their ratio.
#   pair_rounds ROUNDS prepare_a run_a prepare_b run_b
# prepare_* run untimed before each timed run_*; each is a shell function.

now_ns() { date +%s%N; }

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

pair_rounds() {
  local rounds=$1 prep_a=$2 run_a=$3 prep_b=$4 run_b=$5 i t0 t1
  TIMES_A=() TIMES_B=()
  for ((i = 0; i < rounds; i++)); do
    $prep_a; t0=$(now_ns); $run_a || { echo "bench: $run_a failed" >&2; exit 1; }; t1=$(now_ns)
    TIMES_A+=($(( (t1 - t0) / 1000 )))
    $prep_b; t0=$(now_ns); $run_b || { echo "bench: $run_b failed" >&2; exit 1; }; t1=$(now_ns)
    TIMES_B+=($(( (t1 - t0) / 1000 )))
  done
  MEDIAN_A=$(printf '%s\n' "${TIMES_A[@]}" | median)
  MEDIAN_B=$(printf '%s\n' "${TIMES_B[@]}" | median)
}

# report LABEL NAME_A NAME_B GOAL: the line of one figure.
report() {
  awk -v l="$1" -v na="$2" -v nb="$3" -v g="$4" -v a="$MEDIAN_A" -v b="$MEDIAN_B" 'BEGIN {
    r = a / b
    printf "%-34s %s %.3f s, %s %.3f s: ratio %.2f (goal <= %s) %s\n", l, na, a / 1e6, nb, b / 1e6, r, g, (r <= g) ? "ok" : "MISSED"
  }'
}
