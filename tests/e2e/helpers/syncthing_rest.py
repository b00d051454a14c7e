#!/usr/bin/python3
"""Talks to one Syncthing instance through its REST API, for tests/e2e/sync_lib.sh.

Usage: syncthing_rest.py HOST:PORT API-KEY COMMAND [ARGUMENT]...

  get PATH | post PATH | patch PATH JSON   the call; prints the answer's body
  listen                                   the sync protocol's address it listens on
  services                                 what it runs towards the network, one a line: each
                                           listener as configured, and discovery if it runs
  connected DEVICE                         status 0 when DEVICE is connected
  idle FOLDER DEVICE                       status 0 when FOLDER is idle, has all it needs and
                                           DEVICE has all of it too, and prints the folder's
                                           sequence; else status 1 and why not

A failed call prints the reason and exits with status 2, so a caller can tell "not yet" (1)
from "cannot ask" (2).
"""

import json
import sys
import urllib.error
import urllib.parse
import urllib.request


def call(address, key, method, path, body=None):
    data = None if body is None else body.encode()
    request = urllib.request.Request("http://" + address + path, data=data, method=method)
    request.add_header("X-API-Key", key)
    if data is not None:
        request.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.read().decode()
    except urllib.error.HTTPError as error:
        print(f"{method} {path}: HTTP {error.code} {error.read().decode().strip()}", file=sys.stderr)
        sys.exit(2)
    except (urllib.error.URLError, OSError) as error:
        print(f"{method} {path}: {error}", file=sys.stderr)
        sys.exit(2)


def get_json(address, key, path):
    return json.loads(call(address, key, "GET", path))


def listen(address, key):
    status = get_json(address, key, "/rest/system/status")
    for listener in status["connectionServiceStatus"].values():
        for lan in listener.get("lanAddresses") or []:
            if not lan.endswith(":0"):
                print(lan)
                return 0
    return 1


def services(address, key):
    status = get_json(address, key, "/rest/system/status")
    for listener in sorted(status["connectionServiceStatus"]):
        print("listener", listener)
    if status.get("discoveryEnabled") or status.get("discoveryMethods"):
        print("discovery", ", ".join(sorted(status.get("discoveryStatus") or {})))
    return 0


def connected(address, key, device):
    connections = get_json(address, key, "/rest/system/connections")["connections"]
    return 0 if connections.get(device, {}).get("connected") else 1


def idle(address, key, folder, device):
    q = urllib.parse.quote
    status = get_json(address, key, f"/rest/db/status?folder={q(folder)}")
    if status["state"] != "idle":
        print(f"the folder is {status['state']}")
        return 1
    for field in ("needTotalItems", "pullErrors", "errors"):
        if status.get(field, 0):
            print(f"{field} is {status[field]}")
            return 1
    if connected(address, key, device) != 0:
        print("the other device is not connected")
        return 1
    completion = get_json(address, key, f"/rest/db/completion?folder={q(folder)}&device={q(device)}")
    if completion["completion"] != 100 or completion["needItems"] or completion["needDeletes"]:
        print(f"the other device is at {completion['completion']:.0f}%, "
              f"{completion['needItems']} items and {completion['needDeletes']} deletions to go")
        return 1
    print(status["sequence"])
    return 0


def main(argv):
    address, key, command, args = argv[1], argv[2], argv[3], argv[4:]
    if command in ("get", "post"):
        print(call(address, key, command.upper(), args[0]))
        return 0
    if command == "patch":
        print(call(address, key, "PATCH", args[0], args[1]))
        return 0
    if command == "listen":
        return listen(address, key)
    if command == "services":
        return services(address, key)
    if command == "connected":
        return connected(address, key, args[0])
    if command == "idle":
        return idle(address, key, args[0], args[1])
    raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
