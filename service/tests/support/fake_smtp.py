"""A real SMTP server on loopback for the mail tests (aiosmtpd).

Usage: fake_smtp.py FOLDER PORT
Each accepted message is written to FOLDER/msg-N.eml, preceded by one "X-Envelope-To:" line per
recipient. While FOLDER/refuse exists, recipients are refused with a temporary 451. FOLDER/ready
is created once the server listens.
"""
import os
import sys
import time

from aiosmtpd.controller import Controller


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if os.path.exists(os.path.join(self.folder, "refuse")):
            return "451 4.3.0 Boite temporairement indisponible"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        head = "".join("X-Envelope-To: %s\r\n" % r for r in envelope.rcpt_tos).encode()
        path = os.path.join(self.folder, "msg-%d.eml" % self.count)
        with open(path + ".tmp", "wb") as f:
            f.write(head + envelope.original_content)
        os.rename(path + ".tmp", path)
        return "250 Message accepted"


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    controller = Controller(Handler(folder), hostname="127.0.0.1", port=port)
    controller.start()
    open(os.path.join(folder, "ready"), "w").close()
    parent = os.getppid()
    try:
        while os.getppid() == parent:  # ends with the test process, even when it crashed
            time.sleep(0.5)
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
