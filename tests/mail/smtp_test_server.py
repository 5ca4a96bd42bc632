"""A small SMTP server on loopback for the mail tests.

Prints the port it listens on, then records every command it receives and every message it
accepts as JSON lines in the log file, so a test can assert the exchange it saw.
"""
import argparse
import asyncio
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--log", required=True)
    p.add_argument("--auth", help="USER:PASSWORD accepted by AUTH")
    p.add_argument("--plain-only", action="store_true", help="offer AUTH PLAIN but not LOGIN")
    p.add_argument("--refuse-rcpt", action="append", default=[])
    p.add_argument("--no-ehlo", action="store_true", help="answer EHLO with 502")
    p.add_argument("--greeting-delay", type=float, default=0.0)
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="offer STARTTLS")
    p.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte")
    args = p.parse_args()
    log = open(args.log, "a", buffering=1)

    def record(**entry):
        log.write(json.dumps(entry) + "\n")

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in args.refuse_rcpt:
                return "550 5.1.1 no such user"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            record(message=envelope.content.decode("latin-1"), mail_from=envelope.mail_from,
                   rcpt=envelope.rcpt_tos)
            return "250 Message accepted for delivery"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and args.auth == (
            auth_data.login.decode() + ":" + auth_data.password.decode())
        record(auth=mechanism, login=auth_data.login.decode() if ok or auth_data else "",
               success=ok)
        return AuthResult(success=ok, handled=False)

    class RecordingSMTP(SMTP):
        greeted = False

        async def push(self, status):
            if not self.greeted:
                self.greeted = True
                record(connect=True)
                if args.greeting_delay:
                    await asyncio.sleep(args.greeting_delay)
            return await super().push(status)

        async def smtp_EHLO(self, arg):
            record(cmd="EHLO", arg=arg or "")
            if args.no_ehlo:
                return await self.push("502 Command not implemented")
            return await super().smtp_EHLO(arg)

    def wrap(name):
        base = getattr(SMTP, "smtp_" + name)

        async def method(self, arg):
            record(cmd=name, arg=arg or "")
            return await base(self, arg)
        setattr(RecordingSMTP, "smtp_" + name, method)

    for name in ("HELO", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "QUIT", "NOOP", "STARTTLS"):
        wrap(name)

    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*args.tls)

    def factory():
        return RecordingSMTP(
            Handler(), hostname="loopback.test", auth_require_tls=not args.auth,
            tls_context=context if not args.implicit_tls else None,
            authenticator=authenticator if args.auth else None,
            auth_exclude_mechanism=["LOGIN"] if args.plain_only else None)

    async def serve():
        server = await asyncio.get_running_loop().create_server(
            factory, "127.0.0.1", 0, ssl=context if args.implicit_tls else None)
        print(server.sockets[0].getsockname()[1], flush=True)
        # Ends when the test closes our standard input.
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
