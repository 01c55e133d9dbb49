#!/usr/bin/python3
"""Reads a mail back with Python's email library, as a mail program would.

  read_mail.py MESSAGE.eml OUTDIR

Prints JSON: the decoded headers, the plain-text and HTML parts, the MIME
structure, and the attachments, each saved into OUTDIR.
"""
import email
import email.policy
import json
import os
import sys


def main():
    path, outdir = sys.argv[1], sys.argv[2]
    with open(path, "rb") as source:
        message = email.message_from_binary_file(source, policy=email.policy.default)
    text = message.get_body(preferencelist=("plain",))
    html = message.get_body(preferencelist=("html",))
    attachments = []
    for part in message.iter_attachments():
        name = part.get_filename()
        saved = os.path.join(outdir, os.path.basename(name or "attachment"))
        with open(saved, "wb") as out:
            out.write(part.get_payload(decode=True))
        attachments.append({"filename": name, "content_type": part.get_content_type(), "path": saved})
    json.dump({
        "subject": str(message["subject"]),
        "from": str(message["from"]),
        "to": str(message["to"]),
        "date": str(message["date"]),
        "message_id": str(message["message-id"]),
        "mime_version": str(message["mime-version"]),
        "defects": [type(defect).__name__ for part in message.walk() for defect in part.defects],
        "structure": [part.get_content_type() for part in message.walk()],
        "text": text.get_content() if text else None,
        "html": html.get_content() if html else None,
        "attachments": attachments,
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
