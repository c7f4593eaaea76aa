# Prints, for every test of a CTest log that failed, the lines around each
# of its failures, so that they stand at the end of a long run's output.
/^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); n = 0; inout = 0; next }
/^Output:$/ { inout = 1; next }
/^<end of output>$/ { inout = 0; next }
inout { out[++n] = $0; next }
/^Test Failed\.$/ {
  print "=== " name
  shown = 0; left = 0
  for (i = 1; i <= n && shown < 80; ++i) {
    if (out[i] ~ /Failure$|Failure:|^\[  FAILED  \]|Sanitizer|terminate called|Timeout/) left = 12
    if (left > 0) { print out[i]; --left; ++shown }
  }
  if (shown == 0) for (i = (n > 30 ? n - 29 : 1); i <= n; ++i) print out[i]
}
