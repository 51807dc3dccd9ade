#!/usr/bin/python3
"""A throw-away SMTP server for the mail tests, on 127.0.0.1.

Usage: smtp_server.py OUTDIR MODE [CERT KEY] [--auth] [--cram] [--fail-rcpt]
MODE: plain, implicit (TLS from the start) or starttls (TLS required before anything else).
With --auth a login is required (user "ann", password "s3cret", or XOAUTH2 for "ann" or
"ann@example.org" with the bearer token "tok-from-endpoint"); --cram offers CRAM-MD5 as well
(the same user and password), which is not offered otherwise. Every message is written to
OUTDIR as N.eml, its envelope as N.env (MAIL FROM, then one RCPT TO per line). Prints
"READY <port>" when it listens and stops when its standard input closes.
"""
import hmac
import logging
import socket
import ssl
import sys
import warnings
from pathlib import Path

from base64 import b64decode

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

warnings.simplefilter("ignore")
logging.getLogger("mail.log").setLevel(logging.CRITICAL)
out = Path(sys.argv[1])
mode = sys.argv[2]
rest = sys.argv[3:]
flags = [a for a in rest if a.startswith("--")]
files = [a for a in rest if not a.startswith("--")]


class Handler:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "--fail-rcpt" in flags:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def auth_XOAUTH2(self, server, args):
        if len(args) > 1:
            data = b64decode(args[1])
        else:
            data = await server.challenge_auth("", encode_to_b64=False)
        ok = data in (b"user=ann\x01auth=Bearer tok-from-endpoint\x01\x01",
                      b"user=ann@example.org\x01auth=Bearer tok-from-endpoint\x01\x01")
        return AuthResult(success=ok, handled=False)  # a refusal answers 535

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<1896.697170952@dorvan.test>"
        response = await server.challenge_auth(challenge)
        if not isinstance(response, bytes) or b" " not in response:
            return AuthResult(success=False)
        user, digest = response.split(b" ", 1)
        expected = hmac.new(b"s3cret", challenge, "md5").hexdigest().encode()
        return AuthResult(success=user == b"ann" and hmac.compare_digest(digest, expected))

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        (out / f"{Handler.count}.eml").write_bytes(envelope.original_content)
        (out / f"{Handler.count}.env").write_text("\n".join([envelope.mail_from] + envelope.rcpt_tos))
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"ann" and auth_data.password == b"s3cret"
    return AuthResult(success=ok)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


context = None
if files:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(files[0], files[1])

kwargs = {}
if "--auth" in flags:
    kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
if "--cram" not in flags:
    kwargs.update(auth_exclude_mechanism=["CRAM-MD5"])
if mode == "starttls":
    kwargs.update(tls_context=context, require_starttls=True)
port = free_port()
controller = Controller(Handler(), hostname="127.0.0.1", port=port,
                        ssl_context=context if mode == "implicit" else None,
                        server_hostname="localhost", **kwargs)
controller.start()
print(f"READY {port}", flush=True)
sys.stdin.read()
controller.stop()
