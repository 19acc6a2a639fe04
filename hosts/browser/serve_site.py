#!/usr/bin/env python3
"""Serves the built site on 127.0.0.1 as a static host would: each file with
its content type (the module as application/wasm, the manifest as
application/manifest+json), no sniffing, revalidated on every load, and
request lines as long as a browser sends (a link's query passes 64 KiB at
about 7 000 keys; Chromium sends up to 2 MB).

    serve_site.py [--timeout SECONDS] [--until-eof] SITE_DIR [PORT]

PORT 0 takes a free port. The first line printed names the address.

One thread serves every connection, each within a bounded request and a
time limit: a request's line and headers must arrive within --timeout
seconds (10 by default) of its connection, and each part of the answer be
taken within as long. Only the site's regular files are served: no folder
is listed, and no symbolic link leads out of the site. --until-eof stops the
server when its standard input ends, so that a test's server ends with the
test however the test ends.
"""

import argparse
import asyncio
import email.utils
import os
import resource
import stat
import sys
import urllib.parse
from http import HTTPStatus

# A link's query comes twice: in the request line, and in the Referer of
# every file the page then loads (a navigation can carry both).
LONGEST_LINE = 4 * 1024 * 1024
LONGEST_HEAD = 2 * LONGEST_LINE + 64 * 1024
MOST_HEADER_LINES = 100
CHUNK = 64 * 1024
# What is read and dropped after refusing a request, so that the refusal
# reaches the client before the connection closes, instead of a reset.
LINGER_SECONDS = 2

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}


class Refused(Exception):
    """A request answered with an error status, and the connection closed."""

    def __init__(self, status):
        super().__init__(status.phrase)
        self.status = status


async def read_line(reader, longest, status):
    try:
        line = await reader.readline()
    except ValueError:  # past the reader's limit, which is LONGEST_LINE
        raise Refused(status) from None
    if len(line) > longest:
        raise Refused(status)
    return line


async def read_head(reader):
    """The request line and the headers this server reads (lower-case names),
    or None when the client closed without a request."""
    request_line = await read_line(reader, LONGEST_LINE, HTTPStatus.REQUEST_URI_TOO_LONG)
    if not request_line:
        return None
    size = len(request_line)
    headers = {}
    for _ in range(MOST_HEADER_LINES + 1):
        line = await read_line(reader, LONGEST_LINE, HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE)
        size += len(line)
        if size > LONGEST_HEAD:
            raise Refused(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE)
        if line in (b"\r\n", b"\n"):
            return request_line.decode("latin-1").rstrip("\r\n"), headers
        if not line.endswith(b"\n"):
            return None  # closed inside the head
        name, colon, value = line.partition(b":")
        if not colon:
            raise Refused(HTTPStatus.BAD_REQUEST)
        name = name.strip().lower()
        # Only short headers are kept: a Referer can be megabytes, and is not needed.
        if name in (b"if-modified-since",):
            headers[name.decode("latin-1")] = value.strip().decode("latin-1")
    raise Refused(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE)


def site_file(root, target):
    """An open descriptor and the stat of the regular file inside root that
    target names, or None. A folder stands for its index.html."""
    if not target.startswith("/"):
        return None
    path = urllib.parse.unquote(target.split("?", 1)[0].split("#", 1)[0], errors="strict")
    parts = path.split("/")[1:]
    if any(part == ".." or "\0" in part or "\\" in part for part in parts):
        return None
    if parts[-1] == "":
        parts[-1] = "index.html"
    real = os.path.realpath(os.path.join(root, *parts))
    if os.path.commonpath([root, real]) != root:
        return None  # a symbolic link out of the site
    try:
        # Not blocking: a FIFO must not hold the server. Not following: the
        # name was resolved above, and a link put there since is refused.
        fd = os.open(real, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC)
    except OSError:
        return None
    info = os.fstat(fd)
    if not stat.S_ISREG(info.st_mode):
        os.close(fd)
        return None
    return fd, info, real


def not_modified(headers, info):
    since = headers.get("if-modified-since")
    if since is None:
        return False
    try:
        when = email.utils.parsedate_to_datetime(since)
    except (TypeError, ValueError, IndexError):
        return False
    return when.tzinfo is not None and int(info.st_mtime) <= when.timestamp()


def head_bytes(status, fields):
    lines = [f"HTTP/1.1 {status.value} {status.phrase}", f"Date: {email.utils.formatdate(usegmt=True)}",
             *(f"{name}: {value}" for name, value in fields),
             "X-Content-Type-Options: nosniff", "Cache-Control: no-cache", "Connection: close", "", ""]
    return "\r\n".join(lines).encode("latin-1")


def error_bytes(status, head_only=False):
    body = f"{status.value} {status.phrase}\n".encode()
    fields = [("Content-Type", "text/plain; charset=utf-8"), ("Content-Length", len(body))]
    if status == HTTPStatus.METHOD_NOT_ALLOWED:
        fields.append(("Allow", "GET, HEAD"))
    return head_bytes(status, fields) + (b"" if head_only else body)


class Site:
    def __init__(self, root, timeout):
        self.root = os.path.realpath(root)
        self.timeout = timeout

    def log(self, peer, request_line, status):
        # One short line a request: the path of a long link would fill the terminal.
        sys.stderr.write(f'{peer} "{request_line[:200]}" {status.value}\n')

    async def send(self, writer, data):
        writer.write(data)
        async with asyncio.timeout(self.timeout):
            await writer.drain()

    async def answer(self, writer, request_line, headers):
        """Answers one request; returns its status."""
        method, target, version = (request_line.split(" ") + ["", ""])[:3]
        if not version.startswith("HTTP/1.") or not target:
            await self.send(writer, error_bytes(HTTPStatus.BAD_REQUEST))
            return HTTPStatus.BAD_REQUEST
        if method not in ("GET", "HEAD"):
            await self.send(writer, error_bytes(HTTPStatus.METHOD_NOT_ALLOWED))
            return HTTPStatus.METHOD_NOT_ALLOWED
        try:
            found = site_file(self.root, target)
        except UnicodeDecodeError:
            found = None
        if found is None:
            await self.send(writer, error_bytes(HTTPStatus.NOT_FOUND, method == "HEAD"))
            return HTTPStatus.NOT_FOUND
        fd, info, path = found
        with os.fdopen(fd, "rb", buffering=0) as file:
            kind = next((kind for ending, kind in TYPES.items() if path.endswith(ending)), "application/octet-stream")
            fields = [("Content-Type", kind), ("Last-Modified", email.utils.formatdate(info.st_mtime, usegmt=True))]
            if not_modified(headers, info):
                await self.send(writer, head_bytes(HTTPStatus.NOT_MODIFIED, fields))
                return HTTPStatus.NOT_MODIFIED
            fields.append(("Content-Length", info.st_size))
            await self.send(writer, head_bytes(HTTPStatus.OK, fields))
            left = info.st_size if method == "GET" else 0
            while left > 0:
                chunk = file.read(min(CHUNK, left))
                if not chunk:
                    break  # cut short since its stat: the client sees the length fall short
                left -= len(chunk)
                await self.send(writer, chunk)
        return HTTPStatus.OK

    async def linger(self, reader):
        """Reads and drops what the client still sends, for a while, after a refusal."""
        try:
            async with asyncio.timeout(LINGER_SECONDS):
                dropped = 0
                while dropped <= LONGEST_HEAD and (chunk := await reader.read(CHUNK)):
                    dropped += len(chunk)
        except (TimeoutError, OSError):
            pass

    async def connection(self, reader, writer):
        peer = writer.get_extra_info("peername", ("?",))[0]
        try:
            try:
                async with asyncio.timeout(self.timeout):
                    head = await read_head(reader)
            except Refused as refusal:
                self.log(peer, "(refused head)", refusal.status)
                await self.send(writer, error_bytes(refusal.status))
                if writer.can_write_eof():
                    writer.write_eof()
                await self.linger(reader)
                return
            if head is not None:
                self.log(peer, head[0], await self.answer(writer, *head))
        except (TimeoutError, OSError):
            pass  # an idle or slow client, or one gone: its connection closes
        finally:
            writer.close()


def more_descriptors():
    # Each connection is a descriptor: a thousand idle ones pass the usual soft limit of 1024.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 65536 if hard == resource.RLIM_INFINITY else min(hard, 65536)
    if soft != resource.RLIM_INFINITY and soft < wanted:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
        except (ValueError, OSError):
            pass


async def serve(site, port, until_eof):
    server = await asyncio.start_server(site.connection, "127.0.0.1", port, limit=LONGEST_LINE, backlog=1024)
    port = server.sockets[0].getsockname()[1]
    print(f"gravbox: serving {site.root} at http://127.0.0.1:{port}/ (Ctrl+C stops it)", flush=True)
    async with server:
        if not until_eof:
            await server.serve_forever()
            return
        ended = asyncio.get_running_loop().create_future()
        stdin = sys.stdin.buffer.raw

        def read_stdin():
            if not os.read(stdin.fileno(), 4096) and not ended.done():
                ended.set_result(None)

        asyncio.get_running_loop().add_reader(stdin.fileno(), read_stdin)
        await ended


def main():
    parser = argparse.ArgumentParser(description="Serves the built site on 127.0.0.1.")
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="seconds for a request to arrive and for each part of its answer to be taken")
    parser.add_argument("--until-eof", action="store_true", help="stop when standard input ends")
    parser.add_argument("site")
    parser.add_argument("port", nargs="?", type=int, default=8000)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit(f"gravbox: no site at {args.site} (no index.html there); build it with make web")
    if args.timeout <= 0:
        sys.exit("gravbox: --timeout takes a number of seconds above 0")
    more_descriptors()
    try:
        asyncio.run(serve(Site(args.site, args.timeout), args.port, args.until_eof))
    except KeyboardInterrupt:
        pass
    except OSError as e:
        sys.exit(f"gravbox: cannot serve on 127.0.0.1:{args.port} ({e.strerror or e}); try another PORT, or 0 for a free one")


if __name__ == "__main__":
    main()
