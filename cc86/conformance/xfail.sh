# Sourced by the conformance scripts: the reason a case is expected to
# fail (expected-failures.txt), empty when it is not listed.
xfail_reason() {  # suite case
  awk -v s="$1" -v c="$2" '$1 == s && $2 == c { $1 = ""; $2 = ""; sub(/^  /, ""); print; exit }' \
    "$(dirname "${BASH_SOURCE[0]}")/expected-failures.txt"
}
