#!/usr/bin/env python3
"""Reads the JUnit file that ctest wrote for one build and tells apart what
passed, failed and was skipped, with each skip's reason in the test's own
words (the line after GoogleTest's "Skipped").

    testresults.py BUILD JUNIT ACCEPTED

ACCEPTED holds, one a line, the skip reasons that no machine of ours can
change. Prints one line per failure and per skip, a "missing: WHAT" line for
each piece a failed test found missing, then a last line
"counts PASSED FAILED SKIPPED UNACCEPTED" for the caller to add up.
"""
import sys
import xml.etree.ElementTree as ET


def skipreason(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped") and i + 1 < len(lines):
            reason = lines[i + 1].strip()
            if not reason.startswith("[  SKIPPED ]"):
                return reason
    return ""


def firstfailure(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if ": Failure" in line:
            rest = []
            for l in lines[i + 1:i + 5]:
                l = l.strip()
                if l.startswith("["):
                    break
                if l and l != "Failed":
                    rest.append(l)
            return " ".join(rest)[:300]
    return ""


def missing(output):
    """What the test found missing (support/need.hpp), if that failed it."""
    return {l.strip()[len("missing: "):] for l in output.splitlines() if l.strip().startswith("missing: ")}


def main():
    build, junit, acceptedfile = sys.argv[1:4]
    with open(acceptedfile, encoding="utf-8") as f:
        accepted = {l.strip() for l in f if l.strip() and not l.startswith("#")}
    passed = failed = skipped = unaccepted = 0
    for case in ET.parse(junit).getroot().iter("testcase"):
        name = case.get("name")
        status = case.get("status")
        output = case.findtext("system-out") or ""
        skip = case.find("skipped")
        if status == "run" and case.find("failure") is None:
            passed += 1
        elif status == "notrun" and skip is not None and skip.get("message") == "SKIP_REGULAR_EXPRESSION_MATCHED":
            skipped += 1
            reason = skipreason(output) or "(no reason given)"
            if reason in accepted:
                print(f"skipped ({build}): {name}: {reason}")
            else:
                unaccepted += 1
                print(f"SKIPPED, NOT ACCEPTED ({build}): {name}: {reason}")
        else:
            # A failure, a time-out, or a test that could not even start.
            failed += 1
            why = firstfailure(output) or (skip.get("message") if skip is not None else "") or status
            print(f"FAILED ({build}): {name}: {why}")
            for what in sorted(missing(output)):
                print(f"missing: {what}")
    print(f"counts {passed} {failed} {skipped} {unaccepted}")


if __name__ == "__main__":
    main()
