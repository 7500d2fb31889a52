"""The checker writing into a pipe whose reader left: `zemmorlax-check big.xml | head -n 1`.

usage: run_checker_pipe_test.py CHECKER default|ignored

The checker's SIGPIPE is set as the second argument says, whatever this
script inherited. With its default action the checker dies of it, as a
filter does, saying nothing; ignored, the write fails and the checker must
exit 2 saying that it cannot write the output. The document is made here,
its output many times what a pipe holds, so the checker is still writing
when head leaves whatever the timing.
"""

import os
import signal
import subprocess
import sys
import tempfile

REQUESTS = 100000  # about 4 MiB of output
FIRST_LINE = b"PaymentMethodAddRq requestID=0 status=0\n"


def main() -> int:
    if len(sys.argv) != 3 or sys.argv[2] not in ("default", "ignored"):
        print(__doc__.splitlines()[2], file=sys.stderr)
        return 2
    checker, disposition = sys.argv[1], sys.argv[2]
    action = signal.SIG_DFL if disposition == "default" else signal.SIG_IGN

    with tempfile.TemporaryDirectory() as scratch:
        document = os.path.join(scratch, "big.xml")
        with open(document, "w", encoding="ascii") as out:
            out.write("<VDXMLMsgsRq>\n")
            for i in range(REQUESTS):
                out.write(f'<PaymentMethodAddRq requestID="{i}"><PaymentMethodAdd><Name>Cash</Name>'
                          "</PaymentMethodAdd></PaymentMethodAddRq>\n")
            out.write("</VDXMLMsgsRq>\n")

        check = subprocess.Popen([checker, document], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=lambda: signal.signal(signal.SIGPIPE, action))
        head = subprocess.Popen(["head", "-n", "1"], stdin=check.stdout, stdout=subprocess.PIPE)
        check.stdout.close()  # head holds the only reading end, so its leaving closes the pipe
        shown, _ = head.communicate(timeout=300)
        errors = check.stderr.read()
        check.stderr.close()
        status = check.wait(timeout=300)

    failures = []
    if shown != FIRST_LINE:
        failures.append(f"head printed {shown!r}, expected {FIRST_LINE!r}")
    if disposition == "default":
        if status != -signal.SIGPIPE:
            failures.append(f"the checker ended with {status}, expected death by SIGPIPE")
        if errors:
            failures.append(f"the checker said {errors!r}, expected nothing")
    else:
        if status != 2:
            failures.append(f"the checker ended with {status}, expected exit status 2")
        if errors != b"zemmorlax-check: cannot write the output\n":
            failures.append(f"the checker said {errors!r}, expected that it cannot write the output")
    for failure in failures:
        print(f"{disposition} SIGPIPE: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
