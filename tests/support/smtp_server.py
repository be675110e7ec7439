#!/usr/bin/python3
"""A small SMTP server for the transport tests, built on aiosmtpd 1.4.3.

Run it with Debian's /usr/bin/python3 (the one that sees python3-aiosmtpd).

  --mode plain|starttls|tls   plain SMTP, STARTTLS offered and required before MAIL, or TLS from connect
  --auth none|required        no AUTH at all, or AUTH required before MAIL (--user/--password)
  --port 0                    any free port; "READY host port" goes to stdout once listening
  --maildir DIR               each message is stored as N.eml plus N.json, what a mail client would show
  --refuse-rcpt ADDRESS       answers 550 for that recipient (may be repeated)
  --cert-dir DIR              writes a self-signed certificate for 127.0.0.1/localhost there (cert.pem)
  --max-seconds N             stops by itself after N seconds, so a crashed test leaves nothing behind

Every connection prints "CONNECT n" and every stored message "MESSAGE n" on stdout.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def say(line):
    print(line, flush=True)


def make_certificate(cert_dir):
    cert = os.path.join(cert_dir, "cert.pem")
    key = os.path.join(cert_dir, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
         "-keyout", key, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def summarise(raw):
    """Parses the message with the standard library, the way a mail client reads it."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    body = message.get_body(preferencelist=("plain",))
    attachments = []
    for part in message.iter_attachments():
        attachments.append({
            "filename": part.get_filename(),
            "content_type": part.get_content_type(),
            "data": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
        })
    return {
        "headers": [[name, str(value)] for name, value in message.items()],
        "from": str(message["From"]),
        "to": str(message["To"]),
        "subject": str(message["Subject"]),
        "message_id": str(message["Message-ID"]),
        "date": str(message["Date"]),
        "content_type": message.get_content_type(),
        "body": body.get_content() if body is not None else None,
        "attachments": attachments,
        "defects": [type(d).__name__ for d in message.defects],
    }


class Handler:
    def __init__(self, maildir, refused):
        self.maildir = maildir
        self.refused = {address.lower() for address in refused}
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        raw = envelope.original_content
        summary = summarise(raw)
        summary["envelope_from"] = envelope.mail_from
        summary["envelope_to"] = envelope.rcpt_tos
        summary["connection"] = server.connection_number
        summary["tls"] = server.transport.get_extra_info("ssl_object") is not None
        summary["login"] = session.auth_data.login.decode() if session.authenticated else None
        if self.maildir:
            base = os.path.join(self.maildir, str(self.count))
            with open(base + ".eml", "wb") as out:
                out.write(raw)
            with open(base + ".json.tmp", "w", encoding="utf-8") as out:
                json.dump(summary, out)
            os.replace(base + ".json.tmp", base + ".json")
        say(f"MESSAGE {self.count}")
        return "250 Message accepted for delivery"


class CountingSMTP(SMTP):
    connections = 0

    def connection_made(self, transport):
        first = self.transport is None
        super().connection_made(transport)
        if first:
            CountingSMTP.connections += 1
            self.connection_number = CountingSMTP.connections
            say(f"CONNECT {self.connection_number}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    parser.add_argument("--auth", choices=["none", "required"], default="none")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--maildir")
    parser.add_argument("--refuse-rcpt", action="append", default=[])
    parser.add_argument("--cert-dir")
    parser.add_argument("--max-seconds", type=float, default=300)
    args = parser.parse_args()

    if args.mode != "plain" and not args.cert_dir:
        parser.error("--mode starttls and tls need --cert-dir")
    context = make_certificate(args.cert_dir) if args.cert_dir else None

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
        # handled=False: aiosmtpd then answers a refusal with 535 itself.
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    handler = Handler(args.maildir, args.refuse_rcpt)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        options = {"hostname": "quorvel-test", "loop": loop}
        if args.mode == "starttls":
            options.update(tls_context=context, require_starttls=True)
        if args.auth == "required":
            # Over implicit TLS aiosmtpd only offers AUTH when it does not insist on STARTTLS itself.
            options.update(authenticator=authenticator, auth_required=True,
                           auth_require_tls=(args.mode == "starttls"))
        return CountingSMTP(handler, **options)

    server = loop.run_until_complete(loop.create_server(
        factory, host=args.host, port=args.port, ssl=context if args.mode == "tls" else None))
    host, port = server.sockets[0].getsockname()[:2]
    say(f"READY {host} {port}")
    loop.call_later(args.max_seconds, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
