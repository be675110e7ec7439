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

Faults of real relays, composable; STEP is one of greeting, ehlo, starttls, auth, mail, rcpt, data (the
reply to the DATA command), data-end (the reply after the message content) or any (every step). "@N" picks
the Nth time the step is reached, counted over all connections; without it the fault applies every time.

  --reply STEP=CODE[@N]       answers CODE instead; 421 then closes the connection, as relays do. At
                              data-end the message is stored first (accepted, but the answer is bad or lost)
  --stall STEP[@N]            never answers (at data-end: after storing the message)
  --delay STEP=SECONDS[@N]    answers normally, but only after SECONDS
  --hang-up STEP[@N]          answers (normally or as --reply says), then closes the connection at once; at
                              data that is right after the 354, before any content. Without TLS the reply
                              and the close leave in one TCP segment, so the client sees both together
  --drop STEP[@N]             closes the connection instead of answering (at data-end: after storing the
                              message, so the relay has it but the client never hears so)
  --hold STEP[@N]             answers normally, but only once a line "release" comes on stdin; each such
                              line lets every step held at the time go on
  --messages-per-connection N the MAIL of message N+1 on one connection gets 421 and the connection closes
  --idle-close SECONDS        a connection without a command for SECONDS gets 421 and is closed

Every connection prints "CONNECT n" and, once it is gone, "CLOSED n"; an idle time-out "IDLE-CLOSE n";
every stored message "MESSAGE n", and every step reached "STEP n" (e.g. "AUTH 2": the second AUTH
command) on stdout.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import subprocess
import sys
from collections import Counter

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


STEPS = ("greeting", "ehlo", "starttls", "auth", "mail", "rcpt", "data", "data-end")
COMMAND_STEPS = {"HELO": "ehlo", "EHLO": "ehlo", "STARTTLS": "starttls", "AUTH": "auth", "MAIL": "mail",
                 "RCPT": "rcpt", "DATA": "data"}
REPLY_TEXTS = {"421": "4.3.2 Service not available, closing transmission channel",
               "451": "4.3.0 Local error in processing", "535": "5.7.8 Authentication credentials invalid",
               "554": "5.3.0 Transaction failed"}


VALUELESS = ("stall", "hang-up", "drop", "hold")


class Fault:
    """One --reply, --stall, --delay, --hang-up, --drop or --hold option."""

    def __init__(self, kind, text):
        text, _, occurrence = text.partition("@")
        step, _, value = text.partition("=")
        if step not in STEPS + ("any",) or (kind not in VALUELESS) != bool(value):
            raise ValueError(f"--{kind} {text!r}: expected STEP{'' if kind in VALUELESS else '=VALUE'}[@N]")
        self.kind = kind
        self.step = step
        self.value = value
        self.occurrence = int(occurrence) if occurrence else 0

    def applies(self, step, occurrence):
        return self.step in (step, "any") and self.occurrence in (0, occurrence)


class Faults:
    def __init__(self, faults):
        self.faults = faults
        self.reached = Counter()
        self.released = asyncio.Event()

    def release(self):
        """Lets every held step go on; a step held later waits for the next release."""
        self.released.set()
        self.released = asyncio.Event()

    async def reply_for(self, step, server):
        """Counts the step, waits as a fault asks, and returns the reply that replaces the normal one."""
        self.reached[step] += 1
        occurrence = self.reached[step]
        say(f"{step.upper()} {occurrence}")
        replacement = None
        for fault in self.faults:
            if not fault.applies(step, occurrence):
                continue
            if fault.kind == "stall":
                await asyncio.sleep(3600)  # cancelled when the client hangs up
            elif fault.kind == "delay":
                await asyncio.sleep(float(fault.value))
            elif fault.kind == "hold":
                await self.released.wait()
            elif fault.kind == "reply":
                replacement = f"{fault.value} {REPLY_TEXTS.get(fault.value, 'Refused')}"
            elif fault.kind == "hang-up":
                server.hang_up_after_reply = True
            elif fault.kind == "drop":
                server.drop_instead_of_reply = True
        return replacement


class Handler:
    def __init__(self, maildir, refused, faults):
        self.maildir = maildir
        self.refused = {address.lower() for address in refused}
        self.faults = faults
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
        server.messages_on_connection += 1
        replacement = await self.faults.reply_for("data-end", server)
        return replacement or f"250 2.0.0 Ok: queued as Q{self.count:05d}"


class CountingSMTP(SMTP):
    connections = 0

    def __init__(self, handler, faults, messages_per_connection, idle_close, **options):
        if idle_close:
            options["timeout"] = idle_close
        super().__init__(handler, **options)
        self.faults = faults
        self.messages_per_connection = messages_per_connection
        self.messages_on_connection = 0
        self.greeted = False
        self.hang_up_after_reply = False
        self.drop_instead_of_reply = False
        for command, step in COMMAND_STEPS.items():
            self._smtp_methods[command] = self._with_faults(step, self._smtp_methods[command])

    def _with_faults(self, step, method):
        async def run(arg):
            replacement = await self.faults.reply_for(step, self)
            if (replacement is None and step == "mail" and self.messages_per_connection
                    and self.messages_on_connection >= self.messages_per_connection):
                replacement = "421 4.7.0 Too many messages on one connection, closing"
            if replacement is not None:
                await self.push(replacement)
            else:
                await method(arg)
        return run

    def connection_made(self, transport):
        first = self.transport is None
        super().connection_made(transport)
        if first:
            CountingSMTP.connections += 1
            self.connection_number = CountingSMTP.connections
            say(f"CONNECT {self.connection_number}")

    def connection_lost(self, exc):
        super().connection_lost(exc)
        if getattr(self, "connection_number", None) is not None and not getattr(self, "closed_said", False):
            self.closed_said = True
            say(f"CLOSED {self.connection_number}")

    async def push(self, status):
        if not self.greeted:
            self.greeted = True
            status = await self.faults.reply_for("greeting", self) or status
        if self.drop_instead_of_reply:
            self.drop_instead_of_reply = False
            self.transport.close()
            return
        if self.hang_up_after_reply:
            self.hang_up_after_reply = False
            await self.push_and_hang_up(status)
            return
        await super().push(status)
        if str(status).startswith("421"):
            self.transport.close()

    async def push_and_hang_up(self, status):
        plain = self.transport.get_extra_info("ssl_object") is None
        sock = self.transport.get_extra_info("socket")
        if plain:
            # Corked, the reply waits in the kernel until the shutdown puts the FIN on the same segment.
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
        await super().push(status)
        if plain:
            sock.shutdown(socket.SHUT_WR)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 0)
        self.transport.close()

    def _timeout_cb(self):
        # What relays do after an idle time-out: say so, then hang up.
        if self.transport is not None:
            self._writer.write(b"421 4.4.2 Idle timeout, closing connection\r\n")
            say(f"IDLE-CLOSE {self.connection_number}")
        super()._timeout_cb()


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
    parser.add_argument("--reply", action="append", default=[])
    parser.add_argument("--stall", action="append", default=[])
    parser.add_argument("--delay", action="append", default=[])
    parser.add_argument("--hang-up", action="append", default=[])
    parser.add_argument("--drop", action="append", default=[])
    parser.add_argument("--hold", action="append", default=[])
    parser.add_argument("--messages-per-connection", type=int, default=0)
    parser.add_argument("--idle-close", type=float, default=0)
    args = parser.parse_args()
    try:
        faults = Faults([Fault(kind, text) for kind in ("reply", "stall", "delay", "hang-up", "drop", "hold")
                         for text in getattr(args, kind.replace("-", "_"))])
    except ValueError as error:
        parser.error(str(error))

    if args.mode != "plain" and not args.cert_dir:
        parser.error("--mode starttls and tls need --cert-dir")
    context = make_certificate(args.cert_dir) if args.cert_dir else None

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
        # handled=False: aiosmtpd then answers a refusal with 535 itself.
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    handler = Handler(args.maildir, args.refuse_rcpt, faults)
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
        return CountingSMTP(handler, faults, args.messages_per_connection, args.idle_close, **options)

    if args.hold:
        pending = bytearray()

        def read_commands():
            data = os.read(sys.stdin.fileno(), 4096)
            if not data:
                loop.remove_reader(sys.stdin.fileno())
                return
            pending.extend(data)
            while b"\n" in pending:
                line, _, rest = bytes(pending).partition(b"\n")
                pending[:] = rest
                if line.strip() == b"release":
                    faults.release()
        loop.add_reader(sys.stdin.fileno(), read_commands)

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
