#!/usr/bin/env python3
"""Runs the command program with its task typed at a real pseudo-terminal.

A person at the terminal gets the hint and the "> " prompt, may amend a task that drew errors
or warnings (answering the question, typing more lines or editing the text with /EDIT), and the
task then runs; its output is checked against GNU sort. Where standard input or standard error
is no terminal, or the program runs in the background of its terminal, nothing is prompted and
no question is asked.
Usage: terminal_test.py <talvane program>
"""
import os
import pty
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
HANG_GUARD = 60  # seconds without the expected text before a run counts as hung
HINT = "After entering options, press Ctrl-D or key /END"
QUESTION = "(Y/N) : "

failures = []


def fail(case, why, shown=""):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n{shown}\n")


class Terminal:
    """The program on a pseudo-terminal of its own (standard input, output and error)."""

    def __init__(self, work, arguments=(), environment=None, background=False):
        self.shown = ""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(work)
            env = dict(os.environ, **(environment or {}))
            if background:
                # A child in a process group of its own: the terminal's foreground group stays
                # the session leader's, as for a command started with "&".
                child = os.fork()
                if child == 0:
                    os.setpgid(0, 0)
                    os.execve(TALVANE, [TALVANE, *arguments], env)
                _, status = os.waitpid(child, 0)
                os._exit(os.waitstatus_to_exitcode(status) & 0xFF)
            os.execve(TALVANE, [TALVANE, *arguments], env)

    def _read(self, wait):
        ready, _, _ = select.select([self.fd], [], [], wait)
        if not ready:
            return None
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:
            return b""  # the other side closed
        return chunk

    mark = 0  # how far the shown text has been matched

    def expect(self, text):
        """Reads until text appears after what was matched before; False at the end or a hang."""
        while text not in self.shown[self.mark:]:
            chunk = self._read(HANG_GUARD)
            if not chunk:
                return False
            self.shown += chunk.decode(errors="replace")
        self.mark = self.shown.index(text, self.mark) + len(text)
        return True

    def type(self, line):
        os.write(self.fd, line.encode() + b"\n")

    def finish(self):
        """Reads to the end; the exit status, or None when the program hung."""
        while True:
            chunk = self._read(HANG_GUARD)
            if chunk is None:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                return None
            if not chunk:
                break
            self.shown += chunk.decode(errors="replace")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


def clear_output(work):
    """Every case starts without an output file: one left by a failed case refuses the next."""
    path = os.path.join(work, "out.dat")
    if os.path.exists(path):
        os.remove(path)


def dialogue(case, work, steps, arguments=(), environment=None):
    """Runs a dialogue of (text to wait for, line to type) steps; the exit status and all shown.

    The status is None when the dialogue failed (a text never shown, or a hang), already reported.
    """
    clear_output(work)
    terminal = Terminal(work, arguments, environment)
    for wanted, line in steps:
        if not terminal.expect(wanted):
            status = terminal.finish()
            fail(case, f"never showed {wanted!r} (status {status})", terminal.shown)
            return None, terminal.shown
        if line is not None:
            terminal.type(line)
    status = terminal.finish()
    if status is None:
        fail(case, "hung after the last step", terminal.shown)
    return status, terminal.shown


def gnu_sort(work, keys):
    with open(os.path.join(work, "in.dat"), "rb") as source:
        return subprocess.run(["sort", "-s", *keys], stdin=source, capture_output=True,
                              env=dict(os.environ, LC_ALL="C"), check=True).stdout


def output(work):
    path = os.path.join(work, "out.dat")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as target:
        return target.read()


def check_output(case, work, keys, shown):
    got = output(work)
    if got != gnu_sort(work, keys):
        fail(case, "output differs from GNU sort" if got is not None else "no output", shown)


def check_sound_run(case, work, keys, status, shown):
    """A dialogue that did not hang ends with status 0 and GNU sort's output."""
    if status is None:
        return
    if status != 0:
        fail(case, f"exit status {status}", shown)
    check_output(case, work, keys, shown)


def check_clean_options(case, shown):
    """An amended task that is sound runs as one without exceptions (63, not 174)."""
    if "(VALOP)" not in shown or "(PH0EX)" in shown:
        fail(case, "the amended task is not reported as validated without exceptions", shown)


def main():
    work = tempfile.mkdtemp()
    try:
        rng = random.Random(15)
        with open(os.path.join(work, "in.dat"), "w") as data:
            for _ in range(500):
                data.write("".join(rng.choice("abcde") for _ in range(rng.randint(3, 9))) + "\n")
        by_key = ["-k1.1,1.3"]
        whole = []
        prompt = "\n> "

        # The task typed line by line: the hint comes before the first prompt, every line is
        # prompted, and the task runs.
        steps = [(HINT, None), ("> ", "/INFILE in.dat STREAM LF"), (prompt, "/KEYS 1 CHARACTER 3"),
                 (prompt, "/OUTFILE out.dat STREAM LF"), (prompt, "/END")]
        status, shown = dialogue("typed task", work, steps)
        check_sound_run("typed task", work, by_key, status, shown)

        # Part of the task on the command line, the rest typed; the end of input (Ctrl-D) ends
        # the text as /END does.
        steps = [("> ", "/KEYS 1 CHARACTER 3"), (prompt, "\x04")]
        status, shown = dialogue("arguments and Ctrl-D", work, steps,
                                 ["/INFILE", "in.dat", "STREAM", "LF", "/OUTFILE", "out.dat",
                                  "STREAM", "LF"])
        check_sound_run("arguments and Ctrl-D", work, by_key, status, shown)

        # An error found when the options are validated (a key naming no field) asks whether to
        # amend; the lines typed after "Y" complete the task, which is parsed afresh and runs.
        steps = [("> ", "/INFILE in.dat STREAM LF /KEYS k"), (prompt, "/OUTFILE out.dat STREAM LF"),
                 (prompt, "/END"), ("Do you want to amend the options?", None), (QUESTION, "y"),
                 ("Add or amend the options", None), (HINT, None),
                 ("> ", "/FIELDS k 1 CHARACTER 3"), (prompt, "/END")]
        status, shown = dialogue("amended after a validation error", work, steps)
        check_sound_run("amended after a validation error", work, by_key, status, shown)
        if status is not None:
            check_clean_options("amended after a validation error", shown)

        # Declining to amend after errors ends the run as failed, with no output.
        steps = [("> ", "/INFILE in.dat STREAM LF /KEYS k /OUTFILE out.dat STREAM LF"),
                 (prompt, "/END"), (QUESTION, "n")]
        status, shown = dialogue("errors not amended", work, steps)
        if status is not None:
            if status != 2:
                fail("errors not amended", f"exit status {status}, expected 2", shown)
            if output(work) is not None:
                fail("errors not amended", "output written", shown)

        # Warnings (no key: the whole record is the key) ask whether to go on without amending;
        # a blank answer is yes, and the task runs as typed.
        steps = [("> ", "/INFILE in.dat STREAM LF /OUTFILE out.dat STREAM LF"), (prompt, "/END"),
                 ("Do you want to continue without amending?", None), (QUESTION, "")]
        status, shown = dialogue("warnings accepted", work, steps)
        check_sound_run("warnings accepted", work, whole, status, shown)

        # Re-editing: after an error the typed text goes to the editor (/EDIT); the edited text
        # is parsed again and, once ended, runs. The editor here is a script that drops the word
        # in error.
        editor = os.path.join(work, "mend.py")
        with open(editor, "w") as script:
            script.write("#!/usr/bin/env python3\nimport sys\n"
                         "text = open(sys.argv[1]).read().replace(' /NOSUCH', '')\n"
                         "open(sys.argv[1], 'w').write(text)\n")
        os.chmod(editor, 0o755)
        steps = [("> ", "/INFILE in.dat STREAM LF /OUTFILE out.dat STREAM LF"),
                 (prompt, "/KEYS 1 CHARACTER 3 /NOSUCH"), (prompt, "/END"),
                 ("Do you want to amend the options?", None), (QUESTION, "Y"),
                 ("> ", "/EDIT"), (prompt, "/END")]
        status, shown = dialogue("edited after an error", work, steps, (), {"EDITOR": editor})
        check_sound_run("edited after an error", work, by_key, status, shown)
        if status is not None:
            check_clean_options("edited after an error", shown)

        # The editor is a program found on the search path and started with the file as its one
        # argument, never through a shell: an editor that appends the key is reparsed and runs
        # the edited task; one that fails, or a command line that only a shell would run, is an
        # editing error (49) that starts nothing; without EDITOR the editor is ed.
        bin_folder = os.path.join(work, "bin")
        os.makedirs(bin_folder, exist_ok=True)
        for name, line in (("appender", "/KEYS 1 CHARACTER 3"), ("ed", "/KEYS 1 CHARACTER 3")):
            with open(os.path.join(bin_folder, name), "w") as script:
                script.write(f"#!/bin/sh\necho '{line}' >> \"$1\"\n")
            os.chmod(os.path.join(bin_folder, name), 0o755)
        marker = os.path.join(work, "M")
        path = bin_folder + ":" + os.environ.get("PATH", "")
        for label, editor, edited in (("appending editor", "appender", True),
                                      ("failing editor", "false", False),
                                      ("editor as a shell command", f'sh -c "touch {marker}"',
                                       False),
                                      ("editor unset", None, True)):
            case = f"/EDIT with {label}"
            environment = {"PATH": path}
            if editor is not None:
                environment["EDITOR"] = editor
            steps = [("> ", "/INFILE in.dat STREAM LF /OUTFILE out.dat STREAM LF"),
                     (prompt, "/EDIT")]
            if edited:
                steps += [("/KEYS 1 CHARACTER 3", None), (prompt, "/END")]
            else:
                steps += [("(EDERR)", None), (prompt, "/END"), (QUESTION, "n")]
            saved = os.environ.pop("EDITOR", None)
            status, shown = dialogue(case, work, steps, (), environment)
            if saved is not None:
                os.environ["EDITOR"] = saved
            if edited:
                check_sound_run(case, work, by_key, status, shown)
            elif status is not None and (status != 2 or output(work) is not None):
                fail(case, f"exit status {status}", shown)
        if os.path.exists(marker):
            fail("/EDIT with an editor as a shell command", "a shell ran the editor's text")

        task = b"/INFILE in.dat STREAM LF /KEYS 1 CHARACTER 3 /OUTFILE out.dat STREAM LF /END\n"
        bad = b"/INFILE in.dat STREAM LF /KEYS k /OUTFILE out.dat STREAM LF /END\n"
        arguments = task.decode().split()

        # Standard error at the terminal but standard input a pipe: no prompt, no hint, and after
        # errors no question; the piped task runs.
        for text, expected in ((task, 0), (bad, 2)):
            case = f"piped task ({'sound' if expected == 0 else 'faulty'})"
            clear_output(work)
            leader, follower = pty.openpty()
            run = subprocess.Popen([TALVANE], cwd=work, stdin=subprocess.PIPE, stdout=follower,
                                   stderr=follower, start_new_session=True)
            os.close(follower)
            run.stdin.write(text)
            run.stdin.close()
            shown = ""
            while True:
                ready, _, _ = select.select([leader], [], [], HANG_GUARD)
                chunk = b""
                if ready:
                    try:
                        chunk = os.read(leader, 4096)
                    except OSError:
                        chunk = b""
                if not chunk:
                    break
                shown += chunk.decode(errors="replace")
            os.close(leader)
            try:
                status = run.wait(HANG_GUARD)
            except subprocess.TimeoutExpired:
                run.kill()
                status = None
            if status != expected:
                fail(case, f"exit status {status}, expected {expected}", shown)
            if "> " in shown or HINT in shown or QUESTION in shown:
                fail(case, "prompted", shown)
            if expected == 0:
                check_output(case, work, by_key, shown)

        # In the background of its terminal the program neither prompts nor reads the terminal:
        # the task on its command line is the whole text.
        clear_output(work)
        terminal = Terminal(work, arguments[:-1], background=True)
        status = terminal.finish()
        if status != 0:
            fail("background", f"exit status {status}", terminal.shown)
        if "> " in terminal.shown or HINT in terminal.shown:
            fail("background", "prompted", terminal.shown)
        check_output("background", work, by_key, terminal.shown)
    finally:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
