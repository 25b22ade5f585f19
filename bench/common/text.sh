# shellcheck shell=bash
# What the end-to-end benchmarks share besides /proc: the text they show, so
# that their figures compare, and the median and range of their tables.
# Sourced by bench/e2e/measure.sh and bench/e2e/measure-wayland.sh.

# typed_text: prints 300 numbered lines of 4 to 17 words, a tenth of the gaps
# tabs, CRLF line ends; the same lines on every run.
typed_text() {
  awk 'BEGIN {
    srand(7)
    split("the quick brown fox jumps over a lazy dog while seven amber lanterns glow above quiet harbour streets", w, " ")
    for (i = 1; i <= 300; i++) {
      line = sprintf("%03d", i)
      n = 4 + int(rand() * 14)
      for (j = 0; j < n; j++) line = line (rand() < 0.1 ? "\t" : " ") w[1 + int(rand() * 18)]
      printf "%s\r\n", line
    }
  }'
}

# The awk functions median(LIST), least(LIST) and most(LIST) of the numbers
# of a space-separated list, and spread(LIST, FMT): "min/median/max", each
# printed with FMT ("-" for an empty list). Put them before an awk program:
# awk "$median_awk"'...'.
# shellcheck disable=SC2034 # read by the scripts that source this
median_awk='
function median(list,   n, a, i, j, t) {
  n = split(list, a, " ")
  for (i = 2; i <= n; i++)
    for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function least(list,   n, a, i, v) {
  n = split(list, a, " "); v = a[1]
  for (i = 2; i <= n; i++) if (a[i] + 0 < v + 0) v = a[i]
  return v
}
function most(list,   n, a, i, v) {
  n = split(list, a, " "); v = a[1]
  for (i = 2; i <= n; i++) if (a[i] + 0 > v + 0) v = a[i]
  return v
}
function spread(list, fmt) {
  if (list == "") return "-"
  return sprintf(fmt "/" fmt "/" fmt, least(list), median(list), most(list))
}'
