"""Runs that read a named pipe the test writes into."""
import threading


def while_feeding(fifo, data, call):
    """call() while data is written into the named pipe fifo; a pipe the call never opened is
    drained here, so the writer never blocks for ever."""
    def feed():
        with open(fifo, "wb") as out:
            out.write(data)
    writer = threading.Thread(target=feed)
    writer.start()
    result = call()
    if writer.is_alive():
        with open(fifo, "rb") as pipe:
            pipe.read()
    writer.join()
    return result
