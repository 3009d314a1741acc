#!/usr/bin/env python3
"""Runs tasks with an SAP connection through the command program against the SAP wrapper
stand-in (drivers/VHSap7xDriver_64) serving the function modules of the SAP layer's test data:
a /SAPINPUT source, whose function-module access the engine does not build yet, ends the run with
its numbered not-built message before any logon or call reaches the stand-in, whether the
module is called once or once per parameter-file record.
Usage: sap_test.py <talvane program> <stand-in folder> <module folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
STAND_IN = os.path.abspath(sys.argv[2])
MODULES = os.path.abspath(sys.argv[3])
failures = []

CONNECTION = "/SAPCONNECTION PRD CLIENT '800' USER 'u' 'p' ALIAS sap\n"


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(work, task):
    log = os.path.join(work, "standin.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, TLVSAP_STANDIN_DIR=MODULES, TLVSAP_STANDIN_LOG=log)
    env["LD_LIBRARY_PATH"] = STAND_IN + (":" + env["LD_LIBRARY_PATH"]
                                         if env.get("LD_LIBRARY_PATH") else "")
    env.pop("RFC_INI", None)
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    calls = ""
    if os.path.exists(log):
        with open(log, encoding="latin-1") as f:
            calls = f.read()
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1"), calls


def sap_sources_not_built(work):
    with open(os.path.join(work, "names.txt"), "w") as f:
        f.write("smith     \njones     \n")
    tasks = {
        "call once": CONNECTION + "/SAPINPUT sap RFM CALLONCE Z_ADDRESS PARAMETERIN NAME VALUE "
                     "'smith' PARAMETEREXTRACT ITEMS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n",
        "call repeatedly": CONNECTION + "/INFILE names.txt ALIAS pf\n/SAPINPUT sap RFM "
                           "CALLREPEATEDLY Z_ADDRESS PARAMETERFILE pf PARAMETEREXTRACT ADDR "
                           "ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n",
    }
    for case, task in tasks.items():
        code, output, calls = run(work, task)
        if "not built: function-module access of SAP sources" not in output:
            fail(case, f"no not-built message: {output}")
        if code == 0:
            fail(case, "the run ended normally")
        if "runtime error" in output or "AddressSanitizer" in output:
            fail(case, output)
        if calls:
            fail(case, f"the stand-in was reached: {calls}")


def main():
    if not os.path.exists(os.path.join(STAND_IN, "libVHSap7xDriver_64.so")):
        sys.stderr.write("the SAP stand-in is not built\n")
        return 1
    work = tempfile.mkdtemp(prefix="talvane-sap-")
    try:
        sap_sources_not_built(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.stderr.write(f"{len(failures)} case(s) failed\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
