#!/usr/bin/python3
"""A stand-in for a mainframe's FTP server, for the remote-file tests.

    mainframe_standin.py ROOT PORTFILE LOGFILE USER PASSWORD

Serves ROOT on a free port of 127.0.0.1 (written to PORTFILE) and logs every command, one per
line, to LOGFILE. It answers SYST as an MVS system, takes SITE RDW / NORDW / FILE=JES / FILE=SEQ,
serves quoted data set names ('HLQ.SALES(JAN)' is the file HLQ.SALES(JAN) of ROOT), and in JES
mode takes stored jobs, lists them as finished (OUTPUT), hands out their spool and purges them.
A LISTCAT job's spool has three pieces, so the size stays the assumed one. A REPRO job copies
the data set named in its SOURCE card into the temporary data set of its TARGET card, unless the
source's name holds FAILING: then the job fails with an IDCAMS message and no copy is made. With
SKIP(n) or COUNT(n) the source is read as records behind 4-byte descriptor words and only that
window of records is copied.
"""
import os
import re
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

ROOT, PORTFILE, LOGFILE, USER, PASSWORD = sys.argv[1:6]
SEPARATOR = "!! END OF JES SPOOL FILE !!"
JOBS = {}  # job id -> (job name, spool text)


def log(line):
    with open(LOGFILE, "a") as out:
        out.write(line + "\n")


def data_set(name):
    """The file of ROOT that holds a quoted data set name."""
    return os.path.join(ROOT, name.strip("'"))


def window(data, job):
    """The records REPRO copies: all, or the SKIP/COUNT window of descriptor-word records."""
    skip = re.search(r"SKIP\((\d+)\)", job)
    count = re.search(r"COUNT\((\d+)\)", job)
    if not skip and not count:
        return data
    records, at = [], 0
    while at + 4 <= len(data):
        length = int.from_bytes(data[at:at + 2], "big")
        if length < 4:
            break
        records.append(data[at:at + length])
        at += length
    first = int(skip.group(1)) if skip else 0
    last = first + int(count.group(1)) if count else len(records)
    return b"".join(records[first:last])


def run_job(text):
    card = text.splitlines()[0] if text else ""
    name = card[2:].split(" ")[0]
    job_id = "JOB%05d" % (len(JOBS) + 1)
    if "LISTCAT" in text:
        spool = "J E S 2  JOB LOG\n" + SEPARATOR + "\n" + text + SEPARATOR + "\nIDCAMS LISTCAT\n"
    else:
        source = re.search(r"//SOURCE +DD DSN=([^,]+),", text).group(1)
        target = re.search(r"//TARGET +DD DSN=([^,]+),", text).group(1)
        if "FAILING" in source:
            messages = ("  IEF236I ALLOC. FOR %s VSAMCR\n"
                        "  IDC3300I ERROR OPENING %s\n"
                        "  IDC3351I ** VSAM OPEN RETURN CODE IS 160\n" % (name, source))
        else:
            with open(data_set(source), "rb") as src, open(data_set(target), "wb") as dst:
                dst.write(window(src.read(), text))
            messages = "  IEF142I %s VSAMCR - STEP WAS EXECUTED - COND CODE 0000\n" % name
        spool = ("J E S 2  JOB LOG\n" + SEPARATOR + "\n" + text + SEPARATOR + "\n" + messages +
                 SEPARATOR + "\nIDCAMS SYSPRINT\n" + SEPARATOR + "\n")
    JOBS[job_id] = (name, spool)
    with open(os.path.join(ROOT, job_id), "w") as out:
        out.write(spool)
    return job_id


class MainframeHandler(FTPHandler):
    jes = False

    def pre_process_command(self, line, cmd, arg):
        log(line if cmd != "PASS" else "PASS ******")
        if cmd == "SYST":
            self.respond("215 MVS is the operating system of this server. FTP Server is running on z/OS.")
            return
        if cmd == "SITE":
            word = arg.upper()
            if word == "FILE=JES":
                self.jes = True
            elif word == "FILE=SEQ":
                self.jes = False
            self.respond("200 SITE command was accepted")
            return
        if self.jes and cmd in ("LIST", "NLST"):
            listing = "".join("%-8s %s OUTPUT 3 spool files\n" % (name, job_id)
                              for job_id, (name, _) in JOBS.items())
            with open(os.path.join(ROOT, "joblist"), "w") as out:
                out.write("JOBNAME  JOBID    STATUS\n" + listing)
            return super().pre_process_command("RETR /joblist", "RETR", "/joblist")
        if self.jes and cmd == "STOR":
            self.stored_job = os.path.join(ROOT, "job.jcl")
            return super().pre_process_command("STOR /job.jcl", "STOR", "/job.jcl")
        if self.jes and cmd == "DELE" and arg in JOBS:
            del JOBS[arg]
            self.respond("250 Cancel successful")
            return
        if cmd in ("RETR", "STOR", "DELE", "SIZE") and arg.startswith("'"):
            path = data_set(arg)
            if cmd == "DELE" and not os.path.exists(path):
                self.respond("550 DELE fails: data set not found")
                return
            arg = "/" + os.path.basename(path)
            line = cmd + " " + arg
        return super().pre_process_command(line, cmd, arg)

    def on_file_received(self, file):
        if self.jes and file.endswith("job.jcl"):
            with open(file) as jcl:
                run_job(jcl.read())


def main():
    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, PASSWORD, ROOT, perm="elradfmwMT")
    MainframeHandler.authorizer = authorizer
    MainframeHandler.passive_ports = range(41000, 41100)
    server = FTPServer(("127.0.0.1", 0), MainframeHandler)
    with open(PORTFILE + ".new", "w") as out:
        out.write(str(server.address[1]))
    os.rename(PORTFILE + ".new", PORTFILE)
    server.serve_forever()


if __name__ == "__main__":
    import logging
    logging.disable(logging.CRITICAL)
    main()
