#!/usr/bin/env python3
"""norvel-studio.exe of the Windows build serves its page under Wine, as
the Linux studio does: started as a person starts it, its printed address
gives the page (the token moved into a cookie), a command with the token is
answered, without it 401, from another site 403; Ctrl-C saves what is
unsaved beside NET and ends it.

usage: WindowsStudio.py WINE_RUN NORVEL_STUDIO_EXE WORK
"""
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import urllib.parse

WINE_RUN, STUDIO, WORK = sys.argv[1:4]
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)


p = subprocess.Popen([WINE_RUN, STUDIO, "studio", "net.nnml"], cwd=WORK, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, text=True)
try:
    line = p.stdout.readline()
    m = re.match(r"studio: (http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64}))\s*$", line)
    check(m, f"no address printed: {line!r}")
    port, token = int(m.group(2)), m.group(3)

    def request(method, path, body=None, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, dict(r.getheaders()), data

    status, headers, _ = request("GET", "/?token=" + token)
    check(status == 303 and "Set-Cookie" in headers, f"the address with the token: {status} {headers}")
    cookie = headers["Set-Cookie"].split(";")[0]
    status, headers, page = request("GET", "/", headers={"Cookie": cookie})
    check(status == 200 and b"<title>Norvel Studio</title>" in page, f"the page: {status}")
    check("Content-Security-Policy" in headers, "no Content-Security-Policy")
    insert = json.dumps({"command": "method", "number": 0, "arguments": {"Width": 2, "Height": 1}})
    json_type = {"Content-Type": "application/json"}
    status, _, answer = request("POST", "/api", insert, dict(json_type, Authorization="Bearer " + token))
    check(status == 200 and json.loads(answer)["ok"], f"a command with the token: {status} {answer[:200]}")
    status, _, _ = request("POST", "/api", insert, json_type)
    check(status == 401, f"a command without the token: {status}")
    status, _, _ = request("POST", "/api", insert,
                           dict(json_type, Authorization="Bearer " + token, Origin="http://elsewhere.example"))
    check(status == 403, f"a command from another site: {status}")
    status, _, _ = request("GET", "/", headers={"Cookie": cookie, "Host": "elsewhere.example"})
    check(status == 403, f"another Host: {status}")
    p.send_signal(signal.SIGINT)
    _, err = p.communicate(timeout=60)
    check(p.returncode == 130, f"Ctrl-C: exit code {p.returncode}, {err!r}")
    check("saved to net.recovery.nnml" in err and os.path.exists(os.path.join(WORK, "net.recovery.nnml")),
          f"Ctrl-C saved nothing: {err!r}")
    print("the Windows studio serves under Wine: ok")
finally:
    if p.poll() is None:
        p.kill()
