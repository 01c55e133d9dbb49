#!/usr/bin/env python3
"""A small plain FTP server on 127.0.0.1 that lists exactly the names it is
given, also those no real server can hold ("../x.xxx"). Passive mode only,
any user and password. Prints its port on the first line of standard output
and every command it receives to the log file.

usage: hostile_ftp.py LOGFILE DIRECTORY NAME...   (each file holds its name)
"""
import socket
import sys


def main():
    log_path, directory, names = sys.argv[1], sys.argv[2].strip("/"), sys.argv[3:]
    files = {name: name.encode("utf-8", "surrogateescape") for name in names}
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(server.getsockname()[1], flush=True)
    log = open(log_path, "a", encoding="utf-8", buffering=1)
    while True:
        control, _ = server.accept()
        serve(control, directory, files, log)


def serve(control, directory, files, log):
    reader = control.makefile("rb")
    passive = None

    def reply(text):
        control.sendall((text + "\r\n").encode())

    def name_of(argument):
        prefix = directory + "/"
        return argument[len(prefix):] if argument.startswith(prefix) else None

    def send_data(payload):
        data, _ = passive.accept()
        data.sendall(payload)
        data.close()

    reply("220 hostile test server")
    for raw in reader:
        line = raw.decode("utf-8", "surrogateescape").rstrip("\r\n")
        log.write(line + "\n")
        command, _, argument = line.partition(" ")
        command = command.upper()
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
        elif command == "MLSD":
            reply("150 listing")
            listing = "".join("type=file;size=%d; %s\r\n" % (len(data), name) for name, data in files.items())
            send_data(listing.encode("utf-8", "surrogateescape"))
            reply("226 done")
        elif command == "SIZE":
            name = name_of(argument)
            if name in files:
                reply("213 %d" % len(files[name]))
            else:
                reply("550 no such file")
        elif command == "RETR":
            name = name_of(argument)
            if name in files:
                reply("150 sending %s (%d bytes)" % (name, len(files[name])))
                send_data(files[name])
                reply("226 done")
            else:
                reply("550 no such file")
        elif command == "DELE":
            name = name_of(argument)
            if name in files:
                del files[name]
                reply("250 deleted")
            else:
                reply("550 no such file")
        elif command == "QUIT":
            reply("221 bye")
            break
        else:
            reply("502 not here")
    control.close()


if __name__ == "__main__":
    main()
