#!/usr/bin/env python3
"""A stand-in for the STAR partner: sends one command with its data to a
running program's STAR link and prints the reply.

    star_peer.py COMMAND [DATA-FILE]

The link listens on $XDG_RUNTIME_DIR/ostrel-dde.ostrel.star (else
/tmp/ostrel-ipc-<uid>/...). One connection carries one exchange: a 4-byte
length (least significant byte first), the command, one NUL and the data;
the reply comes back framed the same way, its data being the reply text
and one NUL. Prints the reply text; exits 1 when no reply came."""
import os
import socket
import struct
import sys


def socket_path():
    folder = os.environ.get("XDG_RUNTIME_DIR") or "/tmp/ostrel-ipc-%d" % os.getuid()
    return os.path.join(folder, "ostrel-dde.ostrel.star")


def exchange(command, data):
    block = command.encode("cp1252") + b"\0" + data
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(120)
        s.connect(socket_path())
        s.sendall(struct.pack("<I", len(block)) + block)
        got = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    if len(got) < 4:
        return None
    (size,) = struct.unpack("<I", got[:4])
    block = got[4:4 + size]
    return block[block.index(b"\0") + 1:]


if __name__ == "__main__":
    data = b"x"
    if len(sys.argv) > 2:
        with open(sys.argv[2], "rb") as f:
            data = f.read()
    reply = exchange(sys.argv[1], data)
    if reply is None:
        print("no reply")
        sys.exit(1)
    print(reply.rstrip(b"\0").decode("cp1252"))
