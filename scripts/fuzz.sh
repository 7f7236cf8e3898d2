#!/usr/bin/env bash
# Fuzzes the real DTM in the test frame: scripts/fuzz.sh [N] [SEED] runs N mutated inputs per
# target (100,000 by default) from SEED (printed; chosen when not given). Each target runs in a
# process of its own, so that a hang or a crash of one leaves the others their run; the input
# that ended a process is kept in build/i686/fuzz-findings.
set -euo pipefail
count="${1:-100000}"
seed="${2:-$(( (RANDOM << 15 | RANDOM) ))}"
. "$(dirname "$0")/frame-env.sh"
echo "fuzz seed $seed, $count inputs per target"
status=0
# The documents and the project first, then the DTM online: the device's answers and the channel's
# responses.
for target in load environment2 initnew config setparameters invokefunction device channel; do
    # The DTM traces every call; a fuzz run's trace would fill the disk.
    rm -f device/log.txt
    rc=0
    wine testframe/FdtTestFrame.exe fuzz "$count" --seed "$seed" --target "$target" --findings fuzz-findings \
        2> >(grep -v -e '^encoding error' -e '^I/O error' >&2) | grep -v '^fuzz seed' || rc=$?
    case $rc in
        0) ;;
        3) echo "$target: HANG (input kept in $build/fuzz-findings)"; status=1 ;;
        4) echo "$target: CRASH (input kept in $build/fuzz-findings)"; status=1 ;;
        *) echo "$target: findings or failure (exit $rc)"; status=1 ;;
    esac
done
rm -f device/log.txt
echo "fuzz seed $seed: $([ $status = 0 ] && echo 'no finding, no crash, no hang' || echo 'FAILED')"
exit $status
