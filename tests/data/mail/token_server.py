#!/usr/bin/python3
"""A fake OAuth2 token endpoint for the mail tests: HTTPS on 127.0.0.1.

Usage: token_server.py CERT KEY
grant_type=refresh_token with refresh_token=R-<anything>: answers the access token
"tok-from-endpoint".
grant_type=authorization_code: the code is "<code_challenge>.<account address>", as the fake
authority hands it out; the code_verifier must hash (S256) to that challenge and the
redirect_uri must be a loopback address. Answers the same access token, the refresh token
"R-from-browser" and an ID token naming the address.
Anything else gets 400. Prints "READY <port>" when it listens and stops when its standard
input closes.
"""
import base64
import hashlib
import json
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer
from urllib.parse import parse_qs


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def answer(form):
    grant = form.get("grant_type", [""])[0]
    if grant == "refresh_token" and form.get("refresh_token", [""])[0].startswith("R-"):
        return {"access_token": "tok-from-endpoint", "expires_in": 3600}
    if grant == "authorization_code":
        challenge, _, account = form.get("code", [""])[0].partition(".")
        verifier = form.get("code_verifier", [""])[0]
        if (len(verifier) >= 43 and b64url(hashlib.sha256(verifier.encode()).digest()) == challenge
                and form.get("redirect_uri", [""])[0].startswith("http://127.0.0.1:")):
            claims = b64url(json.dumps({"email": account}).encode())
            return {"access_token": "tok-from-endpoint", "refresh_token": "R-from-browser", "expires_in": 3600,
                    "id_token": f"e30.{claims}.c2ln"}
    return None


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        form = parse_qs(self.rfile.read(int(self.headers.get("Content-Length", 0))).decode())
        reply = answer(form)
        body = json.dumps(reply or {"error": "invalid_grant"}).encode()
        self.send_response(200 if reply else 400)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(f"READY {server.server_address[1]}", flush=True)
sys.stdin.read()
server.shutdown()
