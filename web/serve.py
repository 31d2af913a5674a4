#!/usr/bin/env python3
"""A small static server for the browser build: one folder at /, more folders under prefixes
(--folder /roms/=DIR), WebAssembly with its own type, nothing cached (a rebuilt page is fresh)."""
import argparse
import functools
import http.server
import os
import posixpath
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}
    folders = []  # (prefix, directory), longest prefix first

    def translate_path(self, path):
        clean = posixpath.normpath(urllib.parse.unquote(path.split('?', 1)[0].split('#', 1)[0]))
        for prefix, directory in self.folders:
            if clean.startswith(prefix):
                rest = clean[len(prefix):].lstrip('/')
                parts = [p for p in rest.split('/') if p not in ('', '.', '..')]
                return os.path.join(directory, *parts)
        return super().translate_path(path)

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('directory')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('--folder', action='append', default=[], help='PREFIX=DIR')
    args = parser.parse_args()
    folders = []
    for item in args.folder:
        prefix, directory = item.split('=', 1)
        folders.append(('/' + prefix.strip('/') + '/', os.path.abspath(directory)))
    Handler.folders = sorted(folders, key=lambda f: -len(f[0]))
    handler = functools.partial(Handler, directory=os.path.abspath(args.directory))
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        print(f'serving {args.directory} at http://{args.bind}:{server.server_address[1]}/', flush=True)
        server.serve_forever()


if __name__ == '__main__':
    main()
