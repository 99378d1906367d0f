#!/bin/sh
# Runs one suite of a GoogleTest program ("$@": the program and its filter)
# for CTest and passes its output and exit status on. A suite whose every
# test skipped exits 77, which CTest reports as skipped; the output says why.
out=$("$@" 2>&1)
rc=$?
printf '%s\n' "$out"
if [ "$rc" -eq 0 ] && printf '%s\n' "$out" | grep -q '^\[  PASSED  \] 0 tests\.' &&
   printf '%s\n' "$out" | grep -q '^\[  SKIPPED \]'; then
  exit 77
fi
exit "$rc"
