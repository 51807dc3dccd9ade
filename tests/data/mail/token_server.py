#!/usr/bin/python3
"""A fake OAuth2 token endpoint for the mail tests: HTTPS on 127.0.0.1.

Usage: token_server.py CERT KEY
Answers a POST with grant_type=refresh_token and refresh_token=R-<anything> with the access
token "tok-from-endpoint"; anything else with 400. Prints "READY <port>" when it listens and
stops when its standard input closes.
"""
import json
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer
from urllib.parse import parse_qs


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        form = parse_qs(self.rfile.read(int(self.headers.get("Content-Length", 0))).decode())
        ok = form.get("grant_type") == ["refresh_token"] and form.get("refresh_token", [""])[0].startswith("R-")
        body = json.dumps({"access_token": "tok-from-endpoint", "expires_in": 3600} if ok
                          else {"error": "invalid_grant"}).encode()
        self.send_response(200 if ok else 400)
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
