# shellcheck shell=bash
# The text the end-to-end benchmarks show, shared so that their figures
# compare: sourced by bench/e2e/measure.sh and bench/e2e/measure-wayland.sh.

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
