#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A pointer for a headless wlroots compositor: a Wayland client that makes a virtual
pointer (zwlr_virtual_pointer_manager_v1) and stays connected, so the seat has a pointer and
the compositor draws its cursor. Reads lines from standard input: "move X Y" puts the
pointer there (on a WIDTH x HEIGHT output given as arguments). Prints "ready" once the
pointer exists. Uses the standard library only."""
import os
import select
import socket
import struct
import sys


class Client:
    def __init__(self):
        runtime = os.environ["XDG_RUNTIME_DIR"]
        display = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
        path = display if display.startswith("/") else os.path.join(runtime, display)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""
        self.globals = {}

    def new_id(self):
        value = self.next_id
        self.next_id += 1
        return value

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        padded = data + b"\0" * (-len(data) % 4)
        return struct.pack("<I", len(data)) + padded

    def send(self, obj, opcode, payload=b""):
        size = 8 + len(payload)
        self.sock.sendall(struct.pack("<II", obj, (size << 16) | opcode) + payload)

    def events(self):
        """Reads what has arrived; yields (object, opcode, payload)."""
        chunk = self.sock.recv(65536)
        if not chunk:
            raise SystemExit("compositor went away")
        self.buffer += chunk
        while len(self.buffer) >= 8:
            obj, word = struct.unpack_from("<II", self.buffer)
            size = word >> 16
            if len(self.buffer) < size:
                break
            payload = self.buffer[8:size]
            self.buffer = self.buffer[size:]
            yield obj, word & 0xFFFF, payload

    def roundtrip(self, on_event):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        done = False
        while not done:
            for obj, opcode, payload in self.events():
                if obj == callback:
                    done = True
                elif obj == 1 and opcode == 0:  # wl_display.error
                    raise SystemExit("protocol error: %r" % payload)
                else:
                    on_event(obj, opcode, payload)


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    client = Client()
    registry = client.new_id()
    client.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry

    def on_global(obj, opcode, payload):
        if obj == registry and opcode == 0:
            name, length = struct.unpack_from("<II", payload)
            interface = payload[8:8 + length - 1].decode()
            offset = 8 + length + (-length % 4)
            (version,) = struct.unpack_from("<I", payload, offset)
            client.globals[interface] = (name, version)

    client.roundtrip(on_global)
    if "zwlr_virtual_pointer_manager_v1" not in client.globals:
        raise SystemExit("the compositor has no virtual pointers")
    name, _ = client.globals["zwlr_virtual_pointer_manager_v1"]
    manager = client.new_id()
    client.send(registry, 0, struct.pack("<I", name) +
                client.string("zwlr_virtual_pointer_manager_v1") + struct.pack("<II", 1, manager))
    pointer = client.new_id()
    client.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer(null seat)
    client.roundtrip(lambda *event: None)
    print("ready", flush=True)

    time = 1
    while True:
        ready, _, _ = select.select([sys.stdin, client.sock], [], [])
        if client.sock in ready:
            for _ in client.events():
                pass
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            words = line.split()
            if len(words) == 3 and words[0] == "move":
                time += 16
                x, y = int(words[1]), int(words[2])
                client.send(pointer, 1, struct.pack("<IIIII", time, x, y, width, height))
                client.send(pointer, 4)  # frame
                client.roundtrip(lambda *event: None)
                print("moved", flush=True)


if __name__ == "__main__":
    main()
