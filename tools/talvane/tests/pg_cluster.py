"""The PostgreSQL cluster of the database tasks' tests: started on a free port of 127.0.0.1 by
the ODBC tests' pgserver.sh in a folder of the test, stopped with it. psql is the oracle; it runs
as the role "talvane" (password "secret") unless told otherwise."""
import os
import subprocess


class Server:
    def __init__(self, script, folder):
        self.script = script
        self.dir = folder
        done = subprocess.run(["bash", script, "start", folder], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        self.status = done.returncode
        self.output = done.stdout.decode("latin-1")
        if self.status == 0:
            with open(os.path.join(folder, "port")) as f:
                self.port = f.read().strip()

    def psql(self, sql, user="talvane", password="secret"):
        env = dict(os.environ, PGPASSWORD=password)
        done = subprocess.run(["psql", "-X", "-q", "-At", "-F|", "-v", "ON_ERROR_STOP=1", "-h",
                               "127.0.0.1", "-p", self.port, "-U", user, "-d", "talvane",
                               "-c", sql], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, check=True)
        return done.stdout.decode()

    def superuser(self, sql):
        """Runs SQL as the cluster's superuser."""
        with open(os.path.join(self.dir, "superpass")) as f:
            password = f.read().strip()
        return self.psql(sql, "postgres", password)

    def log(self):
        with open(os.path.join(self.dir, "server.log"), encoding="latin-1") as f:
            return f.read()

    def stop(self):
        subprocess.run(["bash", self.script, "stop", self.dir])
