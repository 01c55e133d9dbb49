#!/usr/bin/python3
"""A mail server of the tests' own on 127.0.0.1 (Debian's python3-aiosmtpd).

  smtp_peer.py PORT OUTDIR [--tls none|starttls|smtps] [--cert CRT --key KEY]
               [--login USER:PASSWORD] [--behaviour accept|reject-rcpt|reject-data|stall-data|silent]

Every message the server accepts is written whole as OUTDIR/<n>.eml, its
envelope beside it as OUTDIR/<n>.json; a refused or unfinished one leaves
nothing. "silent" accepts connections and never says a word.
"""
import argparse
import asyncio
import json
import os
import signal
import socket
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, outdir, behaviour):
        self.outdir = outdir
        self.behaviour = behaviour
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.behaviour == "reject-rcpt":
            return "550 5.1.1 No such mailbox here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.behaviour == "stall-data":
            await asyncio.sleep(3600)
        if self.behaviour == "reject-data":
            return "554 5.6.0 Message refused"
        with self.lock:
            self.count += 1
            number = self.count
        base = os.path.join(self.outdir, str(number))
        with open(base + ".eml.part", "wb") as out:
            out.write(envelope.original_content or envelope.content)
        auth = getattr(session, "auth_data", None)
        with open(base + ".json", "w") as out:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "login": auth.login.decode() if isinstance(auth, LoginPassword) else None}, out)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted for delivery"


def authenticator(expected):
    user, password = expected.split(":", 1)

    def check(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
                and auth_data.password.decode() == password):
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)
    return check


def silent(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    kept = []
    while True:
        connection, _ = listener.accept()
        kept.append(connection)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("outdir")
    parser.add_argument("--tls", default="none", choices=["none", "starttls", "smtps"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login")
    parser.add_argument("--behaviour", default="accept",
                        choices=["accept", "reject-rcpt", "reject-data", "stall-data", "silent"])
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    if args.behaviour == "silent":
        silent(args.port)
        return

    context = None
    if args.tls != "none":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    # Over SMTPS aiosmtpd does not count the connection as TLS and would
    # never offer AUTH; the connection is TLS from its first byte anyway.
    smtp = {"auth_require_tls": args.tls == "starttls", "decode_data": False}
    if args.login:
        smtp.update(auth_required=True, authenticator=authenticator(args.login))
    if args.tls == "starttls":
        smtp.update(tls_context=context, require_starttls=True)
    controller = Controller(Handler(args.outdir, args.behaviour), hostname="127.0.0.1", port=args.port,
                            ssl_context=context if args.tls == "smtps" else None, **smtp)
    controller.start()
    threading.Event().wait()


if __name__ == "__main__":
    main()
