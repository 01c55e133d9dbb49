#!/usr/bin/env python3
"""A small plain FTP server on 127.0.0.1 that misbehaves on purpose. Passive
mode only, any user and password, one thread per control connection. Prints
its port on the first line of standard output and every command it receives
to the log file.

usage: hostile_ftp.py LOGFILE DIRECTORY NAME...   (each file holds its name)
       hostile_ftp.py LOGFILE --behaviour BEHAVIOUR.json

The second form reads what to serve from a JSON object:
  directory   the server directory the files are listed in
  listing     "normal", "endless" (file lines without end), "endless-line"
              (one line without end), "stall" (the data connection stays silent)
              or "refused" (550, and no LIST either)
  quit        "normal", or "silent": no answer to QUIT
  files       a list of objects:
      name          the listed name, also those no real server can hold
      content       the bytes as text (UTF-8), or
      content_file  a file holding them
      listed_size   the size the listing and SIZE tell; absent: the true
                    size; null: none at all (no size fact, SIZE refused)
      retrieve      "normal", "trickle" (2 bytes a second), "stall" (the data
                    connection stays silent), "endless" (the content again and
                    again without end) or "silent" (no answer to RETR at all)
"""
import json
import socket
import sys
import threading
import time


class File:
    def __init__(self, name, data, listed_size, retrieve):
        self.name = name
        self.data = data
        self.listed_size = listed_size
        self.retrieve = retrieve


def load_behaviour(path):
    with open(path, encoding="utf-8") as f:
        behaviour = json.load(f)
    files = {}
    for entry in behaviour.get("files", []):
        if "content_file" in entry:
            with open(entry["content_file"], "rb") as c:
                data = c.read()
        else:
            data = entry.get("content", "").encode("utf-8", "surrogateescape")
        listed = entry["listed_size"] if "listed_size" in entry else len(data)
        files[entry["name"]] = File(entry["name"], data, listed, entry.get("retrieve", "normal"))
    return behaviour["directory"].strip("/"), behaviour.get("listing", "normal"), behaviour.get("quit", "normal"), files


def main():
    log_path = sys.argv[1]
    if sys.argv[2] == "--behaviour":
        directory, listing, quit, files = load_behaviour(sys.argv[3])
    else:
        directory, listing, quit = sys.argv[2].strip("/"), "normal", "normal"
        files = {}
        for name in sys.argv[3:]:
            data = name.encode("utf-8", "surrogateescape")
            files[name] = File(name, data, len(data), "normal")
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)
    log = open(log_path, "a", encoding="utf-8", buffering=1)
    lock = threading.Lock()
    while True:
        control, _ = server.accept()
        threading.Thread(target=serve, args=(control, directory, listing, quit, files, log, lock), daemon=True).start()


def wait_until_closed(sock):
    """Holds a data connection open and silent until the client drops it."""
    try:
        while sock.recv(1024):
            pass
    except OSError:
        pass


def listing_line(f):
    size = "" if f.listed_size is None else "size=%d;" % f.listed_size
    return "type=file;%s %s\r\n" % (size, f.name)


def serve(control, directory, listing, quit, files, log, lock):
    reader = control.makefile("rb")
    passive = None

    def reply(text):
        control.sendall((text + "\r\n").encode())

    def name_of(argument):
        prefix = directory + "/"
        return argument[len(prefix):] if argument.startswith(prefix) else None

    def send_listing(data):
        if listing == "stall":
            wait_until_closed(data)
        elif listing == "endless":
            n = 0
            while True:
                n += 1
                data.sendall(("type=file;size=10; f%09d.jpg\r\n" % n).encode())
        elif listing == "endless-line":
            data.sendall(b"type=file;size=10; ")
            while True:
                data.sendall(b"x" * 65536)
        else:
            with lock:
                lines = "".join(listing_line(f) for f in files.values())
            data.sendall(lines.encode("utf-8", "surrogateescape"))

    def send_file(data, f):
        if f.retrieve == "trickle":
            for i in range(0, len(f.data), 2):
                data.sendall(f.data[i:i + 2])
                time.sleep(1)
        elif f.retrieve == "stall":
            wait_until_closed(data)
        elif f.retrieve == "endless":
            chunk = (f.data or b"\r\n") * max(1, 65536 // max(1, len(f.data)))
            while True:
                data.sendall(chunk)
        else:
            data.sendall(f.data)

    def transfer(send):
        data, _ = passive.accept()
        try:
            send(data)
            data.close()
            reply("226 done")
        except OSError:
            data.close()
            reply("426 connection closed; transfer aborted")

    reply("220 hostile test server")
    try:
        for raw in reader:
            line = raw.decode("utf-8", "surrogateescape").rstrip("\r\n")
            log.write(line + "\n")
            command, _, argument = line.partition(" ")
            command = command.upper()
            name = name_of(argument)
            with lock:
                f = files.get(name) if name is not None else None
            if command == "USER":
                reply("331 password please")
            elif command == "PASS":
                reply("230 logged in")
            elif command == "PWD":
                reply('257 "/" is the directory')
            elif command == "TYPE":
                reply("200 type set")
            elif command == "EPSV":
                passive = socket.socket()
                passive.bind(("127.0.0.1", 0))
                passive.listen(1)
                reply("229 entering extended passive mode (|||%d|)" % passive.getsockname()[1])
            elif command == "MLSD" and listing == "refused":
                reply("550 no listing today")
            elif command == "MLSD":
                reply("150 listing")
                transfer(send_listing)
            elif command == "SIZE":
                if f is None:
                    reply("550 no such file")
                elif f.listed_size is None:
                    reply("502 SIZE not implemented")
                else:
                    reply("213 %d" % f.listed_size)
            elif command == "RETR":
                if f is None:
                    reply("550 no such file")
                elif f.retrieve == "silent":
                    wait_until_closed(control)
                    break
                else:
                    reply("150 sending %s" % f.name)
                    transfer(lambda data: send_file(data, f))
            elif command == "DELE":
                with lock:
                    removed = files.pop(name, None) if name is not None else None
                reply("250 deleted" if removed is not None else "550 no such file")
            elif command == "QUIT":
                if quit == "silent":
                    wait_until_closed(control)
                else:
                    reply("221 bye")
                break
            else:
                reply("502 not here")
    except OSError:
        pass
    control.close()


if __name__ == "__main__":
    main()
